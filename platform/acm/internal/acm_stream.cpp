// ACM stream conversion on libsndfile: the source format and the caller's sample bytes are
// presented to libsndfile as one WAVE image through its virtual I/O, and read back as 16-bit.
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "acm/msacm.h"

namespace {

constexpr DWORD kHeaderMin = 84;  // the 32-bit ACMSTREAMHEADER

// The object an HACMSTREAM points at: acmStreamOpen allocates it, acmStreamClose deletes it, and
// the calls between only read it. IsConvertible fills the numeric fields; acmStreamOpen fills
// format afterwards, and BuildHeader copies it into each image.
struct Stream {
  std::vector<BYTE> format;  // source WAVEFORMATEX with its extra bytes
  WORD wTag = 0;
  WORD nChannels = 0;
  WORD nBlockAlign = 0;
  WORD wBits = 0;
  // Also 320 for GSM 6.10. It stays 0 for the formats whose samples are counted straight from the
  // bytes.
  WORD nSamplesPerBlock = 0;  // ADPCM
};

// Upper bound of the 16-bit output for nBytes of source.
bool OutputSize(const Stream& s, DWORD nBytes, DWORD* pOut) {
  uint64_t nSamples = 0;  // per channel and frame: samples x channels
  switch (s.wTag) {
    case WAVE_FORMAT_PCM:
    case WAVE_FORMAT_IEEE_FLOAT:
      // IsConvertible admits only whole-byte widths here, so the divisor is at least 1. 600 bytes
      // of 24-bit give 600 / 3 = 200 samples, hence 400 bytes of output.
      nSamples = nBytes / (s.wBits / 8);
      break;
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
      nSamples = nBytes;
      break;
    case WAVE_FORMAT_IMA_ADPCM:
    case WAVE_FORMAT_ADPCM:
    case WAVE_FORMAT_GSM610: {
      // A partial block counts as a full one, which keeps the result an upper bound. With 256-byte
      // mono blocks of 505 samples, 300 bytes count as 2 blocks: 1010 samples, 2020 bytes. The
      // 64-bit sum keeps the rounding from wrapping.
      uint64_t nBlocks = (uint64_t(nBytes) + s.nBlockAlign - 1) / s.nBlockAlign;
      nSamples = nBlocks * s.nSamplesPerBlock * s.nChannels;
      break;
    }
    default:
      return false;
  }
  uint64_t n = nSamples * 2;
  // 8-bit sources double in size, so a large DWORD input can pass what a DWORD holds. *pOut is
  // left untouched on failure.
  if (n > 0xFFFFFFFFu) return false;
  *pOut = DWORD(n);
  return true;
}

// Decides whether the source format can be decoded and copies its numbers into *pStream as it
// goes, so after false the record is only partly meaningful. It leaves format alone. pExtra is
// read only for ADPCM, and only once nExtra has shown that two bytes are there.
bool IsConvertible(const WAVEFORMATEX& src, DWORD nExtra, const BYTE* pExtra, Stream* pStream) {
  if (src.nChannels < 1 || src.nChannels > 2 || src.nSamplesPerSec == 0 || src.nBlockAlign == 0)
    return false;
  pStream->wTag = src.wFormatTag;
  pStream->nChannels = src.nChannels;
  pStream->nBlockAlign = src.nBlockAlign;
  pStream->wBits = src.wBitsPerSample;
  switch (src.wFormatTag) {
    case WAVE_FORMAT_PCM:
      // The block size must match the width exactly, because acmStreamConvert cuts its input by
      // nBlockAlign. 24-bit stereo must have 2 * 24 / 8 = 6.
      return (src.wBitsPerSample == 8 || src.wBitsPerSample == 16 || src.wBitsPerSample == 24 ||
              src.wBitsPerSample == 32) &&
             src.nBlockAlign == src.nChannels * src.wBitsPerSample / 8;
    case WAVE_FORMAT_IEEE_FLOAT:
      return (src.wBitsPerSample == 32 || src.wBitsPerSample == 64) &&
             src.nBlockAlign == src.nChannels * src.wBitsPerSample / 8;
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
      return src.wBitsPerSample == 8 && src.nBlockAlign == src.nChannels;
    case WAVE_FORMAT_IMA_ADPCM:
    case WAVE_FORMAT_ADPCM: {
      if (src.wBitsPerSample != 4 || nExtra < 2) return false;
      WORD n;
      // Both ADPCM formats begin their extra bytes with the samples per block. The records are
      // byte-packed, so the word is copied out rather than read through a WORD pointer.
      std::memcpy(&n, pExtra, 2);
      pStream->nSamplesPerBlock = n;
      // A block holds a header per channel (IMA: 4 bytes and one sample; MS: 7 bytes and two),
      // then two samples a byte; more samples than that would size the output from a lie.
      const DWORD nHeader = src.wFormatTag == WAVE_FORMAT_IMA_ADPCM ? 4u : 7u;
      const DWORD nHeaderSamples = src.wFormatTag == WAVE_FORMAT_IMA_ADPCM ? 1u : 2u;
      // Without this test the unsigned subtraction below would wrap and let any sample count
      // through.
      if (src.nBlockAlign < nHeader * src.nChannels) return false;
      // IMA mono with 256-byte blocks: (256 - 4) * 8 / 4 + 1 = 505. MS stereo with 256: (256 - 14)
      // * 8 / 8 + 2 = 244.
      const DWORD nMost = (src.nBlockAlign - nHeader * src.nChannels) * 8 / (4 * src.nChannels) + nHeaderSamples;
      return n > 0 && n <= nMost;
    }
    case WAVE_FORMAT_GSM610:
      // 65-byte blocks of 320 samples, mono.
      if (src.nChannels != 1 || src.nBlockAlign != 65) return false;
      pStream->nSamplesPerBlock = 320;
      return true;
    default:
      return false;
  }
}

// The WAVE image that libsndfile reads: a header we build, then the caller's bytes unchanged.
struct Image {
  std::vector<BYTE> header;
  // Borrowed from the caller's header, not owned; it must stay valid until sf_close, since
  // libsndfile reads it on demand.
  const BYTE* pData;
  sf_count_t nData;
  // One position over both parts: below header.size() it lies in the header, from there on in
  // pData.
  sf_count_t nPos = 0;
  sf_count_t Size() const { return sf_count_t(header.size()) + nData; }
};

// In this and the other callbacks, p is the Image that acmStreamConvert hands to sf_open_virtual
// as user data.
sf_count_t ImageLength(void* p) { return static_cast<Image*>(p)->Size(); }

// The end itself is a valid position, from which reads return 0. A target outside the image
// answers -1 and leaves nPos where it was.
sf_count_t ImageSeek(sf_count_t nOffset, int nWhence, void* p) {
  Image* pImage = static_cast<Image*>(p);
  sf_count_t nBase = nWhence == SEEK_CUR ? pImage->nPos : (nWhence == SEEK_END ? pImage->Size() : 0);
  sf_count_t nPos = nBase + nOffset;
  if (nPos < 0 || nPos > pImage->Size()) return -1;
  pImage->nPos = nPos;
  return nPos;
}

// Each pass copies from one part only, so a read across the border takes two. With a 44-byte
// header and nPos at 40, a read of 8 takes 4 header bytes, then 4 data bytes. At the end of the
// image the count returned is short.
sf_count_t ImageRead(void* pOut, sf_count_t nCount, void* p) {
  Image* pImage = static_cast<Image*>(p);
  BYTE* pDst = static_cast<BYTE*>(pOut);
  sf_count_t nDone = 0;
  const sf_count_t nHeader = sf_count_t(pImage->header.size());
  while (nDone < nCount && pImage->nPos < pImage->Size()) {
    sf_count_t nPos = pImage->nPos;
    const BYTE* pSrc;
    sf_count_t nAvail;
    if (nPos < nHeader) {
      pSrc = pImage->header.data() + nPos;
      nAvail = nHeader - nPos;
    } else {
      pSrc = pImage->pData + (nPos - nHeader);
      nAvail = pImage->nData - (nPos - nHeader);
    }
    sf_count_t n = std::min(nAvail, nCount - nDone);
    std::memcpy(pDst + nDone, pSrc, size_t(n));
    nDone += n;
    pImage->nPos += n;
  }
  return nDone;
}

// The image is opened with SFM_READ; the callback only fills its slot in the table and accepts no
// bytes.
sf_count_t ImageWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t ImageTell(void* p) { return static_cast<Image*>(p)->nPos; }

// RIFF numbers are little-endian; pushing the low byte first gives that order on any host.
void PutU16(std::vector<BYTE>& v, uint32_t x) {
  v.push_back(BYTE(x));
  v.push_back(BYTE(x >> 8));
}

void PutU32(std::vector<BYTE>& v, uint32_t x) {
  PutU16(v, x & 0xFFFF);
  PutU16(v, x >> 16);
}

// Takes exactly four characters without the terminator, so psz must have at least four.
void PutTag(std::vector<BYTE>& v, const char* psz) { v.insert(v.end(), psz, psz + 4); }

// Appends everything up to and including the length of the "data" chunk; the samples are not
// copied, as ImageRead goes on into pData from there. The size test comes first, so on false
// nothing has been appended.
bool BuildHeader(const Stream& s, DWORD nData, std::vector<BYTE>* pHeader) {
  const DWORD nFmt = DWORD(s.format.size());
  // RIFF chunks start at even offsets: an odd format gets a zero byte after it, while its length
  // field keeps the unpadded size.
  const DWORD nFmtPadded = nFmt + (nFmt & 1);
  // Formats whose length libsndfile cannot tell from the data alone get a "fact" chunk.
  const bool bFact = s.wTag != WAVE_FORMAT_PCM;
  // Counts all that follows the RIFF length field: "WAVE", then each chunk with its 8-byte head.
  // PCM with a 16-byte format and 1000 bytes of data gives 4 + 8 + 16 + 8 + 1000 = 1036.
  uint64_t nRiff = 4 + 8 + nFmtPadded + (bFact ? 12 : 0) + 8 + uint64_t(nData) + (nData & 1);
  if (nRiff > 0xFFFFFFFFu) return false;
  std::vector<BYTE>& h = *pHeader;
  h.reserve(h.size() + 44 + nFmtPadded);
  PutTag(h, "RIFF");
  PutU32(h, uint32_t(nRiff));
  PutTag(h, "WAVE");
  PutTag(h, "fmt ");
  PutU32(h, nFmt);
  h.insert(h.end(), s.format.begin(), s.format.end());
  if (nFmt & 1) h.push_back(0);
  if (bFact) {
    DWORD nOut = 0;
    OutputSize(s, nData, &nOut);
    PutTag(h, "fact");
    PutU32(h, 4);
    // The chunk counts frames: output bytes / 2 are samples, and those / channels are frames. 2020
    // bytes in mono give 1010.
    PutU32(h, nOut / 2 / s.nChannels);
  }
  PutTag(h, "data");
  PutU32(h, nData);
  return true;
}

Stream* FromHandle(HACMSTREAM has) { return reinterpret_cast<Stream*>(has); }

}  // namespace

