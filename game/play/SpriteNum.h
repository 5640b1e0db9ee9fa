#pragma once

#include "scene/ParentObject.h"

class CQorEngine;

// Flags of a number sprite.
#define SPRITENUM_RIGHT 0x2u
#define SPRITENUM_HIDDEN 0x4u
#define SPRITENUM_CENTRED 0x8u
#define SPRITENUM_ZEROPAD 0x10u
#define SPRITENUM_COMMAS 0x20u
#define SPRITENUM_SUFFIX_S 0x40u

#define SPRITENUM_CHARS 16
#define SPRITENUM_CHILD_ID 89654u

// An integer drawn with the frames 0 to 9 of an image set: a hidden parent whose 16 children are
// its characters, laid out again every frame from the value.
class CSpriteNum : public CParentObject {
public:
  CSpriteNum(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);

  // The sprite in the game engine's scene, or null (nothing left behind) for a null or unknown
  // set name or when the objects cannot be made.
  static CSpriteNum* Create(DWORD dwId, int nValue, LPCSTR pszSet, int x, int y, int nLayer, int nWidth,
                            int nSpacing, DWORD dwFlags);
  static CSpriteNum* Create(CQorEngine* pEngine, DWORD dwId, int nValue, LPCSTR pszSet, int x, int y, int nLayer,
                            int nWidth, int nSpacing, DWORD dwFlags);

  void Free() override;
  void SetValue(int nValue) { m_nValue = nValue; }
  void SetTranslucency(bool bOn, int nLevel);
  void Layout();
  int TextWidth(LPCSTR pszText) const;
  int CharWidth(char c) const;

  DWORD m_dwNumFlags;
  int m_nValue;
  int m_nWidth;     // characters to pad to with SPRITENUM_ZEROPAD
  int m_nSpacing;   // pixels added to every character's width
  int m_nCommaFrame;
  int m_nSuffixFrame;

private:
  int FrameOf(char c) const;
};

int SpriteNumParentLogic(CSceneObject* pObject);
