/*
 * Runs the custom-pictures screen, which has a browse mode for stored pictures and an adjust mode
 * for cutting a picked file to one of four car shapes. Button and key commands meet in OnCommand,
 * and SetMode rebuilds the screen for the mode it enters. A new picture goes from the file name
 * through LoadPictureForShape into m_Source and m_Cropped, is stored on OK, and comes back from
 * g_PictureDb through LoadBrowsePicture as a CREATE_BLANKS frame. Mode, chosen shape and buttons
 * are globals shared by the methods, so Init and Reset have to put them back to a known state.
 */
#include "pictures/CreateState.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "app/QorEngine.h"
#include "gui/KesGuiControl.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "pictures/PictureDatabase.h"
#include "pictures/PictureFileDialog.h"
#include "pictures/PictureFit.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/LogoState.h"
#include "shell/MessageBoxState.h"
#include "shell/StateNames.h"
#include "shell/Transitions.h"
#include "shell/WinMain.h"

CKesGuiContainer g_CreateButtons;

namespace {

int g_nCreateMode = CREATE_MODE_NONE;
int g_nCreateShape = 0;

// Width and height, indexed by shape number minus one: shape 1 is 144 by 288. Stored pictures are
// matched against these sizes exactly, so changing a row makes pictures already stored at the old
// size unrecognised.
const int kShapeSizes[CREATE_SHAPE_COUNT][2] = {{144, 288}, {240, 288}, {288, 144}, {288, 240}};

struct CreateButton {
  int nMode;
  const char* pszSet;
  int x, y;
  int nCommand;
};

// Help buttons share one control id.
constexpr int kHelpControlId = 43097;

// Only the rows of the current mode become controls. The set name supplies the button's images and
// the command is what OnCommand receives.
const CreateButton kButtons[] = {
    {CREATE_MODE_BROWSE, "CREATE_BUTTONS_PREV", 310, 495, ID_CREATEPREV},
    {CREATE_MODE_BROWSE, "CREATE_BUTTONS_REMOVE", 401, 495, ID_CREATEREMOVE},
    {CREATE_MODE_BROWSE, "CREATE_BUTTONS_NEXT", 492, 495, ID_CREATENEXT},
    {CREATE_MODE_BROWSE, "CREATE_BUTTONS_ADDCUSTOMPICTURE", 173, 570, ID_CREATEADD},
    {CREATE_MODE_BROWSE, "CREATE_BUTTONS_CLEARCUSTOMPICTURES", 424, 570, ID_CREATECLEAR},
    {CREATE_MODE_BROWSE, "CREATE_BUTTONS_MENU", 618, 568, ID_CREATEMENU},
    {CREATE_MODE_BROWSE, "CREATE_BUTTONS_HELP", 708, 568, ID_HELP},
    {CREATE_MODE_ADJUST, "CREATE_BUTTONS_VERTTRAIN", 133, 161, ID_CREATEVERTTRAIN},
    {CREATE_MODE_ADJUST, "CREATE_BUTTONS_JUMBOVERTTRAIN", 120, 311, ID_CREATEJUMBOVERTTRAIN},
    {CREATE_MODE_ADJUST, "CREATE_BUTTONS_HORZTRAIN", 104, 431, ID_CREATEHORZTRAIN},
    {CREATE_MODE_ADJUST, "CREATE_BUTTONS_JUMBOHORZTRAIN", 105, 534, ID_CREATEJUMBOHORZTRAIN},
    {CREATE_MODE_ADJUST, "CREATE_BUTTONS_ADJUSTLEFT", 418, 510, ID_CREATEADJUSTLEFT},
    {CREATE_MODE_ADJUST, "CREATE_BUTTONS_ADJUSTRIGHT", 548, 510, ID_CREATEADJUSTRIGHT},
    {CREATE_MODE_ADJUST, "CREATE_BUTTONS_ADJUSTUP", 730, 250, ID_CREATEADJUSTUP},
    {CREATE_MODE_ADJUST, "CREATE_BUTTONS_ADJUSTDOWN", 730, 315, ID_CREATEADJUSTDOWN},
    {CREATE_MODE_ADJUST, "CREATE_BUTTONS_OK", 382, 569, ID_CREATEOK},
    {CREATE_MODE_ADJUST, "CREATE_BUTTONS_CANCEL", 482, 569, ID_CREATECANCEL},
    {CREATE_MODE_ADJUST, "CREATE_BUTTONS_HELP", 582, 569, ID_HELP},
};

// The shape buttons' commands, by shape 1..4.
const int kShapeCommands[CREATE_SHAPE_COUNT] = {ID_CREATEVERTTRAIN, ID_CREATEJUMBOVERTTRAIN, ID_CREATEHORZTRAIN,
                                                ID_CREATEJUMBOHORZTRAIN};
const int kShapeCountY[CREATE_SHAPE_COUNT] = {143, 294, 416, 511};

constexpr int kBrowseX = 400, kBrowseY = 296;
constexpr int kAdjustX = 478, kAdjustY = 280;
constexpr DWORD kAddBlinkMs = 30000, kAddBlinkHalfPeriod = 333;

// Gives null when there is no image set manager, so Reset and the drawing methods can go on
// without one.
CImageSet* FindSet(const char* pszName) {
  return g_QorEngine.m_pImageSetMgr != nullptr ? g_QorEngine.m_pImageSetMgr->FindSet(pszName) : nullptr;
}
CImageFrame* FindFrame(const char* pszSet, int nFrame) {
  CImageSet* pSet = FindSet(pszSet);
  return pSet != nullptr ? pSet->GetFrame(nFrame) : nullptr;
}

// On the back buffer and on the saved frame, so the next frames keep it.
void DrawCentred(CImageFrame* pFrame, int x, int y) {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (pFrame == nullptr || pDisplay == nullptr) return;
  // Half the frame's size is taken off the centre and its hot spot added: a frame 144 wide with
  // hot spot 0, centred on x 400, starts at 400 - 72 = 328.
  const int nLeft = x - pFrame->m_nWidth / 2 + pFrame->m_nHotX, nTop = y - pFrame->m_nHeight / 2 + pFrame->m_nHotY;
  for (CDisplayBuffer* pBuffer : {(CDisplayBuffer*)pDisplay->m_pBack, (CDisplayBuffer*)pDisplay->m_pThird})
    if (pBuffer != nullptr) DrawImageOnSurface(pBuffer->m_pSurface, pFrame, nLeft, nTop);
}

// Changes a control only when its state really differs, so repeated calls do not mark it dirty
// again. An id with no control is ignored, which matters because only the current mode's buttons
// exist.
void SetEnabled(int nId, bool bEnabled) {
  CKesGuiControl* pControl = g_CreateButtons.FindById(nId);
  if (pControl == nullptr || pControl->IsDisabled() == !bEnabled) return;
  if (bEnabled)
    pControl->m_dwFlags &= ~KESGUI_DISABLED;
  else
    pControl->m_dwFlags |= KESGUI_DISABLED;
  pControl->m_dwFlags |= KESGUI_DIRTY;
}

// Only sets or clears the hidden flag. The change reaches the screen when the display is next
// drawn, in SetMode's case by the Redraw that ends it.
void ShowDisplay(CNumberDisplay* pDisplay, bool bShow) {
  if (bShow)
    pDisplay->m_dwFlags &= ~NUMDISP_HIDDEN;
  else
    pDisplay->m_dwFlags |= NUMDISP_HIDDEN;
}

// A removal is written at once, so it survives a crash as an added picture does. The table is
// replaced whole or not at all; a failed write leaves the removal for the save at shut-down.
void SaveTable() {
  if (!g_PictureDb.Save(g_sPictureDbPath, false)) LogDebug("WARNING - the picture table could not be written\n");
}

// The high bit of GetKeyState is set while the key is down; the low bit is the toggle state and is
// masked out.
bool CtrlHeld() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

}  // namespace