// On success the caller owns the handle and must give it to acmStreamClose. *phas is nulled before
// any check, so it is null after each failure and after a query; phas itself may be null only for
// a query.
MMRESULT acmStreamOpen(LPHACMSTREAM phas, HACMDRIVER had, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst,
                       LPWAVEFILTER pwfltr, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen) {
  const bool bQuery = (fdwOpen & ACM_STREAMOPENF_QUERY) != 0;
  if (phas) *phas = nullptr;
  if (!pwfxSrc || !pwfxDst || (!phas && !bQuery)) return MMSYSERR_INVALPARAM;
  if (fdwOpen & ~(ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_NONREALTIME)) return MMSYSERR_INVALFLAG;
  // NOTE: Windows ACM takes drivers, filters and callbacks; we convert in-process only.
  if (had || pwfltr || dwCallback || dwInstance) return MMSYSERR_NOTSUPPORTED;

  const WAVEFORMATEX& src = *pwfxSrc;
  const WAVEFORMATEX& dst = *pwfxDst;
  // Only the sample encoding may change. Channels and rate must agree, and the target must be
  // packed 16-bit PCM.
  if (dst.wFormatTag != WAVE_FORMAT_PCM || dst.wBitsPerSample != 16 || dst.nChannels != src.nChannels ||
      dst.nSamplesPerSec != src.nSamplesPerSec || dst.nBlockAlign != 2 * dst.nChannels)
    return ACMERR_NOTPOSSIBLE;
  // A PCM source may be a bare 16-byte PCMWAVEFORMAT that ends before cbSize, so the field is not
  // read for that tag.
  const DWORD nExtra = src.wFormatTag == WAVE_FORMAT_PCM ? 0 : src.cbSize;
  const BYTE* pExtra = reinterpret_cast<const BYTE*>(pwfxSrc) + sizeof(WAVEFORMATEX);
  Stream probe;
  if (!IsConvertible(src, nExtra, pExtra, &probe)) return ACMERR_NOTPOSSIBLE;
  // A query has passed the same checks as a real open but allocates nothing.
  if (bQuery) return MMSYSERR_NOERROR;

  Stream* pStream = new (std::nothrow) Stream(probe);
  if (!pStream) return MMSYSERR_NOMEM;
  // The record as libsndfile expects it: PCM without cbSize, everything else with its extras.
  const BYTE* pSrc = reinterpret_cast<const BYTE*>(pwfxSrc);
  if (src.wFormatTag == WAVE_FORMAT_PCM) {
    pStream->format.assign(pSrc, pSrc + sizeof(PCMWAVEFORMAT));
  } else {
    pStream->format.assign(pSrc, pSrc + sizeof(WAVEFORMATEX) + nExtra);
  }
  *phas = reinterpret_cast<HACMSTREAM>(pStream);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM has, DWORD fdwClose) {
  if (!has) return MMSYSERR_INVALHANDLE;
  if (fdwClose) return MMSYSERR_INVALFLAG;
  delete FromHandle(has);
  return MMSYSERR_NOERROR;
}

