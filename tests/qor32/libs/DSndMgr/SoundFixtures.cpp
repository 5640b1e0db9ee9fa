/*
 * Builds and reads audio images in memory so that the tests need no sound files. Samples start as
 * an interleaved sine wave, which is written as WAVE through libsndfile or, after conversion to
 * float, encoded as Ogg Vorbis. The libraries reach the memory through callbacks that imitate a
 * file with a position. Two readers built on libsndfile and libvorbisfile give independent results
 * to compare with, and a small chunk search finds data inside a WAVE image.
 */
#include "SoundFixtures.h"

#include <sndfile.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace sound_fixtures {

namespace {

// Stands in for a file opened by libsndfile. The position is signed and may lie past the end after
// a seek, so reading and writing both have to allow for that.
struct MemFile {
  std::vector<uint8_t> bytes;
  sf_count_t nPos = 0;
};

sf_count_t MemLength(void* p) { return sf_count_t(static_cast<MemFile*>(p)->bytes.size()); }
sf_count_t MemSeek(sf_count_t nOffset, int nWhence, void* p) {
  MemFile* f = static_cast<MemFile*>(p);
  sf_count_t nBase = nWhence == SEEK_CUR ? f->nPos : (nWhence == SEEK_END ? sf_count_t(f->bytes.size()) : 0);
  f->nPos = nBase + nOffset;
  return f->nPos;
}
sf_count_t MemRead(void* pOut, sf_count_t nCount, void* p) {
  MemFile* f = static_cast<MemFile*>(p);
  sf_count_t nLeft = sf_count_t(f->bytes.size()) - f->nPos;
  // Gives what is left when more is asked for, and 0 when the position is at or past the end,
  // where nLeft is zero or negative.
  sf_count_t n = nCount < nLeft ? nCount : (nLeft > 0 ? nLeft : 0);
  if (n > 0) std::memcpy(pOut, f->bytes.data() + f->nPos, size_t(n));
  f->nPos += n;
  return n;
}
sf_count_t MemWrite(const void* pIn, sf_count_t nCount, void* p) {
  MemFile* f = static_cast<MemFile*>(p);
  // Grows only when the write passes the end, filling a gap left by a seek with zeros. A write
  // inside the existing bytes replaces them, which libsndfile needs when it goes back to complete
  // the header.
  if (size_t(f->nPos + nCount) > f->bytes.size()) f->bytes.resize(size_t(f->nPos + nCount));
  std::memcpy(f->bytes.data() + f->nPos, pIn, size_t(nCount));
  f->nPos += nCount;
  return nCount;
}
sf_count_t MemTell(void* p) { return static_cast<MemFile*>(p)->nPos; }

// The order is fixed by libsndfile's structure: length, seek, read, write, tell.
SF_VIRTUAL_IO g_Io = {MemLength, MemSeek, MemRead, MemWrite, MemTell};

// Refers to the caller's bytes without owning them, so they must outlive the decode that reads
// them.
struct OggSource {
  const std::vector<uint8_t>* pBytes;
  size_t nPos;
};

size_t OggRead(void* pOut, size_t nSize, size_t nCount, void* p) {
  OggSource* s = static_cast<OggSource*>(p);
  size_t nLeft = s->pBytes->size() - s->nPos;
  // Follows fread: counts whole items of nSize bytes and returns items, not bytes. With 10 bytes
  // left and nSize 4 it gives 2 items and leaves 2 bytes unread. nSize must not be 0.
  size_t n = nCount < nLeft / nSize ? nCount : nLeft / nSize;
  std::memcpy(pOut, s->pBytes->data() + s->nPos, n * nSize);
  s->nPos += n * nSize;
  return n;
}

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

// Each channel runs a quarter turn ahead of the one before, so stereo channels differ and a swap
// would show: frame 0 holds 0 on the left and nAmp on the right. nAmp must stay within 32767 to
// fit the sample type.
std::vector<int16_t> Sine(int nChannels, int nRate, int nFrames, double dHz, int nAmp) {
  std::vector<int16_t> out(size_t(nFrames) * nChannels);
  for (int f = 0; f < nFrames; f++)
    for (int c = 0; c < nChannels; c++)
      out[size_t(f) * nChannels + c] =
          int16_t(std::lround(nAmp * std::sin(2 * M_PI * dHz * f / nRate + c * M_PI / 2)));
  return out;
}

std::vector<uint8_t> WriteWave(int nSubtype, int nChannels, int nRate, const std::vector<int16_t>& samples) {
  MemFile file;
  SF_INFO info{};
  info.samplerate = nRate;
  info.channels = nChannels;
  info.format = SF_FORMAT_WAV | nSubtype;
  SNDFILE* pFile = sf_open_virtual(&g_Io, SFM_WRITE, &info, &file);
  if (!pFile) return {};
  sf_writef_short(pFile, samples.data(), sf_count_t(samples.size() / nChannels));
  // Closing comes before the bytes are returned because it is then that the sizes in the header
  // are brought up to date.
  sf_close(pFile);
  return file.bytes;
}

std::vector<int16_t> ReadWaveWithSndfile(const std::vector<uint8_t>& image, int* pnChannels) {
  MemFile file;
  file.bytes = image;
  SF_INFO info{};
  SNDFILE* pFile = sf_open_virtual(&g_Io, SFM_READ, &info, &file);
  if (!pFile) return {};
  std::vector<int16_t> out(size_t(info.frames) * info.channels);
  sf_count_t n = sf_readf_short(pFile, out.data(), info.frames);
  // Shrinks to the frames really read, in case the header announces more than the image holds.
  out.resize(size_t(n) * info.channels);
  sf_close(pFile);
  if (pnChannels) *pnChannels = info.channels;
  return out;
}

bool FindChunk(const std::vector<uint8_t>& image, const char* pszId, size_t* pnOffset, uint32_t* pnSize) {
  // Skips the RIFF tag, the total size and the WAVE tag, 4 bytes each.
  size_t nPos = 12;
  while (nPos + 8 <= image.size()) {
    uint32_t n;
    std::memcpy(&n, image.data() + nPos + 4, 4);
    if (std::memcmp(image.data() + nPos, pszId, 4) == 0) {
      *pnOffset = nPos + 8;
      *pnSize = n;
      return true;
    }
    // Chunks start at even offsets, so an odd size has one padding byte that is not counted in it:
    // a chunk of 5 bytes moves the position by 8 + 5 + 1 = 14.
    nPos += 8 + n + (n & 1);
  }
  return false;
}

std::vector<uint8_t> WriteOgg(int nChannels, int nRate, const std::vector<float>& samples, const char* pszOrigSize) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, nChannels, nRate, 0.4f) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "tinselrail-tests");
  if (pszOrigSize) vorbis_comment_add_tag(&vc, "ORIGSIZE", pszOrigSize);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 12345);
  ogg_packet header, comment, code;
  // The three header packets must come first and in this order. The flush after them ends their
  // last page, because Vorbis audio has to begin on a new page.
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) AppendPage(out, page);

  const size_t nFrames = samples.size() / nChannels;
  size_t nDone = 0;
  bool bEnd = false;
  while (!bEnd) {
    // 20000 frames go in as four blocks of 4096 and one of 3616. The pass after that has n = 0,
    // which tells the encoder that the input has ended and lets it release its last blocks.
    size_t n = nFrames - nDone < 4096 ? nFrames - nDone : 4096;
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** ppBuffer = vorbis_analysis_buffer(&vd, int(n));
      for (size_t f = 0; f < n; f++)
        for (int c = 0; c < nChannels; c++) ppBuffer[c][f] = samples[(nDone + f) * nChannels + c];
      vorbis_analysis_wrote(&vd, int(n));
      nDone += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      // With no packet passed here, the finished packet comes from the bitrate manager in the loop
      // below.
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page)) {
          AppendPage(out, page);
          if (ogg_page_eos(&page)) bEnd = true;
        }
      }
    }
    // Writes out whatever remains if no page carried the end mark, and makes sure the loop ends.
    if (n == 0 && !bEnd) {
      while (ogg_stream_flush(&os, &page)) AppendPage(out, page);
      bEnd = true;
    }
  }
  ogg_stream_clear(&os);
  // The block and the encoder state refer to vi, so they are cleared before it.
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