int GetCreateMode() { return g_nCreateMode; }
int GetCreateShape() { return g_nCreateShape; }

// On false the two outputs are left untouched, so callers set them beforehand or use them only
// after true. Shape 0, meaning none chosen yet, takes this path.
bool GetCreateShapeSize(int nShape, int* pnWidth, int* pnHeight) {
  if (nShape < 1 || nShape > CREATE_SHAPE_COUNT) return false;
  *pnWidth = kShapeSizes[nShape - 1][0];
  *pnHeight = kShapeSizes[nShape - 1][1];
  return true;
}

// Both sides must match exactly: 288 by 144 gives 3, while 287 by 144 gives 0 and the browse
// screen then shows its sign instead of the picture.
int GetCreateShapeOfSize(int nWidth, int nHeight) {
  for (int i = 0; i < CREATE_SHAPE_COUNT; ++i)
    if (kShapeSizes[i][0] == nWidth && kShapeSizes[i][1] == nHeight) return i + 1;
  return 0;
}

int GetCropStep(int nExtent, bool bCtrl) {
  if (bCtrl) return 1;
  // The product is cut to a whole number: an extent of 640 gives 12.8 and so 12, while 90 gives
  // 1.8, cut to 1 and then raised to 2.
  int nStep = (int)(nExtent * 0.02);
  return nStep < 2 ? 2 : nStep;
}

