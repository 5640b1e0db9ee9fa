/*
 * Runs real threads against the Win32 thread, event and critical-section calls and checks wait
 * results, exit codes and lock ownership. Most thread procedures receive a Shared through their
 * LPVOID argument, react to its lock, event or stop flag, and return a fixed number. The test
 * waits for the thread and then reads that number back with GetExitCodeThread. Shared lives on the
 * test's stack, so the waits must finish before it goes out of scope.
 */
#include "Win32TestSupport.h"

#include <atomic>

namespace {

// Building a Shared does not initialise cs; a test that uses the lock must do so first. The
// counter is a plain long and relies on that lock, while stop is atomic because it is read and
// written without one. The go handle is not closed here; the test that sets it closes it.
struct Shared {
  CRITICAL_SECTION cs;
  long counter = 0;
  HANDLE go = nullptr;
  std::atomic<bool> stop{false};
};

// Each round enters the section twice and so must leave it twice, or the other workers would block
// for good.
DWORD WINAPI Adder(LPVOID p) {
  auto* s = static_cast<Shared*>(p);
  for (int i = 0; i < 20000; ++i) {
    EnterCriticalSection(&s->cs);
    EnterCriticalSection(&s->cs);  // recursive, as on Windows
    ++s->counter;
    LeaveCriticalSection(&s->cs);
    LeaveCriticalSection(&s->cs);
  }
  return 7;
}

// Turns the wait result into an exit code: 11 if the event was signalled, 12 for any other
// outcome.
DWORD WINAPI WaitForGo(LPVOID p) {
  auto* s = static_cast<Shared*>(p);
  return WaitForSingleObject(s->go, INFINITE) == WAIT_OBJECT_0 ? 11 : 12;
}

DWORD WINAPI SpinUntilStopped(LPVOID p) {
  auto* s = static_cast<Shared*>(p);
  while (!s->stop) Sleep(1);
  return 3;
}

}  // namespace

TEST(ThreadTest, WorkersShareACriticalSectionAndReportExitCodes) {
  Shared s;
  InitializeCriticalSection(&s.cs);
  HANDLE t[4];
  DWORD ids[4];
  for (int i = 0; i < 4; ++i) {
    t[i] = CreateThread(nullptr, 10240, Adder, &s, 0, &ids[i]);
    ASSERT_NE(t[i], nullptr);
    EXPECT_NE(ids[i], GetCurrentThreadId());
  }
  for (HANDLE h : t) {
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), (DWORD)WAIT_OBJECT_0);
    // Starts at 0 so that the 7 can only come from the call.
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(h));
  }
  // Reading without the lock is fine now that all four threads have ended: 4 * 20000 = 80000, with
  // no increment lost.
  EXPECT_EQ(s.counter, 80000);
  EXPECT_EQ(s.cs.RecursionCount, 0);
  DeleteCriticalSection(&s.cs);
}

TEST(ThreadTest, StopFlagAndJoinInsteadOfKilling) {
  Shared s;
  HANDLE h = CreateThread(nullptr, 0, SpinUntilStopped, &s, 0, nullptr);
  ASSERT_NE(h, nullptr);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(h, &code));
  // The thread cannot have ended yet, because stop is still false.
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(h, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_TIME_CRITICAL));
  EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_TIME_CRITICAL);
  // Must come before the endless wait, which would otherwise never return.
  s.stop = true;
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), (DWORD)WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 3u);
  CloseHandle(h);
}

TEST(ThreadTest, SuspendedThreadStartsOnResume) {
  Shared s;
  // The event is already set, so only the suspension can make the 20 ms wait below time out.
  s.go = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE h = CreateThread(nullptr, 0, WaitForGo, &s, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 20), (DWORD)WAIT_TIMEOUT);
  // ResumeThread returns the suspend count from before the call.
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), (DWORD)WAIT_OBJECT_0);
  CloseHandle(h);
  CloseHandle(s.go);
}

TEST(EventTest, ManualAndAutoReset) {
  HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_OBJECT_0) << "manual events stay set";
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), (DWORD)WAIT_TIMEOUT) << "auto events reset on a wait";

  Shared s;
  s.go = automatic;
  HANDLE h = CreateThread(nullptr, 0, WaitForGo, &s, 0, nullptr);
  // The order against the new thread's wait does not matter: an auto-reset event stays set until
  // one wait takes it.
  SetEvent(automatic);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), (DWORD)WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(h, &code);
  EXPECT_EQ(code, 11u);
  for (HANDLE x : {manual, automatic, h}) EXPECT_TRUE(CloseHandle(x));
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_FAILED);
}

TEST(CriticalSectionTest, TryEnterAndForeignLeave) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  BOOL otherGot = TRUE;
  HANDLE h = CreateThread(nullptr, 0,
                          [](LPVOID p) -> DWORD {
                            auto* c = static_cast<CRITICAL_SECTION*>(p);
                            // Leaving a section another thread owns must not release it.
                            LeaveCriticalSection(c);
                            // Had the foreign leave released the section, this would succeed and
                            // the exit code would be nonzero.
                            return TryEnterCriticalSection(c);
                          },
                          &cs, 0, nullptr);
  WaitForSingleObject(h, INFINITE);
  // Starts at 1 so that a failed read of the exit code fails the test too.
  DWORD code = 1;
  GetExitCodeThread(h, &code);
  otherGot = (BOOL)code;
  CloseHandle(h);
  EXPECT_FALSE(otherGot);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
}
