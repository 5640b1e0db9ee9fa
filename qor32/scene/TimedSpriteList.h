#pragma once

#include "app/QorObject.h"
#include "classlib/afx.h"
#include "scene/SimpleObject.h"

class CDisplayBuffer;
class CImageFrame;
class CImageSet;

#define QOR_TYPE_FRAMESPRITE 8u
#define QOR_TYPE_PIXELSPRITE 11u
#define QOR_TYPE_TIMEDSPRITELIST 17u

// Life of a new entry: presentations it is drawn on when there is no saved frame.
#define TIMEDSPRITE_LIFE 2u
// Add flag of the frame forms: the entry goes to the head of the list and is drawn first.
#define TIMEDSPRITE_ADD_HEAD 0x1u

// An entry of the timed sprite list: drawn on the next presentations, then dropped.
class CTimedSprite : public CSimpleObject {
public:
  CTimedSprite(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CTimedSprite() override;

  void Free() override;
  // Draws into the target, and into the second one when that has a surface.
  virtual void DrawTo(CDisplayBuffer* pTarget, CDisplayBuffer* pSecond) = 0;

  DWORD m_dwLife;
};

// One pixel of an 8-bit palette index.
class CPixelSprite : public CTimedSprite {
public:
  CPixelSprite(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);

  DWORD GetTypeId() override;
  void DrawTo(CDisplayBuffer* pTarget, CDisplayBuffer* pSecond) override;

  BYTE m_byColor;
};

// One image frame, not owned.
class CFrameSprite : public CTimedSprite {
public:
  CFrameSprite(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);

  bool IsValid() override;
  void Free() override;
  DWORD GetTypeId() override;
  void DrawTo(CDisplayBuffer* pTarget, CDisplayBuffer* pSecond) override;

  CImageFrame* m_pFrame;
};

// One-shot sprites: the next presentation draws them into the back buffer and the saved frame,
// so they stay on screen as part of the background, and drops them.
class CTimedSpriteList : public CQorObject {
public:
  explicit CTimedSpriteList(CQorEngine* pOwner, DWORD dwId = 0, DWORD dwFlags = 0);
  ~CTimedSpriteList() override;

  void Free() override;
  DWORD GetTypeId() override;

  virtual void RemoveAll();
  virtual CPixelSprite* AddPixel(int nX, int nY, BYTE byColor);
  virtual CFrameSprite* AddFrame(int nX, int nY, CImageFrame* pFrame, DWORD dwFlags);
  virtual CFrameSprite* AddSetFrame(int nX, int nY, CImageSet* pSet, int nFrame, DWORD dwFlags);
  virtual CFrameSprite* AddNamedSetFrame(int nX, int nY, LPCSTR pszSetName, int nFrame, DWORD dwFlags);
  // Once per presented frame, with the back buffer and the display's saved frame.
  virtual void DrawAll(CDisplayBuffer* pTarget, CDisplayBuffer* pSecond);

  int GetCount() const { return m_List.GetCount(); }

  CObList m_List;  // CTimedSprite*, owned, in drawing order
};
