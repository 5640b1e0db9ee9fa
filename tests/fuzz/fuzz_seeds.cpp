// Writes the seed inputs of the harnesses that have no fixture files of their own: pictures in
// every format, WAVE and Ogg sounds, saved objects, profile files and texts, all made here by our
// own writers and the codec libraries' encoders. Inputs named "regress-" reproduce faults found
// before. Usage: fuzz_seeds OUTDIR (one folder per harness is made inside).
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ObjectSetup.h"
#include "net/KesEnc.h"
#include "platform/imagekit/ImageFixtures.h"
#include "qor32/libs/DSndMgr/SoundFixtures.h"

namespace {

namespace fs = std::filesystem;
namespace fx = fixtures;
namespace sx = sound_fixtures;

// Root folder for the output. It is set once in main before the first writer runs, because each
// Put builds its path from it.
fs::path g_Out;
// Counts failures instead of stopping at the first one, so one broken encoder still leaves the
// other seeds written. main turns a nonzero count into exit status 1.
int g_nFailed = 0;

// Makes the harness folder on demand and writes one file into it. An empty vector is taken as a
// failed encoder: it is named on stderr, counted, and no file is created.
void Put(const std::string& sHarness, const std::string& sName, const std::vector<uint8_t>& bytes) {
  // Does nothing when the folder already exists, so it can run again for each file of the same
  // harness.
  fs::create_directories(g_Out / sHarness);
  if (bytes.empty()) {
    std::fprintf(stderr, "fuzz_seeds: %s/%s came out empty\n", sHarness.c_str(), sName.c_str());
    g_nFailed++;
    return;
  }
  FILE* f = std::fopen((g_Out / sHarness / sName).string().c_str(), "wb");
  // The order matters: when the file did not open, the test ends at !f and fwrite never gets a
  // null stream. A short write counts as a failure too.
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) g_nFailed++;
  if (f) std::fclose(f);
}

// Copies by iterator, not as a C string, so zero bytes inside the text reach the file. The
// four-byte heads in Texts need this.
void Put(const std::string& sHarness, const std::string& sName, const std::string& s) {
  Put(sHarness, sName, std::vector<uint8_t>(s.begin(), s.end()));
}

// A picture goes to its decoder's harness and to format detection.
void Picture(const std::string& sHarness, const std::string& sName, const std::vector<uint8_t>& bytes) {
  Put(sHarness, sName, bytes);
  // The harness name becomes a prefix because pictures of different formats share this one folder:
  // rgb.png is stored there as image_png-rgb.png.
  Put("image_detect", sHarness + "-" + sName, bytes);
}

void Pictures() {
  // Odd sizes exercise row padding: 7 pixels at 24 bits take 21 bytes, which a BMP row pads to 24.
  const fx::Picture pattern = fx::Pattern(7, 5), smooth = fx::Smooth(16, 9);
  // Nine pixels at 4 bits fill four and a half bytes, and ten at 1 bit spill into a second byte,
  // so both end a row inside a byte.
  const fx::Indexed indexed = fx::Palette(9, 6, 16), mono = fx::Palette(10, 3, 2);
  Picture("image_png", "rgb.png", fx::MakePng(pattern, fx::PngKind::kRgb));
  Picture("image_png", "rgba-interlaced.png", fx::MakePng(pattern, fx::PngKind::kRgba, true));
  Picture("image_png", "grey16.png", fx::MakePng(fx::GreyRamp(6, 4), fx::PngKind::kGrey16));
  Picture("image_png", "grey1.png", fx::MakePng(fx::GreyRamp(9, 2), fx::PngKind::kGrey1));
  Picture("image_png", "greyalpha.png", fx::MakePng(fx::GreyRamp(3, 3), fx::PngKind::kGreyAlpha));
  Picture("image_png", "palette4.png", fx::MakePalettePng(indexed, 4));
  Picture("image_jpeg", "colour.jpg", fx::MakeJpeg(smooth, false));
  Picture("image_jpeg", "grey.jpg", fx::MakeJpeg(smooth, true));
  Picture("image_jpeg", "progressive.jpg", fx::MakeJpeg(smooth, false, true));
  Picture("image_jp2", "colour.jp2", fx::MakeJp2(pattern, false));
  Picture("image_jp2", "grey.j2k", fx::MakeJp2(pattern, true, true));
  Picture("image_jp2", "prec12.jp2", fx::MakeJp2(fx::GreyRamp(5, 5), false, true, 12));
  Picture("image_gif", "plain.gif", fx::MakeGif(indexed));
  fx::GifOptions framed;
  framed.interlaced = true;
  framed.screenWidth = 12;
  framed.screenHeight = 8;
  // The 9x6 frame sits at an offset but still fits the 12x8 screen: 2 + 9 = 11 across and 1 + 6 =
  // 7 down. A decoder therefore has to tell the frame's size from the screen's.
  framed.left = 2;
  framed.top = 1;
  framed.localMap = true;
  Picture("image_gif", "framed.gif", fx::MakeGif(indexed, framed));
  Picture("image_tga", "24.tga", fx::MakeTga(pattern, 24, false));
  Picture("image_tga", "16-rle.tga", fx::MakeTga(pattern, 16, false, {true, false, false}));
  Picture("image_tga", "32-topdown.tga", fx::MakeTga(pattern, 32, false, {false, true, true}));
  Picture("image_tga", "grey.tga", fx::MakeTga(fx::GreyRamp(4, 4), 8, true));
  Picture("image_tga", "mapped.tga", fx::MakeMappedTga(indexed, {true, false, false}));
  Picture("image_pcx", "24.pcx", fx::MakePcx(pattern));
  Picture("image_pcx", "8.pcx", fx::MakeIndexedPcx(indexed));
  Picture("image_bmp", "24.bmp", fx::MakeBmp(pattern, 24));
  fx::BmpOptions fields;
  fields.bitfields = true;
  Picture("image_bmp", "16-fields.bmp", fx::MakeBmp(pattern, 16, fields));
  Picture("image_bmp", "32-fields.bmp", fx::MakeBmp(pattern, 32, fields));
  fx::BmpOptions rle;
  rle.rle = true;
  Picture("image_bmp", "8-rle.bmp", fx::MakeIndexedBmp(indexed, 8, rle));
  Picture("image_bmp", "4-rle.bmp", fx::MakeIndexedBmp(indexed, 4, rle));
  fx::BmpOptions core;
  core.coreHeader = true;
  // The core header keeps its height as an unsigned 16-bit value, so it has no negative height to
  // mark rows stored from the top. The rows must run bottom up here.
  core.topDown = false;
  Picture("image_bmp", "1-core.bmp", fx::MakeIndexedBmp(mono, 1, core));
}

