// The picture database file: header, records and picture bytes, loaded, read back, chosen from,
// appended to, saved and loaded again.
// The input is compact: a 16-byte header, then whole 28-byte records for slots 0, 1, 2 ... (the
// rest of the table stays zero), then the picture bytes behind the table. Record offsets count
// from the end of the table, so most of them land among the input's picture bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "imagekit/imagekit.h"
#include "pictures/PictureDatabase.h"

namespace {

std::filesystem::path g_Dir;
std::string g_sPath;

void RemoveDir() {
  std::error_code ec;
  std::filesystem::remove_all(g_Dir, ec);
}

DWORD KitFormat(DWORD dwType) {
  return dwType == PICTURE_TYPE_PNG ? IMAGEKIT_FORMAT_PNG
         : dwType == PICTURE_TYPE_JP2 ? IMAGEKIT_FORMAT_JP2
                                      : IMAGEKIT_FORMAT_JPG;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_Dir = std::filesystem::temp_directory_path() / ("tr-fuzz-picdb-" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(g_Dir);
  g_sPath = (g_Dir / "Tinselrail.dat").string();
  std::atexit(RemoveDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize < PICTURE_DB_HEADER_SIZE) return 0;
  const size_t nRecords = std::min<size_t>((nSize - PICTURE_DB_HEADER_SIZE) / PICTURE_DB_RECORD_SIZE, 64);
  const size_t nTail = PICTURE_DB_HEADER_SIZE + nRecords * PICTURE_DB_RECORD_SIZE;
  std::vector<uint8_t> file(PICTURE_DB_TABLE_SIZE, 0);
  std::memcpy(file.data(), pData, nTail);
  for (size_t k = 0; k < nRecords; ++k) {
    uint8_t* p = file.data() + PICTURE_DB_HEADER_SIZE + k * PICTURE_DB_RECORD_SIZE + 12;
    uint32_t dwOffset = p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
    dwOffset += PICTURE_DB_TABLE_SIZE;
    p[0] = uint8_t(dwOffset);
    p[1] = uint8_t(dwOffset >> 8);
    p[2] = uint8_t(dwOffset >> 16);
    p[3] = uint8_t(dwOffset >> 24);
  }
  file.insert(file.end(), pData + nTail, pData + nSize);
  FILE* f = std::fopen(g_sPath.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);

  static CPictureDatabase* s_pDb = new CPictureDatabase();
  CPictureDatabase& db = *s_pDb;
  db.Init();
  if (db.Load(g_sPath.c_str()) == 0) return 0;
  const int nPictures = db.CountPictures();
  int nDecoded = 0;
  for (DWORD n = 0; n < PICTURE_DB_SLOTS; ++n) {
    CPictureEntry& e = db.m_Entries[n];
    if (!e.HoldsPicture()) continue;
    // Every accepted record names bytes inside the file, of a type the picture decoders read.
    if ((uint64_t)e.m_dwOffset + e.m_dwSize > file.size() || e.m_dwOffset < PICTURE_DB_TABLE_SIZE) std::abort();
    if (e.m_dwType < PICTURE_TYPE_JPG || e.m_dwType > PICTURE_TYPE_JP2) std::abort();
    if (!e.LoadData(g_sPath.c_str())) std::abort();
    if (nDecoded++ < 4) {
      CxImage image(e.m_pbData, e.m_dwSize, KitFormat(e.m_dwType));
    }
    e.FreeData();
  }
  const DWORD kSizes[4][2] = {{144, 288}, {288, 144}, {240, 288}, {288, 240}};
  for (BYTE bShowCustom : {BYTE(1), BYTE(0)}) {
    g_bShowCustom = bShowCustom;
    for (const auto& size : kSizes) db.ChoosePicture(size[0], size[1], pData[0] % 31, pData[1] % 7);
  }
  db.SetCurrentCustom(db.GetFirstCustom());
  db.GetPrevCustom(db.GetCurrentCustom(), true);
  db.GetNextCustom(db.GetCurrentCustom(), true);
  db.GetCustomPosition(db.GetLastCustom());

  // Saved in place and read again, the table holds the same pictures.
  if (!db.Save(g_sPath.c_str(), false)) std::abort();
  db.Init();
  db.Load(g_sPath.c_str());
  if (db.CountPictures() != nPictures) std::abort();
  db.RemoveCustomPictures();
  db.Free();
  return 0;
}
