/*
 * Builds one tile layer, either empty through Create or from a world image through Load, and maps
 * plane coordinates to the screen. Both start with Free, then set up the grid, the pixel size and
 * the scroll factors, and finish by placing the view, because the view is computed from those
 * sizes. SetPosition scales the position and UpdateView turns it into the view rectangle that
 * WorldToScreen reads. Load then has CreateObjects turn the object records into animated objects
 * held by the grid set.
 */
#include "scene/Plane.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "scene/AniObject.h"
#include "scene/LogicMap.h"
#include "scene/ObjectGrid.h"
#include "scene/SceneMgr.h"
#include "scene/World.h"

// Copies the four bytes, since an offset in the file image need not be aligned for a DWORD.
static DWORD Word(const BYTE* p, DWORD dwOffset) {
  DWORD v;
  memcpy(&v, p + dwOffset, 4);
  return v;
}

// Largest tile grid a plane takes: 16M cells, far past any world that scrolls in 800x600.
static const unsigned long long kMaxTiles = 1ull << 24;

CPlane::CPlane(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags),
      m_fX(0), m_fY(0), m_fScrollX(1), m_fScrollY(1),
      m_pTiles(nullptr), m_ppRows(nullptr),
      m_nTilesX(0), m_nTilesY(0), m_nPixelWidth(0), m_nPixelHeight(0), m_nTileWidth(0), m_nTileHeight(0),
      m_rcView{0, 0, 0, 0}, m_rcScreen{0, 0, 0, 0},
      m_nViewWidth(0), m_nViewHeight(0), m_nHalfViewWidth(0), m_nHalfViewHeight(0),
      m_dwKept(0), m_nCentreX(0), m_nCentreY(0), m_nScrollPercentX(100), m_nScrollPercentY(100),
      m_pGridSet(nullptr), m_szName{}, m_dwPlaneFlags(0) {
  memset(&m_BltFx, 0, sizeof(m_BltFx));
  // DirectDraw expects the structure's own size in dwSize.
  m_BltFx.dwSize = sizeof(DDBLTFX);
}

CPlane::~CPlane() { CPlane::Free(); }

bool CPlane::IsValid() { return m_pTiles != nullptr && m_ppRows != nullptr; }

// Image sets are only forgotten here, as the plane does not own them. Zeroed tile counts make
// GetTile answer 0 afterwards.
void CPlane::Free() {
  ClearObjects();
  free(m_pTiles);
  free(m_ppRows);
  m_pTiles = nullptr;
  m_ppRows = nullptr;
  m_ImageSets.RemoveAll();
  m_nTilesX = m_nTilesY = m_nPixelWidth = m_nPixelHeight = 0;
}

DWORD CPlane::GetTypeId() { return 26; }

// Drops any old grid first. The counts are stored only once both blocks exist, and calloc leaves
// each cell at tile 0.
bool CPlane::AllocateGrid(int nTilesX, int nTilesY) {
  free(m_pTiles);
  free(m_ppRows);
  m_pTiles = nullptr;
  m_ppRows = nullptr;
  if (nTilesX < 1 || nTilesY < 1) return false;
  // Multiplied in 64 bits so that two large counts cannot wrap round to a small product and pass
  // the limit.
  const unsigned long long ullCells = (unsigned long long)nTilesX * (unsigned long long)nTilesY;
  if (ullCells > kMaxTiles) return false;
  m_pTiles = (DWORD*)calloc(ullCells, sizeof(DWORD));
  m_ppRows = (DWORD**)calloc((size_t)nTilesY, sizeof(DWORD*));
  if (!m_pTiles || !m_ppRows) return false;
  // Rows point into the one tile block: with 10 columns, row 3 starts at cell 30.
  for (int y = 0; y < nTilesY; ++y) m_ppRows[y] = m_pTiles + (size_t)y * (size_t)nTilesX;
  m_nTilesX = nTilesX;
  m_nTilesY = nTilesY;
  return true;
}

