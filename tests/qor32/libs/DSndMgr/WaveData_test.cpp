/*
 * Checks how a WAVE image in memory becomes a playable sound, in three stages: ParseRiffWave finds
 * the format and data chunks, AcmToPcm16 turns compressed data into 16-bit PCM, and LoadWave on
 * the sound manager makes the buffer. Images are either put together chunk by chunk, so that a
 * single field can be spoilt, or written by libsndfile, whose own decode then serves as the
 * reference. The pointers ParseRiffWave hands back lie inside the image, so the image has to
 * outlive them, while the block from AcmToPcm16 belongs to the caller and is released with free.
 */
#include "libs/DSndMgr/WaveData.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <string>

#include "SoundFixtures.h"
#include "SoundMgrTestUtil.h"

namespace fx = sound_fixtures;
using sound_test::SoundMgrTest;

namespace {

// A RIFF/WAVE image from chunks given as (id, body); the RIFF size counts them all.
std::vector<uint8_t> Riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
  // The four zero bytes hold the place of the RIFF size, which is known only once the chunks are
  // appended.
  std::vector<uint8_t> v = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const auto& c : chunks) {
    v.insert(v.end(), c.first.begin(), c.first.end());
    uint32_t n = uint32_t(c.second.size());
    // The size goes out low byte first, as RIFF wants it: a body of 3 bytes gives 3, 0, 0, 0.
    for (int i = 0; i < 4; i++) v.push_back(uint8_t(n >> (8 * i)));
    v.insert(v.end(), c.second.begin(), c.second.end());
    // RIFF chunks start on even offsets. The pad byte is left out of the chunk's own size but is
    // counted in the RIFF size below.
    if (n & 1) v.push_back(0);
  }
  // The RIFF size leaves out its own id and size field. With a 16-byte fmt and 4 bytes of data the
  // image is 12 + 24 + 12 = 48 bytes and the field says 40.
  uint32_t nRiff = uint32_t(v.size() - 8);
  std::memcpy(&v[4], &nRiff, 4);
  return v;
}

// The plain PCM form of the body: 16 of the 18 bytes of WAVEFORMATEX, without the trailing cbSize.
// A reader must not take cbSize from it, since the next chunk begins there.
std::vector<uint8_t> FmtBody() {
  WAVEFORMATEX f = sound_test::Pcm16(1, 22050);
  std::vector<uint8_t> v(16);
  std::memcpy(v.data(), &f, 16);
  return v;
}

// The data position is given as an offset because the pointer refers to the local copy and is dead
// after the return. On failure the caller's values are left alone.
bool Parse(const std::vector<uint8_t>& image, DWORD* pdwData = nullptr, size_t* pnDataOffset = nullptr) {
  // An exact-size heap copy, so the sanitizer sees any read past the image.
  std::vector<uint8_t> copy(image);
  const BYTE *pFormat = nullptr, *pData = nullptr;
  DWORD dwFormat = 0, dwData = 0;
  bool b = ParseRiffWave(copy.data(), DWORD(copy.size()), &pFormat, &dwFormat, &pData, &dwData);
  if (b && pdwData) *pdwData = dwData;
  if (b && pnDataOffset) *pnDataOffset = size_t(pData - copy.data());
  return b;
}

