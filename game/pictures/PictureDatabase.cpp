#include "pictures/PictureDatabase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/LittleEndian.h"
#include "imagekit/imagekit.h"
#include "pictures/PictureFit.h"
#include "shell/GameUtil.h"

CPictureDatabase g_PictureDb;

namespace {

long long g_nWriteBudget = -1;

void PutU16(BYTE* p, DWORD v) {
  p[0] = (BYTE)v;
  p[1] = (BYTE)(v >> 8);
}
void PutU32(BYTE* p, DWORD v) {
  PutU16(p, v & 0xFFFF);
  PutU16(p + 2, v >> 16);
}

bool IsPictureType(DWORD dwType) {
  return dwType == PICTURE_TYPE_JPG || dwType == PICTURE_TYPE_PNG || dwType == PICTURE_TYPE_JP2;
}

DWORD KitFormatOf(DWORD dwType) {
  switch (dwType) {
    case PICTURE_TYPE_JPG: return IMAGEKIT_FORMAT_JPG;
    case PICTURE_TYPE_PNG: return IMAGEKIT_FORMAT_PNG;
    case PICTURE_TYPE_JP2: return IMAGEKIT_FORMAT_JP2;
    default: return IMAGEKIT_FORMAT_UNKNOWN;
  }
}

bool WriteAll(HANDLE hFile, const void* pData, DWORD dwSize) {
  return WriteAllBytes(hFile, pData, dwSize, &g_nWriteBudget);
}

bool ReadAll(HANDLE hFile, void* pData, DWORD dwSize, DWORD* pdwRead) {
  DWORD dwRead = 0;
  BOOL bOk = ReadFile(hFile, pData, dwSize, &dwRead, nullptr);
  if (pdwRead != nullptr) *pdwRead = dwRead;
  return bOk && dwRead == dwSize;
}

unsigned long long FileSizeOf(HANDLE hFile) {
  DWORD dwHigh = 0;
  DWORD dwLow = GetFileSize(hFile, &dwHigh);
  if (dwLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return ~0ull;
  return ((unsigned long long)dwHigh << 32) | dwLow;
}

// Positions the file at an absolute offset below 4 GiB; false when it lands elsewhere.
bool SeekTo(HANDLE hFile, DWORD dwOffset) {
  LONG lHigh = 0;
  DWORD dwPos = SetFilePointer(hFile, (LONG)dwOffset, &lHigh, FILE_BEGIN);
  return dwPos == dwOffset && lHigh == 0;
}

HANDLE OpenExclusive(const char* pszPath, DWORD dwAccess, DWORD dwDisposition) {
  return CreateFileA(pszPath, dwAccess, 0, nullptr, dwDisposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool FileExists(const char* pszPath) { return GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

void SetPictureDbWriteBudgetForTesting(long long nBytes) { g_nWriteBudget = nBytes; }

CPictureEntry::CPictureEntry() : m_pbData(nullptr) { Empty(); }

CPictureEntry::~CPictureEntry() { Empty(); }

bool CPictureEntry::Set(DWORD dwNumber, DWORD dwWidth, DWORD dwHeight, DWORD dwType, DWORD dwSize, DWORD dwOffset,
                        DWORD dwCity, DWORD dwTerrain, WORD wReserved) {
  if (dwNumber == PICTURE_NUMBER_EMPTY || dwWidth < 1 || dwWidth > PICTURE_MAX_WIDTH || dwHeight < 1 ||
      dwHeight > PICTURE_MAX_HEIGHT || dwSize == 0 || dwOffset == 0)
    return false;
  // The slot may hold another picture's bytes (a number given again): they are not this one's.
  FreeData();
  m_dwNumber = dwNumber;
  m_nUseCount = 0;
  m_dwType = dwType;
  m_dwSize = dwSize;
  m_dwOffset = dwOffset;
  m_dwWidth = dwWidth;
  m_dwHeight = dwHeight;
  m_dwCity = dwCity;
  m_dwTerrain = dwTerrain;
  m_wReserved = wReserved;
  return true;
}

bool CPictureEntry::HoldsPicture() const {
  return m_dwNumber != PICTURE_NUMBER_EMPTY && m_dwSize != 0 && m_dwOffset != 0;
}

void CPictureEntry::FreeData() {
  free(m_pbData);
  m_pbData = nullptr;
}

void CPictureEntry::Empty() {
  FreeData();
  m_dwNumber = PICTURE_NUMBER_EMPTY;
  m_nUseCount = 0;
  m_dwType = 0;
  m_dwSize = 0;
  m_dwOffset = 0;
  m_dwWidth = 0;
  m_dwHeight = 0;
  m_dwCity = 0;
  m_dwTerrain = 0;
  m_wReserved = 0;
}

bool CPictureEntry::LoadData(const char* pszPath) {
  if (pszPath == nullptr || pszPath[0] == '\0' || !HoldsPicture()) return false;
  if (m_pbData != nullptr) return true;
  // Sizes come from the file: never trust them with the heap (64-bit sum, and a cap).
  if (m_dwSize > PICTURE_DB_MAX_PICTURE_SIZE) return false;
  BYTE* pbData = (BYTE*)malloc((size_t)m_dwSize + 32);
  if (pbData == nullptr) return false;
  HANDLE hFile = OpenExclusive(pszPath, GENERIC_READ, OPEN_EXISTING);
  bool bOk = hFile != INVALID_HANDLE_VALUE && SeekTo(hFile, m_dwOffset) && ReadAll(hFile, pbData, m_dwSize, nullptr);
  if (hFile != INVALID_HANDLE_VALUE) CloseHandle(hFile);
  if (!bOk) {
    free(pbData);
    return false;
  }
  memset(pbData + m_dwSize, 0, 32);
  m_pbData = pbData;
  return true;
}

CPictureDatabase::CPictureDatabase() { Clear(); }

CPictureDatabase::~CPictureDatabase() { Free(); }

bool CPictureDatabase::Init() {
  Clear();
  return true;
}

void CPictureDatabase::Clear() {
  m_dwHighest = 0;
  for (CPictureEntry& entry : m_Entries) entry.Empty();
  m_dwLastChosen = 0;
  m_dwCurrentCustom = 0;
}

void CPictureDatabase::Free() {
  for (CPictureEntry& entry : m_Entries) entry.FreeData();
  Clear();
}

int CPictureDatabase::CountPictures() const {
  int nCount = 0;
  for (DWORD n = 0; n <= m_dwHighest && n < PICTURE_DB_SLOTS; ++n)
    if (m_Entries[n].HoldsPicture()) ++nCount;
  return nCount;
}

CPictureEntry* CPictureDatabase::AddEntry(DWORD dwNumber, DWORD dwWidth, DWORD dwHeight, DWORD dwType, DWORD dwSize,
                                          DWORD dwOffset, DWORD dwCity, DWORD dwTerrain, WORD wReserved) {
  if (dwNumber >= PICTURE_DB_SLOTS) return nullptr;
  CPictureEntry* pEntry = &m_Entries[dwNumber];
  if (!pEntry->Set(dwNumber, dwWidth, dwHeight, dwType, dwSize, dwOffset, dwCity, dwTerrain, wReserved)) return nullptr;
  if (dwNumber > m_dwHighest) m_dwHighest = dwNumber;
  return pEntry;
}

int CPictureDatabase::Load(const char* pszPath) {
  if (pszPath == nullptr || pszPath[0] == '\0') return 0;
  HANDLE hFile = OpenExclusive(pszPath, GENERIC_READ, OPEN_EXISTING);
  if (hFile == INVALID_HANDLE_VALUE) return 0;
  const unsigned long long qwFileSize = FileSizeOf(hFile);
  BYTE header[PICTURE_DB_HEADER_SIZE] = {};
  DWORD dwRead = 0;
  ReadAll(hFile, header, sizeof(header), &dwRead);
  if (dwRead == 0 || LeU32(header) != PICTURE_DB_HEADER_SIZE || LeU32(header + 4) != PICTURE_DB_VERSION ||
      LeU32(header + 8) == 0) {
    CloseHandle(hFile);
    return 0;
  }
  // A short read leaves the rest zero, so those records have size 0 and are skipped.
  std::vector<BYTE> records((size_t)PICTURE_DB_SLOTS * PICTURE_DB_RECORD_SIZE, 0);
  ReadAll(hFile, records.data(), (DWORD)records.size(), nullptr);
  CloseHandle(hFile);

  int nCount = 0;
  for (DWORD k = 0; k < PICTURE_DB_SLOTS; ++k) {
    const BYTE* p = records.data() + (size_t)k * PICTURE_DB_RECORD_SIZE;
    const DWORD dwSize = LeU32(p + 8);
    if (dwSize == 0) continue;
    const DWORD dwType = LeU16(p + 4);
    const DWORD dwOffset = LeU32(p + 12);
    // The file is outside input: a record must point at picture bytes that are really there,
    // of a sane size and of a type only the picture decoders read.
    if (!IsPictureType(dwType) || dwSize > PICTURE_DB_MAX_PICTURE_SIZE || dwOffset < PICTURE_DB_TABLE_SIZE ||
        (unsigned long long)dwOffset + dwSize > qwFileSize)
      continue;
    DWORD dwNumber = LeU16(p);
    if (dwNumber == 0xFFFF) dwNumber = PICTURE_NUMBER_EMPTY;
    CPictureEntry* pEntry = AddEntry(dwNumber, LeU16(p + 16), LeU16(p + 18), dwType, dwSize, dwOffset,
                                     LeU16(p + 20), LeU16(p + 22), (WORD)LeU16(p + 24));
    if (pEntry == nullptr) continue;
    pEntry->m_nUseCount = (int)LeU16(p + 2);
    ++nCount;
  }
  return nCount;
}

bool CPictureDatabase::Save(const char* pszPath, bool bCreateNew) {
  if (pszPath == nullptr || pszPath[0] == '\0') return false;
  std::vector<BYTE> table(PICTURE_DB_TABLE_SIZE, 0);
  PutU32(&table[0], PICTURE_DB_HEADER_SIZE);
  PutU32(&table[4], PICTURE_DB_VERSION);
  PutU32(&table[8], (DWORD)CountPictures());
  for (DWORD k = 0; k < PICTURE_DB_SLOTS; ++k) {
    BYTE* p = &table[PICTURE_DB_HEADER_SIZE + k * PICTURE_DB_RECORD_SIZE];
    const CPictureEntry& e = m_Entries[k];
    if (e.m_dwNumber == PICTURE_NUMBER_EMPTY) {
      PutU16(p, 0xFFFF);
      continue;
    }
    PutU16(p, e.m_dwNumber & 0xFFFF);
    PutU16(p + 2, (DWORD)e.m_nUseCount & 0xFFFF);
    PutU16(p + 4, e.m_dwType & 0xFFFF);
    PutU32(p + 8, e.m_dwSize);
    PutU32(p + 12, e.m_dwOffset);
    PutU16(p + 16, e.m_dwWidth & 0xFFFF);
    PutU16(p + 18, e.m_dwHeight & 0xFFFF);
    PutU16(p + 20, e.m_dwCity & 0xFFFF);
    PutU16(p + 22, e.m_dwTerrain & 0xFFFF);
    PutU16(p + 24, e.m_wReserved);
  }

  // The new table goes into a new file with the old picture bytes behind it, and replaces the old
  // file only when every byte is out: a failed write leaves the database as it was.
  HANDLE hOld = INVALID_HANDLE_VALUE;
  unsigned long long qwOldSize = 0;
  if (!bCreateNew) {
    hOld = OpenExclusive(pszPath, GENERIC_READ, OPEN_EXISTING);
    if (hOld == INVALID_HANDLE_VALUE) return false;
    qwOldSize = FileSizeOf(hOld);
    if (qwOldSize == ~0ull) {
      CloseHandle(hOld);
      return false;
    }
  }
  char szTemp[1100];
  if (snprintf(szTemp, sizeof(szTemp), "%s.tmp", pszPath) >= (int)sizeof(szTemp)) {
    if (hOld != INVALID_HANDLE_VALUE) CloseHandle(hOld);
    return false;
  }
  HANDLE hNew = OpenExclusive(szTemp, GENERIC_WRITE, CREATE_ALWAYS);
  if (hNew == INVALID_HANDLE_VALUE) {
    if (hOld != INVALID_HANDLE_VALUE) CloseHandle(hOld);
    return false;
  }
  bool bOk = WriteAll(hNew, table.data(), (DWORD)table.size());
  if (bOk && hOld != INVALID_HANDLE_VALUE && qwOldSize > PICTURE_DB_TABLE_SIZE) {
    bOk = SeekTo(hOld, PICTURE_DB_TABLE_SIZE);
    std::vector<BYTE> chunk(1 << 20);
    unsigned long long qwLeft = qwOldSize - PICTURE_DB_TABLE_SIZE;
    while (bOk && qwLeft > 0) {
      DWORD dwPart = (DWORD)(qwLeft < chunk.size() ? qwLeft : chunk.size());
      bOk = ReadAll(hOld, chunk.data(), dwPart, nullptr) && WriteAll(hNew, chunk.data(), dwPart);
      qwLeft -= dwPart;
    }
  }
  if (hOld != INVALID_HANDLE_VALUE) CloseHandle(hOld);
  bOk = FlushFileBuffers(hNew) && bOk;
  bOk = CloseHandle(hNew) && bOk;
  if (!bOk || !MoveFileExA(szTemp, pszPath, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(szTemp);
    return false;
  }
  return true;
}

bool CPictureDatabase::AppendPicture(const char* pszPath, const char* pszSourceName, DWORD dwType, DWORD dwSize,
                                     const BYTE* pbBytes, DWORD dwNumber) {
  if (pszPath == nullptr || pszPath[0] == '\0') return false;
  if (dwType == 0 && pszSourceName != nullptr) {
    char szUpper[256];
    snprintf(szUpper, sizeof(szUpper), "%s", pszSourceName);
    for (char* p = szUpper; *p; ++p)
      if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
    if (strstr(szUpper, ".PNG") != nullptr)
      dwType = PICTURE_TYPE_PNG;
    else if (strstr(szUpper, ".JPG") != nullptr)
      dwType = PICTURE_TYPE_JPG;
    else if (strstr(szUpper, ".JP2") != nullptr)
      dwType = PICTURE_TYPE_JP2;
    else
      return false;
  }
  if (!IsPictureType(dwType) || pbBytes == nullptr || dwSize == 0 || dwSize > PICTURE_DB_MAX_PICTURE_SIZE) return false;

  HANDLE hFile = OpenExclusive(pszPath, GENERIC_WRITE, OPEN_EXISTING);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  const unsigned long long qwFileSize = FileSizeOf(hFile);
  // Offsets are 32-bit in the records: a picture must end below 4 GiB.
  if (qwFileSize < PICTURE_DB_TABLE_SIZE || qwFileSize + dwSize > 0xFFFFFFFFull) {
    CloseHandle(hFile);
    return false;
  }
  const DWORD dwOffset = (DWORD)qwFileSize;

  // Only the size is needed here, and no display may exist yet: the kit decodes without one.
  // NOTE: the frame the engine would make decodes the same bytes through the same kit.
  CxImage image(pbBytes, dwSize, KitFormatOf(dwType));
  // As the engine's frames take them: PNG pictures are raised to 24 bits, JPEG and JPEG 2000
  // pictures must decode to 24 bits, so a picture added here can always be shown in a car.
  if (!image.IsValid() || (dwType != PICTURE_TYPE_PNG && image.GetBpp() != 24)) {
    CloseHandle(hFile);
    return false;
  }
  const DWORD dwWidth = image.GetWidth(), dwHeight = image.GetHeight();
  image.Destroy();

  DWORD dwCity = 0, dwTerrain = 0;
  if (pszSourceName != nullptr) {
    dwCity = (DWORD)GetPictureCityCode(pszSourceName);
    if (dwCity == 0) dwTerrain = (DWORD)GetPictureTerrainCode(pszSourceName);
  }

  const DWORD dwOldHighest = m_dwHighest, dwOldCurrent = m_dwCurrentCustom;
  // The table is checked before the highest number moves, so a full table leaves it as it was.
  if (dwNumber == 0) {
    if (m_dwHighest + 1 >= PICTURE_DB_SLOTS) {
      CloseHandle(hFile);
      return false;
    }
    dwNumber = m_dwHighest + 1;
  }
  if (dwNumber >= PICTURE_DB_SLOTS) {
    CloseHandle(hFile);
    return false;
  }
  CPictureEntry* pEntry = AddEntry(dwNumber, dwWidth, dwHeight, dwType, dwSize, dwOffset, dwCity, dwTerrain, 0);
  if (pEntry == nullptr) {
    CloseHandle(hFile);
    return false;
  }
  if (dwNumber >= PICTURE_CUSTOM_FIRST && dwNumber <= PICTURE_CUSTOM_LAST) m_dwCurrentCustom = dwNumber;

  LONG lHigh = 0;
  const DWORD dwEnd = SetFilePointer(hFile, 0, &lHigh, FILE_END);
  bool bOk = dwEnd == dwOffset && lHigh == 0 && WriteAll(hFile, pbBytes, dwSize);
  bOk = FlushFileBuffers(hFile) && bOk;
  if (!bOk) {
    // Cut what did go out, so the file ends where the table says it does.
    if (SeekTo(hFile, dwOffset)) SetEndOfFile(hFile);
  }
  bOk = CloseHandle(hFile) && bOk;
  if (!bOk) {
    // A record must never point at bytes that are not there.
    pEntry->Empty();
    m_dwHighest = dwOldHighest;
    m_dwCurrentCustom = dwOldCurrent;
    return false;
  }
  return true;
}

namespace {

// Loads what is at the path; a missing file is written from the embedded pictures first, and a
// file that exists but does not load is kept aside before that, with word to the player.
int LoadOrRebuild(HMODULE hModule, const char* pszPath) {
  g_PictureDb.Init();
  int nCount = g_PictureDb.Load(pszPath);
  if (nCount > 0) return nCount;
  if (FileExists(pszPath)) {
    // A file we cannot even open (held by another run, no permission) is not ours to move.
    HANDLE hProbe = OpenExclusive(pszPath, GENERIC_READ, OPEN_EXISTING);
    if (hProbe == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(hProbe);
    char szAside[1100];
    bool bMoved = false;
    for (int i = 1; i <= 9 && !bMoved; ++i) {
      if (i == 1)
        snprintf(szAside, sizeof(szAside), "%s.bad", pszPath);
      else
        snprintf(szAside, sizeof(szAside), "%s.bad%i", pszPath, i);
      bMoved = MoveFileA(pszPath, szAside) != FALSE;
    }
    if (!bMoved) return 0;
    GameLog("The picture database could not be read; kept as %s\n", szAside);
    char szText[1024];
    GetInfoString("ERROR_PICTURE_DATABASE_DAMAGED", szText, sizeof(szText),
                  "The picture database file could not be read. It has been kept beside the game as "
                  "Tinselrail.dat.bad, and the built-in pictures have been restored.");
    MessageBoxA(nullptr, szText, "Tinselrail", MB_OK | MB_ICONEXCLAMATION);
  }
  if (!ExtractResourceToFile(hModule, "PICTURES", "PICDB", pszPath)) return 0;
  g_PictureDb.Init();
  return g_PictureDb.Load(pszPath);
}

}  // namespace

bool StartPictureDatabase(HMODULE hModule, char* pszPath, size_t nPathSize) {
  if (pszPath == nullptr || nPathSize == 0) return false;
  if (LoadOrRebuild(hModule, pszPath) > 0) return true;
  // The fallback stands for the root of drive C: the user's data folder here.
  snprintf(pszPath, nPathSize, "c:\\%s", "Tinselrail.dat");
  if (LoadOrRebuild(hModule, pszPath) > 0) return true;
  g_PictureDb.Init();
  return false;
}
