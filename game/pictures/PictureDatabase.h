#pragma once

#include "win32/windows.h"

// Picture numbers: 1..2000 are the player's own pictures, 2001 and up built-in and downloaded.
constexpr DWORD PICTURE_DB_SLOTS = 5000;
constexpr DWORD PICTURE_NUMBER_EMPTY = 0xFFFFFFFF;
constexpr DWORD PICTURE_CUSTOM_FIRST = 1;
constexpr DWORD PICTURE_CUSTOM_LAST = 2000;
constexpr DWORD PICTURE_STOCK_FIRST = 2001;

// Engine image types of the pictures.
constexpr DWORD PICTURE_TYPE_JPG = 5;
constexpr DWORD PICTURE_TYPE_PNG = 6;
constexpr DWORD PICTURE_TYPE_JP2 = 7;

// "Tinselrail.dat": a 16-byte header, 5001 records of 28 bytes, then the pictures' bytes.
constexpr DWORD PICTURE_DB_HEADER_SIZE = 16;
constexpr DWORD PICTURE_DB_VERSION = 5;
constexpr DWORD PICTURE_DB_RECORD_SIZE = 28;
constexpr DWORD PICTURE_DB_RECORD_SLOTS = 5001;
constexpr DWORD PICTURE_DB_TABLE_SIZE = PICTURE_DB_HEADER_SIZE + PICTURE_DB_RECORD_SLOTS * PICTURE_DB_RECORD_SIZE;
// The file is outside input (the player can edit it, downloads fill it): no picture is larger.
constexpr DWORD PICTURE_DB_MAX_PICTURE_SIZE = 16u * 1024u * 1024u;

constexpr DWORD PICTURE_MAX_WIDTH = 800;
constexpr DWORD PICTURE_MAX_HEIGHT = 600;
// Plain floor and least use count when nothing qualifies.
constexpr int PICTURE_NO_COUNT = 99999;

// One slot of the table.
class CPictureEntry {
 public:
  CPictureEntry();
  ~CPictureEntry();
  CPictureEntry(const CPictureEntry&) = delete;
  CPictureEntry& operator=(const CPictureEntry&) = delete;

  // Refused (slot unchanged) for an empty number, a size outside 1..800 x 1..600, or size or
  // offset 0; otherwise the values, use count 0, no loaded bytes.
  bool Set(DWORD dwNumber, DWORD dwWidth, DWORD dwHeight, DWORD dwType, DWORD dwSize, DWORD dwOffset, DWORD dwCity,
           DWORD dwTerrain, WORD wReserved);
  // Reads the picture's bytes from the database file into m_pbData.
  bool LoadData(const char* pszPath);
  void FreeData();
  // Releases the bytes; every field 0, the number empty.
  void Empty();
  bool HoldsPicture() const;
  bool Fits(DWORD dwWidth, DWORD dwHeight) const { return m_dwWidth == dwWidth && m_dwHeight == dwHeight; }

  DWORD m_dwNumber;
  int m_nUseCount;
  BYTE* m_pbData;  // owned; size + 32 bytes
  DWORD m_dwType;
  DWORD m_dwSize;
  DWORD m_dwOffset;
  DWORD m_dwWidth;
  DWORD m_dwHeight;
  DWORD m_dwCity;     // 0 or 1..30
  DWORD m_dwTerrain;  // 0 or 1..6
  WORD m_wReserved;   // carried from the file unchanged
};

class CPictureDatabase {
 public:
  CPictureDatabase();
  ~CPictureDatabase();
  CPictureDatabase(const CPictureDatabase&) = delete;
  CPictureDatabase& operator=(const CPictureDatabase&) = delete;

