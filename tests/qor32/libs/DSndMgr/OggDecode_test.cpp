/*
 * Checks the decoder that turns a complete Ogg Vorbis item in memory into a PCM format and a block
 * of samples. Items are encoded on the spot by the fixtures with a chosen ORIGSIZE comment,
 * decoded through one helper, and compared with a separate decode by libvorbisfile. That comment
 * sets the length of the output, so the tests vary it as well as the audio. The rest feeds in
 * bytes that are not Ogg, cut short or altered, and checks the result code and the size.
 */
#include "libs/DSndMgr/OggDecode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "SoundFixtures.h"

namespace fx = sound_fixtures;

namespace {

struct Decoded {
  int nResult = -1;
  WAVEFORMATEX format{};
  std::vector<uint8_t> pcm;
};

// Decodes from an exact-size heap copy, so the sanitizer sees any read past the item.
Decoded Decode(const std::vector<uint8_t>& item) {
  std::vector<uint8_t> copy(item);
  Decoded d;
  WAVEFORMATEX* pFormat = nullptr;
  void* pPcm = nullptr;
  // A marker rather than a size: on failure it must still be there, which proves that the decoder
  // left the output alone.
  DWORD dwPcm = 0xDEAD;
  // Empty input is passed as a null pointer with a count of 0, so that case is covered as well.
  d.nResult = DecodeOggToPcm(copy.empty() ? nullptr : copy.data(), DWORD(copy.size()), &pFormat, &pPcm, &dwPcm);
  if (d.nResult == OGG_DECODE_OK) {
    d.format = *pFormat;
    // The samples are copied out because the decoder's two blocks belong to the caller and are
    // freed below with std::free. On failure both pointers are still null, for which free does
    // nothing.
    d.pcm.assign(static_cast<uint8_t*>(pPcm), static_cast<uint8_t*>(pPcm) + dwPcm);
  } else {
    EXPECT_EQ(pFormat, nullptr) << "nothing handed out on failure";
    EXPECT_EQ(pPcm, nullptr);
    EXPECT_EQ(dwPcm, 0xDEADu);
  }
  std::free(pFormat);
  std::free(pPcm);
  return d;
}

// A null pszOrigSize writes no ORIGSIZE comment at all, which differs from writing one that holds
// "0".
std::vector<uint8_t> Item(int nChannels, int nRate, int nFrames, const char* pszOrigSize) {
  return fx::WriteOgg(nChannels, nRate, fx::ToFloat(fx::Sine(nChannels, nRate, nFrames, 440.0, 16000)), pszOrigSize);
}

TEST(DecodeOggToPcmTest, MonoAndStereo_GiveTheirFormatAndTheExactSamples) {
  const struct {
    int nChannels;
    WORD nAlign;
    DWORD dwAvg;
  } aCases[] = {{1, 2, 88200}, {2, 4, 176400}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nChannels);
    const int nFrames = 20000;
    const std::string sSize = std::to_string(nFrames * c.nChannels * 2);
    std::vector<uint8_t> item = Item(c.nChannels, 44100, nFrames, sSize.c_str());
    Decoded d = Decode(item);
    ASSERT_EQ(d.nResult, OGG_DECODE_OK);
    EXPECT_EQ(d.format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(d.format.nChannels, c.nChannels);
    EXPECT_EQ(d.format.nSamplesPerSec, 44100u);
    EXPECT_EQ(d.format.nBlockAlign, c.nAlign);
    EXPECT_EQ(d.format.nAvgBytesPerSec, c.dwAvg);
    EXPECT_EQ(d.format.wBitsPerSample, 16);
    EXPECT_EQ(d.format.cbSize, 0);
    ASSERT_EQ(d.pcm.size(), size_t(nFrames) * c.nChannels * 2);
    int nChannels = 0;
    long nRate = 0;
    std::vector<int16_t> reference = fx::ReferenceOggDecode(item, &nChannels, &nRate);
    ASSERT_EQ(reference.size(), size_t(nFrames) * c.nChannels);
    // The comparison is byte for byte, so a change of scaling or rounding in either decoder fails
    // it even where no ear could tell.
    EXPECT_EQ(std::memcmp(d.pcm.data(), reference.data(), d.pcm.size()), 0);
  }
}

TEST(DecodeOggToPcmTest, OrigSize_DecidesTheLengthOrTheResult) {
  const int nFrames = 8000;  // mono: 16000 bytes decoded
  int nChannels = 0;
  long nRate = 0;
  const std::vector<int16_t> reference = fx::ReferenceOggDecode(Item(1, 22050, nFrames, "16000"), &nChannels, &nRate);
  ASSERT_EQ(reference.size(), size_t(nFrames));
  // ORIGSIZE is in bytes and wins over the real length: 20000 gives the 16000 decoded bytes and
  // 4000 zeros, and 1000 gives just the first 1000. A text that is missing, not a number, zero,
  // negative or too large for 64 bits counts as no size. 2147483647 still fits a signed 32-bit
  // integer, so it is its size that gets it refused, not a failed conversion.
  const struct {
    const char* pszOrigSize;
    int nResult;
    size_t nBytes;
  } aCases[] = {
      {"16000", OGG_DECODE_OK, 16000}, {"20000", OGG_DECODE_OK, 20000}, {"1000", OGG_DECODE_OK, 1000},
      {"0", OGG_DECODE_NO_SIZE, 0},    {nullptr, OGG_DECODE_NO_SIZE, 0}, {"abc", OGG_DECODE_NO_SIZE, 0},
      {"-50", OGG_DECODE_NO_SIZE, 0},  {"99999999999999999999", OGG_DECODE_NO_SIZE, 0},
      // A small item asking for a huge block is refused rather than allocated.
      {"2147483647", OGG_DECODE_NO_SIZE, 0}, {"67108865", OGG_DECODE_NO_SIZE, 0},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszOrigSize ? c.pszOrigSize : "(none)");
    Decoded d = Decode(Item(1, 22050, nFrames, c.pszOrigSize));
    ASSERT_EQ(d.nResult, c.nResult);
    if (c.nResult != OGG_DECODE_OK) continue;
    ASSERT_EQ(d.pcm.size(), c.nBytes);
    size_t nSame = std::min(c.nBytes, reference.size() * 2);
    EXPECT_EQ(std::memcmp(d.pcm.data(), reference.data(), nSame), 0) << "the decoded samples first";
    // The tail is checked because leftover heap contents there would be heard as noise.
    for (size_t i = nSame; i < d.pcm.size(); i++) ASSERT_EQ(d.pcm[i], 0) << "then zeros, at " << i;
  }
}

