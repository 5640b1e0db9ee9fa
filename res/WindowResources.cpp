// The executable's window-system resources: the menu and accelerator table "TINSELRAIL", the
// start-up options dialog "STARTUP_OPTIONS" and the application icon.
#include "Resources.h"

#include "win32/win32_ext.h"

namespace {

// Command ids shared with the game's handlers.
constexpr WORD kIdExit = 40002;
constexpr WORD kIdAbout = 40007;
constexpr WORD kIdToggleScreen = 40009;
constexpr WORD kIdOptions = 40014;
constexpr WORD kIdAskEndGame = 40020;
constexpr WORD kIdRedraw = 42059;
constexpr WORD kIdHelp = 42060;
constexpr WORD kIdSaveGame = 43039;
constexpr WORD kIdNextMusic = 43041;

// Control ids of the start-up options dialog.
constexpr int kIdcFullScreen = 1002;
constexpr int kIdcWindowed = 1004;
constexpr int kIdcDisableSysMem = 1006;
constexpr int kIdcPreloadImages = 1007;
constexpr int kIdcEnableLogging = 1008;
constexpr int kIdcDisable32Bit = 43114;
constexpr int kIdcDisableAllAudio = 43115;
// Shared by the group boxes, which need no id of their own.
constexpr int kIdcStatic = -1;

// A flat list in template order: a popup's items follow it directly, and MF_END marks the last
// entry of a level, so an item added after Exit must take over the flag. The text after the tab
// only displays a shortcut; the key itself works through kAccelerators.
const TrMenuItemTemplate kMenu[] = {
    {MF_POPUP, 0, "&Game"},
    {MF_STRING, kIdOptions, "&Options\tCtrl+O"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, kIdExit, "E&xit\tCtrl+X"},
    {MF_POPUP | MF_END, 0, "&Help"},
    {MF_STRING, kIdHelp, "&Help\tF1"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, kIdAbout, "&About\tCtrl+A"},
};

// FVIRTKEY makes the letters below virtual-key codes, so Caps Lock does not matter.
constexpr BYTE kCtrl = FVIRTKEY | FNOINVERT | FCONTROL;
constexpr BYTE kPlain = FVIRTKEY | FNOINVERT;

// Keep these in step with the shortcuts shown in the menu. Saving, ending the game, the next
// music, redrawing and the screen toggle have no menu item and are reached here by key alone.
const ACCEL kAccelerators[] = {
    {kCtrl, 'A', kIdAbout},
    {kCtrl, 'E', kIdAskEndGame},
    {kCtrl, 'N', kIdNextMusic},
    {kCtrl, 'O', kIdOptions},
    {kCtrl, 'S', kIdSaveGame},
    {kPlain, VK_F1, kIdHelp},
    {kPlain, VK_F5, kIdRedraw},
    {FVIRTKEY | FNOINVERT | FALT, VK_RETURN, kIdToggleScreen},
    {kCtrl, 'X', kIdExit},
};

constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;

// The order is also the tab order. WS_GROUP on the first radio button puts both in one group, so
// choosing one clears the other. The group boxes only draw frames: "Display Options" spans y 7 to
// 72 around the four controls from 20 to 68.
const TrDialogItemTemplate kStartupItems[] = {
    {"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, kIdcFullScreen, "Full Screen", 32, 20, 120, 10},
    {"BUTTON", BS_AUTORADIOBUTTON, kIdcWindowed, "Windowed mode", 32, 31, 120, 10},
    {"BUTTON", kCheck, kIdcDisableSysMem, "Disable Sys-Mem copy", 32, 45, 120, 10},
    {"BUTTON", kCheck, kIdcDisable32Bit, "Disable 32-bit color", 32, 58, 120, 10},
    {"BUTTON", kCheck, kIdcDisableAllAudio, "Disable All Audio", 32, 91, 120, 10},
    {"BUTTON", kCheck, kIdcPreloadImages, "Pre-load all images", 32, 126, 120, 10},
    {"BUTTON", kCheck, kIdcEnableLogging, "Enable logging", 32, 139, 120, 10},
    {"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, "&Play Game", 24, 164, 50, 14},
    {"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, "Cancel", 90, 164, 50, 14},
    {"BUTTON", BS_GROUPBOX, kIdcStatic, "Display Options", 7, 7, 150, 65},
    {"BUTTON", BS_GROUPBOX, kIdcStatic, "Internal Options", 7, 113, 150, 42},
    {"BUTTON", BS_GROUPBOX, kIdcStatic, "Audio Options", 7, 78, 150, 28},
};

// Positions and sizes are in dialog units, which scale with the font, so another font or point
// size resizes the whole dialog.
const TrDialogTemplate kStartupDialog = {
    DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    "Tinselrail Advanced Options",
    "MS Sans Serif",
    8,
    0,
    0,
    164,
    185,
    kStartupItems,
    (int)(sizeof kStartupItems / sizeof kStartupItems[0]),
};

}  // namespace

void TrRegisterWindowResources() {
  // The menu and the accelerator table can share a name because they are different resource types.
  TrRegisterMenu("TINSELRAIL", kMenu, (int)(sizeof kMenu / sizeof kMenu[0]));
  TrRegisterAccelerators("TINSELRAIL", kAccelerators, (int)(sizeof kAccelerators / sizeof kAccelerators[0]));
  TrRegisterDialog("STARTUP_OPTIONS", &kStartupDialog);
  // The icon's art comes from the asset pipeline; until then the name resolves without pixels.
  TrRegisterIcon("TINSELRAIL", nullptr, 0, 0);
}
