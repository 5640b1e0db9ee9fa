// The ACM stand-in against libsndfile's own reading of the same WAVE data.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <vector>

#include "acm/msacm.h"
#include "qor32/libs/DSndMgr/SoundFixtures.h"

namespace fx = sound_fixtures;

namespace {

// pFormat and pData point into image's own buffer. Moving the struct keeps them valid because the
// vector's buffer moves along, but a copy would still point into the source's buffer.
struct WaveParts {
  std::vector<uint8_t> image;
  const WAVEFORMATEX* pFormat = nullptr;
  const BYTE* pData = nullptr;
  DWORD dwData = 0;
};

WaveParts Split(std::vector<uint8_t> image) {
  WaveParts w;
  // The image moves in before the chunks are looked up, so that the pointers refer to the buffer
  // the result owns.
  w.image = std::move(image);
  size_t nFmt = 0, nData = 0;
  uint32_t dwFmt = 0, dwData = 0;
  // If either chunk is missing, the pointers stay null. Tests therefore check pFormat before they
  // go on.
  if (!fx::FindChunk(w.image, "fmt ", &nFmt, &dwFmt) || !fx::FindChunk(w.image, "data", &nData, &dwData)) return w;
  w.pFormat = reinterpret_cast<const WAVEFORMATEX*>(w.image.data() + nFmt);
  w.pData = w.image.data() + nData;
  w.dwData = dwData;
  return w;
}

// Builds the one kind of target the stream accepts: 16-bit PCM with the source's channels and
// rate. Stereo at 22050 Hz gives a block of 4 bytes and 88200 bytes a second. The zero
// initialisation also leaves cbSize at 0, as PCM has no extra bytes.
WAVEFORMATEX Pcm16Like(const WAVEFORMATEX& src) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = src.nChannels;
  f.nSamplesPerSec = src.nSamplesPerSec;
  f.wBitsPerSample = 16;
  f.nBlockAlign = WORD(2 * src.nChannels);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  return f;
}