// Gives the size to allocate for pbDst before acmStreamConvert. It is an upper bound, because a
// partial last block is counted here but not converted.
MMRESULT acmStreamSize(HACMSTREAM has, DWORD cbInput, LPDWORD pdwOutputBytes, DWORD fdwSize) {
  if (!has) return MMSYSERR_INVALHANDLE;
  if (!pdwOutputBytes) return MMSYSERR_INVALPARAM;
  *pdwOutputBytes = 0;
  Stream* pStream = FromHandle(has);
  if (fdwSize == ACM_STREAMSIZEF_SOURCE) {
    if (!OutputSize(*pStream, cbInput, pdwOutputBytes)) return ACMERR_NOTPOSSIBLE;
    // An input too short for one sample also fails: one byte of 16-bit PCM gives 1 / 2 = 0
    // samples.
    return *pdwOutputBytes ? MMSYSERR_NOERROR : ACMERR_NOTPOSSIBLE;
  }
  // NOTE: Windows also sizes the source for a wanted output; nothing here asks for it.
  return fdwSize == ACM_STREAMSIZEF_DESTINATION ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALFLAG;
}

// Preparing only marks the header, with no memory locked or copied. It is still required, as
// acmStreamConvert refuses an unmarked header. A second call succeeds and changes nothing.
MMRESULT acmStreamPrepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwPrepare) {
  if (!has) return MMSYSERR_INVALHANDLE;
  if (!pash || pash->cbStruct < kHeaderMin || !pash->pbSrc || !pash->pbDst) return MMSYSERR_INVALPARAM;
  if (fdwPrepare) return MMSYSERR_INVALFLAG;
  if (pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) return MMSYSERR_NOERROR;
  // Assigned rather than or-ed in, so whatever the caller left in fdwStatus is dropped.
  pash->fdwStatus = ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwUnprepare) {
  if (!has) return MMSYSERR_INVALHANDLE;
  if (!pash || pash->cbStruct < kHeaderMin) return MMSYSERR_INVALPARAM;
  if (fdwUnprepare) return MMSYSERR_INVALFLAG;
  if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  // Clears this one bit, so DONE from a finished conversion remains readable.
  pash->fdwStatus &= ~DWORD(ACMSTREAMHEADER_STATUSF_PREPARED);
  return MMSYSERR_NOERROR;
}

