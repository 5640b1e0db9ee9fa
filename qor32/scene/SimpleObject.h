#pragma once

#include "app/QorObject.h"
#include "directx/ddraw.h"

class CWorld;

// An unset coordinate, clip edge or drawn rectangle.
#define QOR_UNSET ((int)0x80000000)

// Object flags (the CQorObject flags word of a display object).
#define QOR_OBJ_NOCOLLIDE 0x1u
#define QOR_OBJ_NOT_FIRST 0x4u  // never the first party of a collision pair
#define QOR_OBJ_HITPOINTS 0x8u
#define QOR_OBJ_NOT_SECOND 0x80u  // never the second party of a collision pair
#define QOR_OBJ_UNLISTED 0x800u
#define QOR_OBJ_REMOVE 0x10000u
#define QOR_OBJ_RESORT 0x20000u
#define QOR_OBJ_WORLD 0x40000u
#define QOR_OBJ_LASTCALL 0x80000u
#define QOR_OBJ_TICKATONCE 0x200000u
#define QOR_OBJ_GRID2 0x800000u
#define QOR_OBJ_GRID3 0x1000000u
#define QOR_OBJ_SOUND_IF_DRAWN 0x2000000u
#define QOR_OBJ_NO_COPY 0x8000000u  // a draw leaves the target's system-memory copy alone

// Draw flags.
#define QOR_DRAW_HIDDEN 0x1u
#define QOR_DRAW_MIRROR_LR 0x2u
#define QOR_DRAW_MIRROR_UD 0x4u
#define QOR_DRAW_BLINK 0x8u
#define QOR_DRAW_TRANSLUCENT 0x10u
#define QOR_DRAW_BLTFLAGS 0x20u  // the object's own blit flags and effects
#define QOR_DRAW_BLINK_VISIBLE 0x10000000u
#define QOR_DRAW_BLINK_SHORTDARK 0x20000000u  // the dark phase lasts half the interval

// Where an object was last drawn; state -1 when it was not.
struct QORDRAWN {
  int nX, nY;
  RECT rc;  // inclusive edges on the target
  int nWidth, nHeight;
  int nState;  // 0 drawn, -1 not drawn
};

// A positioned drawable: where it is, on which layer, and how its frame is drawn.
class CSimpleObject : public CQorObject {
public:
  CSimpleObject(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CSimpleObject() override;

  using CQorObject::Init;
  // Always 1.
  virtual int Init(int nX, int nY);

  bool HasClip() const { return m_rcClip.left != QOR_UNSET; }
  static void ClearDrawn(QORDRAWN* pDrawn);

  int m_nDrawOffsetX;
  int m_nDrawOffsetY;
  QORDRAWN m_Drawn;
  CWorld* m_pWorld;
  DWORD m_dwDrawFlags;
  DWORD m_dwBlinkCountdown;  // ms
  DWORD m_dwBlinkInterval;   // ms
  int m_nPidEffectArg;
  int m_nPidMode;
  int m_nPidArg2;
  DWORD m_dwPidEffectFlag;
  DDBLTFX m_BltFx;
  DWORD m_dwBltFlags;   // with QOR_DRAW_BLTFLAGS
  BYTE m_byTranslucency;  // 0 opaque .. 255 invisible, with QOR_DRAW_TRANSLUCENT
  int m_nX;
  int m_nY;
  RECT m_rcClip;  // inclusive; left QOR_UNSET clips to the target
  int m_nZ;       // higher layers draw later
  POSITION m_posList;  // node in the scene list, or null
};
