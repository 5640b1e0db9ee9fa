#pragma once

#include "app/QorObject.h"
#include "classlib/afx.h"

class CRezDir;
class CRezItem;
class CSoundEntry;
class CSoundSetMgr;

// ANI item layout (little-endian): a 32-byte header, the image-set name, then 20-byte records,
// each optionally followed by a NUL-terminated list of sound names.
#define ANI_HEADER_SIZE 32
#define ANI_RECORD_SIZE 20
// Longest sound name a record may carry; longer names never match a sound.
#define ANI_MAX_SOUND_NAME 127

// Record flags.
#define ANIREC_STEPS 0x1       // the duration counts steps, not ms
#define ANIREC_SOUNDS 0x2      // a sound-name list follows the record
#define ANIREC_POSITIONAL 0x4  // the sound plays at the object's x
#define ANIREC_IFDRAWN 0x8     // the sound plays only when the object was drawn

// One record of an animation.
class CAniFrame {
public:
  CAniFrame();

  // Reads one record and its name list from at most dwSize bytes; returns the bytes used, or 0
  // when the record or its list does not fit (a list without its terminator included).
  DWORD Read(const BYTE* pData, DWORD dwSize);
  // Splits a name list at every byte of 33 or less or of 128 or more.
  void ResolveNames(LPCSTR pszList, DWORD dwLength);

  // ms: 22 for a field below 1; the field x 22 in step mode; else the field.
  DWORD GetDuration() const;
  int GetSoundCount() const { return m_SoundNames.GetCount(); }
  // The sound of that name as the sound set holds it now, or null: names are looked up each time
  // they play, so a sound unloaded since the animation was loaded is never touched.
  CSoundEntry* GetSound(CSoundSetMgr* pSoundSet, int nIndex) const;

  WORD m_wFlags;
  int m_nImageOp;
  int m_nAdvance;  // read unsigned
  int m_nMotionOp;
  int m_nArg;
  int m_nDuration;
  int m_nValue;
  int m_nMotionX;
  int m_nMotionY;
  WORD m_wLast;  // kept, not used by the player
  CStringArray m_SoundNames;
};

// A parsed ANI item: its records in order.
class CAnimation {
public:
  CAnimation();
  ~CAnimation();

  // Fails on a header or record that runs past dwSize bytes; a failed parse leaves no records.
  bool Parse(const BYTE* pData, DWORD dwSize, DWORD dwExtraFlags);
  void Free();
  // Exchanges the contents with another animation (a reload in place keeps the object).
  void Swap(CAnimation& other);

  int GetFrameCount() const { return m_Frames.GetCount(); }
  // Null out of range.
  CAniFrame* GetFrame(int nIndex) const;

  DWORD m_dwFlags;
  CPtrArray m_Frames;  // CAniFrame*, owned
  char* m_pszImageSet;  // owned copy or null; kept, not used by the player
  float m_fSpeed;
  DWORD m_dwTotalDuration;  // ms

private:
  CAnimation(const CAnimation&) = delete;
  CAnimation& operator=(const CAnimation&) = delete;
};

// Loads an archive item of type "ANI" into the animation; frees the item's data.
bool LoadAniItem(CAnimation* pAnimation, CRezItem* pItem, DWORD dwExtraFlags);

// Longest composed name a folder walk makes, with its terminator.
#define ANIMAP_NAME_BUFFER 256

// The engine's animations by name (case-sensitive), loaded from ANI items of archive folders.
class CAniMap : public CQorObject {
public:
  explicit CAniMap(CQorEngine* pOwner, DWORD dwId = 0, DWORD dwFlags = 0);
  ~CAniMap() override;

  // Deletes the animations.
  void Free() override;

  // Loads the item under the name; null when it is no ANI item or does not parse. A name already
  // held is reloaded in place, so players running it never hold a deleted animation.
  CAnimation* LoadItem(LPCSTR pszName, CRezItem* pItem);
  // Loads every ANI item of the folder tree under prefix + separator + name; returns the count.
  int LoadDirectory(CRezDir* pDir, LPCSTR pszPrefix, LPCSTR pszSeparator);
  // Deletes every animation whose name begins with prefix + separator (case-sensitive).
  int RemoveByPrefix(LPCSTR pszPrefix, LPCSTR pszSeparator);
  BOOL Lookup(LPCSTR pszName, CAnimation*& rpAnimation) const;
  // The name the animation is stored under (first in the map's order), or the empty string.
  CString GetName(const CAnimation* pAnimation) const;
  int GetCount() const { return m_Animations.GetCount(); }
  void FreeAll();

  CMapStringToPtr m_Animations;  // name -> CAnimation, owned
};
