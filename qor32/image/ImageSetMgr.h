#pragma once

#include "app/QorObject.h"
#include "classlib/afx.h"
#include "directx/ddraw.h"
#include "image/ImageDecoder.h"

class CImageFrame;
class CImageSet;
class CRezDir;
class CRezItem;
class CRezMgr;

#define QOR_TYPE_IMAGESETMGR 18u

// The colour key of every colour-keyed frame, in the display's pixel format.
extern DWORD g_dwTransparentColor;
// All surfaces in system memory; read by the frames, cleared by the manager's Free.
extern BOOL g_bSurfacesInSysMem;
// The one effects record of the mirrored frame draws (its size field 100).
extern DDBLTFX g_MirrorBltFx;

// The engine's image sets by name (case-sensitive). Loads whole archive folder trees into sets
// named after the folder path ("GAME" + "_" + "BUTTONS" ...), restores and re-creates their
// pixels after surface loss or a mode change, and deletes them singly, by prefix or all at once.
class CImageSetMgr : public CQorObject {
public:
  explicit CImageSetMgr(CQorEngine* pOwner, DWORD dwId = 0, DWORD dwFlags = 0);
  ~CImageSetMgr() override;

  bool Init() override;
  void Free() override;
  DWORD GetTypeId() override;

  virtual CImageFrame* AddBlankFrame(int nWidth, int nHeight, LPCSTR pszSet, int nNumber, bool bKeyed);
  virtual CImageFrame* AddBlankFrameTo(int nWidth, int nHeight, CImageSet* pSet, int nNumber, bool bKeyed);
  virtual CImageFrame* AddFrameFromImageDataTo(const BYTE* pData, int nType, CImageSet* pSet, int nNumber,
                                               DWORD dwSize);
  virtual CImageFrame* AddFrameFromImageData(const BYTE* pData, int nType, LPCSTR pszSet, int nNumber, DWORD dwSize);
  virtual CImageFrame* AddFrameFromRezItemTo(CRezItem* pItem, CImageSet* pSet, int nNumber, bool bKeyed);
  virtual CImageFrame* AddFrameFromRezItem(CRezItem* pItem, LPCSTR pszSet, int nNumber, bool bKeyed);
  virtual CImageFrame* AddFrameFromFileTo(LPCSTR pszPath, CImageSet* pSet, int nNumber, bool bKeyed);
  virtual CImageFrame* AddFrameFromFile(LPCSTR pszPath, LPCSTR pszSet, int nNumber, bool bKeyed);
  // The directory of that name right under the archive's root, loaded without a prefix.
  virtual int LoadRootDirectory(CRezMgr* pRezMgr, LPCSTR pszDir);
  // Every sub-folder becomes a set named prefix + separator + its name (just its name without a
  // prefix), and a prefixed folder's own pictures the set named by the prefix. Returns the sets made.
  virtual int LoadDirectory(CRezDir* pDir, LPCSTR pszPrefix, LPCSTR pszSeparator);
  virtual CImageFrame* LoadFrame(LPCSTR pszSet, int nNumber, CRezMgr* pRezMgr, LPCSTR pszPath);
  // The same walk as LoadDirectory over the sets that exist: the count of sets with frames, or -1
  // as soon as a set cannot be restored or re-created from the folder.
  virtual int RestoreDirectory(CRezDir* pDir, LPCSTR pszPrefix, LPCSTR pszSeparator);
  virtual int RecreateDirectory(CRezDir* pDir, LPCSTR pszPrefix, LPCSTR pszSeparator);
  virtual void DeleteSet(CImageSet* pSet);
  virtual void DeleteSetByName(LPCSTR pszName);
  virtual void RemoveAll();

  int DeleteSetsByPrefix(LPCSTR pszPrefix, LPCSTR pszSeparator);
  void SetTransparentColor(int nRed, int nGreen, int nBlue);
  static bool RegisterImageDecoder(CImageDecoder* pDecoder);

  // Null for an unknown name.
  CImageSet* FindSet(LPCSTR pszName) const;
  // The set of that name, made when missing; null when the name does not fit a set.
  CImageSet* GetOrCreateSet(LPCSTR pszName);
  int GetSetCount() const { return m_Sets.GetCount(); }

  CMapStringToPtr m_Sets;  // name -> CImageSet*, owned

private:
  int WalkDirectory(CRezDir* pDir, LPCSTR pszPrefix, LPCSTR pszSeparator, int nMode);
};
