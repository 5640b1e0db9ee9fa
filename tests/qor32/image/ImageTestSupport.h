// Shared by the image and scene tests: an engine started windowed on a headless window, pixel
// read-back in the display's format, and the fixture archive of image-set folders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/QorEngine.h"
#include "qor32/image/ImageFixtureColours.h"

class CDirSurf;
class CRezMgr;

namespace imagetest {

using fixtures::Bytes;

// The colour as a pixel of the display's current format (16-bit 5-6-5 or 5-5-5, or 32-bit).
DWORD DisplayPixel(DWORD dwDepth, Rgb colour);
// One raw pixel of the surface (read through its copy when it has one).
DWORD ReadPixel(CDirSurf* pSurf, int x, int y);
// Every pixel of the surface against the picture; the first difference as text, empty when none.
std::string ComparePixels(CDirSurf* pSurf, const Picture& picture, int nTolerance = 0);

// A surface of the display's 32-bit format written as a PNG file.
bool SaveSurfacePng(CDirSurf* pSurf, const std::string& sPath);
// The image the player sees, as a PNG file.
bool SavePresentedPng(const std::string& sPath);

// The archive of image-set folders that the build packs for these tests.
bool OpenFixtureArchive(CRezMgr* pRezMgr);

class EngineTest : public ::testing::Test {
protected:
  // Windowed, 800x600, on a desktop of that depth; 16 bits are 5-6-5 unless b555.
  void StartEngine(DWORD dwDepth, BOOL b555 = FALSE, DWORD dwFlags = 0);
  void TearDown() override;
  CDirSurf* BackSurface() const;

  CQorEngine m_Engine;
  HWND m_hWnd = nullptr;
};

}  // namespace imagetest