// The rectangle is inclusive, hence the + 1: left 0 and right 639 give a width of 640 and a half
// width of 320. A null or unset view keeps the earlier one.
void CPlane::SetViewRect(const RECT* pView) {
  if (!pView || pView->left == QOR_UNSET_VIEW) return;
  m_rcScreen = *pView;
  m_nViewWidth = pView->right - pView->left + 1;
  m_nViewHeight = pView->bottom - pView->top + 1;
  m_nHalfViewWidth = m_nViewWidth / 2;
  m_nHalfViewHeight = m_nViewHeight / 2;
  UpdateView();
}

bool CPlane::Create(int nTilesX, int nTilesY, int nTileWidth, int nTileHeight, int nScrollX, int nScrollY,
                    const RECT* pView, LPCSTR pszName) {
  Free();
  if (nTileWidth < 1 || nTileHeight < 1 || nTileWidth > 4096 || nTileHeight > 4096) return false;
  if (!AllocateGrid(nTilesX, nTilesY)) return false;
  // Pixel sizes are kept as int, so the product is checked in 64 bits before it is narrowed.
  const long long llW = (long long)nTilesX * nTileWidth, llH = (long long)nTilesY * nTileHeight;
  if (llW > 0x7FFFFFFF || llH > 0x7FFFFFFF) return false;
  m_nTileWidth = nTileWidth;
  m_nTileHeight = nTileHeight;
  m_nPixelWidth = (int)llW;
  m_nPixelHeight = (int)llH;
  m_nScrollPercentX = nScrollX;
  m_nScrollPercentY = nScrollY;
  m_fScrollX = nScrollX * 0.01f;
  m_fScrollY = nScrollY * 0.01f;
  snprintf(m_szName, sizeof(m_szName), "%s", pszName ? pszName : "");
  // Must come after the pixel size is set, as UpdateView clamps or wraps against it.
  SetViewRect(pView);
  return true;
}

// Names are runs of bytes from '0' up to 127; anything else, such as NUL, a space or a dot,
// separates them. For "AB", NUL, "CD" the first pass takes bytes 0 to 1 and the second starts at
// 3.
void CPlane::ReadImageSetNames(const BYTE* pText, DWORD dwLength, DWORD dwCount) {
  CImageSetMgr* pSets = m_pOwner ? m_pOwner->m_pImageSetMgr : nullptr;
  auto IsNameByte = [](BYTE b) { return b >= '0' && b < 128; };
  DWORD dwPos = 0;
  for (DWORD i = 0; i < dwCount; ++i) {
    const DWORD dwStart = dwPos;
    while (dwPos < dwLength && IsNameByte(pText[dwPos])) ++dwPos;
    CString sName((LPCSTR)(pText + dwStart), (int)(dwPos - dwStart));
    // A name that is empty or not found still takes its slot, because sets are looked up by index
    // and a gap would shift those that follow.
    m_ImageSets.SetAtGrow((int)i, pSets && !sName.IsEmpty() ? pSets->FindSet(sName) : nullptr);
    while (dwPos < dwLength && !IsNameByte(pText[dwPos])) ++dwPos;
  }
}

