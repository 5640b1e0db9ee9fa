/*
 * Turns picture files into car pictures: it reads codes from the file name, checks and loads the
 * image, scales it until it covers a car shape, cuts off the surplus and stores the result as PNG
 * in the picture database. GetScaleToCover and GetCropRect do the arithmetic alone, and
 * ScaleAndCrop applies them to the pixels in that order. AddCustomPictureFile runs the whole chain
 * for one file. Images are changed in place by the scaling, while a cut goes to a second image
 * that holds the result only when the crop flag is set.
 */
#include "pictures/PictureFit.h"

#include <cstdlib>
#include <cstring>

#include "pictures/PictureDatabase.h"
#include "shell/GameMgr.h"
#include "shell/GameUtil.h"

const CCarShape g_CarShapes[4] = {{144, 288}, {288, 144}, {240, 288}, {288, 240}};
// The last two entries stand in the opposite order to g_CarShapes, so an index from
// GetClosestCarShape fits this table and not the other.
const CCarShape g_ClosestShapeTable[4] = {{144, 288}, {288, 144}, {288, 240}, {240, 288}};

namespace {

// Weights of the closest-shape costs, below and above the shape's ratio.
constexpr double kShapeWeights[4][2] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};

// The position gives the code: "_seattle" is 1 and "_washin" is 30, so reordering the table
// changes the codes.
const char* const kCitySuffixes[30] = {
    "_seattle", "_sanfran", "_richmond", "_raleigh", "_jeffers", "_albuq",   "_phoenix", "_dallas",
    "_carson",  "_sananto", "_indian",   "_topeka",  "_oklahoma", "_lincoln", "_desmoin", "_bismar",
    "_helena",  "_minneap", "_denver",   "_juneau",  "_newyork", "_chicago", "_detroit", "_losang",
    "_pittsb",  "_sandiego", "_myrtlebeach", "_miami", "_boston", "_washin"};
const char* const kTerrainSuffixes[6] = {"_grass", "_dirt", "_snow", "_wheat", "_sand", "_blacktop"};

struct FileType {
  const char* pszExt;
  int nType;
};
// The extensions must be three lower-case characters, because GetPictureFileType compares exactly
// three lowered ones. A name ending in "jpeg" yields "peg" and is unknown.
const FileType kFileTypes[7] = {{"jpg", IMAGEKIT_FORMAT_JPG}, {"png", IMAGEKIT_FORMAT_PNG}, {"tga", IMAGEKIT_FORMAT_TGA},
                                {"jp2", IMAGEKIT_FORMAT_JP2}, {"pcx", IMAGEKIT_FORMAT_PCX}, {"bmp", IMAGEKIT_FORMAT_BMP},
                                {"gif", IMAGEKIT_FORMAT_GIF}};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// Code 1..n of the first suffix found in the lower-cased name (at most 255 characters of it).
int FindSuffix(const char* pszFileName, const char* const* ppszSuffixes, int nCount) {
  if (pszFileName == nullptr || pszFileName[0] == '\0') return 0;
  char szLower[256];
  size_t i = 0;
  // Stops one short of the buffer to leave room for the terminator; a suffix beyond that point is
  // not seen.
  for (; i < sizeof(szLower) - 1 && pszFileName[i] != '\0'; ++i) szLower[i] = LowerAscii(pszFileName[i]);
  szLower[i] = '\0';
  // Table order decides, not the place in the name: "a_dallas_seattle" gives 1, the code of
  // "_seattle".
  for (int k = 0; k < nCount; ++k)
    if (strstr(szLower, ppszSuffixes[k]) != nullptr) return k + 1;
  return 0;
}

// The loaded picture at 24 bits and at least 32x32.
bool IsUsablePicture(CxImage* pImage) {
  if (!pImage->IsValid() || pImage->GetWidth() < 32 || pImage->GetHeight() < 32) return false;
  // Raising the depth changes the caller's image, and a failure makes the picture unusable.
  return pImage->GetBpp() >= 24 || pImage->IncreaseBpp(24);
}

// Scales pImage to cover the target and crops into pCropped when something sticks out.
bool ScaleAndCrop(CxImage* pImage, CxImage* pCropped, int nTargetWidth, int nTargetHeight, bool* pbScaled,
                  bool* pbCropped, int* pnLeft, int* pnTop, int* pnRight, int* pnBottom) {
  int nNewWidth = 0, nNewHeight = 0;
  if (GetScaleToCover((int)pImage->GetWidth(), (int)pImage->GetHeight(), nTargetWidth, nTargetHeight, &nNewWidth,
                      &nNewHeight)) {
    // Resampling replaces the pixels of pImage, which is why the crop below asks for its size
    // again.
    if (!pImage->Resample(nNewWidth, nNewHeight, 2)) return false;
    LogDebug("scaling image to %i x %i\n", nNewWidth, nNewHeight);
    *pbScaled = true;
  }
  if (GetCropRect((int)pImage->GetWidth(), (int)pImage->GetHeight(), nTargetWidth, nTargetHeight, pnLeft, pnTop,
                  pnRight, pnBottom)) {
    // The cut goes to pCropped, so pImage keeps the whole scaled picture.
    if (!pImage->Crop(*pnLeft, *pnTop, *pnRight, *pnBottom, pCropped)) return false;
    LogDebug("crop image to %i %i %i %i\n", *pnLeft, *pnTop, *pnRight, *pnBottom);
    *pbCropped = true;
  }
  return true;
}