// Converts synchronously: DONE is already set when a successful call returns. Each call builds its
// own image and opens and closes libsndfile on it, so nothing carries over to the next; the START,
// END and BLOCKALIGN flags are accepted without effect.
MMRESULT acmStreamConvert(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwConvert) {
  if (!has) return MMSYSERR_INVALHANDLE;
  if (!pash || pash->cbStruct < kHeaderMin) return MMSYSERR_INVALPARAM;
  if (fdwConvert & ~DWORD(ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END))
    return MMSYSERR_INVALFLAG;
  if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  // Cleared before the work, so a conversion that fails later shows no DONE and zero lengths even
  // if the header was used before.
  pash->fdwStatus &= ~DWORD(ACMSTREAMHEADER_STATUSF_DONE);
  pash->cbSrcLengthUsed = 0;
  pash->cbDstLengthUsed = 0;
  const Stream& s = *FromHandle(has);

  // Whole blocks only, so a stream converted piecewise decodes each block once.
  DWORD nSrc = pash->cbSrcLength - pash->cbSrcLength % s.nBlockAlign;
  // Less than one block is a success that uses nothing. Of 1000 bytes in 256-byte blocks, 768 are
  // used, and the caller must pass the other 232 again with more data.
  if (nSrc == 0) {
    pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
  }
  Image image;
  image.pData = pash->pbSrc;
  image.nData = nSrc;
  if (!BuildHeader(s, nSrc, &image.header)) return ACMERR_NOTPOSSIBLE;
  // libsndfile fixes this order: length, seek, read, write, tell.
  SF_VIRTUAL_IO io = {ImageLength, ImageSeek, ImageRead, ImageWrite, ImageTell};
  SF_INFO info{};
  SNDFILE* pFile = sf_open_virtual(&io, SFM_READ, &info, &image);
  if (!pFile) return ACMERR_NOTPOSSIBLE;
  // libsndfile writes info.channels samples per frame, while aBounce and the copy are sized by
  // s.nChannels; a mismatch would overrun the buffer.
  if (info.channels != s.nChannels) {
    sf_close(pFile);
    return ACMERR_NOTPOSSIBLE;
  }
  // Whole frames only: 10 bytes hold 2 stereo frames of 4 bytes. Decoding stops at this limit, so
  // size pbDst with acmStreamSize to receive every block.
  const sf_count_t nRoom = sf_count_t(pash->cbDstLength / (2 * s.nChannels));
  short* pOut = reinterpret_cast<short*>(pash->pbDst);
  sf_count_t nFrames = 0;
  // The destination need not be aligned for short; read through a bounce buffer.
  short aBounce[4096];
  // In frames, not samples: 4096 for mono, 2048 for stereo; either fills aBounce exactly.
  const sf_count_t nChunk = sf_count_t(4096 / s.nChannels);
  while (nFrames < nRoom) {
    sf_count_t nWant = std::min(nChunk, nRoom - nFrames);
    sf_count_t nGot = sf_readf_short(pFile, aBounce, nWant);
    if (nGot <= 0) break;
    std::memcpy(reinterpret_cast<BYTE*>(pOut) + nFrames * 2 * s.nChannels, aBounce,
                size_t(nGot) * 2 * s.nChannels);
    nFrames += nGot;
  }
  sf_close(pFile);
  pash->cbSrcLengthUsed = nSrc;
  pash->cbDstLengthUsed = DWORD(nFrames * 2 * s.nChannels);
  pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
  return MMSYSERR_NOERROR;
}