// The commands name the way the picture appears to move under a fixed car, so left and up push the
// window towards higher coordinates. The references let one piece of code serve both axes. The
// window must already have the shape's size along the axis, because the clamp rebuilds it from
// that size and not from its former length. True is returned even when the window was already at
// the edge and ends where it began.
bool MoveCropWindow(int nCommand, int nStep, int nWidth, int nHeight, int nShapeWidth, int nShapeHeight, RECT* pRect) {
  const bool bAcross = nCommand == ID_CREATEADJUSTLEFT || nCommand == ID_CREATEADJUSTRIGHT;
  if (!bAcross && nCommand != ID_CREATEADJUSTUP && nCommand != ID_CREATEADJUSTDOWN) return false;
  LONG& nLow = bAcross ? pRect->left : pRect->top;
  LONG& nHigh = bAcross ? pRect->right : pRect->bottom;
  const int nExtent = bAcross ? nWidth : nHeight, nSize = bAcross ? nShapeWidth : nShapeHeight;
  if (nHigh - nLow >= nExtent) return false;
  if (nCommand == ID_CREATEADJUSTLEFT || nCommand == ID_CREATEADJUSTUP) {
    nLow += nStep;
    nHigh += nStep;
    // With a picture 500 wide, a shape 240 wide and a step of 10, a window at 255..495 becomes
    // 265..505 and is pulled back to 260..500.
    if (nHigh > nExtent) {
      nHigh = nExtent;
      nLow = nExtent - nSize;
    }
  } else {
    nLow -= nStep;
    nHigh -= nStep;
    if (nLow < 0) {
      nLow = 0;
      nHigh = nSize;
    }
  }
  return true;
}

// Uses the same directions as MoveCropWindow: left and up need room at the high edge, right and
// down at the low edge. For a picture 500 wide and a window at 260..500, left is refused and right
// allowed. Shape 0 refuses every move.
bool CanMoveCropWindow(int nCommand, int nShape, int nWidth, int nHeight, const RECT& rect) {
  if (nShape < 1 || nShape > CREATE_SHAPE_COUNT) return false;
  switch (nCommand) {
    case ID_CREATEADJUSTLEFT: return rect.right - rect.left < nWidth && rect.right < nWidth;
    case ID_CREATEADJUSTRIGHT: return rect.right - rect.left < nWidth && rect.left > 0;
    case ID_CREATEADJUSTUP: return rect.bottom - rect.top < nHeight && rect.bottom < nHeight;
    case ID_CREATEADJUSTDOWN: return rect.bottom - rect.top < nHeight && rect.top > 0;
    default: return false;
  }
}

CCreateState::CCreateState()
    : m_bScaled(false), m_bCropped(false), m_CropRect{0, 0, 0, 0}, m_bPictureLoaded(false), m_nBrowseShape(0) {
  m_szFileName[0] = '\0';
}

CCreateState::~CCreateState() {}

// The number displays have to be created before SetMode, which changes their flags, sets values
// and draws them. If the base class fails, nothing of this screen is set up.
bool CCreateState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  if (!CGameState::Init(nId, dwParam1, dwParam2, dwFlags)) return false;
  m_szFileName[0] = '\0';
  m_bPictureLoaded = false;
  m_nBrowseShape = 0;
  // Chosen before SetMode, because that loads the picture of whichever number is current.
  g_PictureDb.SetCurrentCustom(g_PictureDb.GetFirstCustom());
  m_TotalDisplay.Create("CREATE_NUMBERS_TOTALCUSTOM", 537, 124, 4, NUMDISP_HIDDEN);
  m_TotalDisplay.SetBackground(547, 124, "CREATE_ERASE", 2);
  m_PositionDisplay.Create("CREATE_NUMBERS_PICTURE", 424, 465, 4, NUMDISP_HIDDEN);
  m_PositionDisplay.SetBackground(450, 464, "CREATE_ERASE", 3);
  for (int i = 0; i < CREATE_SHAPE_COUNT; ++i)
    m_ShapeCounts[i].Create("GAME_NUMBERS_PICTURESDOWNLOADED", 185, kShapeCountY[i], 4, NUMDISP_HIDDEN);
  // SetMode ignores a change to the mode already set. Without this reset, a leftover browse value
  // would make the call below return before it loads the picture, makes the buttons or draws.
  g_nCreateMode = CREATE_MODE_NONE;
  g_nCreateShape = 0;
  SetMode(CREATE_MODE_BROWSE);
  PlayScreenTransition(500);
  ShowCursorAgain();
  return true;
}

void CCreateState::Term() {
  CGameState::Term();
  Reset();
}

// Removes what the screen keeps outside the object as well as its own images: the shared buttons,
// the four CREATE_BLANKS frames and the mode globals. The base class is reset last.
void CCreateState::Reset() {
  g_CreateButtons.RemoveAll();
  if (CImageSet* pBlanks = FindSet("CREATE_BLANKS"))
    for (int i = 1; i <= CREATE_SHAPE_COUNT; ++i) pBlanks->RemoveFrame(i);
  m_Source.Destroy();
  m_Cropped.Destroy();
  m_szFileName[0] = '\0';
  m_bPictureLoaded = false;
  m_nBrowseShape = 0;
  g_nCreateMode = CREATE_MODE_NONE;
  g_nCreateShape = 0;
  CGameState::Reset();
}