void Sounds() {
  // Both tones use the rate of 8000 that is passed again to the writers below. The writers take
  // channel count and rate apart from the samples, so the two must be kept in step.
  const std::vector<int16_t> mono = sx::Sine(1, 8000, 600, 440.0, 12000);
  const std::vector<int16_t> stereo = sx::Sine(2, 8000, 600, 440.0, 12000);
  // One row for each WAVE encoding. GSM 6.10 has to stay mono, since libsndfile accepts that
  // format with one channel only.
  const struct {
    const char* pszName;
    int nSubtype;
    bool bStereo;
  } waves[] = {
      {"pcm16.wav", SF_FORMAT_PCM_16, true},      {"ima-mono.wav", SF_FORMAT_IMA_ADPCM, false},
      {"ima-stereo.wav", SF_FORMAT_IMA_ADPCM, true}, {"ms-stereo.wav", SF_FORMAT_MS_ADPCM, true},
      {"gsm.wav", SF_FORMAT_GSM610, false},       {"ulaw.wav", SF_FORMAT_ULAW, false},
      {"alaw.wav", SF_FORMAT_ALAW, true},         {"float.wav", SF_FORMAT_FLOAT, false},
  };
  // The channel count and the sample vector are picked by the same flag, so interleaved stereo
  // data is never described as mono.
  for (const auto& w : waves)
    Put("wave", w.pszName, sx::WriteWave(w.nSubtype, w.bStereo ? 2 : 1, 8000, w.bStereo ? stereo : mono));

  // A 1-byte IMA ADPCM block claiming 65535 samples per block.
  std::vector<uint8_t> ima = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 20, 0, 0, 0,
                              0x11, 0, 1, 0, 0x22, 0x56, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 4, 0, 2, 0, 0xFF, 0xFF,
                              'd', 'a', 't', 'a', 4, 0, 0, 0, 0x12, 0x34, 0x56, 0x78};
  // The RIFF size leaves out the first eight bytes: the array holds 52, so 44 goes in. One byte is
  // enough while the total stays under 256; the other three remain zero.
  ima[4] = uint8_t(ima.size() - 8);
  Put("wave", "regress-ima-samples-per-block.wav", ima);

  // The last argument is the size text. 1200 equals the 600 given to Sine times two bytes for each
  // 16-bit mono sample.
  Put("ogg", "mono.ogg", sx::WriteOgg(1, 8000, sx::ToFloat(mono), "1200"));
  Put("ogg", "stereo-short-size.ogg", sx::WriteOgg(2, 8000, sx::ToFloat(stereo), "100"));
  Put("ogg", "no-size.ogg", sx::WriteOgg(1, 8000, sx::ToFloat(mono), nullptr));
  // The largest signed 32-bit value: adding anything to it, or multiplying it, overflows an int.
  Put("ogg", "regress-huge-origsize.ogg", sx::WriteOgg(1, 8000, sx::ToFloat(mono), "2147483647"));
}