TEST(ParseRiffWaveTest, WalksChunksAsWaveDataLaysThemOut) {
  const std::vector<uint8_t> data = {1, 2, 3, 4};
  const std::vector<uint8_t> odd = {9, 9, 9};
  DWORD dwData = 0;
  size_t nOffset = 0;
  // The fmt chunk takes 8 + 16 bytes and LIST 8 + 4, so with the 12-byte header and the data
  // chunk's own 8 the body starts at 56.
  EXPECT_TRUE(Parse(Riff({{"fmt ", FmtBody()}, {"LIST", {'I', 'N', 'F', 'O'}}, {"data", data}}), &dwData, &nOffset));
  EXPECT_EQ(dwData, 4u);
  EXPECT_EQ(nOffset, 12u + 24 + 12 + 8) << "after fmt and LIST";
  EXPECT_TRUE(Parse(Riff({{"fmt ", FmtBody()}, {"junk", odd}, {"data", data}}), &dwData, &nOffset));
  EXPECT_EQ(nOffset, 12u + 24 + 8 + 4 + 8) << "one pad byte after the odd chunk";

  struct Case {
    const char* pszName;
    std::vector<uint8_t> image;
  };
  std::vector<uint8_t> badMagic = Riff({{"fmt ", FmtBody()}, {"data", data}});
  badMagic[8] = 'X';
  std::vector<uint8_t> shortRiff = Riff({{"fmt ", FmtBody()}, {"data", data}});
  shortRiff[4] = 24;  // ends before the data chunk
  std::vector<uint8_t> bigData = Riff({{"fmt ", FmtBody()}, {"data", data}});
  // The image ends with the 4-byte size and the 4 data bytes, so this is the low byte of the size:
  // 4 becomes 255 with 4 bytes left.
  bigData[bigData.size() - 8] = 0xFF;  // the data size runs past the image
  std::vector<uint8_t> bigSkip = Riff({{"fmt ", FmtBody()}, {"LIST", {1, 2}}, {"data", data}});
  // LIST starts at 36, after the header and fmt, and byte 7 of a chunk is the high byte of its
  // size. The size becomes 0x7F000002, so stepping over the chunk must be bounded too.
  bigSkip[36 + 7] = 0x7F;
  std::vector<uint8_t> hugeRiff = Riff({{"fmt ", FmtBody()}});
  // With 0xFFFFFFFF, adding the 8 bytes of id and size in 32 bits would wrap round to 7.
  std::memset(&hugeRiff[4], 0xFF, 4);
  const Case aCases[] = {
      {"data before fmt", Riff({{"data", data}, {"fmt ", FmtBody()}})},
      {"no data", Riff({{"fmt ", FmtBody()}})},
      {"no fmt", Riff({{"data", data}})},
      {"fmt too small", Riff({{"fmt ", {1, 0, 1, 0}}, {"data", data}})},
      {"bad magic", badMagic},
      {"RIFF size ends early", shortRiff},
      {"data size past the end", bigData},
      {"skipped chunk past the end", bigSkip},
      {"RIFF size past the end", hugeRiff},
      {"header only", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
      {"too short", {'R', 'I', 'F', 'F'}},
      {"Ogg bytes", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : aCases) EXPECT_FALSE(Parse(c.image)) << c.pszName;
  EXPECT_FALSE(ParseRiffWave(nullptr, 100, nullptr, nullptr, nullptr, nullptr));
}

TEST(AcmToPcm16Test, ImaAdpcmStereo_BecomesSixteenBitStereo) {
  std::vector<int16_t> src = fx::Sine(2, 22050, 3000, 500.0, 15000);
  std::vector<uint8_t> image = fx::WriteWave(SF_FORMAT_IMA_ADPCM, 2, 22050, src);
  const BYTE *pFormat = nullptr, *pData = nullptr;
  DWORD dwFormat = 0, dwData = 0;
  ASSERT_TRUE(ParseRiffWave(image.data(), DWORD(image.size()), &pFormat, &dwFormat, &pData, &dwData));
  WAVEFORMATEX out{};
  void* pPcm = nullptr;
  DWORD dwPcm = 0;
  ASSERT_TRUE(AcmToPcm16(reinterpret_cast<const WAVEFORMATEX*>(pFormat), pData, dwData, &out, &pPcm, &dwPcm));
  EXPECT_EQ(out.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(out.nChannels, 2);
  EXPECT_EQ(out.wBitsPerSample, 16);
  EXPECT_EQ(out.nBlockAlign, 4);
  // 22050 frames of 4 bytes.
  EXPECT_EQ(out.nAvgBytesPerSec, 88200u);
  EXPECT_EQ(out.cbSize, 0);
  // ADPCM is stored in whole blocks, so the decode can run past the 3000 frames that went in; an
  // exact match would be too strict.
  EXPECT_GE(dwPcm, src.size() * 2);
  std::free(pPcm);
  EXPECT_FALSE(AcmToPcm16(reinterpret_cast<const WAVEFORMATEX*>(pFormat), pData, dwData, &out, nullptr, &dwPcm));
}

// A compressed format record with its samples-per-block extra, as a WAVE "fmt " body has it.
// MS ADPCM also carries its predictor table: the count, then the seven standard pairs.
std::vector<uint8_t> AdpcmFormat(WORD wTag, WORD nChannels, WORD nBlockAlign, WORD nSamplesPerBlock) {
  const int16_t aCoef[] = {7, 256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};
  // 15 values of 2 bytes make 30, so cbSize is 32 for MS ADPCM and 2 for IMA, where the
  // samples-per-block word stands alone.
  const size_t nCoef = wTag == WAVE_FORMAT_ADPCM ? sizeof aCoef : 0;
  std::vector<uint8_t> v(sizeof(WAVEFORMATEX) + 2 + nCoef);
  WAVEFORMATEX f{};
  f.wFormatTag = wTag;
  f.nChannels = nChannels;
  f.nSamplesPerSec = 22050;
  f.nBlockAlign = nBlockAlign;
  f.wBitsPerSample = 4;
  f.cbSize = WORD(2 + nCoef);
  std::memcpy(v.data(), &f, sizeof f);
  std::memcpy(v.data() + sizeof f, &nSamplesPerBlock, 2);
  if (nCoef) std::memcpy(v.data() + sizeof f + 2, aCoef, nCoef);
  return v;
}

// Runs one conversion and ties its result to the block: pPcm starts null and must still be null
// after a refusal, so a caller has nothing to free then.
bool Convert(const std::vector<uint8_t>& format, const std::vector<uint8_t>& data) {
  WAVEFORMATEX out{};
  void* pPcm = nullptr;
  DWORD dwPcm = 0;
  bool b = AcmToPcm16(reinterpret_cast<const WAVEFORMATEX*>(format.data()), data.data(), DWORD(data.size()), &out,
                      &pPcm, &dwPcm);
  EXPECT_EQ(b, pPcm != nullptr) << "a block only on success";
  std::free(pPcm);
  return b;
}

// The limits follow from the block size. IMA mono 256 gives (256 - 4) x 2 + 1 = 505; stereo 512
// has 8 header bytes and shares the rest between two channels, (512 - 8) x 2 / 2 + 1 = 505. MS
// mono 256 gives (256 - 7) x 2 + 2 = 500, and MS stereo needs 14 header bytes, more than the 6 of
// the last row.
TEST(AcmToPcm16Test, SamplesPerBlock_MustFitTheBlock) {
  // IMA: 4 header bytes and one sample per channel, then two samples a byte; MS: 7 bytes and two.
  const struct {
    const char* pszWhat;
    WORD wTag, nChannels, nBlockAlign, nSamplesPerBlock;
    bool bOk;
  } aCases[] = {
      {"a 1-byte IMA block claiming 65535 samples", WAVE_FORMAT_IMA_ADPCM, 1, 1, 65535, false},
      {"IMA mono 256 at its most", WAVE_FORMAT_IMA_ADPCM, 1, 256, 505, true},
      {"IMA mono 256, one more", WAVE_FORMAT_IMA_ADPCM, 1, 256, 506, false},
      {"IMA stereo 512 at its most", WAVE_FORMAT_IMA_ADPCM, 2, 512, 505, true},
      {"IMA stereo 512, one more", WAVE_FORMAT_IMA_ADPCM, 2, 512, 506, false},
      {"MS mono 256 at its most", WAVE_FORMAT_ADPCM, 1, 256, 500, true},
      {"MS mono 256, one more", WAVE_FORMAT_ADPCM, 1, 256, 501, false},
      {"MS stereo 6 bytes: shorter than its headers", WAVE_FORMAT_ADPCM, 2, 6, 2, false},
  };
  for (const auto& c : aCases) {
    // Zero bytes decode to silence in both formats; only the format decides here.
    std::vector<uint8_t> data(size_t(c.nBlockAlign) * 4, 0);
    EXPECT_EQ(Convert(AdpcmFormat(c.wTag, c.nChannels, c.nBlockAlign, c.nSamplesPerBlock), data), c.bOk) << c.pszWhat;
  }
}

TEST(AcmToPcm16Test, DecodedSizeAbove64MiB_IsRefused) {
  // GSM 6.10 turns 65 bytes into 640: 6.5 MiB of it would decode to more than 64 MiB.
  std::vector<uint8_t> format(sizeof(WAVEFORMATEX));
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_GSM610;
  f.nChannels = 1;
  f.nSamplesPerSec = 8000;
  f.nBlockAlign = 65;
  std::memcpy(format.data(), &f, sizeof f);
  // 64 MiB / 640 is 104857 whole blocks; one more decodes to 67109120 bytes, 256 above the limit.
  // The input stays small, so the refusal has to come from the decoded size.
  const size_t nBlocks = 64u * 1024 * 1024 / 640 + 1;
  EXPECT_FALSE(Convert(format, std::vector<uint8_t>(nBlocks * 65, 0)));
}

TEST_F(SoundMgrTest, LoadWave_PcmAndImaAdpcm_FillTheBufferWithTheSamples) {
  std::vector<int16_t> src = fx::Sine(1, 22050, 2205, 440.0, 12000);
  for (int nSubtype : {SF_FORMAT_PCM_16, SF_FORMAT_IMA_ADPCM}) {
    SCOPED_TRACE(nSubtype);
    std::vector<uint8_t> image = fx::WriteWave(nSubtype, 1, 22050, src);
    CDSoundDup* p = m_Mgr.LoadWave(image.data(), DWORD(image.size()), QOR_SOUND_CAPS, 0);
    ASSERT_NE(p, nullptr);
    // The reference is libsndfile's decode and not src, because IMA ADPCM is lossy and would not
    // give the sine back exactly.
    std::vector<int16_t> expected = fx::ReadWaveWithSndfile(image, nullptr);
    ASSERT_GE(p->GetSize(), expected.size() * 2);
    LPVOID p1, p2;
    DWORD n1, n2;
    // DSBLOCK_ENTIREBUFFER makes the size argument irrelevant, and a lock from offset 0 does not
    // wrap, so the first region holds all the samples and p2 can be ignored.
    ASSERT_EQ(p->GetBuffer()->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(std::memcmp(p1, expected.data(), expected.size() * 2), 0);
    p->GetBuffer()->Unlock(p1, n1, p2, n2);
    EXPECT_EQ(p->GetBaseFrequency(), 22050u);
    m_Mgr.ReleaseSound(p);
  }
}

TEST_F(SoundMgrTest, LoadWave_TruncatedOrDamaged_FailsCleanly) {
  std::vector<int16_t> src = fx::Sine(2, 22050, 1500, 440.0, 12000);
  for (int nSubtype : {SF_FORMAT_PCM_16, SF_FORMAT_IMA_ADPCM, SF_FORMAT_MS_ADPCM}) {
    SCOPED_TRACE(nSubtype);
    const std::vector<uint8_t> image = fx::WriteWave(nSubtype, 2, 22050, src);
    size_t nData = 0;
    uint32_t dwData = 0;
    // The cuts below go byte by byte through the headers and the first 16 data bytes, where each
    // field matters, and then in steps of 97 to keep the number of loads down.
    ASSERT_TRUE(fx::FindChunk(image, "data", &nData, &dwData));
    // Every cut that loses part of a chunk fails; an exact-size copy catches any over-read.
    for (size_t n = 0; n < nData + dwData; n += (n < nData + 16 ? 1 : 97)) {
      std::vector<uint8_t> cut(image.begin(), image.begin() + long(n));
      CDSoundDup* p = m_Mgr.LoadWave(cut.data(), DWORD(cut.size()), QOR_SOUND_CAPS, 0);
      EXPECT_EQ(p, nullptr) << "cut at " << n;
      // Expected to be null here; the call gives back a sound that was made in spite of the cut,
      // since EXPECT_EQ does not stop the loop.
      m_Mgr.ReleaseSound(p);
    }
    size_t nFmt = 0;
    uint32_t dwFmt = 0;
    ASSERT_TRUE(fx::FindChunk(image, "fmt ", &nFmt, &dwFmt));
    struct Damage {
      const char* pszName;
      size_t nOffset;
      std::vector<uint8_t> bytes;
    };
    // Offsets count from a chunk's body, so minus 4 is its size field. In the fmt body the tag is
    // at 0, the channels at 2, the block align at 12 and the extra size at 16. The huge size is
    // 0x7FFFFFF0, low byte first.
    const Damage aDamage[] = {
        {"data size huge", nData - 4, {0xF0, 0xFF, 0xFF, 0x7F}},
        {"fmt size huge", nFmt - 4, {0xF0, 0xFF, 0xFF, 0x7F}},
        {"fmt size tiny", nFmt - 4, {4, 0, 0, 0}},
        {"extra size past the chunk", nFmt + 16, {0xFF, 0x7F}},
        {"no channels", nFmt + 2, {0, 0}},
        {"eight channels", nFmt + 2, {8, 0}},
        {"no block align", nFmt + 12, {0, 0}},
        {"unknown tag", nFmt, {0x55, 0}},
    };
    for (const Damage& d : aDamage) {
      if (nSubtype == SF_FORMAT_PCM_16 && d.nOffset == nFmt + 16) continue;  // PCM has no extra size
      // A fresh copy for each row, so one damage cannot hide behind another.
      std::vector<uint8_t> bad(image);
      std::memcpy(&bad[d.nOffset], d.bytes.data(), d.bytes.size());
      CDSoundDup* p = m_Mgr.LoadWave(bad.data(), DWORD(bad.size()), QOR_SOUND_CAPS, 0);
      EXPECT_EQ(p, nullptr) << d.pszName;
      m_Mgr.ReleaseSound(p);
    }
  }
}

}  // namespace
