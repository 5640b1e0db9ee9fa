// The DirectSound stand-in's device and buffer semantics, on a manually mixed device.
#include <gtest/gtest.h>

#include <numeric>

#include "dsound_test_util.h"

using dsound_test::FakeWindow;
using dsound_test::ManualDevice;
using dsound_test::Pcm;

namespace {

// Consecutive values make a sample identify its own frame: with the default start, frame i holds i
// + 1.
std::vector<int16_t> Ramp(int n, int nStart = 1) {
  std::vector<int16_t> v(n);
  std::iota(v.begin(), v.end(), int16_t(nStart));
  return v;
}

TEST(DirectSoundCreateTest, BadArguments_GiveDirectSoundCodes) {
  DSoundExt_SetManualMixing(TRUE, 0);
  // A non-null start value makes the later null check meaningful: the refused call must have
  // cleared the pointer.
  LPDIRECTSOUND pDS = reinterpret_cast<LPDIRECTSOUND>(1);
  EXPECT_EQ(DirectSoundCreate(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
  int outer = 0;
  EXPECT_EQ(DirectSoundCreate(nullptr, &pDS, &outer), DSERR_NOAGGREGATION);
  EXPECT_EQ(pDS, nullptr);
  GUID guid{};
  EXPECT_EQ(DirectSoundCreate(&guid, &pDS, nullptr), DSERR_NODRIVER);

  ASSERT_EQ(DirectSoundCreate(nullptr, &pDS, nullptr), DS_OK);
  EXPECT_EQ(DSoundExt_GetMixRate(pDS), 44100u);
  // A window is required, and the level must be one of the defined values 1 to 4, so 0 and 5 fall
  // just outside.
  EXPECT_EQ(pDS->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DSERR_INVALIDPARAM);
  EXPECT_EQ(pDS->SetCooperativeLevel(FakeWindow(), 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(pDS->SetCooperativeLevel(FakeWindow(), 5), DSERR_INVALIDPARAM);
  EXPECT_EQ(pDS->SetCooperativeLevel(FakeWindow(), DSSCL_PRIORITY), DS_OK);
  // Creation leaves one reference, hence 2 after AddRef and 0 after the second Release.
  EXPECT_EQ(pDS->AddRef(), 2u);
  EXPECT_EQ(pDS->Release(), 1u);
  EXPECT_EQ(pDS->Release(), 0u);
  // Manual mixing is a global switch, so it is turned off again for whatever runs next.
  DSoundExt_SetManualMixing(FALSE, 0);
}

TEST_F(ManualDevice, CreateSoundBuffer_RefusesWhatDirectSoundRefuses) {
  struct Case {
    const char* pszName;
    WAVEFORMATEX format;
    DWORD dwBytes;
    DWORD dwFlags;
    DWORD dwDescSize;
    HRESULT hr;
  };
  WAVEFORMATEX adpcm = Pcm(1, 22050, 16);
  adpcm.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
  // A stereo 16-bit frame takes 4 bytes, so 2 contradicts the other fields.
  WAVEFORMATEX badAlign = Pcm(2, 22050, 16);
  badAlign.nBlockAlign = 2;
  // A refused row departs from a valid description in one respect, and the rate rows sit one step
  // outside 100 to 100000. The accepted size 20 is four DWORDs plus a 4-byte pointer, the layout
  // with 32-bit pointers.
  const Case aCases[] = {
      {"pcm16 mono", Pcm(1, 22050, 16), 1000, 0, sizeof(DSBUFFERDESC), DS_OK},
      {"32-bit record size", Pcm(2, 44100, 8), 1000, 0, 20, DS_OK},
      {"bad record size", Pcm(1, 22050, 16), 1000, 0, 16, DSERR_INVALIDPARAM},
      {"compressed", adpcm, 1000, 0, sizeof(DSBUFFERDESC), DSERR_BADFORMAT},
      {"three channels", Pcm(3, 22050, 16), 1200, 0, sizeof(DSBUFFERDESC), DSERR_BADFORMAT},
      {"24 bits", Pcm(1, 22050, 24), 1200, 0, sizeof(DSBUFFERDESC), DSERR_BADFORMAT},
      {"rate too low", Pcm(1, 99, 16), 1000, 0, sizeof(DSBUFFERDESC), DSERR_BADFORMAT},
      {"rate too high", Pcm(1, 100001, 16), 1000, 0, sizeof(DSBUFFERDESC), DSERR_BADFORMAT},
      {"block align", badAlign, 1000, 0, sizeof(DSBUFFERDESC), DSERR_BADFORMAT},
      {"too small", Pcm(1, 22050, 16), 2, 0, sizeof(DSBUFFERDESC), DSERR_INVALIDPARAM},
      {"too large", Pcm(1, 22050, 16), DSBSIZE_MAX + 1, 0, sizeof(DSBUFFERDESC), DSERR_INVALIDPARAM},
      {"hardware", Pcm(1, 22050, 16), 1000, DSBCAPS_LOCHARDWARE, sizeof(DSBUFFERDESC), DSERR_UNSUPPORTED},
  };
  for (const Case& c : aCases) {
    WAVEFORMATEX f = c.format;
    DSBUFFERDESC desc{};
    desc.dwSize = c.dwDescSize;
    desc.dwFlags = c.dwFlags;
    desc.dwBufferBytes = c.dwBytes;
    desc.lpwfxFormat = &f;
    // Starts non-null so that the check after a refusal shows the pointer was cleared.
    LPDIRECTSOUNDBUFFER p = reinterpret_cast<LPDIRECTSOUNDBUFFER>(1);
    EXPECT_EQ(m_pDS->CreateSoundBuffer(&desc, &p, nullptr), c.hr) << c.pszName;
    if (c.hr == DS_OK) {
      ASSERT_NE(p, nullptr) << c.pszName;
      p->Release();
    } else {
      EXPECT_EQ(p, nullptr) << c.pszName;
    }
  }
  // A buffer that is not the primary has to come with a format.
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwBufferBytes = 100;
  LPDIRECTSOUNDBUFFER p = nullptr;
  EXPECT_EQ(m_pDS->CreateSoundBuffer(&desc, &p, nullptr), DSERR_INVALIDPARAM) << "no format";
  EXPECT_EQ(m_pDS->CreateSoundBuffer(nullptr, &p, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(ManualDevice, Lock_PastTheEnd_WrapsIntoTwoRegions) {
  LPDIRECTSOUNDBUFFER p = Make(Pcm(1, 44100, 16), nullptr, 400);
  ASSERT_NE(p, nullptr);
  LPVOID p1 = nullptr, p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // Bytes 300 to 499 are asked of a 400-byte buffer: 300 to 399 form region 1, and the other 100
  // continue at offset 0 as region 2.
  ASSERT_EQ(p->Lock(300, 200, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 100u);
  EXPECT_EQ(n2, 100u);
  EXPECT_EQ(static_cast<BYTE*>(p1) - static_cast<BYTE*>(p2), 300) << "region 2 starts at the buffer's start";
  EXPECT_EQ(p->Unlock(p1, n1, p2, n2), DS_OK);

  // The request ends exactly at the buffer's end, so there is no wrap and region 2 comes back null
  // with size 0.
  ASSERT_EQ(p->Lock(0, 400, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 400u);
  EXPECT_EQ(p2, nullptr);
  EXPECT_EQ(n2, 0u);
  EXPECT_EQ(p->Unlock(p1, n1, p2, n2), DS_OK);

  ASSERT_EQ(p->Lock(123, 7, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(n1 + n2, 400u) << "the whole buffer, whatever the size asked";
  EXPECT_EQ(p->Unlock(p1, n1, p2, n2), DS_OK);

  // Valid offsets run from 0 to 399, and a lock may cover between one byte and the whole buffer.
  EXPECT_EQ(p->Lock(400, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(p->Lock(0, 401, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(p->Lock(0, 0, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(p->Lock(300, 200, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM) << "no room for region 2";
  int other = 0;
  EXPECT_EQ(p->Unlock(&other, 4, nullptr, 0), DSERR_INVALIDPARAM);
  // A refused Unlock must leave the lock in place: the bad size fails, the right one then works,
  // and a third call finds nothing locked.
  ASSERT_EQ(p->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(p->Unlock(p1, 500, nullptr, 0), DSERR_INVALIDPARAM) << "past the end";
  EXPECT_EQ(p->Unlock(p1, n1, nullptr, 0), DS_OK);
  EXPECT_EQ(p->Unlock(p1, n1, nullptr, 0), DSERR_INVALIDCALL) << "nothing locked";
}

TEST_F(ManualDevice, OneShot_PlaysToItsEnd_StopsAndRewinds) {
  LPDIRECTSOUNDBUFFER p = MakeMono16(Ramp(1000));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Status(p), 0u);
  ASSERT_EQ(p->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(Status(p), DWORD(DSBSTATUS_PLAYING));
  // Cursors count bytes while Pull counts frames, so 400 frames of mono 16-bit sound move the
  // cursor to 800.
  Pull(400);
  EXPECT_EQ(PlayCursor(p), 800u);
  DWORD dwWrite = 0;
  p->GetCurrentPosition(nullptr, &dwWrite);
  EXPECT_GT(dwWrite, 800u) << "the write cursor leads while playing";

  // Playing again does not rewind.
  ASSERT_EQ(p->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(PlayCursor(p), 800u);
  // The output is interleaved stereo, so frame i has its left sample at 2 * i. After 400 frames
  // the next sample is 401, and the 600 that remain end at index 2 * 599.
  std::vector<int16_t> out = Pull(700);
  EXPECT_EQ(out[0], 401);
  EXPECT_EQ(out[2 * 599], 1000) << "the last sample";
  EXPECT_EQ(out[2 * 600], 0) << "silence after the end";
  EXPECT_EQ(Status(p), 0u);
  // Reaching the end rewinds the buffer, unlike Stop, which keeps the position.
  EXPECT_EQ(PlayCursor(p), 0u);

  // A new play starts from the beginning.
  ASSERT_EQ(p->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(Pull(1)[0], 1);
}

TEST_F(ManualDevice, Looping_WrapsAndStopKeepsThePosition) {
  LPDIRECTSOUNDBUFFER p = MakeMono16(Ramp(100));
  ASSERT_EQ(p->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Status(p), DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  // 250 frames are two full rounds of 100 plus 50, so the last sample is 50 and the cursor stands
  // at 50 * 2 = 100 bytes.
  std::vector<int16_t> out = Pull(250);
  EXPECT_EQ(out[2 * 99], 100);
  EXPECT_EQ(out[2 * 100], 1) << "wrapped to the start";
  EXPECT_EQ(out[2 * 249], 50);
  EXPECT_EQ(PlayCursor(p), 100u);
  ASSERT_EQ(p->Stop(), DS_OK);
  EXPECT_EQ(Status(p), 0u);
  EXPECT_EQ(PlayCursor(p), 100u) << "Stop does not rewind";
  // The buffer holds 100 samples of 2 bytes, so 201 lies past its end.
  EXPECT_EQ(p->SetCurrentPosition(201), DSERR_INVALIDPARAM);
  ASSERT_EQ(p->SetCurrentPosition(21), DS_OK);
  EXPECT_EQ(PlayCursor(p), 20u) << "kept on a frame boundary";
  ASSERT_EQ(p->Play(0, 0, 0), DS_OK);
  // Byte 20 is the start of frame 10, which holds 11.
  EXPECT_EQ(Pull(1)[0], 11);
}

TEST_F(ManualDevice, Controls_CheckRangesAndCaps) {
  LPDIRECTSOUNDBUFFER p = MakeMono16(Ramp(100));
  // Flags of 0 ask for no controls, so this buffer serves as the one that must refuse them.
  LPDIRECTSOUNDBUFFER pPlain = MakeMono16(Ramp(100), 0);
  LONG l = 1;
  DWORD dw = 1;
  EXPECT_EQ(p->GetVolume(&l), DS_OK);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(p->GetPan(&l), DS_OK);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(p->GetFrequency(&dw), DS_OK);
  EXPECT_EQ(dw, 44100u);

  struct Case {
    const char* pszName;
    // Plain function pointers let one table drive three setters; the lambdas below capture nothing
    // and convert to this type.
    HRESULT (*pfn)(LPDIRECTSOUNDBUFFER, LONG);
    LONG lValue;
    HRESULT hr;
  };
  auto vol = [](LPDIRECTSOUNDBUFFER b, LONG v) { return b->SetVolume(v); };
  auto pan = [](LPDIRECTSOUNDBUFFER b, LONG v) { return b->SetPan(v); };
  auto freq = [](LPDIRECTSOUNDBUFFER b, LONG v) { return b->SetFrequency(DWORD(v)); };
  const Case aCases[] = {
      {"volume min", vol, -10000, DS_OK},     {"volume max", vol, 0, DS_OK},
      {"volume low", vol, -10001, DSERR_INVALIDPARAM}, {"volume high", vol, 1, DSERR_INVALIDPARAM},
      {"pan left", pan, -10000, DS_OK},       {"pan right", pan, 10000, DS_OK},
      {"pan past left", pan, -10001, DSERR_INVALIDPARAM}, {"pan past right", pan, 10001, DSERR_INVALIDPARAM},
      {"freq min", freq, 100, DS_OK},         {"freq max", freq, 100000, DS_OK},
      {"freq low", freq, 99, DSERR_INVALIDPARAM}, {"freq high", freq, 100001, DSERR_INVALIDPARAM},
  };
  for (const Case& c : aCases) {
    EXPECT_EQ(c.pfn(p, c.lValue), c.hr) << c.pszName;
    // The missing control is reported even for values that are out of range, so that check takes
    // precedence over the range check.
    EXPECT_EQ(c.pfn(pPlain, c.lValue), DSERR_CONTROLUNAVAIL) << c.pszName << " without the control";
  }
  // The last accepted rate was 100000, so reading 44100 afterwards shows that the original rate
  // really came back.
  ASSERT_EQ(p->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  EXPECT_EQ(p->GetFrequency(&dw), DS_OK);
  EXPECT_EQ(dw, 44100u) << "0 restores the format's rate";
  EXPECT_EQ(pPlain->GetVolume(&l), DSERR_CONTROLUNAVAIL);
}

TEST_F(ManualDevice, Duplicate_SharesSamplesButNotPositionOrVolume) {
  LPDIRECTSOUNDBUFFER p = MakeMono16(Ramp(100));
  // Set before duplicating, to show that the duplicate copies the current volume and not the
  // default.
  ASSERT_EQ(p->SetVolume(-600), DS_OK);
  LPDIRECTSOUNDBUFFER pDup = nullptr;
  ASSERT_EQ(m_pDS->DuplicateSoundBuffer(p, &pDup), DS_OK);
  m_Buffers.push_back(pDup);
  LONG l = 0;
  EXPECT_EQ(pDup->GetVolume(&l), DS_OK);
  EXPECT_EQ(l, -600) << "a duplicate starts with the original's settings";
  ASSERT_EQ(pDup->SetVolume(0), DS_OK);
  EXPECT_EQ(p->GetVolume(&l), DS_OK);
  EXPECT_EQ(l, -600) << "and keeps its own";

  // Writing through the original shows in the duplicate: the memory is one.
  LPVOID p1, p2;
  DWORD n1, n2;
  // Two bytes are exactly the first sample; the rest of the ramp stays as it was.
  ASSERT_EQ(p->Lock(0, 2, &p1, &n1, &p2, &n2, 0), DS_OK);
  *static_cast<int16_t*>(p1) = -777;
  ASSERT_EQ(p->Unlock(p1, n1, p2, n2), DS_OK);
  ASSERT_EQ(pDup->Play(0, 0, 0), DS_OK);
  // The duplicate's volume was put back to 0, so the samples arrive unscaled. Ten frames move its
  // cursor by 20 bytes.
  std::vector<int16_t> out = Pull(10);
  EXPECT_EQ(out[0], -777);
  EXPECT_EQ(out[2], 2);
  EXPECT_EQ(PlayCursor(pDup), 20u);
  EXPECT_EQ(PlayCursor(p), 0u) << "own position";
  EXPECT_EQ(Status(p), 0u);

  // The duplicate outlives the original's release.
  m_Buffers.erase(m_Buffers.begin());
  // p was the first buffer made, so begin() is its entry. It is taken off the list because its
  // last reference is dropped here.
  EXPECT_EQ(p->Release(), 0u);
  // Ten frames have been played, so the next sample is 11, read from memory that must still exist.
  EXPECT_EQ(Pull(1)[0], 11);

  EXPECT_EQ(m_pDS->DuplicateSoundBuffer(nullptr, &pDup), DSERR_INVALIDPARAM);
}

TEST_F(ManualDevice, Buffer_OutlivesItsDevice) {
  LPDIRECTSOUNDBUFFER p = MakeMono16(Ramp(100));
  EXPECT_EQ(p->AddRef(), 2u);
  EXPECT_EQ(p->Release(), 1u);
  ASSERT_EQ(p->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(m_pDS->Release(), 0u);
  // The last device reference is gone, so the pointer must not be used again. The buffer has to
  // keep what it needs by itself.
  m_pDS = nullptr;
  EXPECT_EQ(Status(p), DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  EXPECT_EQ(p->Stop(), DS_OK);
}

TEST_F(ManualDevice, PrimaryBuffer_FormatNeedsPriorityLevel) {
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  // A primary is described by its flag alone, without size or format.
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  LPDIRECTSOUNDBUFFER pPrimary = nullptr;
  ASSERT_EQ(m_pDS->CreateSoundBuffer(&desc, &pPrimary, nullptr), DS_OK);
  m_Buffers.push_back(pPrimary);
  WAVEFORMATEX f{};
  DWORD dw = 0;
  ASSERT_EQ(pPrimary->GetFormat(&f, sizeof(f), &dw), DS_OK);
  EXPECT_EQ(f.nChannels, 2);
  EXPECT_EQ(f.wBitsPerSample, 16);
  const WAVEFORMATEX want = Pcm(2, 22050, 16);
  // Changing the output format needs priority level; the same call succeeds once the level has
  // been raised.
  EXPECT_EQ(pPrimary->SetFormat(&want), DSERR_PRIOLEVELNEEDED);
  ASSERT_EQ(m_pDS->SetCooperativeLevel(FakeWindow(), DSSCL_PRIORITY), DS_OK);
  ASSERT_EQ(pPrimary->SetFormat(&want), DS_OK);
  ASSERT_EQ(pPrimary->GetFormat(&f, sizeof(f), &dw), DS_OK);
  EXPECT_EQ(f.nSamplesPerSec, 22050u);
  const WAVEFORMATEX bad = Pcm(6, 22050, 16);
  EXPECT_EQ(pPrimary->SetFormat(&bad), DSERR_BADFORMAT);
  LPVOID p1, p2;
  DWORD n1, n2;
  // Priority level is enough for SetFormat but not for writing to the primary directly.
  EXPECT_EQ(pPrimary->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_PRIOLEVELNEEDED);
  LPDIRECTSOUNDBUFFER pDup = nullptr;
  EXPECT_EQ(m_pDS->DuplicateSoundBuffer(pPrimary, &pDup), DSERR_INVALIDCALL);

  LPDIRECTSOUNDBUFFER p = MakeMono16(Ramp(10));
  // SetFormat belongs to the primary; an ordinary buffer keeps the format it was created with.
  EXPECT_EQ(p->SetFormat(&want), DSERR_INVALIDCALL);
  // The description still has the primary flag, so adding a format is what makes it invalid.
  desc.lpwfxFormat = &f;
  EXPECT_EQ(m_pDS->CreateSoundBuffer(&desc, &pDup, nullptr), DSERR_INVALIDPARAM) << "a primary takes no format";
}

TEST_F(ManualDevice, Background_MutesButKeepsPlaying_UnlessGlobalFocus) {
  // The levels 1000 and 10 differ so much that the mixed value tells which buffers were heard.
  std::vector<int16_t> samples(100, 1000);
  LPDIRECTSOUNDBUFFER pNormal = MakeMono16(samples);
  LPDIRECTSOUNDBUFFER pGlobal = MakeMono16(std::vector<int16_t>(100, 10), DSBCAPS_GLOBALFOCUS);
  ASSERT_EQ(pNormal->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(pGlobal->Play(0, 0, 0), DS_OK);
  DSoundExt_SetForeground(FALSE);
  EXPECT_FALSE(DSoundExt_IsForeground());
  std::vector<int16_t> out = Pull(50);
  EXPECT_EQ(out[0], 10) << "only the global-focus buffer is heard";
  // 50 frames of 2 bytes: muting affects the sound, not the progress.
  EXPECT_EQ(PlayCursor(pNormal), 100u) << "the muted buffer still advances";
  // Foreground state is global, so this also puts it back for later tests. With both buffers
  // audible the samples add up to 1010.
  DSoundExt_SetForeground(TRUE);
  out = Pull(1);
  EXPECT_EQ(out[0], 1010);
}

}  // namespace