// An unknown mode or the current one is ignored. The new mode is stored first because
// CreateButtons and Redraw read it to choose buttons, background and picture. The shape goes back
// to 0, so adjust mode opens with its sign until a shape is selected.
void CCreateState::SetMode(int nMode) {
  if (nMode < CREATE_MODE_NONE || nMode > CREATE_MODE_ADJUST || nMode == g_nCreateMode) return;
  g_nCreateMode = nMode;
  g_nCreateShape = 0;
  const bool bBrowse = nMode == CREATE_MODE_BROWSE, bAdjust = nMode == CREATE_MODE_ADJUST;
  ShowDisplay(&m_TotalDisplay, bBrowse);
  ShowDisplay(&m_PositionDisplay, bBrowse);
  for (int i = 0; i < CREATE_SHAPE_COUNT; ++i) {
    ShowDisplay(&m_ShapeCounts[i], bAdjust);
    // Counted on each entry to adjust mode, so pictures stored or removed since the last visit are
    // included.
    if (bAdjust) m_ShapeCounts[i].SetValue(g_PictureDb.CountCustomPicturesOfSize(kShapeSizes[i][0], kShapeSizes[i][1]), true);
  }
  // Cleared before CreateButtons, whose call to UpdateAdjustButtons would otherwise enable moves
  // for an earlier picture.
  m_bPictureLoaded = false;
  // On the way back from a successful OK this brings the database's current picture into
  // CREATE_BLANKS before Redraw shows it.
  LoadBrowsePicture();
  CreateButtons();
  Redraw(false);
}

// The shape is stored first because every step after it reads that value. The buttons are rebuilt
// before the load so that the chosen shape's own button is disabled; the move buttons are worked
// out again afterwards, once the new picture and its window are known.
void CCreateState::SelectShape(int nShape) {
  if (g_nCreateMode != CREATE_MODE_ADJUST || nShape == g_nCreateShape) return;
  if (nShape < 1 || nShape > CREATE_SHAPE_COUNT) return;
  g_nCreateShape = nShape;
  CreateButtons();
  LoadPictureForShape();
  DrawAdjustPicture();
  UpdateAdjustButtons();
  Redraw(false);
}

// Works from the file again for each shape, since the scaling depends on the shape's size. Success
// leaves m_Source, m_CropRect and m_Cropped describing the same window. With no file name or no
// shape it returns before changing anything.
bool CCreateState::LoadPictureForShape() {
  int nWidth = 0, nHeight = 0;
  if (m_szFileName[0] == '\0' || !GetCreateShapeSize(g_nCreateShape, &nWidth, &nHeight)) return false;
  m_bPictureLoaded = false;
  HCURSOR hOld = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
  bool bLoaded = LoadPictureForCar(m_szFileName, nWidth, nHeight, &m_Source, &m_Cropped, &m_bScaled, &m_bCropped,
                                   &nLeft, &nTop, &nRight, &nBottom);
  if (bLoaded && !m_bCropped) {
    // Nothing was cut: the window is the whole picture.
    nLeft = nTop = 0;
    nRight = (int)m_Source.GetWidth();
    nBottom = (int)m_Source.GetHeight();
  }
  if (bLoaded) {
    m_CropRect = {nLeft, nTop, nRight, nBottom};
    // Cut here in both cases, so m_Cropped always comes from m_Source through m_CropRect, just as
    // MoveWindow produces it later.
    bLoaded = m_Source.Crop(m_CropRect.left, m_CropRect.top, m_CropRect.right, m_CropRect.bottom, &m_Cropped);
  }
  m_bPictureLoaded = bLoaded;
  // SetCursor gave null if no cursor was set before, and restoring that would hide the pointer, so
  // the arrow takes its place.
  SetCursor(hOld != nullptr ? hOld : LoadCursorA(nullptr, IDC_ARROW));
  return bLoaded;
}

void CCreateState::MoveWindow(int nCommand) {
  int nWidth = 0, nHeight = 0;
  if (!m_bPictureLoaded || !GetCreateShapeSize(g_nCreateShape, &nWidth, &nHeight)) return;
  const int nSourceWidth = (int)m_Source.GetWidth(), nSourceHeight = (int)m_Source.GetHeight();
  const bool bAcross = nCommand == ID_CREATEADJUSTLEFT || nCommand == ID_CREATEADJUSTRIGHT;
  // The step follows the source's extent along the move: 500 pixels wide gives 10 for left or
  // right, or 1 with Ctrl.
  const int nStep = GetCropStep(bAcross ? nSourceWidth : nSourceHeight, CtrlHeld());
  RECT rc = m_CropRect;
  if (MoveCropWindow(nCommand, nStep, nSourceWidth, nSourceHeight, nWidth, nHeight, &rc)) {
    // The cut goes into a temporary image first. Rectangle and image are replaced together only
    // when it succeeds, so a failure leaves the old pair, still matching, for drawing and storing.
    CxImage cropped;
    if (m_Source.Crop(rc.left, rc.top, rc.right, rc.bottom, &cropped)) {
      m_CropRect = rc;
      m_Cropped = std::move(cropped);
    }
  }
  UpdateAdjustButtons();
}