void Objects() {
  // Declared before the objects it makes, so it is destroyed after them.
  fuzz::ObjectSetup setup;
  auto a = setup.Make(), b = setup.Make();
  a->m_sName = "alpha";
  // The links form a ring of plain pointers without ownership. Alpha stands first in the array and
  // points to a later object, beta points back to an earlier one, so both directions are covered.
  a->m_pLinked = b.get();
  b->m_sName = "beta";
  b->m_pLinked = a.get();
  a->SetSlotLogicByName(1, "HIT");
  CSceneObject* saved[] = {a.get(), b.get()};
  CMemObjectStream out;
  // A result other than 1 is counted as a failure, yet the stream is still passed to Put, which
  // adds a second failure if nothing was written.
  if (SaveObjects(&out, saved, 2) != 1) g_nFailed++;
  Put("object", "two-linked.sav", std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize()));
}

void Texts() {
  Put("profile", "crlf.ini", std::string("; settings\r\n[Display]\r\nFullScreen = 1 \r\n Windowed=0\r\n\r\n[Audio]\r\n"
                                         "Volume=\"  80 \"\r\nSingle='x'\r\nHex=0x10\r\n"));
  // Bare line feeds, two sections that differ only in case and give Level different values, blanks
  // around names, a line without an equals sign and one with nothing before it.
  Put("profile", "lf.ini", std::string("[Game]\nLevel=7\n[game]\nLevel=8\n[ Spaced ]\n Key = value \nnoequals\n=lead\n"));
  // Flags, sizes, then the text.
  const std::string sHead = std::string("\x44\x00\x10\x02", 4);
  // The head is built with an explicit length because its second byte is zero. Traced through the
  // text harness it gives flags 0x44, nSizeY 64 * (1 + 16) = 1088, nSizeX 544 and spacing 1.
  Put("text", "latin.txt", sHead + "Winter festival on the rails, a long line that wraps twice over");
  // This head has an odd fourth byte, so nSizeX becomes 0, and as a signed value it is -127, which
  // gives a spacing of -63.
  Put("text", "lines.txt", std::string("\x15\x08\x20\x81", 4) + "one\ntwo\r\nthree\n\n");
  Put("text", "japanese.txt", sHead + "\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88\xE3\x80\x81\xE7\xB5\x90\xE6\xA7\x8B\xE3\x81\xA7\xE3\x81\x99");
  // Puts cut-off and forbidden UTF-8 sequences between plain letters, with one valid four-byte
  // sequence among them, so decoding has to find its way back after each fault.
  Put("text", "broken-utf8.txt", sHead + "a\xC3\x28 b\xE2\x82 c\xF0\x9F\x98\x80 d\xED\xA0\x80 e\xFF");
  // Scrambled letters, envelopes and leaderboard replies, made with the game's own scrambler.
  {
    auto wrap = [](const std::string& sText) {
      // Room for twice the text plus 64: "abc" gets 70 characters. The buffer starts zero-filled,
      // so an encoder that writes nothing yields an empty string, which Put reports as a failure.
      std::vector<char> out(2 * sText.size() + 64);
      KesEncEncodeRequest(sText.c_str(), out.data(), (int)out.size(), 0);
      return std::string(out.data());
    };
    // The \046 is an octal escape for '&', which would otherwise end the name early. The second
    // entry leaves out most fields and has a negative score, so a reader must cope with gaps.
    const std::string sBoard =
        "retval=ok&name[1]=Al\\046Bo&score[1]=1500&level[1]=3&avgtime[1]=42&gameguid[1]={1-2}&installguid[1]={3}"
        "&progstart[1]=127490112000000000&gamestart[1]=127490112600000000&gameend[1]=127490130000000000&demo[1]=false"
        "&name[2]=\\200\\0&score[2]=-5&rank[1]=2";
    Put("scrambler", "envelope.txt", wrap("retval=ok&rank[1]=4"));
    // Keeps only what follows the first 39 characters of the envelope. substr throws if the
    // envelope is shorter than that.
    Put("scrambler", "letters.txt", wrap("abc").substr(39) + "\n");
    Put("scrambler", "plain.txt", std::string("retval=ok"));
    Put("leaderboard", "plain.txt", sBoard);
    Put("leaderboard", "envelope.txt", wrap(sBoard));
    // Ten is the length of "retval=ok&", so the stored form starts directly at name[1].
    Put("leaderboard", "stored.txt", wrap(sBoard.substr(10) + "&game=tr&board=cou&version=v"));
  }
  // Daily picture lists: entries ended by '&', a blank and the end of the text.
  Put("daily_list", "list.txt",
      std::string("retval=ok&get=pics.images.tinselrail.invalid/daily/pic_2093_seattle.png&get= a.b/x/7.jpg t"));
  // Upper case, and nothing after the closing '&': a reply without a single entry.
  Put("daily_list", "short.txt", std::string("RETVAL=OK&"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
    return 2;
  }
  g_Out = argv[1];
  Pictures();
  Sounds();
  Objects();
  Texts();
  // Status 1 means some seed failed, while 2 above means wrong usage.
  return g_nFailed ? 1 : 0;
}
