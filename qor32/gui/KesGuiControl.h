#pragma once

#include "win32/windows.h"

class CImageSet;
class CKesGuiClickSoundPlayer;
class CQorEngine;

// Control flags.
#define KESGUI_FOCUSED 0x1u       // pressed: the container's focus
#define KESGUI_OWNED 0x2u         // deleted by its container
#define KESGUI_DIRTY 0x4u         // draw again
#define KESGUI_DISABLED 0x8u
#define KESGUI_STAYS_ON 0x10u     // a toggle that clicking cannot switch off
#define KESGUI_BLINK_PHASE 0x40u
#define KESGUI_HOVERABLE 0x80u
#define KESGUI_HOVERED 0x100u

// No command (sliders).
#define KESGUI_NO_COMMAND 0xFFFFFFFFu

// Frames of a sprite control's image set.
#define KESGUI_FRAME_NORMAL 1
#define KESGUI_FRAME_PRESSED 2
#define KESGUI_FRAME_DISABLED 3
#define KESGUI_FRAME_HOVERED 4

// Sound entry played by the sprite controls.
#define KESGUI_CLICK_SOUND "GAME_BUTTONCLICK"
// Logic of the sprite buttons' scene objects.
#define KESGUI_SPRITE_BUTTON_LOGIC "KesGuiSpriteButtonLogic"
// Logic of the sprite slider's thumb object; registered by the game.
#define KESGUI_THUMB_LOGIC "DoNothing"

// A rectangle (client coordinates, edges inclusive) that reacts to the mouse as its container
// routes it, and posts WM_COMMAND with a command id to its owner window. The plain control draws
// nothing; positions given to the input hooks are relative to the control's top-left corner.
class CKesGuiControl {
public:
  CKesGuiControl();
  virtual ~CKesGuiControl();

  virtual bool Create(int nId, int nLeft, int nTop, int nRight, int nBottom, DWORD dwClickSound, DWORD dwFlags);
  virtual void Term();
  virtual void Reset();
  virtual bool OnMouseOver(UINT nFlags, int x, int y);
  virtual bool OnLButtonDown(UINT nFlags, int x, int y);
  virtual bool OnRButtonDown(UINT nFlags, int x, int y);
  virtual bool OnLButtonUp(UINT nFlags, int x, int y);
  // Never called.
  virtual bool OnRButtonUp(UINT nFlags, int x, int y);
  virtual bool OnLButtonDblClk(UINT nFlags, int x, int y);
  virtual bool OnRButtonDblClk(UINT nFlags, int x, int y);
  virtual void SetFocus(bool bFocused);
  // Advances the blink; true.
  virtual bool Update();
  // True when drawn (the plain control draws nothing and says true).
  virtual bool Draw();
  virtual bool PlayClickSound();

  // Posts WM_COMMAND (command, 0) to the owner; nothing without an owner.
  void PostCommand(DWORD dwCommand) const;
  bool IsDisabled() const { return (m_dwFlags & KESGUI_DISABLED) != 0; }
  bool Contains(int x, int y) const { return x >= m_nLeft && x <= m_nRight && y >= m_nTop && y <= m_nBottom; }

  int m_nId;  // -1: none
  DWORD m_dwFlags;
  int m_nLeft;
  int m_nTop;
  int m_nRight;
  int m_nBottom;
  int m_nCenterX;
  int m_nCenterY;
  HWND m_hOwner;
  CKesGuiClickSoundPlayer* m_pClickPlayer;  // not owned; null in the game
  DWORD m_dwClickSound;                     // 0: none
  DWORD m_dwBlinkLeft;                      // ms
  DWORD m_dwBlinkHalfPeriod;                // ms
  DWORD m_dwPhaseLeft;                      // ms
  DWORD m_dwLastBlinkTick;
};

class CKesGuiPushButton : public CKesGuiControl {
public:
  CKesGuiPushButton();
  ~CKesGuiPushButton() override;