// The picture as PNG, appended as custom picture dwNumber and the table saved.
bool AppendAsCustom(CxImage* pImage, DWORD dwNumber) {
  BYTE* pbPng = nullptr;
  long nSize = 0;
  // Encode hands back its buffer through pbPng; this function owns it and frees it on both paths.
  // Freeing a null pointer is harmless.
  if (!pImage->Encode(pbPng, nSize, IMAGEKIT_FORMAT_PNG)) {
    free(pbPng);
    return false;
  }
  const bool bAppended =
      nSize > 0 && g_PictureDb.AppendPicture(g_sPictureDbPath, nullptr, PICTURE_TYPE_PNG, (DWORD)nSize, pbPng, dwNumber);
  free(pbPng);
  // A failed save does not undo the append, so the result stays true and the failure is only
  // logged.
  if (bAppended && !g_PictureDb.Save(g_sPictureDbPath, false))
    GameLog("The picture database table could not be written; it is written again at exit\n");
  return bAppended;
}

}  // namespace

int GetPictureCityCode(const char* pszFileName) { return FindSuffix(pszFileName, kCitySuffixes, 30); }

int GetPictureTerrainCode(const char* pszFileName) { return FindSuffix(pszFileName, kTerrainSuffixes, 6); }

int GetPictureFileType(const char* pszFileName) {
  if (pszFileName == nullptr) return 0;
  const size_t nLen = strlen(pszFileName);
  // Four characters are the least that leave one in front of the extension.
  if (nLen < 4) return 0;
  const char* pszExt = pszFileName + nLen - 3;
  for (const FileType& type : kFileTypes) {
    bool bSame = true;
    for (int i = 0; i < 3 && bSame; ++i) bSame = LowerAscii(pszExt[i]) == type.pszExt[i];
    if (bSame) return type.nType;
  }
  return 0;
}

// Compares width divided by height with the ratios 0.5, 2.0, 1.2 and 0.833 of the table. An
// 800x600 picture has 1.333, which costs 0.833, 0.667, 0.133 and 0.5, so the answer is 2, the
// 288x240 shape.
int GetClosestCarShape(int nWidth, int nHeight) {
  // A height of 0 counts as ratio 0, which avoids the division and ends at index 0.
  const double dRatio = nHeight != 0 ? (double)nWidth / (double)nHeight : 0.0;
  int nBest = 0;
  double dBestCost = 0;
  for (int i = 0; i < 4; ++i) {
    const double d = dRatio - (double)g_ClosestShapeTable[i].nWidth / (double)g_ClosestShapeTable[i].nHeight;
    const double dCost = d >= 0 ? d * kShapeWeights[i][1] : -d * kShapeWeights[i][0];
    // The first shape sets the cost to beat; on a tie the earlier entry stays.
    if (i == 0 || dCost < dBestCost) {
      nBest = i;
      dBestCost = dCost;
    }
  }
  LogDebug(" type = %i\n", nBest);
  return nBest;
}

// Fits the width first and turns to the height when that leaves the picture too low. For 800x600
// into 288x240 the width gives 288x216, which is too low, so the result is 320x240. The outputs
// are left alone when it returns false.
bool GetScaleToCover(int nWidth, int nHeight, int nTargetWidth, int nTargetHeight, int* pnNewWidth, int* pnNewHeight) {
  if (nWidth < 1 || nHeight < 1 || nTargetWidth < 1 || nTargetHeight < 1) return false;
  if (nWidth == nTargetWidth && nHeight == nTargetHeight) return false;
  long long nNewWidth = nTargetWidth;
  // The product is formed in 64 bits because two large int sizes could overflow 32.
  long long nNewHeight = (long long)nHeight * nTargetWidth / nWidth;
  // When this holds, the width worked out from the height is at least the target width even after
  // rounding down, so both sides are covered.
  if (nNewHeight < nTargetHeight) {
    nNewHeight = nTargetHeight;
    nNewWidth = (long long)nWidth * nTargetHeight / nHeight;
  }
  if (nNewWidth < 1 || nNewHeight < 1 || nNewWidth > 0x7FFFFFFF || nNewHeight > 0x7FFFFFFF) return false;
  *pnNewWidth = (int)nNewWidth;
  *pnNewHeight = (int)nNewHeight;
  return true;
}

// The right and bottom values lie one past the last pixel. A 320x240 picture cut to 288x240 gives
// left 16 and right 304; a 288x360 one has a surplus of 120 rows and gives top 24 and bottom 264.
bool GetCropRect(int nWidth, int nHeight, int nTargetWidth, int nTargetHeight, int* pnLeft, int* pnTop, int* pnRight,
                 int* pnBottom) {
  if (nWidth < 1 || nHeight < 1 || nTargetWidth < 1 || nTargetHeight < 1) return false;
  const bool bCutX = nWidth > nTargetWidth, bCutY = nHeight > nTargetHeight;
  *pnLeft = bCutX ? (nWidth - nTargetWidth) / 2 : 0;
  *pnRight = *pnLeft + nTargetWidth;
  // Four fifths of the surplus go from the bottom: subjects sit high in most pictures.
  *pnTop = bCutY ? (nHeight - nTargetHeight) / 5 : 0;
  *pnBottom = *pnTop + nTargetHeight;
  return bCutX || bCutY;
}

