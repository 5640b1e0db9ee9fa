#pragma once

#include "gui/KesGuiContainer.h"
#include "imagekit/imagekit.h"
#include "shell/GameState.h"
#include "shell/NumberDisplay.h"
#include "win32/windows.h"

// Modes of the custom-pictures screen.
#define CREATE_MODE_NONE 0
#define CREATE_MODE_BROWSE 1
#define CREATE_MODE_ADJUST 2

// Car shapes 1..4 (0: none): vertical, jumbo vertical, horizontal, jumbo horizontal.
#define CREATE_SHAPE_COUNT 4
// The size of a shape 1..4; false for any other.
bool GetCreateShapeSize(int nShape, int* pnWidth, int* pnHeight);
// The shape 1..4 of a picture size, 0 when it is none of them.
int GetCreateShapeOfSize(int nWidth, int nHeight);

// How far one press moves the crop window: 2 % of the picture's extent in that direction, at least
// 2 pixels; one pixel while Ctrl is held.
int GetCropStep(int nExtent, bool bCtrl);
// Moves the crop window for one of the four move commands, kept inside the picture; false when
// the command is not a move or the window already spans the whole extent.
bool MoveCropWindow(int nCommand, int nStep, int nWidth, int nHeight, int nShapeWidth, int nShapeHeight, RECT* pRect);
// Whether the move button of that command can be pressed.
bool CanMoveCropWindow(int nCommand, int nShape, int nWidth, int nHeight, const RECT& rect);

// The screen's GUI container (one screen exists at a time).
extern CKesGuiContainer g_CreateButtons;

// The custom-pictures screen: browse the player's own pictures, remove them, or add one from a
// file, choosing its car shape and where the car's window sits on the picture.
class CCreateState : public CGameState {
public:
  CCreateState();
  ~CCreateState() override;

  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  void Reset() override;
  bool Update() override;
  bool OnUncovered(int nDialogId) override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool OnMouseMove(UINT nFlags, int x, int y) override;
  bool OnLButtonDown(UINT nFlags, int x, int y) override;
  bool OnLButtonUp(UINT nFlags, int x, int y) override;
  bool RecreateImages() override;
  bool RestoreImages() override;
  bool Redraw(bool bFlip) override;

  void SetMode(int nMode);
  void SelectShape(int nShape);
  void CreateButtons();
  void UpdateBrowseButtons();
  void UpdateAdjustButtons();
  // The current custom picture into its CREATE_BLANKS frame; the shape it has (0: none).
  int LoadBrowsePicture();
  void DrawBrowsePicture();
  void DrawAdjustPicture();
  bool LoadPictureForShape();
  void MoveWindow(int nCommand);
  void ShowCurrent(DWORD dwNumber);
  void TwoUpdates();
  void OpenHelp();
  void AskToRemove(int nReply, const char* pszTextId);

  CxImage m_Source;   // the picked file, scaled to cover the shape
  CxImage m_Cropped;  // the crop window's content: what is stored
  char m_szFileName[512];
  bool m_bScaled;
  bool m_bCropped;
  RECT m_CropRect;
  bool m_bPictureLoaded;
  int m_nBrowseShape;  // of the picture in CREATE_BLANKS, 0: none
  CNumberDisplay m_TotalDisplay;
  CNumberDisplay m_PositionDisplay;
  CNumberDisplay m_ShapeCounts[CREATE_SHAPE_COUNT];
};

int GetCreateMode();
int GetCreateShape();

CState* NewCreateState();