bool CPlane::Load(const BYTE* pImage, DWORD dwImage, DWORD dwRecord, const RECT* pView, CWorld* pWorld) {
  Free();
  // The sum is made in 64 bits, so a record offset near the top of the DWORD range cannot wrap and
  // pass.
  if (!pImage || (unsigned long long)dwRecord + PLANE_RECORD_SIZE > dwImage) return false;
  const BYTE* p = pImage + dwRecord;
  if (Word(p, 0) != PLANE_RECORD_SIZE) return false;

  // Image-set names: their text runs from its position to the end of the image at most.
  const DWORD dwNames = Word(p, 124), dwNamesPos = Word(p, 136);
  if (dwNames > 0x10000) return false;
  if (dwNames) {
    if (dwNamesPos >= dwImage) return false;
    ReadImageSetNames(pImage + dwNamesPos, dwImage - dwNamesPos, dwNames);
  }
  m_dwPlaneFlags = Word(p, 8);

  int nTileW = (int)Word(p, 88), nTileH = (int)Word(p, 92);
  // The tile size comes from the lowest frame of the first set that has one; the sizes in the
  // record stand if none does. The names must therefore be read before this.
  if (m_dwPlaneFlags & PLANE_TILE_FROM_SET) {
    for (int i = 0; i < m_ImageSets.GetSize(); ++i) {
      CImageSet* pSet = static_cast<CImageSet*>(m_ImageSets.GetAt(i));
      CImageFrame* pFrame = pSet ? pSet->GetFrame(pSet->GetLowest()) : nullptr;
      if (pFrame) {
        nTileW = pFrame->GetWidth();
        nTileH = pFrame->GetHeight();
        break;
      }
    }
  }
  const DWORD dwTilesX = Word(p, 96), dwTilesY = Word(p, 100);
  if (nTileW < 1 || nTileH < 1 || nTileW > 4096 || nTileH > 4096) return false;
  // Tested while still unsigned, so that the later casts to int cannot turn negative.
  if (dwTilesX < 1 || dwTilesY < 1 || dwTilesX > 0x100000 || dwTilesY > 0x100000) return false;
  const unsigned long long ullCells = (unsigned long long)dwTilesX * dwTilesY;
  const DWORD dwGridPos = Word(p, 132);
  // Each cell takes 4 bytes: a grid of 100 x 50 needs 20000 bytes from dwGridPos on.
  if (ullCells > kMaxTiles || (unsigned long long)dwGridPos + ullCells * 4 > dwImage) return false;
  const long long llW = (long long)dwTilesX * nTileW, llH = (long long)dwTilesY * nTileH;
  if (llW > 0x7FFFFFFF || llH > 0x7FFFFFFF) return false;
  if (!AllocateGrid((int)dwTilesX, (int)dwTilesY)) return false;
  m_nTileWidth = nTileW;
  m_nTileHeight = nTileH;
  m_nPixelWidth = (int)llW;
  m_nPixelHeight = (int)llH;
  m_dwKept = Word(p, 144);
  // Takes at most 63 bytes and sets the terminator itself, as the field in the record may be full.
  memcpy(m_szName, p + 16, 63);
  m_szName[63] = 0;
  m_BltFx.dwFillColor = Word(p, 120);
  m_nScrollPercentX = (int)Word(p, 112);
  m_nScrollPercentY = (int)Word(p, 116);
  m_fScrollX = m_nScrollPercentX * 0.01f;
  m_fScrollY = m_nScrollPercentY * 0.01f;
  memcpy(m_pTiles, pImage + dwGridPos, (size_t)ullCells * 4);

  // The view size has to be in place before SetPosition, which places the view with it.
  if (pView) {
    m_rcScreen = *pView;
    m_nViewWidth = pView->right - pView->left + 1;
    m_nViewHeight = pView->bottom - pView->top + 1;
    m_nHalfViewWidth = m_nViewWidth / 2;
    m_nHalfViewHeight = m_nViewHeight / 2;
  }
  // The scroll factors and plane flags are already set here, because SetPosition uses both.
  SetPosition((float)(int)Word(p, 104), (float)(int)Word(p, 108));

  const DWORD dwObjects = Word(p, 128), dwObjectsPos = Word(p, 140);
  // A position of 0 means the plane has no objects. This comes last, since CreateObjects tests
  // each object against the pixel size.
  if (dwObjectsPos && !CreateObjects(pImage, dwImage, dwObjectsPos, dwObjects, pWorld)) return false;
  return true;
}