  bool Init();
  void Clear();
  void Free();
  int CountPictures() const;
  // The number of records taken (0 = failure); expects a cleared table.
  int Load(const char* pszPath);
  // Writes header and records. In place (createNew false) the picture bytes behind the table are
  // kept. The old file is replaced only once the new one is written whole.
  bool Save(const char* pszPath, bool bCreateNew);
  CPictureEntry* AddEntry(DWORD dwNumber, DWORD dwWidth, DWORD dwHeight, DWORD dwType, DWORD dwSize, DWORD dwOffset,
                          DWORD dwCity, DWORD dwTerrain, WORD wReserved);
  // Appends the bytes to the file and fills the slot (number 0: the one above the highest). The
  // table is not written: callers Save afterwards.
  bool AppendPicture(const char* pszPath, const char* pszSourceName, DWORD dwType, DWORD dwSize, const BYTE* pbBytes,
                     DWORD dwNumber);

  // Custom pictures (1..2000).
  int CountCustomPictures() const;
  int CountCustomPicturesOfSize(DWORD dwWidth, DWORD dwHeight) const;
  int CountUnusedCustomPictures(DWORD dwWidth, DWORD dwHeight) const;
  DWORD GetFreeCustomNumber() const;
  DWORD GetFirstCustom() const;
  DWORD GetLastCustom() const;
  DWORD GetNextCustom(DWORD dwNumber, bool bWrap) const;
  DWORD GetPrevCustom(DWORD dwNumber, bool bWrap) const;
  int GetCustomPosition(DWORD dwNumber) const;
  DWORD GetCurrentCustom() const { return m_dwCurrentCustom; }
  void SetCurrentCustom(DWORD dwNumber);

  bool RemoveCurrentCustom();
  int RemoveCustomPictures();
  void ResetCustomUseCounts();
  void MarkStockPicturesUsed();
  // The database's step in the saved-game chain: nothing is stored.
  BYTE* SaveLoadGameData(BYTE* pbPosition) { return pbPosition; }

  CPictureEntry* ChoosePicture(DWORD dwWidth, DWORD dwHeight, DWORD dwCity, DWORD dwTerrain);
  CPictureEntry* ChooseUnusedCustom(DWORD dwWidth, DWORD dwHeight);
  CPictureEntry* ChooseForCity(DWORD dwWidth, DWORD dwHeight, DWORD dwCity);
  CPictureEntry* ChooseForTerrain(DWORD dwWidth, DWORD dwHeight, DWORD dwTerrain);
  CPictureEntry* ChooseLeastUsed(DWORD dwWidth, DWORD dwHeight);
  CPictureEntry* ChooseAnyOfSize(DWORD dwWidth, DWORD dwHeight);
  int GetPlainFloor(DWORD dwWidth, DWORD dwHeight) const;

  // The slot of a number, null outside 0..4999.
  CPictureEntry* GetEntry(DWORD dwNumber) { return dwNumber < PICTURE_DB_SLOTS ? &m_Entries[dwNumber] : nullptr; }
  const CPictureEntry* GetEntry(DWORD dwNumber) const {
    return dwNumber < PICTURE_DB_SLOTS ? &m_Entries[dwNumber] : nullptr;
  }

  DWORD m_dwHighest;
  CPictureEntry m_Entries[PICTURE_DB_SLOTS];
  DWORD m_dwLastChosen;
  DWORD m_dwCurrentCustom;

 private:
  // The stock-range steps: up to 999 draws, then a walk; eTest picks the rule.
  enum class StockTest { City, Terrain, Plain };
  CPictureEntry* ChooseStock(DWORD dwWidth, DWORD dwHeight, StockTest eTest, DWORD dwCode, int nMaxCount, int nWalk);
  CPictureEntry* Take(CPictureEntry* pEntry);
};

extern CPictureDatabase g_PictureDb;
// Pictures/ShowCustom: the player's own pictures come first.
extern BYTE g_bShowCustom;

// Start-up: load the database at pszPath; a missing file is written from the embedded pictures, a
// damaged one is moved aside (the player is told) before that; the fallback location is tried
// last and then stays in pszPath. False when nothing could be loaded.
bool StartPictureDatabase(HMODULE hModule, char* pszPath, size_t nPathSize);

// Test hook: every write of the database fails once this many more bytes have been written
// (negative: never).
void SetPictureDbWriteBudgetForTesting(long long nBytes);