  void Term() override;
  void Reset() override;
  bool OnLButtonDown(UINT nFlags, int x, int y) override;
  bool OnLButtonUp(UINT nFlags, int x, int y) override;
  void SetFocus(bool bFocused) override;
  virtual bool Init(int nId, int nLeft, int nTop, int nRight, int nBottom, DWORD dwCommand, DWORD dwClickSound,
                    DWORD dwFlags);

  DWORD m_dwCommand;
  DWORD m_dwPressed;  // 0 or 1
};

class CKesGuiToggleButton : public CKesGuiControl {
public:
  CKesGuiToggleButton();
  ~CKesGuiToggleButton() override;

  void Term() override;
  void Reset() override;
  bool OnLButtonDown(UINT nFlags, int x, int y) override;
  bool OnLButtonUp(UINT nFlags, int x, int y) override;
  void SetFocus(bool bFocused) override;
  virtual bool Init(int nId, int nLeft, int nTop, int nRight, int nBottom, DWORD dwOffCommand, DWORD dwOnCommand,
                    DWORD dwClickSound, DWORD dwFlags);

  // 0 or 1, without a command; false for other values.
  bool SetState(DWORD dwState);
  DWORD GetState() const { return m_dwState; }

  DWORD m_dwOffCommand;  // 0: none
  DWORD m_dwOnCommand;   // 0: none
  DWORD m_dwState;       // 0 off, 1 on
  DWORD m_dwStateBeforePress;
  BYTE m_byPressed;
};

class CKesGuiSlider : public CKesGuiControl {
public:
  CKesGuiSlider();
  ~CKesGuiSlider() override;

  void Term() override;
  void Reset() override;
  bool OnMouseOver(UINT nFlags, int x, int y) override;
  bool OnLButtonDown(UINT nFlags, int x, int y) override;
  bool OnLButtonUp(UINT nFlags, int x, int y) override;
  void SetFocus(bool bFocused) override;
  // False when start and end are the same point, lowest is not below highest or a thumb
  // dimension is below 1.
  virtual bool Init(int nId, int nLeft, int nTop, int nRight, int nBottom, DWORD dwPressCommand,
                    DWORD dwChangeCommand, DWORD dwReleaseCommand, int nStartX, int nStartY, int nEndX, int nEndY,
                    int nLowest, int nHighest, int nValue, int nThumbWidth, int nThumbHeight, HWND hConfine,
                    DWORD dwClickSound, DWORD dwFlags);
  // Keeps the cursor near the thumb while dragging (only with a confine window).
  virtual void ConfineCursor();
  virtual void FreeCursor();

  // The band ConfineCursor keeps the cursor in, in client coordinates of the confine window
  // (edges inclusive).
  void GetConfineRect(RECT* pRect) const;

  // Puts the thumb at the point projected on the track; true when the thumb moved.
  bool MoveThumb(int x, int y);
  // Clamped to lowest..highest; the thumb follows.
  void SetValue(int nValue);
  int GetValue() const { return m_nValue; }
  bool IsHorizontal() const { return m_nStartX != m_nEndX; }

  DWORD m_dwPressCommand;    // KESGUI_NO_COMMAND: none
  DWORD m_dwChangeCommand;
  DWORD m_dwReleaseCommand;
  int m_nStartX;
  int m_nStartY;
  int m_nEndX;
  int m_nEndY;
  int m_nLowest;
  int m_nHighest;
  int m_nThumbX;  // thumb centre
  int m_nThumbY;
  int m_nThumbWidth;
  int m_nThumbHeight;
  int m_nThumbHalfWidth;
  int m_nThumbHalfHeight;
  DWORD m_dwDragging;
  int m_nGrabX;  // cursor minus thumb centre at the press
  int m_nGrabY;
  HWND m_hConfine;  // null: the cursor is not confined
  int m_nValue;
};

// Push button drawn from an image set through the timed sprite list.
class CKesGuiSpritePushButton : public CKesGuiPushButton {
public:
  CKesGuiSpritePushButton();
  ~CKesGuiSpritePushButton() override;