// Takes main-plane coordinates. Another plane scales them: x = 400 at 50 percent puts it at 200.
// UpdateView may then clamp or wrap the stored position.
void CPlane::SetPosition(float x, float y) {
  if (IsMain()) {
    m_fX = x;
    m_fY = y;
  } else {
    m_fX = x * m_fScrollX;
    m_fY = y * m_fScrollY;
  }
  UpdateView();
}

// One axis of the view: the position brought onto the plane, the view placed around it.
static void PlaceAxis(float* pPos, int nSize, bool bWrap, int nView, int nHalf, int* pCentre, LONG* pLo,
                      LONG* pHi) {
  float f = *pPos;
  if (nSize > 0) {
    if (bWrap) {
      // fmod keeps the sign, so on a plane 1000 wide -10 stays -10 and the next line makes it 990.
      f = std::fmod(f, (float)nSize);
      if (f < 0) f += (float)nSize;
      // Adding the size to a tiny negative value can round up to the size itself, which is already
      // off the plane.
      if (f >= (float)nSize) f = 0;
    } else if (f < 0) {
      f = 0;
    } else if (f >= (float)nSize) {
      f = (float)(nSize - 1);
    }
  }
  *pPos = f;
  *pCentre = (int)f;
  // With a view of 640 and a centre of 100, lo is -220. Without wrap it becomes 0; with wrap on a
  // plane 1000 wide it becomes 780 and hi 1419, past the far edge.
  long long lo = (long long)*pCentre - nHalf;
  if (lo < 0) lo = bWrap ? lo + nSize : 0;
  long long hi = lo + nView - 1;
  // Without wrap the view is pushed back as a whole: size 1000, view 640 and centre 900 give 360
  // to 999. The centre itself stays at 900.
  if (!bWrap && hi >= nSize) {
    hi = (long long)nSize - 1;
    lo = hi - nView + 1;
  }
  *pLo = (LONG)lo;
  *pHi = (LONG)hi;
}

void CPlane::UpdateView() {
  PlaceAxis(&m_fX, m_nPixelWidth, (m_dwPlaneFlags & PLANE_WRAP_X) != 0, m_nViewWidth, m_nHalfViewWidth,
            &m_nCentreX, &m_rcView.left, &m_rcView.right);
  PlaceAxis(&m_fY, m_nPixelHeight, (m_dwPlaneFlags & PLANE_WRAP_Y) != 0, m_nViewHeight, m_nHalfViewHeight,
            &m_nCentreY, &m_rcView.top, &m_rcView.bottom);
}

// Shifts by one plane size at most. On a plane 1000 wide with the view at 780 to 1419, v = 100
// becomes 1100 and so lands 320 right of the view's left edge.
static long long WrapAxis(long long v, int nSize, bool bWrap, LONG lo, LONG hi) {
  if (!bWrap || nSize <= 0) return v;
  if (v < 0)
    v += nSize;
  else if (v >= nSize)
    v -= nSize;
  // A view that runs past the far edge shows the near edge again beyond it.
  if (hi >= nSize && v < lo && v <= (long long)hi - nSize) v += nSize;
  return v;
}

// Does no clipping: a point outside the view gives a position outside the screen rectangle.
POINT CPlane::WorldToScreen(int x, int y) const {
  const long long wx = WrapAxis(x, m_nPixelWidth, (m_dwPlaneFlags & PLANE_WRAP_X) != 0, m_rcView.left, m_rcView.right);
  const long long wy = WrapAxis(y, m_nPixelHeight, (m_dwPlaneFlags & PLANE_WRAP_Y) != 0, m_rcView.top, m_rcView.bottom);
  return POINT{(LONG)(wx - m_rcView.left + m_rcScreen.left), (LONG)(wy - m_rcView.top + m_rcScreen.top)};
}

DWORD CPlane::GetTile(int nCol, int nRow) const {
  if (!m_ppRows || nCol < 0 || nRow < 0 || nCol >= m_nTilesX || nRow >= m_nTilesY) return 0;
  return m_ppRows[nRow][nCol];
}