// Rebuilds the container from nothing, so blinking and disabled states are set afresh too. One
// button that fails is logged and skipped, and the rest are still made.
void CCreateState::CreateButtons() {
  g_CreateButtons.RemoveAll();
  g_CreateButtons.Init(g_hMainWnd, nullptr);
  for (const CreateButton& b : kButtons) {
    if (b.nMode != g_nCreateMode) continue;
    CKesGuiSpritePushButton* pButton = new CKesGuiSpritePushButton();
    // Apart from help, a button's control id equals its command, which is what lets SetEnabled
    // find it by command.
    const int nControlId = b.nCommand == ID_HELP ? kHelpControlId : b.nCommand;
    if (!pButton->InitWithSetName(nControlId, b.x, b.y, (DWORD)b.nCommand, &g_QorEngine, b.pszSet, 0,
                                  KESGUI_HOVERABLE) ||
        !g_CreateButtons.Add(pButton, true)) {
      LogDebug("WARNING - Create button %s could not be made\n", b.pszSet);
      // A button that failed to initialise or was not accepted has no other owner, so it is freed
      // here.
      delete pButton;
      continue;
    }
    // The add button blinks while no custom picture is stored. This is set up only here, so when
    // the last picture goes, OnCommand has to call CreateButtons; UpdateBrowseButtons alone would
    // not start it.
    if (b.nCommand == ID_CREATEADD && g_PictureDb.CountCustomPictures() == 0) {
      pButton->m_dwBlinkLeft = kAddBlinkMs;
      pButton->m_dwBlinkHalfPeriod = kAddBlinkHalfPeriod;
      pButton->m_dwPhaseLeft = kAddBlinkHalfPeriod;
      pButton->m_dwLastBlinkTick = GetTickCount();
    }
  }
  if (g_nCreateMode == CREATE_MODE_ADJUST) {
    for (int i = 0; i < CREATE_SHAPE_COUNT; ++i) SetEnabled(kShapeCommands[i], i + 1 != g_nCreateShape);
    UpdateAdjustButtons();
  } else if (g_nCreateMode == CREATE_MODE_BROWSE) {
    UpdateBrowseButtons();
  }
}

void CCreateState::UpdateBrowseButtons() {
  const int nCount = g_PictureDb.CountCustomPictures();
  // Both 0 and PICTURE_NUMBER_EMPTY count as no current picture. Stepping needs a current one to
  // start from and a second one to go to.
  const bool bCurrent = g_PictureDb.GetCurrentCustom() != PICTURE_NUMBER_EMPTY && g_PictureDb.GetCurrentCustom() != 0;
  SetEnabled(ID_CREATEPREV, nCount >= 2 && bCurrent);
  SetEnabled(ID_CREATENEXT, nCount >= 2 && bCurrent);
  SetEnabled(ID_CREATEREMOVE, nCount >= 1);
  SetEnabled(ID_CREATECLEAR, nCount >= 1);
}

void CCreateState::UpdateAdjustButtons() {
  const int nWidth = (int)m_Source.GetWidth(), nHeight = (int)m_Source.GetHeight();
  // Passing shape 0 while no picture is loaded makes CanMoveCropWindow refuse all four moves,
  // whatever stale sizes and rectangle remain.
  const int nShape = m_bPictureLoaded ? g_nCreateShape : 0;
  for (int nCommand : {ID_CREATEADJUSTLEFT, ID_CREATEADJUSTRIGHT, ID_CREATEADJUSTUP, ID_CREATEADJUSTDOWN})
    SetEnabled(nCommand, CanMoveCropWindow(nCommand, nShape, nWidth, nHeight, m_CropRect));
}

// Leaves m_nBrowseShape at 0 on every failure, which makes DrawBrowsePicture show the sign and not
// an old frame.
int CCreateState::LoadBrowsePicture() {
  m_nBrowseShape = 0;
  DWORD dwNumber = g_PictureDb.GetCurrentCustom();
  CPictureEntry* pEntry = g_PictureDb.GetEntry(dwNumber);
  // The current number can be empty or stale, for example after a removal. The first custom
  // picture then becomes current, so the position display and the stepping commands agree with
  // what is shown.
  if (pEntry == nullptr || !pEntry->HoldsPicture() || dwNumber < PICTURE_CUSTOM_FIRST || dwNumber > PICTURE_CUSTOM_LAST) {
    dwNumber = g_PictureDb.GetFirstCustom();
    pEntry = g_PictureDb.GetEntry(dwNumber);
    if (pEntry == nullptr || !pEntry->HoldsPicture()) return 0;
    g_PictureDb.SetCurrentCustom(dwNumber);
  }
  const int nShape = GetCreateShapeOfSize((int)pEntry->m_dwWidth, (int)pEntry->m_dwHeight);
  // The load is tested last, so no data is read for a picture whose size fits no shape.
  if (nShape == 0 || g_QorEngine.m_pImageSetMgr == nullptr || !pEntry->LoadData(g_sPictureDbPath)) return 0;
  CImageSet* pBlanks = g_QorEngine.m_pImageSetMgr->GetOrCreateSet("CREATE_BLANKS");
  if (pBlanks != nullptr) {
    // A new picture of the same shape takes the old one's place.
    pBlanks->RemoveFrame(nShape);
    CImageFrame* pFrame =
        pBlanks->AddFrameFromImageDataEx(pEntry->m_pbData, (int)pEntry->m_dwType, pEntry->m_dwSize, nShape, false, false);
    if (pFrame != nullptr) m_nBrowseShape = nShape;
  }
  // Reached whether or not the frame was made, so loaded data is released on both paths.
  pEntry->FreeData();
  return m_nBrowseShape;
}

