/*
 * Loads a tile world from memory, a file or a resource item and owns the planes and tile
 * attributes made from it. The file and item loaders fetch the bytes and hand them to
 * LoadFromMemory, which checks the header, expands a compressed body, builds the planes, reads the
 * typed records and sets the start position. The view rectangle should be set before a load, as
 * the WithView forms do, because each plane receives it while loading. Those forms free everything
 * on failure, while the plain loaders may leave a partly filled world until the next Clear or
 * Free.
 */
#include "scene/World.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "rez/RezItem.h"
#include "scene/Plane.h"
#include "scene/TileAttr.h"

// Copies the bytes instead of casting the pointer, since a record may start at any address. The
// caller must make sure that four bytes are there.
static DWORD Word(const BYTE* p, DWORD dwOffset) {
  DWORD v;
  memcpy(&v, p + dwOffset, 4);
  return v;
}

// An expanded body above this is refused: no world needs more, and the size field is outside input.
static const DWORD kMaxBody = 256u << 20;
// Limits on the counts read from the data, so that a damaged count cannot start a huge loop.
static const DWORD kMaxPlanes = 256;
static const DWORD kMaxAttrs = 4096;

CWorld::CWorld(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags),
      m_bViewSet(false),
      m_rcView{QOR_UNSET_VIEW, 0, 0, 0},
      m_pMainPlane(nullptr),
      m_nMainPlane(-1),
      m_szName{},
      m_dwKept(0),
      m_Header{} {
  SetDefaults();
}

CWorld::~CWorld() { CWorld::Free(); }

// A view is enough here; no plane has to be loaded.
bool CWorld::IsValid() { return m_bViewSet && CQorObject::IsValid(); }

// Drops what a load created but keeps the view. LoadFromMemory starts with this, so a view set
// beforehand still reaches the new planes.
void CWorld::Clear() {
  for (int i = 0; i < m_Planes.GetSize(); ++i) delete static_cast<CPlane*>(m_Planes.GetAt(i));
  for (int i = 0; i < m_Attrs.GetSize(); ++i) delete static_cast<CTileAttr*>(m_Attrs.GetAt(i));
  m_Planes.RemoveAll();
  m_Attrs.RemoveAll();
  // The main plane is one of the planes just deleted, so the pointer must not outlive them.
  m_pMainPlane = nullptr;
  m_nMainPlane = -1;
}

void CWorld::Free() {
  Clear();
  m_bViewSet = false;
  m_rcView = RECT{QOR_UNSET_VIEW, 0, 0, 0};
  memset(m_Header, 0, sizeof(m_Header));
}

DWORD CWorld::GetTypeId() { return 25; }

// SetViewRect calls this as well, so grid sizes changed by hand are lost with every new view.
void CWorld::SetDefaults() {
  m_GridCells[0] = SIZE{500, 250};
  m_GridCells[1] = SIZE{1000, 1000};
  m_GridCells[2] = SIZE{250, 125};
  m_GridWindows[0] = SIZE{1600, 1200};
  m_GridWindows[1] = SIZE{2560, 1920};
  m_GridWindows[2] = SIZE{768, 576};
}

bool CWorld::SetViewRect(const RECT* pView) {
  // An empty view would place every world-coordinate object nowhere.
  if (!pView || pView->right < pView->left || pView->bottom < pView->top) return false;
  m_rcView = *pView;
  m_bViewSet = true;
  SetDefaults();
  // Planes loaded earlier follow the new view; later ones get it in LoadFromMemory.
  for (int i = 0; i < m_Planes.GetSize(); ++i) static_cast<CPlane*>(m_Planes.GetAt(i))->SetViewRect(&m_rcView);
  return true;
}

bool CWorld::SetViewSize(int nWidth, int nHeight) {
  if (nWidth < 1 || nHeight < 1) return false;
  // The rectangle includes its edges: 640 by 480 becomes 0, 0, 639, 479.
  const RECT rc = {0, 0, nWidth - 1, nHeight - 1};
  return SetViewRect(&rc);
}