// One whole conversion as the engine makes it; the output, or empty with *pResult set.
std::vector<int16_t> Convert(const WaveParts& w, MMRESULT* pResult, DWORD dwDstLimit = 0) {
  WAVEFORMATEX dst = Pcm16Like(*w.pFormat);
  HACMSTREAM h = nullptr;
  *pResult = acmStreamOpen(&h, nullptr, const_cast<LPWAVEFORMATEX>(w.pFormat), &dst, nullptr, 0, 0,
                           ACM_STREAMOPENF_NONREALTIME);
  if (*pResult != MMSYSERR_NOERROR) return {};
  DWORD dwOut = 0;
  *pResult = acmStreamSize(h, w.dwData, &dwOut, ACM_STREAMSIZEF_SOURCE);
  if (*pResult != MMSYSERR_NOERROR) {
    // The stream is already open at this point, so the early return has to close it.
    acmStreamClose(h, 0);
    return {};
  }
  if (dwDstLimit) dwOut = dwDstLimit;
  // The stream is told about dwOut bytes. The 4096 beyond them keep a small overrun inside the
  // vector, where the check on the used length can report it.
  std::vector<uint8_t> block(dwOut + 4096);
  ACMSTREAMHEADER hdr{};
  hdr.cbStruct = sizeof(hdr);
  hdr.pbSrc = const_cast<LPBYTE>(w.pData);
  hdr.cbSrcLength = w.dwData;
  hdr.pbDst = block.data();
  hdr.cbDstLength = dwOut;
  // The order is fixed: a header is prepared before it is converted, and unprepared before its
  // stream closes. Both cleanup calls also run when the conversion fails.
  EXPECT_EQ(acmStreamPrepareHeader(h, &hdr, 0), MMSYSERR_NOERROR);
  *pResult = acmStreamConvert(h, &hdr, 0);
  EXPECT_EQ(acmStreamUnprepareHeader(h, &hdr, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(h, 0), MMSYSERR_NOERROR);
  EXPECT_LE(hdr.cbDstLengthUsed, dwOut) << "bounded by the destination";
  EXPECT_NE(hdr.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE, 0u);
  // The used length is in bytes and a sample takes two. The copy is skipped for an empty result,
  // whose data pointer may be null.
  std::vector<int16_t> out(hdr.cbDstLengthUsed / 2);
  if (!out.empty()) std::memcpy(out.data(), block.data(), out.size() * 2);
  return out;
}

// The reference is libsndfile's decoding of the same file and not the sine itself, because most of
// these formats lose detail and would not give the source back. Against another decoding, the
// samples can be compared exactly.
TEST(AcmStreamTest, EveryDecodableFormat_MatchesLibsndfilesOwnDecode) {
  struct Case {
    const char* pszName;
    int nSubtype;
    int nChannels;
    WORD wTag;
  };
  const Case aCases[] = {
      {"IMA ADPCM mono", SF_FORMAT_IMA_ADPCM, 1, WAVE_FORMAT_IMA_ADPCM},
      {"IMA ADPCM stereo", SF_FORMAT_IMA_ADPCM, 2, WAVE_FORMAT_IMA_ADPCM},
      {"MS ADPCM mono", SF_FORMAT_MS_ADPCM, 1, WAVE_FORMAT_ADPCM},
      {"MS ADPCM stereo", SF_FORMAT_MS_ADPCM, 2, WAVE_FORMAT_ADPCM},
      {"GSM 6.10", SF_FORMAT_GSM610, 1, WAVE_FORMAT_GSM610},
      {"A-law", SF_FORMAT_ALAW, 2, WAVE_FORMAT_ALAW},
      {"mu-law", SF_FORMAT_ULAW, 1, WAVE_FORMAT_MULAW},
      {"float", SF_FORMAT_FLOAT, 2, WAVE_FORMAT_IEEE_FLOAT},
      {"PCM 8", SF_FORMAT_PCM_U8, 1, WAVE_FORMAT_PCM},
      {"PCM 24", SF_FORMAT_PCM_24, 2, WAVE_FORMAT_PCM},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    std::vector<int16_t> src = fx::Sine(c.nChannels, 22050, 5000, 440.0, 12000);
    WaveParts w = Split(fx::WriteWave(c.nSubtype, c.nChannels, 22050, src));
    ASSERT_NE(w.pFormat, nullptr);
    // Makes sure that the writer produced the format the row is about, so that a pass really
    // covers that decoder.
    ASSERT_EQ(w.pFormat->wFormatTag, c.wTag);
    int nChannels = 0;
    std::vector<int16_t> reference = fx::ReadWaveWithSndfile(w.image, &nChannels);
    ASSERT_EQ(nChannels, c.nChannels);
    MMRESULT mr = 0;
    std::vector<int16_t> out = Convert(w, &mr);
    ASSERT_EQ(mr, MMSYSERR_NOERROR);
    // Block formats pad their last block; what libsndfile reports as the length must all be there.
    ASSERT_GE(out.size(), reference.size());
    // The allowance for padding is 2048 samples per channel, so a stereo result may be up to 4096
    // longer than the reference.
    ASSERT_LE(out.size(), reference.size() + size_t(2048) * c.nChannels);
    // The lower size bound checked above guarantees that out[i] exists for each reference sample.
    // Anything after that is padding and is not compared.
    for (size_t i = 0; i < reference.size(); i++) ASSERT_EQ(out[i], reference[i]) << "sample " << i;
  }
}

TEST(AcmStreamTest, ImaAdpcmStereo_SizesItsOutputFromTheBlocks) {
  std::vector<int16_t> src = fx::Sine(2, 44100, 10000, 300.0, 10000);
  WaveParts w = Split(fx::WriteWave(SF_FORMAT_IMA_ADPCM, 2, 44100, src));
  ASSERT_NE(w.pFormat, nullptr);
  WORD nSamplesPerBlock;
  // For this format the samples per block are the first word after the fixed header. It is copied
  // out because the address need not be aligned for a WORD.
  std::memcpy(&nSamplesPerBlock, reinterpret_cast<const BYTE*>(w.pFormat) + sizeof(WAVEFORMATEX), 2);
  WAVEFORMATEX dst = Pcm16Like(*w.pFormat);
  HACMSTREAM h = nullptr;
  ASSERT_EQ(acmStreamOpen(&h, nullptr, const_cast<LPWAVEFORMATEX>(w.pFormat), &dst, nullptr, 0, 0, 0),
            MMSYSERR_NOERROR);
  DWORD dwOut = 0;
  ASSERT_EQ(acmStreamSize(h, w.dwData, &dwOut, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
  // Rounds up, so a partial last block gets full room. For example, 5000 bytes in blocks of 2048
  // count as 3 blocks; at 2041 samples per channel each, the answer would be 3 * 2041 * 4 = 24492
  // bytes.
  const DWORD nBlocks = (w.dwData + w.pFormat->nBlockAlign - 1) / w.pFormat->nBlockAlign;
  EXPECT_EQ(dwOut, nBlocks * nSamplesPerBlock * 4u);
  // The size query works from source to destination and not the other way round.
  EXPECT_EQ(acmStreamSize(h, w.dwData, &dwOut, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOTSUPPORTED);
  EXPECT_EQ(acmStreamClose(h, 0), MMSYSERR_NOERROR);
}

// The stream changes the encoding and nothing else. Each target below departs from the accepted
// one in a single property: sample size, channels, rate or format tag.
TEST(AcmStreamTest, Open_RefusesWhatItCannotDo) {
  std::vector<int16_t> src = fx::Sine(1, 22050, 2000, 440.0, 12000);
  WaveParts w = Split(fx::WriteWave(SF_FORMAT_IMA_ADPCM, 1, 22050, src));
  ASSERT_NE(w.pFormat, nullptr);
  LPWAVEFORMATEX pSrc = const_cast<LPWAVEFORMATEX>(w.pFormat);
  struct Case {
    const char* pszName;
    WAVEFORMATEX dst;
    MMRESULT mr;
  };
  WAVEFORMATEX ok = Pcm16Like(*pSrc);
  WAVEFORMATEX eightBit = ok;
  eightBit.wBitsPerSample = 8;
  eightBit.nBlockAlign = 1;
  WAVEFORMATEX stereo = ok;
  stereo.nChannels = 2;
  stereo.nBlockAlign = 4;
  WAVEFORMATEX otherRate = ok;
  otherRate.nSamplesPerSec = 44100;
  WAVEFORMATEX notPcm = ok;
  notPcm.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
  const Case aCases[] = {
      {"to 16-bit PCM", ok, MMSYSERR_NOERROR},
      {"to 8 bits", eightBit, ACMERR_NOTPOSSIBLE},
      {"to stereo", stereo, ACMERR_NOTPOSSIBLE},
      {"resampling", otherRate, ACMERR_NOTPOSSIBLE},
      {"to ADPCM", notPcm, ACMERR_NOTPOSSIBLE},
  };
  for (const Case& c : aCases) {
    HACMSTREAM h = nullptr;
    WAVEFORMATEX dst = c.dst;
    EXPECT_EQ(acmStreamOpen(&h, nullptr, pSrc, &dst, nullptr, 0, 0, 0), c.mr) << c.pszName;
    // A refused open must leave the handle null, because callers decide by it whether there is
    // something to close.
    EXPECT_EQ(h != nullptr, c.mr == MMSYSERR_NOERROR) << c.pszName;
    if (h) acmStreamClose(h, 0);
  }
  // A query just asks whether the conversion is possible, so it needs no place for a handle and
  // leaves nothing to close.
  EXPECT_EQ(acmStreamOpen(nullptr, nullptr, pSrc, &ok, nullptr, 0, 0, ACM_STREAMOPENF_QUERY), MMSYSERR_NOERROR);
  HACMSTREAM h = nullptr;
  // The driver value is made up and stands for any chosen driver: the stream works without one and
  // refuses a caller who names one.
  EXPECT_EQ(acmStreamOpen(&h, reinterpret_cast<HACMDRIVER>(1), pSrc, &ok, nullptr, 0, 0, 0), MMSYSERR_NOTSUPPORTED);
  EXPECT_EQ(acmStreamOpen(&h, nullptr, pSrc, &ok, nullptr, 0, 0, ACM_STREAMOPENF_ASYNC), MMSYSERR_INVALFLAG);

  // A format without its samples-per-block extra, and a tag nobody here decodes.
  std::vector<BYTE> bare(sizeof(WAVEFORMATEX));
  std::memcpy(bare.data(), pSrc, sizeof(WAVEFORMATEX));
  // With cbSize at 0 the format no longer says how many samples a block holds, and the output
  // could not be sized.
  reinterpret_cast<WAVEFORMATEX*>(bare.data())->cbSize = 0;
  EXPECT_EQ(acmStreamOpen(&h, nullptr, reinterpret_cast<LPWAVEFORMATEX>(bare.data()), &ok, nullptr, 0, 0, 0),
            ACMERR_NOTPOSSIBLE);
  reinterpret_cast<WAVEFORMATEX*>(bare.data())->wFormatTag = 0x55;
  EXPECT_EQ(acmStreamOpen(&h, nullptr, reinterpret_cast<LPWAVEFORMATEX>(bare.data()), &ok, nullptr, 0, 0, 0),
            ACMERR_NOTPOSSIBLE);
}

TEST(AcmStreamTest, Headers_MustBePreparedAndOutputStaysInItsBlock) {
  std::vector<int16_t> src = fx::Sine(1, 22050, 8000, 440.0, 12000);
  WaveParts w = Split(fx::WriteWave(SF_FORMAT_MS_ADPCM, 1, 22050, src));
  ASSERT_NE(w.pFormat, nullptr);
  WAVEFORMATEX dst = Pcm16Like(*w.pFormat);
  HACMSTREAM h = nullptr;
  ASSERT_EQ(acmStreamOpen(&h, nullptr, const_cast<LPWAVEFORMATEX>(w.pFormat), &dst, nullptr, 0, 0, 0),
            MMSYSERR_NOERROR);
  // The stream is given 1000 bytes. The 16 after them carry a known pattern, so a write past the
  // end shows up as a changed byte.
  std::vector<uint8_t> block(1000 + 16, 0xAB);
  ACMSTREAMHEADER hdr{};
  hdr.cbStruct = sizeof(hdr);
  hdr.pbSrc = const_cast<LPBYTE>(w.pData);
  hdr.cbSrcLength = w.dwData;
  hdr.pbDst = block.data();
  hdr.cbDstLength = 1000;
  // Neither converting nor unpreparing is accepted before a header has been prepared, and the
  // failed attempts do not stop the header from being used afterwards.
  EXPECT_EQ(acmStreamConvert(h, &hdr, 0), ACMERR_UNPREPARED);
  EXPECT_EQ(acmStreamUnprepareHeader(h, &hdr, 0), ACMERR_UNPREPARED);
  hdr.cbStruct = 40;
  EXPECT_EQ(acmStreamPrepareHeader(h, &hdr, 0), MMSYSERR_INVALPARAM) << "a header too small";
  hdr.cbStruct = sizeof(hdr);
  ASSERT_EQ(acmStreamPrepareHeader(h, &hdr, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(acmStreamConvert(h, &hdr, 0), MMSYSERR_NOERROR);
  // The source holds more than fits, and the output still fills all 1000 bytes, which are 500 mono
  // samples. A decoded block is thus cut at the limit instead of being left out.
  EXPECT_EQ(hdr.cbDstLengthUsed, 1000u) << "stops at the destination's length";
  for (size_t i = 1000; i < block.size(); i++) ASSERT_EQ(block[i], 0xAB) << "nothing written past it";
  EXPECT_EQ(acmStreamUnprepareHeader(h, &hdr, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(nullptr, 0), MMSYSERR_INVALHANDLE);
}

// The noise overwrites the block headers as well as the samples, so the decoder also meets start
// values that no encoder would write. Unsigned arithmetic wraps, which makes the noise the same on
// every run.
TEST(AcmStreamTest, DamagedOrCutData_ConvertsWholeBlocksWithoutFault) {
  std::vector<int16_t> src = fx::Sine(2, 22050, 6000, 440.0, 12000);
  for (int nSubtype : {SF_FORMAT_IMA_ADPCM, SF_FORMAT_MS_ADPCM}) {
    WaveParts w = Split(fx::WriteWave(nSubtype, 2, 22050, src));
    ASSERT_NE(w.pFormat, nullptr);
    const DWORD dwAlign = w.pFormat->nBlockAlign;
    // Noise in place of the samples: any bit pattern must decode to something bounded.
    for (DWORD i = 0; i < w.dwData; i++) const_cast<BYTE*>(w.pData)[i] = BYTE(i * 2654435761u >> 13);
    MMRESULT mr = 0;
    std::vector<int16_t> out = Convert(w, &mr);
    EXPECT_EQ(mr, MMSYSERR_NOERROR);
    // Cut mid-block: the partial block is left alone.
    w.dwData = dwAlign * 2 + dwAlign / 2;
    // The data is now two and a half blocks long. The size query rounds up to three, but the
    // conversion may deliver two at most.
    out = Convert(w, &mr);
    EXPECT_EQ(mr, MMSYSERR_NOERROR);
    WORD nPerBlock;
    std::memcpy(&nPerBlock, reinterpret_cast<const BYTE*>(w.pFormat) + sizeof(WAVEFORMATEX), 2);
    // Two channels times the samples per block times two whole blocks.
    EXPECT_LE(out.size(), size_t(2) * nPerBlock * 2);
    // Less than one block: nothing to convert, and no failure.
    w.dwData = dwAlign - 1;
    // Convert gets success with an empty vector here, so callers must not take an empty result
    // alone as a failure.
    out = Convert(w, &mr);
    EXPECT_EQ(mr, MMSYSERR_NOERROR);
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