void CCreateState::DrawBrowsePicture() {
  // The erase frame goes first: the last picture was drawn on the saved frame too, and a tall one
  // would otherwise show around a wide one.
  DrawCentred(FindFrame("CREATE_ERASE", 1), kBrowseX, kBrowseY);
  if (g_PictureDb.CountCustomPictures() == 0 || m_nBrowseShape == 0) {
    DrawCentred(FindFrame("CREATE_SIGNS", 1), kBrowseX, kBrowseY);
    return;
  }
  DrawCentred(FindFrame("CREATE_CARS", m_nBrowseShape), kBrowseX, kBrowseY);
  DrawCentred(FindFrame("CREATE_BLANKS", m_nBrowseShape), kBrowseX, kBrowseY);
}

// Draws the car and then the crop over it. Nothing is erased here; Redraw reloads the background,
// which clears the previous shape.
void CCreateState::DrawAdjustPicture() {
  int nWidth = 0, nHeight = 0;
  const bool bShape = GetCreateShapeSize(g_nCreateShape, &nWidth, &nHeight);
  if (bShape) DrawCentred(FindFrame("CREATE_CARS", g_nCreateShape), kAdjustX, kAdjustY);
  if (!bShape || !m_bPictureLoaded || !m_Cropped.IsValid()) {
    DrawCentred(FindFrame("CREATE_SIGNS", 2), kAdjustX, kAdjustY);
    return;
  }
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (pDisplay == nullptr) return;
  for (CDisplayBuffer* pBuffer : {(CDisplayBuffer*)pDisplay->m_pBack, (CDisplayBuffer*)pDisplay->m_pThird}) {
    if (pBuffer == nullptr || pBuffer->m_pSurface == nullptr) continue;
    IDirectDrawSurface2* pSurface = pBuffer->m_pSurface->GetSurface();
    HDC hDC = nullptr;
    // A surface that gives no device context is skipped and the other one is still drawn.
    if (pSurface == nullptr || FAILED(pSurface->GetDC(&hDC)) || hDC == nullptr) continue;
    // Centred by the shape's size: shape 1, 144 by 288, starts at 478 - 72 = 406 across and 280 -
    // 144 = 136 down.
    m_Cropped.Draw(hDC, kAdjustX - nWidth / 2, kAdjustY - nHeight / 2);
    // DirectDraw keeps the surface locked while the context is out, so it must be given back
    // before anything else draws on or presents that surface.
    pSurface->ReleaseDC(hDC);
  }
}

// One frame: values, buttons, picture, then present. The picture is redrawn each time, so
// MoveWindow and ShowCurrent need not present anything themselves.
bool CCreateState::Update() {
  if (g_CreateButtons.GetCount() == 0) CreateButtons();
  if (g_nCreateMode == CREATE_MODE_BROWSE) {
    m_TotalDisplay.SetValue(g_PictureDb.CountCustomPictures(), false);
    m_PositionDisplay.SetValue(g_PictureDb.GetCustomPosition(g_PictureDb.GetCurrentCustom()), false);
  }
  g_CreateButtons.Update();
  g_CreateButtons.Draw(false);
  if (g_nCreateMode == CREATE_MODE_BROWSE)
    DrawBrowsePicture();
  else if (g_nCreateMode == CREATE_MODE_ADJUST)
    DrawAdjustPicture();
  PresentFrame();
  return true;
}

// Paints everything again over a fresh background, so the background has to be loaded into both
// buffers before any other drawing. With no mode there is nothing to show, and that counts as
// success.
bool CCreateState::Redraw(bool bFlip) {
  if (g_nCreateMode == CREATE_MODE_NONE) return true;
  char szName[16];
  // The mode number picks the background: browse loads "frame01" and adjust "frame02".
  snprintf(szName, sizeof(szName), "frame0%i", g_nCreateMode);
  LoadBackground(szName, DISPLAY_THIRD_ID, false);
  LoadBackground(szName, DISPLAY_BACK_ID, false);
  if (g_nCreateMode == CREATE_MODE_BROWSE) {
    DrawBrowsePicture();
    m_TotalDisplay.SetValue(g_PictureDb.CountCustomPictures(), true);
    m_PositionDisplay.SetValue(g_PictureDb.GetCustomPosition(g_PictureDb.GetCurrentCustom()), true);
  } else {
    DrawAdjustPicture();
    for (CNumberDisplay& display : m_ShapeCounts) display.Draw();
  }
  g_CreateButtons.Draw(true);
  PresentFrame();
  return true;
}