bool CWorld::LoadMemoryWithView(const BYTE* pData, DWORD dwSize, const RECT* pView) {
  // The view goes first, and a refused view skips the load altogether.
  if (!SetViewRect(pView) || !LoadFromMemory(pData, dwSize)) {
    Free();
    return false;
  }
  return true;
}

bool CWorld::LoadItemWithView(CRezItem* pItem, const RECT* pView) {
  if (!SetViewRect(pView) || !LoadFromItem(pItem)) {
    Free();
    return false;
  }
  return true;
}

bool CWorld::LoadFileWithView(LPCSTR pszPath, const RECT* pView) {
  if (!SetViewRect(pView) || !LoadFromFile(pszPath)) {
    Free();
    return false;
  }
  return true;
}

bool CWorld::LoadFromFile(LPCSTR pszPath) {
  CFile file;
  if (!file.Open(pszPath, CFile::modeRead | CFile::typeBinary)) return false;
  const DWORD dwLength = file.GetLength();
  if (dwLength == 0 || dwLength > kMaxBody) return false;
  BYTE* pData = (BYTE*)malloc(dwLength);
  if (!pData) return false;
  // A short read counts as failure, yet the buffer is still freed on the way out.
  const bool bRead = file.Read(pData, dwLength) == dwLength;
  file.Close();
  const bool bOk = bRead && LoadFromMemory(pData, dwLength);
  free(pData);
  return bOk;
}

bool CWorld::LoadFromItem(CRezItem* pItem) {
  if (!pItem) return false;
  BYTE* pData = pItem->GetData();
  if (!pData) return false;
  const bool bOk = LoadFromMemory(pData, pItem->GetSize());
  // Releases the item's data whether or not the load succeeded.
  pItem->FreeData();
  return bOk;
}

bool CWorld::LoadFromMemory(const BYTE* pData, DWORD dwSize) {
  Clear();
  // The last header field read below is the word at 748, which ends at byte 752.
  if (!pData || dwSize < 752) return false;
  const DWORD dwHeader = Word(pData, 0);
  // Also keeps dwSize - dwHeader from wrapping when the body is expanded.
  if (dwHeader > WORLD_HEADER_MAX || dwHeader > dwSize) return false;
  // The header's fields are read from the first 1524 bytes whatever its stated size.
  memset(m_Header, 0, sizeof(m_Header));
  memcpy(m_Header, pData, dwSize < WORLD_HEADER_MAX ? dwSize : WORLD_HEADER_MAX);

  const DWORD dwFlags = Word(m_Header, 8);
  const BYTE* pImage = pData;
  DWORD dwImage = dwSize;
  BYTE* pExpanded = nullptr;
  if (dwFlags & WORLD_FLAG_COMPRESSED) {
    const DWORD dwBody = Word(m_Header, 744);
    if (dwBody > kMaxBody) return false;
    pExpanded = (BYTE*)malloc((size_t)dwHeader + dwBody + 64);
    if (!pExpanded) return false;
    // The header is put in front of the expanded body, so offsets from the start of the image work
    // the same for both forms.
    memcpy(pExpanded, pData, dwHeader);
    // One byte of room past the stated size tells a body that expands to more from one that fits.
    uLongf ulOut = (uLongf)dwBody + 1;
    const int nZ = uncompress(pExpanded + dwHeader, &ulOut, pData + dwHeader, dwSize - dwHeader);
    // A body of exactly one byte too many expands without error but gives dwBody + 1, so the
    // length is compared too.
    if (nZ != Z_OK || ulOut != dwBody) {
      free(pExpanded);
      return false;
    }
    pImage = pExpanded;
    dwImage = dwHeader + dwBody;
  }

  memcpy(m_szName, m_Header + 16, 63);
  m_szName[63] = 0;
  m_dwFlags = dwFlags;
  m_dwKept = Word(m_Header, 748);

  bool bOk = true;
  const DWORD dwPlanes = Word(m_Header, 732), dwFirst = Word(m_Header, 736);
  if (dwPlanes > kMaxPlanes) bOk = false;
  for (DWORD i = 0; bOk && i < dwPlanes; ++i) {
    CPlane* pPlane = new (std::nothrow) CPlane(m_pOwner, (DWORD)m_Planes.GetSize(), 0);
    if (!pPlane) {
      bOk = false;
      break;
    }
    // Added before loading, so that a plane whose Load fails is already owned and Clear deletes
    // it.
    m_Planes.Add(pPlane);
    // Computed in 64 bits, since a large first offset plus i records could wrap to a small,
    // valid-looking position.
    const unsigned long long ullRecord = (unsigned long long)dwFirst + (unsigned long long)i * PLANE_RECORD_SIZE;
    if (ullRecord > dwImage || !pPlane->Load(pImage, dwImage, (DWORD)ullRecord, m_bViewSet ? &m_rcView : nullptr, this)) {
      bOk = false;
      break;
    }
    // If several planes are marked as main, the last one wins.
    if (pPlane->IsMain()) {
      m_pMainPlane = pPlane;
      m_nMainPlane = (int)i;
    }
  }
  const DWORD dwTyped = Word(m_Header, 740);
  // An offset of zero means that there are no typed records, which is not an error.
  if (bOk && dwTyped) bOk = ReadTypedRecords(pImage, dwImage, dwTyped);
  if (bOk) SetStartPosition((int)Word(m_Header, 720), (int)Word(m_Header, 724));
  // Null for an uncompressed world, which free accepts.
  free(pExpanded);
  return bOk;
}