  void Term() override;
  void Reset() override;
  bool Draw() override;
  bool PlayClickSound() override;
  using CKesGuiPushButton::Init;
  // The rectangle is the set's lowest frame centred on (x, y).
  virtual bool InitWithSetName(int nId, int x, int y, DWORD dwCommand, CQorEngine* pEngine, LPCSTR pszSet,
                               DWORD dwClickSound, DWORD dwFlags);
  virtual bool InitWithSet(int nId, int x, int y, DWORD dwCommand, CQorEngine* pEngine, CImageSet* pSet,
                           DWORD dwClickSound, DWORD dwFlags);

  // The frame the control's look asks for now.
  int PickFrame();

  CQorEngine* m_pEngine;
  CImageSet* m_pImageSet;
};

// A push button shown by a scene object of its own.
class CKesGuiSpriteButton : public CKesGuiPushButton {
public:
  CKesGuiSpriteButton();
  ~CKesGuiSpriteButton() override;

  void Term() override;
  void Reset() override;
  bool Draw() override;
  bool PlayClickSound() override;
  using CKesGuiPushButton::Init;
  // Fails when the scene object cannot be made.
  virtual bool InitWithSetName(int nId, int x, int y, int nLayer, DWORD dwCommand, CQorEngine* pEngine,
                               LPCSTR pszSet, DWORD dwFlags);
  virtual bool InitWithSet(int nId, int x, int y, int nLayer, DWORD dwCommand, CQorEngine* pEngine,
                           CImageSet* pSet, DWORD dwFlags);

  int PickFrame();

  CQorEngine* m_pEngine;
  CImageSet* m_pImageSet;
  DWORD m_dwInstance;  // of the scene object; 0: none
};

class CKesGuiSpriteToggle : public CKesGuiToggleButton {
public:
  CKesGuiSpriteToggle();
  ~CKesGuiSpriteToggle() override;

  void Term() override;
  void Reset() override;
  bool Draw() override;
  bool PlayClickSound() override;
  using CKesGuiToggleButton::Init;
  virtual bool InitWithSetName(int nId, int x, int y, DWORD dwOffCommand, DWORD dwOnCommand, CQorEngine* pEngine,
                               LPCSTR pszSet, DWORD dwClickSound, DWORD dwFlags);
  virtual bool InitWithSet(int nId, int x, int y, DWORD dwOffCommand, DWORD dwOnCommand, CQorEngine* pEngine,
                           CImageSet* pSet, DWORD dwClickSound, DWORD dwFlags);

  int PickFrame();

  CQorEngine* m_pEngine;
  CImageSet* m_pImageSet;
};

// Slider drawn from an image set: frame 1 the thumb, frame 2 the track picture.
class CKesGuiSpriteSlider : public CKesGuiSlider {
public:
  CKesGuiSpriteSlider();
  ~CKesGuiSpriteSlider() override;

  void Term() override;
  void Reset() override;
  bool Draw() override;
  // Sliders play no click.
  bool PlayClickSound() override;
  using CKesGuiSlider::Init;
  // The rectangle is the track widened by half the thumb frame on each side.
  virtual bool InitWithSetName(int nId, DWORD dwPressCommand, DWORD dwChangeCommand, DWORD dwReleaseCommand,
                               CQorEngine* pEngine, LPCSTR pszSet, int nStartX, int nStartY, int nEndX, int nEndY,
                               int nLowest, int nHighest, int nValue, int nTrackX, int nTrackY, bool bDrawDirect,
                               HWND hConfine, DWORD dwClickSound, DWORD dwFlags);
  virtual bool InitWithSet(int nId, DWORD dwPressCommand, DWORD dwChangeCommand, DWORD dwReleaseCommand,
                           CQorEngine* pEngine, CImageSet* pSet, int nStartX, int nStartY, int nEndX, int nEndY,
                           int nLowest, int nHighest, int nValue, int nTrackX, int nTrackY, bool bDrawDirect,
                           HWND hConfine, DWORD dwClickSound, DWORD dwFlags);

  CQorEngine* m_pEngine;
  CImageSet* m_pImageSet;
  // The thumb object is found by instance on every draw: the scene may have deleted it.
  DWORD m_dwThumbInstance;  // 0: none
  int m_nTrackX;
  int m_nTrackY;
  BYTE m_byDrawDirect;
};