bool CheckPictureFile(const char* pszFileName) {
  // Testing the name first spares opening files of an unknown type.
  if (GetPictureFileType(pszFileName) == 0) return false;
  CxImage image;
  if (!image.Load(pszFileName, IMAGEKIT_FORMAT_UNKNOWN)) return false;
  return IsUsablePicture(&image);
}

bool LoadPictureForCar(const char* pszFileName, int nTargetWidth, int nTargetHeight, CxImage* pImage,
                       CxImage* pCropped, bool* pbScaled, bool* pbCropped, int* pnLeft, int* pnTop, int* pnRight,
                       int* pnBottom) {
  if (pImage == nullptr || pCropped == nullptr || pbScaled == nullptr || pbCropped == nullptr || pnLeft == nullptr ||
      pnTop == nullptr || pnRight == nullptr || pnBottom == nullptr)
    return false;
  *pbScaled = false;
  *pbCropped = false;
  if (pszFileName == nullptr || GetPictureFileType(pszFileName) == 0) return false;
  if (!pImage->Load(pszFileName, IMAGEKIT_FORMAT_UNKNOWN) || !IsUsablePicture(pImage)) return false;
  if (!ScaleAndCrop(pImage, pCropped, nTargetWidth, nTargetHeight, pbScaled, pbCropped, pnLeft, pnTop, pnRight,
                    pnBottom))
    return false;
  // ScaleAndCrop has filled the rectangle in this case; otherwise the lines below describe the
  // whole picture.
  if (*pbCropped) return true;
  *pnLeft = 0;
  *pnTop = 0;
  *pnRight = (int)pImage->GetWidth();
  *pnBottom = (int)pImage->GetHeight();
  // The crop of the whole picture is a plain copy; copying it at once saves a pass over the pixels.
  *pCropped = *pImage;
  return pCropped->IsValid();
}

bool FitPictureToCarShape(const char* pszFileName, CxImage* pImage, CxImage* pCropped, bool* pbScaled,
                          bool* pbCropped) {
  if (pImage == nullptr || pCropped == nullptr || pbScaled == nullptr || pbCropped == nullptr) return false;
  *pbScaled = false;
  *pbCropped = false;
  // An image that is already valid is used as it is and the file name is ignored, so a caller that
  // has loaded the file does not pay for it twice.
  if (!pImage->IsValid() && (pszFileName == nullptr || !pImage->Load(pszFileName, IMAGEKIT_FORMAT_UNKNOWN)))
    return false;
  if (!IsUsablePicture(pImage)) return false;
  const CCarShape& shape = g_ClosestShapeTable[GetClosestCarShape((int)pImage->GetWidth(), (int)pImage->GetHeight())];
  int nNewWidth = 0, nNewHeight = 0;
  // The sizes found here serve the log line alone; ScaleAndCrop works them out again.
  if (GetScaleToCover((int)pImage->GetWidth(), (int)pImage->GetHeight(), shape.nWidth, shape.nHeight, &nNewWidth,
                      &nNewHeight))
    LogDebug("nWidth = %i nHeight = %i scaling image to %i x %i\n", (int)pImage->GetWidth(), (int)pImage->GetHeight(),
             nNewWidth, nNewHeight);
  int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
  return ScaleAndCrop(pImage, pCropped, shape.nWidth, shape.nHeight, pbScaled, pbCropped, &nLeft, &nTop, &nRight,
                      &nBottom);
}

bool StoreCustomPicture(CxImage* pImage) {
  if (pImage == nullptr || !pImage->IsValid()) return false;
  const DWORD dwNumber = g_PictureDb.GetFreeCustomNumber();
  // GetFreeCustomNumber's 0 is taken to mean that no number is free.
  if (dwNumber < 1) return false;
  return AppendAsCustom(pImage, dwNumber);
}

bool AddCustomPictureFile(const char* pszFileName) {
  if (pszFileName == nullptr || pszFileName[0] == '\0') return false;
  // The number is fetched before the file is read, so a lack of numbers costs no decoding.
  const DWORD dwNumber = g_PictureDb.GetFreeCustomNumber();
  if (dwNumber == 0) return false;
  const int nType = GetPictureFileType(pszFileName);
  if (nType == 0) return false;
  CxImage image;
  if (!image.Load(pszFileName, (DWORD)nType)) return false;
  CxImage cropped;
  bool bScaled = false, bCropped = false;
  if (!FitPictureToCarShape(pszFileName, &image, &cropped, &bScaled, &bCropped)) return false;
  // When nothing was cut, cropped holds no picture and the scaled image itself is the result.
  return AppendAsCustom(bCropped ? &cropped : &image, dwNumber);
}
