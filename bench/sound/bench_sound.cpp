// Sound costs: the DirectSound stand-in's mixer, and Ogg Vorbis item decoding against
// libvorbisfile's own decoding of the same bytes.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "directx/dsound.h"
#include "directx/dsound_ext.h"
#include "libs/DSndMgr/OggDecode.h"

namespace {

// Times the software mixer and two Ogg Vorbis decoders with Google Benchmark. The mixer case sets
// up its voices once and then only pulls mixed frames in the timed loop. The two decode cases
// share one in-memory item, encoded on first use and kept in statics, so both read the same bytes
// and report throughput against the same PCM size. The mixer case registers itself statically,
// while main registers the decode pair by name before running everything.
constexpr int kRate = 44100;

// Sixteen looping 44.1 kHz stereo voices, each at its own volume and pan; one iteration mixes one
// second of output. "cpu_share_pct" is the CPU time as a percentage of the second mixed.
void BM_Mix16Voices(benchmark::State& state) {
  DSoundExt_SetManualMixing(TRUE, kRate);
  LPDIRECTSOUND pDS = nullptr;
  if (DirectSoundCreate(nullptr, &pDS, nullptr) != DS_OK) {
    state.SkipWithError("DirectSoundCreate failed");
    return;
  }
  pDS->SetCooperativeLevel(reinterpret_cast<HWND>(static_cast<uintptr_t>(1)), DSSCL_NORMAL);
  std::vector<LPDIRECTSOUNDBUFFER> voices;
  for (int v = 0; v < 16; v++) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = kRate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = kRate * 4;
    // v % 5 runs from 0 to 4, so lengths go from 30870 frames (0.7 s) to 48510 (1.1 s), and voice
    // 5 repeats the length of voice 0.
    const DWORD nFrames = kRate * (7 + v % 5) / 10;  // different lengths, so wraps fall apart
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
    desc.dwBufferBytes = nFrames * 4;
    desc.lpwfxFormat = &f;
    LPDIRECTSOUNDBUFFER p = nullptr;
    pDS->CreateSoundBuffer(&desc, &p, nullptr);
    LPVOID p1, p2;
    DWORD n1, n2;
    // DSBLOCK_ENTIREBUFFER makes Lock ignore the byte count, hence the 0. A lock of the whole
    // buffer from offset 0 does not wrap, so filling p1 alone covers every frame.
    p->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    int16_t* s = static_cast<int16_t*>(p1);
    for (DWORD i = 0; i < nFrames; i++) {
      // The step is in radians per frame: 0.01 is about 70 Hz for voice 0 and sixteen times that
      // for voice 15. The right channel uses 0.013, so the channels differ.
      s[2 * i] = int16_t(8000 * std::sin(i * 0.01 * (v + 1)));
      s[2 * i + 1] = int16_t(8000 * std::sin(i * 0.013 * (v + 1)));
    }
    p->Unlock(p1, n1, p2, n2);
    // Volume is in hundredths of a decibel, so voice 15 plays 15 dB down. Pan runs from -8000
    // (left) to 7000 (right).
    p->SetVolume(-100 * v);
    p->SetPan(v * 1000 - 8000);
    p->Play(0, 0, DSBPLAY_LOOPING);
    voices.push_back(p);
  }
  std::vector<SHORT> out(size_t(kRate) * 2);
  const std::clock_t tStart = std::clock();
  for (auto _ : state) {
    DSoundExt_Pull(pDS, out.data(), kRate);
    benchmark::DoNotOptimize(out.data());
  }
  const double dCpuSeconds = double(std::clock() - tStart) / CLOCKS_PER_SEC;
  // An iteration stands for one second of sound, so CPU seconds over iterations is the share: 0.5
  // s spent on 100 iterations gives 0.5 percent.
  if (state.iterations() > 0) state.counters["cpu_share_pct"] = 100.0 * dCpuSeconds / double(state.iterations());
  for (LPDIRECTSOUNDBUFFER p : voices) p->Release();
  pDS->Release();
  DSoundExt_SetManualMixing(FALSE, 0);
}
BENCHMARK(BM_Mix16Voices)->Unit(benchmark::kMillisecond);

