#pragma once

#include "imagekit/imagekit.h"
#include "win32/windows.h"

// The car sizes in pixels.
struct CCarShape {
  int nWidth;
  int nHeight;
};
// Vertical, horizontal, jumbo vertical and jumbo horizontal cars.
extern const CCarShape g_CarShapes[4];
// The closest-shape table, in its order: 144x288, 288x144, 288x240, 240x288.
extern const CCarShape g_ClosestShapeTable[4];

// City code 1..30 (0: none) from the first city suffix found in the lower-cased name.
int GetPictureCityCode(const char* pszFileName);
// Terrain code 1..6 (0: none), the same rule with the terrain suffixes.
int GetPictureTerrainCode(const char* pszFileName);
// The kit's format code from the last three characters (ignoring case), 0 when unknown.
int GetPictureFileType(const char* pszFileName);
// Index 0..3 into g_ClosestShapeTable of the shape whose ratio is nearest.
int GetClosestCarShape(int nWidth, int nHeight);
// The smallest size with the picture's ratio that covers the target; false when nothing changes
// or a value is below 1.
bool GetScaleToCover(int nWidth, int nHeight, int nTargetWidth, int nTargetHeight, int* pnNewWidth, int* pnNewHeight);
// The target-sized window: centred across, a fifth of the surplus from the top; false when
// nothing is cut or a value is below 1.
bool GetCropRect(int nWidth, int nHeight, int nTargetWidth, int nTargetHeight, int* pnLeft, int* pnTop, int* pnRight,
                 int* pnBottom);

// A known extension, loads, at least 32x32 and 24 bits (or raised to them).
bool CheckPictureFile(const char* pszFileName);
// Loads the file and scales it to cover the target (pImage keeps that), then crops the target out
// of it into pCropped (the whole picture when nothing needs cutting).
bool LoadPictureForCar(const char* pszFileName, int nTargetWidth, int nTargetHeight, CxImage* pImage,
                       CxImage* pCropped, bool* pbScaled, bool* pbCropped, int* pnLeft, int* pnTop, int* pnRight,
                       int* pnBottom);
// Scales and crops the loaded pImage (loaded from the file when it is not valid) to the car shape
// its ratio is closest to; pCropped is filled only when something was cut.
bool FitPictureToCarShape(const char* pszFileName, CxImage* pImage, CxImage* pCropped, bool* pbScaled,
                          bool* pbCropped);
// Encodes the picture as PNG and appends it as a custom picture, then saves the database.
bool StoreCustomPicture(CxImage* pImage);
// Loads, fits and stores a picture file in one step.
bool AddCustomPictureFile(const char* pszFileName);