// Reads a 32-byte block head with the record count at offset 8, then the records one after
// another. A record has no stored offset; each is found from the size of the one before.
bool CWorld::ReadTypedRecords(const BYTE* pImage, DWORD dwImage, DWORD dwPos) {
  if ((unsigned long long)dwPos + 32 > dwImage) return false;
  const DWORD dwCount = Word(pImage, dwPos + 8);
  if (dwCount > kMaxAttrs) return false;
  DWORD dwAt = dwPos + 32;
  for (DWORD i = 0; i < dwCount; ++i) {
    // The remaining length stays correct only as long as Load refuses a record that is longer than
    // the bytes it was given.
    CTileAttr* pAttr = CTileAttr::Make(CTileAttr::PeekKind(pImage + dwAt, dwImage - dwAt));
    if (!pAttr) return false;
    if (!pAttr->Load(pImage + dwAt, dwImage - dwAt)) {
      delete pAttr;
      return false;
    }
    m_Attrs.Add(pAttr);
    dwAt += pAttr->GetRecordSize();
  }
  return true;
}

void CWorld::SetStartPosition(int x, int y) {
  // The main plane must move first, because the others take its resulting centre below.
  if (m_pMainPlane) m_pMainPlane->SetPosition((float)x, (float)y);
  for (int i = 0; i < m_Planes.GetSize(); ++i) {
    CPlane* pPlane = static_cast<CPlane*>(m_Planes.GetAt(i));
    if (pPlane == m_pMainPlane) continue;
    // NOTE: without a main plane every plane starts at the world's own start position.
    if (m_pMainPlane)
      pPlane->SetPosition((float)m_pMainPlane->m_nCentreX, (float)m_pMainPlane->m_nCentreY);
    else
      pPlane->SetPosition((float)x, (float)y);
  }
}

POINT CWorld::WorldToScreen(int x, int y) const {
  if (!m_pMainPlane) return POINT{x, y};
  return m_pMainPlane->WorldToScreen(x, y);
}

CPlane* CWorld::GetPlane(int nIndex) const {
  if (nIndex < 0 || nIndex >= m_Planes.GetSize()) return nullptr;
  return static_cast<CPlane*>(m_Planes.GetAt(nIndex));
}

CTileAttr* CWorld::GetAttr(int nIndex) const {
  if (nIndex < 0 || nIndex >= m_Attrs.GetSize()) return nullptr;
  return static_cast<CTileAttr*>(m_Attrs.GetAt(nIndex));
}