std::vector<float> ToFloat(const std::vector<int16_t>& samples) {
  std::vector<float> out(samples.size());
  // Dividing by 32768 maps -32768 to exactly -1.0 and keeps 32767 just below 1.0.
  for (size_t i = 0; i < samples.size(); i++) out[i] = samples[i] / 32768.0f;
  return out;
}

std::vector<int16_t> ReferenceOggDecode(const std::vector<uint8_t>& item, int* pnChannels, long* pnRate) {
  std::vector<int16_t> out;
  OggSource source = {&item, 0};
  // Without a seek callback libvorbisfile treats the source as a plain stream read once from front
  // to back, and without a close callback the source stays with this function.
  ov_callbacks callbacks = {OggRead, nullptr, nullptr, nullptr};
  OggVorbis_File vf;
  if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0) return out;
  vorbis_info* pInfo = ov_info(&vf, -1);
  *pnChannels = pInfo->channels;
  *pnRate = pInfo->rate;
  for (;;) {
    float** pp;
    int nLink;
    long n = ov_read_float(&vf, &pp, 1024, &nLink);
    // A hole means that damaged or missing data was skipped, so reading goes on; 0 is the end, and
    // other negative values stop the decode with the samples gathered so far.
    if (n == OV_HOLE) continue;
    if (n <= 0) break;
    for (long f = 0; f < n; f++)
      for (int c = 0; c < pInfo->channels; c++) {
        // Scales by 32767 and cuts toward zero, so 0.5 gives 16383. Decoded peaks can pass 1.0,
        // and without the limits they would wrap to the opposite sign in the cast to 16 bits. The
        // byte comparison in the decoder test depends on this exact rule.
        float s = pp[c][f] * 32767.0f;
        int v = s >= 32767.0f ? 32767 : (s <= -32768.0f ? -32768 : int(s));
        out.push_back(int16_t(v));
      }
  }
  ov_clear(&vf);
  return out;
}

}  // namespace sound_fixtures