// Null means either an index out of range or a set whose name was not found.
CImageSet* CPlane::GetImageSet(int nIndex) const {
  if (nIndex < 0 || nIndex >= m_ImageSets.GetSize()) return nullptr;
  return static_cast<CImageSet*>(m_ImageSets.GetAt(nIndex));
}

// Clearing the pointer makes a second call do nothing.
void CPlane::ClearObjects() {
  if (!m_pGridSet) return;
  m_pGridSet->Clear();
  delete m_pGridSet;
  m_pGridSet = nullptr;
}

// Top and bottom play no part in the unset test.
static void ReadRect(const DWORD* w, int nFirst, RECT* pRect) {
  *pRect = RECT{(LONG)w[nFirst], (LONG)w[nFirst + 1], (LONG)w[nFirst + 2], (LONG)w[nFirst + 3]};
  // Left and right both 0 means the record leaves it unset.
  if (pRect->left == 0 && pRect->right == 0) pRect->left = QOR_UNSET;
}

bool CPlane::CreateObjects(const BYTE* pImage, DWORD dwImage, DWORD dwRecords, DWORD dwCount, CWorld* pWorld) {
  ClearObjects();
  CSceneMgr* pScene = m_pOwner ? m_pOwner->m_pSceneMgr : nullptr;
  CLogicMap* pLogics = m_pOwner ? m_pOwner->m_pLogicMap : nullptr;
  m_pGridSet = new (std::nothrow) CObjectGridSet();
  if (!m_pGridSet) return false;
  // Default cell and window sizes, used when no world supplies its own.
  SIZE cells[3] = {{500, 250}, {1000, 1000}, {250, 125}};
  SIZE windows[3] = {{1600, 1200}, {2560, 1920}, {768, 576}};
  if (pWorld) {
    for (int i = 0; i < 3; ++i) {
      cells[i] = pWorld->m_GridCells[i];
      windows[i] = pWorld->m_GridWindows[i];
    }
  }
  // Inclusive like the view rectangles, hence the - 1.
  const RECT rcArea = {0, 0, m_nPixelWidth - 1, m_nPixelHeight - 1};
  if (!m_pGridSet->Init(pScene, rcArea, cells, windows)) return false;

  unsigned long long ullPos = dwRecords;
  for (DWORD i = 0; i < dwCount; ++i) {
    if (ullPos + PLANE_OBJECT_RECORD_SIZE > dwImage) return false;
    DWORD w[71];
    memcpy(w, pImage + ullPos, sizeof(w));
    // Four lengths from the file could overflow 32 bits, so the first is widened before adding.
    // The sum is checked against the image before any text is read.
    const unsigned long long ullTexts = (unsigned long long)w[1] + w[2] + w[3] + w[4];
    if (ullPos + PLANE_OBJECT_RECORD_SIZE + ullTexts > dwImage) return false;
    const char* pText = (const char*)(pImage + ullPos + PLANE_OBJECT_RECORD_SIZE);
    CString sTexts[4];
    for (int t = 0; t < 4; ++t) {
      // The texts follow the fixed part back to back, with their lengths alone marking the ends.
      // In order they are the object's name, its logic, its image set, and its animation and
      // sound.
      sTexts[t] = CString(pText, (int)w[1 + t]);
      pText += w[1 + t];
    }
    // Moves on before the skip below, so a skipped record still leads to the next. Texts of 5, 4,
    // 3 and 0 bytes put it 296 bytes further.
    ullPos += PLANE_OBJECT_RECORD_SIZE + ullTexts;

    const int x = (int)w[5], y = (int)w[6], z = (int)w[7];
    CLogic* pPrototype = pLogics && !sTexts[1].IsEmpty() ? pLogics->Lookup(sTexts[1]) : nullptr;
    // An object off the plane or with an unknown logic is skipped, whereas a failed Init ends the
    // load.
    if (x < 0 || y < 0 || x >= m_nPixelWidth || y >= m_nPixelHeight || !pPrototype) continue;
    CAniObject* pObject = new (std::nothrow) CAniObject(m_pOwner, w[0], 0);
    if (!pObject) return false;
    if (!pObject->Init(x, y, z, pPrototype)) {
      // The grid set does not hold the object yet, so it is deleted here.
      delete pObject;
      return false;
    }
    pObject->m_dwFlags |= QOR_OBJ_WORLD;
    if (!sTexts[2].IsEmpty()) {
      // A frame of -1 means the record names a set without choosing a frame.
      if ((int)w[8] != -1)
        pObject->SetImageFrame(sTexts[2], (int)w[8]);
      else
        pObject->SetImage(sTexts[2]);
    }
    if (!sTexts[3].IsEmpty()) {
      pObject->SetAnimation(sTexts[3], 0);
      pObject->SetSound(sTexts[3]);
    }
    if (!sTexts[0].IsEmpty()) pObject->m_sName = sTexts[0];

    // Or-ed in, so the flags already set, the world flag among them, survive; the draw flags are
    // replaced.
    pObject->m_dwFlags |= w[10];
    pObject->m_dwDrawFlags = w[11];
    CLogic* pLogic = pObject->GetLogic();
    pLogic->m_nWords[0] = (int)w[12];
    for (int k = 0; k < 3; ++k) pObject->m_nDamageWords[k] = (int)w[13 + k];
    pObject->m_nDamage = (int)w[16];
    pObject->m_nDamageWord = (int)w[17];
    pObject->m_nHitPoints = (int)w[18];
    // The three boxes start at words 19, 23 and 27, and the clip rectangle follows at 31.
    for (int b = 0; b < 3; ++b) ReadRect(w, 19 + 4 * b, &pObject->m_rcBox[b]);
    ReadRect(w, 31, &pObject->m_rcClip);
    // These two are copied as they stand, without the unset rule of ReadRect.
    for (int r = 0; r < 2; ++r) {
      pLogic->m_rcRects[2 + r] = RECT{(LONG)w[35 + 4 * r], (LONG)w[36 + 4 * r], (LONG)w[37 + 4 * r], (LONG)w[38 + 4 * r]};
    }
    for (int k = 0; k < 8; ++k) pLogic->m_nWords[15 + k] = (int)w[43 + k];
    pLogic->m_nWords[1] = (int)w[51];
    // Slots 3 and 2 are filled in the opposite order to the record's words, so this cannot be
    // folded into a loop.
    pLogic->m_nWords[3] = (int)w[52];
    pLogic->m_nWords[2] = (int)w[53];
    pLogic->m_nWords[4] = (int)w[54];
    pObject->m_nExtraWords[0] = (int)w[55];
    pObject->m_nExtraWords[1] = (int)w[56];
    pLogic->m_nWords[7] = (int)w[57];
    pLogic->m_nWords[8] = (int)w[58];
    pLogic->m_nWords[36] = (int)w[59];
    pLogic->m_nWords[37] = (int)w[60];
    pLogic->m_nWords[40] = (int)w[61];
    pLogic->m_nWords[41] = (int)w[62];
    pObject->m_nDamageTail[0] = (int)w[63];
    pObject->m_nDamageTail[1] = (int)w[64];
    pLogic->m_dwDelay = w[65];
    pLogic->m_dwFrameSkip = w[66];
    pObject->m_dwTypeBits = w[67];
    pObject->m_dwHurtByMask = w[68];
    // Zero in the record keeps the value the object already has.
    if (w[69]) pObject->m_nTen1 = (int)w[69];
    if (w[70]) pObject->m_nTen2 = (int)w[70];
    // Added last, when the object's fields are filled. If a later record fails, the objects added
    // so far stay until ClearObjects.
    m_pGridSet->AddObject(pObject);
  }
  return true;
}
