// A message box's body text (three wrapped lines with a drop shadow) drawn into a 32-bit
// surface by the text engine, against FreeType loading and rendering the same glyphs with no
// layout and no blending (BM_Ours/<name> against BM_Peer/<name>). BM_Measure lays the same text
// out without drawing.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "directx/ddraw.h"
#include "directx/ddraw_ext.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "text/KesText.h"
#include "text/Utf8.h"

namespace {

const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kBody =
    "DO YOU REALLY WANT TO END THIS GAME? YOUR TRAIN IS STILL WAITING AT THE STATION, AND THE BELT IS FULL "
    "OF PRESENTS THAT NEED A HOME BEFORE THE NIGHT IS OVER.";
const int kSize = 15 * 64;                        // the message box's body size
const int kLeft = 16, kTop = 50, kRight = 484, kBottom = 260;  // its body rectangle in a 500-wide box

struct Ours {
  CDirectDrawMgr mgr;
  CDirImageSurf* pSurf = nullptr;
  CKesText text;

  Ours() {
    TrDdrawReset();
    TrDdrawSetDesktopFormat(32, FALSE);
    mgr.Init(nullptr, nullptr, 800, 600, 32, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    pSurf = mgr.CreateSurface(500, 300, 0, 0, DIRSURF_NO_KEY);
    text.Init(nullptr, nullptr, nullptr, false);
    text.LoadFont(kFace, "Arial", false, 0, false, 3000);
  }
  bool Draw(CDirSurf* pTarget, DWORD dwFlags, int* pnLines) {
    int l = kLeft, t = kTop, r = kRight, b = kBottom;
    bool bOk = text.DrawText(nullptr, nullptr, pTarget, kBody, &l, &t, &r, &b, "Arial", 0, kSize, 0xFFFFFF, 255, 1, 1,
                             0x000000, 31, 0, dwFlags | KESTEXT_MEASURE, 0);
    if (pnLines) *pnLines = (b - t) / 17 + 1;  // spacing 0 at 15 px is 17 px
    return bOk;
  }
};

void BM_Ours_MsgboxBody(benchmark::State& state) {
  Ours ours;
  if (!ours.pSurf || !ours.text.FindFont("Arial")) {
    state.SkipWithError("no surface or no face");
    return;
  }
  int nLines = 0;
  ours.Draw(ours.pSurf, 0, &nLines);
  for (auto _ : state) benchmark::DoNotOptimize(ours.Draw(ours.pSurf, 0, nullptr));
  state.counters["lines"] = nLines;
}

void BM_Measure_MsgboxBody(benchmark::State& state) {
  Ours ours;
  if (!ours.text.FindFont("Arial")) {
    state.SkipWithError("no face");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ours.Draw(nullptr, 0, nullptr));
}

void BM_Peer_MsgboxBody(benchmark::State& state) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, kFace, 0, &face) != 0 ||
      FT_Set_Char_Size(face, 0, kSize, 72, 72) != 0) {
    state.SkipWithError("FreeType set-up failed");
    return;
  }
  int nCount = 0;
  uint32_t* pText = Utf8ToUtf32(kBody, &nCount);
  for (auto _ : state) {
    for (int i = 0; i + 1 < nCount; i++) {
      FT_Load_Glyph(face, FT_Get_Char_Index(face, pText[i]), FT_LOAD_NO_HINTING);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  delete[] pText;
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

}  // namespace

BENCHMARK(BM_Ours_MsgboxBody)->Name("BM_Ours/msgbox_body");
BENCHMARK(BM_Peer_MsgboxBody)->Name("BM_Peer/msgbox_body");
BENCHMARK(BM_Measure_MsgboxBody)->Name("BM_Measure/msgbox_body");
BENCHMARK_MAIN();