// A 3-minute 44.1 kHz stereo item from a synthetic signal (chords, a sweep and some noise),
// encoded once per run.
const std::vector<uint8_t>& Track3Min(DWORD* pdwPcmBytes) {
  static std::vector<uint8_t> s_Item;
  static DWORD s_dwPcm = 0;
  if (s_Item.empty()) {
    const long nFrames = long(kRate) * 180;
    // Two 16-bit channels make 4 bytes a frame: 7,938,000 frames give 31,752,000 bytes.
    s_dwPcm = DWORD(nFrames * 4);
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, 2, kRate, 0.3f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    // The tag has to be in the comment before vorbis_analysis_headerout, which packs the comment
    // into the second header packet.
    vorbis_comment_add_tag(&vc, "ORIGSIZE", std::to_string(s_dwPcm).c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    ogg_packet h1, h2, h3;
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    ogg_page page;
    auto put = [&](const ogg_page& pg) {
      s_Item.insert(s_Item.end(), pg.header, pg.header + pg.header_len);
      s_Item.insert(s_Item.end(), pg.body, pg.body + pg.body_len);
    };
    while (ogg_stream_flush(&os, &page)) put(page);
    uint32_t nNoise = 1;
    long nDone = 0;
    bool bEos = false;
    while (!bEos) {
      // The last block is short: 1937 blocks of 4096 leave 4048 frames. After that n is 0 and the
      // end is signalled instead.
      long n = std::min(4096L, nFrames - nDone);
      if (n <= 0) {
        // Zero samples tell the encoder that the signal is over. It then marks its last packet,
        // and the page carrying that mark sets bEos and ends the outer loop.
        vorbis_analysis_wrote(&vd, 0);
      } else {
        float** pp = vorbis_analysis_buffer(&vd, int(n));
        for (long i = 0; i < n; i++) {
          double t = double(nDone + i) / kRate;
          double chord = 0.2 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(2 * M_PI * 277.2 * t) +
                         0.1 * std::sin(2 * M_PI * 329.6 * t);
          // The pitch heard is the derivative of the phase, 200 + 80 * t, so the sweep climbs from
          // 200 Hz to 14600 Hz at 180 s.
          double sweep = 0.1 * std::sin(2 * M_PI * (200 + 40 * t) * t);
          // Unsigned wrap-around is part of the generator. The top 24 bits scale to a value from 0
          // up to 1, giving noise within 0.01 of zero, the same on every run.
          nNoise = nNoise * 1664525u + 1013904223u;
          double noise = 0.02 * (double(nNoise >> 8) / double(1 << 24) - 0.5);
          pp[0][i] = float(chord + sweep + noise);
          pp[1][i] = float(chord - sweep + noise);
        }
        vorbis_analysis_wrote(&vd, int(n));
        nDone += n;
      }
      // One write can yield no block or several, so the encoder is drained before more samples go
      // in.
      while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        ogg_packet pk;
        while (vorbis_bitrate_flushpacket(&vd, &pk)) {
          ogg_stream_packetin(&os, &pk);
          while (ogg_stream_pageout(&os, &page)) {
            put(page);
            if (ogg_page_eos(&page)) bEos = true;
          }
        }
      }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
  }
  *pdwPcmBytes = s_dwPcm;
  return s_Item;
}

void BM_OursOggDecode(benchmark::State& state) {
  DWORD dwPcm = 0;
  const std::vector<uint8_t>& item = Track3Min(&dwPcm);
  for (auto _ : state) {
    WAVEFORMATEX* pFormat = nullptr;
    void* pPcm = nullptr;
    DWORD dwSize = 0;
    // The decoder hands over two malloc blocks, freed in each iteration, so their allocation is
    // part of the measured time.
    if (DecodeOggToPcm(item.data(), DWORD(item.size()), &pFormat, &pPcm, &dwSize) != OGG_DECODE_OK) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(pPcm);
    std::free(pFormat);
    std::free(pPcm);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * dwPcm);
}

struct PeerSource {
  const uint8_t* p;
  size_t n, pos;
};

// Follows fread: only whole items are copied and their count is returned, 0 meaning the end. With
// 10 bytes left and a size of 4, it copies 8 bytes and returns 2. The size must not be zero.
size_t PeerRead(void* out, size_t size, size_t count, void* src) {
  PeerSource* s = static_cast<PeerSource*>(src);
  size_t n = std::min(count, (s->n - s->pos) / size);
  std::memcpy(out, s->p + s->pos, n * size);
  s->pos += n * size;
  return n;
}

// libvorbisfile's own decoding to 16-bit samples into a block of the final size.
void BM_PeerOggDecode(benchmark::State& state) {
  DWORD dwPcm = 0;
  const std::vector<uint8_t>& item = Track3Min(&dwPcm);
  for (auto _ : state) {
    PeerSource src = {item.data(), item.size(), 0};
    // With no seek callback libvorbisfile treats the source as a plain stream, and with no close
    // callback ov_clear leaves the borrowed bytes alone.
    ov_callbacks cb = {PeerRead, nullptr, nullptr, nullptr};
    OggVorbis_File vf;
    if (ov_open_callbacks(&src, &vf, nullptr, 0, cb) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    char* pPcm = static_cast<char*>(std::malloc(dwPcm));
    DWORD dwDone = 0;
    int nLink = 0;
    while (dwDone < dwPcm) {
      // ov_read may return less than asked, so the loop advances by what came back. The request is
      // capped by the space left, which keeps writes inside the block.
      long n = ov_read(&vf, pPcm + dwDone, int(std::min<DWORD>(8192, dwPcm - dwDone)), 0, 2, 1, &nLink);
      // OV_HOLE is negative too, so it must be tested before the general stop: a gap in the data
      // is skipped, other errors end the loop.
      if (n == OV_HOLE) continue;
      if (n <= 0) break;
      dwDone += DWORD(n);
    }
    std::memset(pPcm + dwDone, 0, dwPcm - dwDone);
    ov_clear(&vf);
    benchmark::DoNotOptimize(pPcm);
    std::free(pPcm);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * dwPcm);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("BM_Ours/ogg_decode_3min", BM_OursOggDecode)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Peer/ogg_decode_3min", BM_PeerOggDecode)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
