#pragma once

#include "app/QorObject.h"
#include "classlib/afx.h"
#include "win32/windows.h"

class CImageFrame;
class CRezDir;
class CRezItem;
class CRezMgr;

#define QOR_TYPE_IMAGESET 14u

// Longest set name a set keeps.
#define IMAGESET_MAX_NAME 63
// Lowest and highest frame numbers of an empty set.
#define IMAGESET_EMPTY_LOWEST 99999
#define IMAGESET_EMPTY_HIGHEST 0
// Highest frame number a set takes: the frames live in an array indexed by number, so a stray
// number in an item name must not make it huge.
#define IMAGESET_MAX_FRAME 9999

// Engine start flags the image sets read.
#define QOR_FIRST_FRAME_ONLY 0x100u
#define QOR_PRELOAD_IMAGES 0x800u

// Frames loaded from one archive folder, numbered by the first run of digits in their names.
class CImageSet : public CQorObject {
public:
  CImageSet(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CImageSet() override;

  void Free() override;
  DWORD GetTypeId() override;

  // False (and the name unchanged) for a null name or one longer than the set keeps.
  virtual bool SetName(LPCSTR pszName);
  virtual int LoadFromRezDir(CRezDir* pDir);
  virtual CImageFrame* AddBlankFrame(int nWidth, int nHeight, int nNumber, bool bKeyed);
  virtual CImageFrame* AddFrameFromImageData(const BYTE* pData, int nType, int nNumber, DWORD dwSize);
  virtual CImageFrame* AddFrameFromFile(LPCSTR pszPath, int nNumber, bool bKeyed);
  virtual CImageFrame* AddFrameFromRezItem(CRezItem* pItem, int nNumber, bool bKeyed);
  virtual CImageFrame* AddFrameFromImageDataEx(const BYTE* pData, int nType, DWORD dwSize, int nNumber, bool bKeyed,
                                               bool bSysMem);
  virtual CImageFrame* LoadFrame(int nNumber, CRezMgr* pRezMgr, LPCSTR pszPath);
  virtual int RestoreFromDir(CRezDir* pDir);
  virtual bool RestoreFrame(CRezItem* pItem, int nNumber, bool bKeyed);
  virtual int RecreateFromDir(CRezDir* pDir);
  virtual bool RecreateFrame(CRezItem* pItem, int nNumber, bool bKeyed);

  bool PutFrame(CImageFrame* pFrame, int nNumber);
  bool RemoveFrame(int nNumber);
  int CountFrames() const;
  // Null outside lowest..highest or for an empty slot.
  CImageFrame* GetFrame(int nNumber) const;
  LPCSTR GetName() const { return m_szName; }
  int GetLowest() const { return m_nLowest; }
  int GetHighest() const { return m_nHighest; }

  static bool IsImageType(DWORD dwTypeKey);
  // The first run of decimal digits in the name; 0 without digits. Numbers past the largest a
  // set takes come out as -1.
  static int FrameNumberOf(LPCSTR pszName);
  // Name parts: "_IL"/"-IL" load only when all images are preloaded, "_SM"/"-SM" system memory,
  // "_nt"/"-nt" no colour key (honoured by LoadFrame only).
  static bool IsLoadLater(LPCSTR pszName);
  static bool IsUnkeyed(LPCSTR pszName);

  CPtrArray m_Frames;  // CImageFrame*, indexed by frame number
  char m_szName[IMAGESET_MAX_NAME + 1];
  int m_nLowest;
  int m_nHighest;
  bool m_bSkipped;  // frames were left for loading on demand

private:
  template <class Make>
  CImageFrame* AddFrame(int nNumber, Make make);
  DWORD StartFlags() const;
  int RenewFromDir(CRezDir* pDir, bool bRecreate);
};