// The CREATE_BLANKS frame is made from database data, so it is loaded again after the base class
// has done its part. The result is the base class's alone.
bool CCreateState::RecreateImages() {
  bool bDone = CGameState::RecreateImages();
  LoadBrowsePicture();
  return bDone;
}

bool CCreateState::RestoreImages() {
  bool bDone = CGameState::RestoreImages();
  LoadBrowsePicture();
  return bDone;
}

bool CCreateState::OnUncovered(int nDialogId) {
  if (!g_bDialogFadeSkipped) Redraw(false);
  return true;
}

void CCreateState::TwoUpdates() {
  Update();
  Update();
}

// An empty number, as from an empty list, leaves the current picture and the screen as they are.
// The position display catches up in the next Update.
void CCreateState::ShowCurrent(DWORD dwNumber) {
  if (dwNumber == PICTURE_NUMBER_EMPTY || dwNumber == 0) return;
  g_PictureDb.SetCurrentCustom(dwNumber);
  LoadBrowsePicture();
  DrawBrowsePicture();
  UpdateBrowseButtons();
}

void CCreateState::OpenHelp() {
  // Static, so the text outlives this call; the next call overwrites it.
  static char s_szHelp[MESSAGEBOX_INFO_TEXT_SIZE];
  GetInfoString(g_nCreateMode == CREATE_MODE_BROWSE ? "HELP_CREATE_MAIN" : "HELP_CREATE_ADJUST", s_szHelp,
                (int)sizeof(s_szHelp), "");
  OpenMessageBox(ID_REPLY_NONE, MESSAGEBOX_DEFAULT_HEADER, s_szHelp, ID_OK, 0, 0, 0, true, 15, true);
}

// Removes nothing itself. The reply id comes back as lParam of ID_MSGBOXCLOSED, where OnCommand
// does the removal if the answer was yes.
void CCreateState::AskToRemove(int nReply, const char* pszTextId) {
  static char s_szBody[MESSAGEBOX_INFO_TEXT_SIZE];
  GetInfoString(pszTextId, s_szBody, (int)sizeof(s_szBody), "");
  OpenMessageBox(nReply, "GAME_MESSAGEBOXHEADERS_PICTURES", s_szBody, ID_YES, ID_NO, 0, 0, true, 15, true);
}

// Returns true for every command it knows, even when the current mode makes it do nothing, and
// false for the rest.
bool CCreateState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  switch (nId) {
    case ID_CREATEVERTTRAIN:
    case ID_CREATEJUMBOVERTTRAIN:
    case ID_CREATEHORZTRAIN:
    case ID_CREATEJUMBOHORZTRAIN:
      TwoUpdates();
      for (int i = 0; i < CREATE_SHAPE_COUNT; ++i)
        if (kShapeCommands[i] == nId) SelectShape(i + 1);
      return true;
    case ID_CREATEADJUSTUP:
    case ID_CREATEADJUSTDOWN:
    case ID_CREATEADJUSTLEFT:
    case ID_CREATEADJUSTRIGHT:
      MoveWindow(nId);
      return true;
    case ID_CREATEOK:
      if (g_nCreateMode != CREATE_MODE_ADJUST) return true;
      // The loaded test comes first, so nothing is stored before a shape has been chosen and its
      // picture loaded. On failure the screen stays in adjust mode and the player can try another
      // shape.
      if (!m_bPictureLoaded || !StoreCustomPicture(&m_Cropped))
        OpenOkMessageBoxById("ERROR_CANTSAVECUSTOMIMAGE", true, ID_REPLY_NONE);
      else
        SetMode(CREATE_MODE_BROWSE);
      return true;
    case ID_CREATECANCEL:
      TwoUpdates();
      SetMode(CREATE_MODE_BROWSE);
      return true;
    case ID_CREATEADD:
      TwoUpdates();
      if (PictureFileDialog()) {
        snprintf(m_szFileName, sizeof(m_szFileName), "%s", g_szPickedPictureFile);
        if (!CheckPictureFile(m_szFileName)) {
          // Emptied so that LoadPictureForShape cannot pick up a file that failed the check.
          m_szFileName[0] = '\0';
          OpenOkMessageBoxById("ERROR_CANTADDCUSTOMPIC", true, ID_REPLY_NONE);
        } else {
          SetMode(CREATE_MODE_ADJUST);
        }
      }
      return true;
    case ID_CREATECLEAR:
      TwoUpdates();
      AskToRemove(ID_REPLY_CLEARPICTURES, "MSG_RESETPICTURESCONFIRMATON");
      return true;
    case ID_CREATEREMOVE:
      TwoUpdates();
      AskToRemove(ID_REPLY_REMOVEPICTURE, "MSG_REMOVEPICTURECONFIRMATON");
      return true;
    case ID_CREATENEXT:
      ShowCurrent(g_PictureDb.GetNextCustom(g_PictureDb.GetCurrentCustom(), true));
      return true;
    case ID_CREATEPREV:
      ShowCurrent(g_PictureDb.GetPrevCustom(g_PictureDb.GetCurrentCustom(), true));
      return true;
    case ID_CREATEMENU:
      TwoUpdates();
      PostMessageA(g_hMainWnd, WM_COMMAND, ID_BACKTOTITLE, 0);
      return true;
    case ID_HELP:
      OpenHelp();
      return true;
    case ID_MSGBOXCLOSED:
      // Any other answer, including OK on a help or error box, changes nothing.
      if (g_nMessageBoxAnswer != ID_YES) return true;
      if (lParam == ID_REPLY_CLEARPICTURES) {
        g_PictureDb.RemoveCustomPictures();
        SaveTable();
        m_nBrowseShape = 0;
        DrawBrowsePicture();
        UpdateBrowseButtons();
        CreateButtons();
      } else if (lParam == ID_REPLY_REMOVEPICTURE) {
        // Looked up before the removal, while the current picture still has its place in the
        // order. Getting the same number back means there is no other picture to go to, so the
        // current one becomes empty.
        DWORD dwPrevious = g_PictureDb.GetPrevCustom(g_PictureDb.GetCurrentCustom(), true);
        if (dwPrevious == g_PictureDb.GetCurrentCustom()) dwPrevious = PICTURE_NUMBER_EMPTY;
        g_PictureDb.RemoveCurrentCustom();
        SaveTable();
        // Must come before LoadBrowsePicture, which loads whatever is current and falls back to
        // the first picture if this is empty.
        g_PictureDb.SetCurrentCustom(dwPrevious);
        m_nBrowseShape = 0;
        LoadBrowsePicture();
        DrawBrowsePicture();
        if (g_PictureDb.CountCustomPictures() == 0)
          CreateButtons();
        else
          UpdateBrowseButtons();
      }
      return true;
    default:
      return false;
  }
}