TEST(DecodeOggToPcmTest, NotOgg_GivesOne) {
  const std::string sText = "This is not a sound at all, only some text that fills a buffer.";
  std::vector<uint8_t> text(sText.begin(), sText.end());
  std::vector<uint8_t> bigText;
  while (bigText.size() < 6000) bigText.insert(bigText.end(), text.begin(), text.end());
  const struct {
    const char* pszName;
    std::vector<uint8_t> bytes;
  } aCases[] = {
      {"text", text},
      {"6000 bytes of text", bigText},
      {"5000 zero bytes", std::vector<uint8_t>(5000, 0)},
      {"nothing", {}},
      {"a WAVE header", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
  };
  for (const auto& c : aCases) EXPECT_EQ(Decode(c.bytes).nResult, OGG_DECODE_NOT_VORBIS) << c.pszName;
}

TEST(DecodeOggToPcmTest, TruncatedOrDamaged_FailsCleanlyOrEndsInSilence) {
  const std::vector<uint8_t> item = Item(2, 22050, 30000, "120000");
  const Decoded whole = Decode(item);
  ASSERT_EQ(whole.nResult, OGG_DECODE_OK);
  // Find where the audio pages begin: a cut before then loses a header.
  size_t nHeaders = 0;
  // Tries growing prefixes in steps of 64 until one decodes. The point where the headers are
  // complete therefore lies above nHeaders - 64 and at or below nHeaders, and cuts inside that
  // span may go either way, so the loop below demands failure only beneath it.
  for (size_t n = 64; n < item.size(); n += 64) {
    if (Decode(std::vector<uint8_t>(item.begin(), item.begin() + long(n))).nResult == OGG_DECODE_OK) {
      nHeaders = n;
      break;
    }
  }
  ASSERT_GT(nHeaders, 0u);
  // Cuts are 7 bytes apart around the headers, where the result changes, and 1001 apart in the
  // audio to keep the number of decodes small.
  for (size_t n = 0; n < item.size(); n += (n < nHeaders + 256 ? 7 : 1001)) {
    Decoded d = Decode(std::vector<uint8_t>(item.begin(), item.begin() + long(n)));
    if (n < nHeaders - 64) {
      EXPECT_EQ(d.nResult, OGG_DECODE_NOT_VORBIS) << "cut at " << n;
    }
    if (d.nResult != OGG_DECODE_OK) continue;
    // 30000 stereo 16-bit frames make 120000 bytes. However little audio survives the cut, the
    // size stays as ORIGSIZE promises.
    ASSERT_EQ(d.pcm.size(), 120000u) << "cut at " << n;
  }
  // Noise over part of the audio: damaged pages are skipped, the rest decodes, the size holds.
  std::vector<uint8_t> damaged(item);
  // Starting 500 bytes past nHeaders keeps the headers whole. The pattern depends on the index
  // alone, so every run damages the item in the same way.
  for (size_t i = nHeaders + 500; i < nHeaders + 3000 && i < damaged.size(); i++) damaged[i] ^= uint8_t(i * 131);
  Decoded d = Decode(damaged);
  ASSERT_EQ(d.nResult, OGG_DECODE_OK);
  EXPECT_EQ(d.pcm.size(), 120000u);
  // Damage inside the header pages fails the whole item.
  std::vector<uint8_t> badHeader(item);
  // The first Ogg page holds the identification header alone: 27 bytes of page header, one length
  // byte and a 30-byte packet, 58 in total. Bytes 40 to 59 thus hit its sample rate and later
  // fields and the start of the next page. XOR with a value other than zero changes each of them.
  for (size_t i = 40; i < 60; i++) badHeader[i] ^= 0x5A;
  EXPECT_EQ(Decode(badHeader).nResult, OGG_DECODE_NOT_VORBIS);
}

}  // namespace
