#pragma once

#include "win32/windows.h"

class CDirSurf;
class CImageSet;
class CKesText;
class CQorEngine;

// Draws one dialog: blits and texts into a target surface (by default the display's third buffer,
// which holds the saved frame) and presents that buffer. Three system-memory surfaces the size of
// the display, shared by every dialog, hold the dialog layer, a work copy of it and the picture of
// the screen behind.
class CMessageBoxDraw {
public:
  CMessageBoxDraw();
  ~CMessageBoxDraw();

  bool Init(CQorEngine* pEngine, bool bColorKeyed, bool bUseStatics, bool bCopyScreen);
  // The statics outlive every dialog, so nothing is released here.
  void Term();
  bool Draw(int x, int y, CDirSurf* pSurface);
  bool DrawFrameCentered(int x, int y, CImageSet* pSet, int nFrame);
  // A null face draws in "Comic Sans MS".
  bool DrawText(CDirSurf* pSurface, const char* pszText, int nLeft, int nTop, int nRight, int nBottom, int nSize,
                int nShadowDx, int nShadowDy, const char* pszFace, CKesText* pText, BYTE byOpacity,
                BYTE byShadowOpacity);
  // Copies the third buffer to the back buffer and flips; without bForce only after a draw.
  bool Present(bool bForce);
  bool Dim(CDirSurf* pSurface, DWORD dwPercent);
  // byValue is a translucency: 0 opaque, 255 invisible.
  void SetAlpha(bool bOn, BYTE byValue);
  // Null draws into the display's third buffer.
  void SetTarget(CDirSurf* pSurface);
  // Limits the next draws to part of the source, and where it lands; null for the whole frame.
  void SetSourceRect(const RECT* pRect);
  void SetDestRect(const RECT* pRect);

  static bool InitStatics(CQorEngine* pEngine);
  static void FreeStatics(CQorEngine* pEngine);
  static bool RestoreStatics();
  // After a mode change the old surfaces are already released: forget them and make new ones.
  static bool RecreateStatics(CQorEngine* pEngine);
  static bool HaveStatics();

  bool m_bInitialized;
  bool m_bDrawn;  // since the last present
  bool m_bColorKeyed;
  bool m_bUseStatics;
  bool m_bCopyScreen;
  bool m_bAlpha;
  RECT m_SourceRect;
  RECT m_DestRect;
  RECT* m_pSourceRect;  // null: the whole frame
  RECT* m_pDestRect;    // null: the source moved to the point
  CDirSurf* m_pTarget;  // null: the third buffer
  BYTE m_byAlpha;
  bool m_bPlainBlit;
  CQorEngine* m_pEngine;

private:
  CDirSurf* Target() const;
};

// The dialog layer (keyed), the work layer (keyed) and the background copy (unkeyed); all three
// exist or none.
extern CDirSurf* g_pDialogLayer;
extern CDirSurf* g_pDialogWorkLayer;
extern CDirSurf* g_pDialogBackground;

// The drawer of the dialog opened last; the dialog controls draw through it.
extern CMessageBoxDraw* g_pCurrentDialogDraw;