// Turns keys into the same commands the buttons use, so both follow one path through OnCommand.
// Escape leaves adjust mode for browse, and browse for the title.
bool CCreateState::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  if (nVirtKey == VK_ESCAPE) {
    if (g_nCreateMode == CREATE_MODE_BROWSE)
      PostMessageA(g_hMainWnd, WM_COMMAND, ID_BACKTOTITLE, 0);
    else
      SetMode(CREATE_MODE_BROWSE);
    return true;
  }
  if (g_nCreateMode == CREATE_MODE_ADJUST) {
    switch (nVirtKey) {
      // Sent, not posted, so the picture is stored or refused before this call returns; the arrow
      // keys are queued.
      case VK_RETURN: SendMessageA(g_hMainWnd, WM_COMMAND, ID_CREATEOK, 0); return true;
      case VK_RIGHT: PostMessageA(g_hMainWnd, WM_COMMAND, ID_CREATEADJUSTRIGHT, 0); return true;
      case VK_UP: PostMessageA(g_hMainWnd, WM_COMMAND, ID_CREATEADJUSTUP, 0); return true;
      case VK_DOWN: PostMessageA(g_hMainWnd, WM_COMMAND, ID_CREATEADJUSTDOWN, 0); return true;
      case VK_LEFT: PostMessageA(g_hMainWnd, WM_COMMAND, ID_CREATEADJUSTLEFT, 0); return true;
      default: return false;
    }
  }
  if (g_nCreateMode != CREATE_MODE_BROWSE) return false;
  DWORD dwCurrent = g_PictureDb.GetCurrentCustom();
  switch (nVirtKey) {
    case VK_HOME: ShowCurrent(g_PictureDb.GetFirstCustom()); return true;
    case VK_END: ShowCurrent(g_PictureDb.GetLastCustom()); return true;
    case VK_NEXT:
    case VK_PRIOR:
      // Page keys take five steps through the numbers and load only the picture they end on.
      for (int i = 0; i < 5; ++i)
        dwCurrent = nVirtKey == VK_NEXT ? g_PictureDb.GetNextCustom(dwCurrent, true)
                                        : g_PictureDb.GetPrevCustom(dwCurrent, true);
      ShowCurrent(dwCurrent);
      return true;
    case VK_DELETE: PostMessageA(g_hMainWnd, WM_COMMAND, ID_CREATEREMOVE, 0); return true;
    case VK_RIGHT: PostMessageA(g_hMainWnd, WM_COMMAND, ID_CREATENEXT, 0); return true;
    case VK_LEFT: PostMessageA(g_hMainWnd, WM_COMMAND, ID_CREATEPREV, 0); return true;
    default: return false;
  }
}

bool CCreateState::OnMouseMove(UINT nFlags, int x, int y) { return g_CreateButtons.OnMouseMove(nFlags, x, y); }
bool CCreateState::OnLButtonDown(UINT nFlags, int x, int y) { return g_CreateButtons.OnLButtonDown(nFlags, x, y); }
bool CCreateState::OnLButtonUp(UINT nFlags, int x, int y) { return g_CreateButtons.OnLButtonUp(nFlags, x, y); }

// The caller receives an object made with new and has to delete it; the screen shows nothing until
// Init has run.
CState* NewCreateState() { return new CCreateState(); }
