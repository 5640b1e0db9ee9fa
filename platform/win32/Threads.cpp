// Kernel objects (threads, events), waits and critical sections, on POSIX threads.
#include "win32/internal/Common.h"

#include <chrono>
#include <condition_variable>
#include <pthread.h>
#include <unistd.h>

namespace trwin {

namespace {
// Maps handles to shared kernel objects and builds threads, events and critical sections on
// pthreads and the standard mutexes. An object guards its state with its own mutex, and waiters
// sleep on its condition variable until a flag changes. Calls take a shared_ptr from the table
// first, so closing a handle elsewhere cannot destroy an object in use. A new thread also holds a
// reference to its own object, and CreateThread waits for it to report its id before returning.
// Critical sections stay outside the table and keep their lock behind the caller's Impl pointer.
HandleTable<KernelObject>& Kernel() {
  static HandleTable<KernelObject> table(0x40);
  return table;
}

// Waits on cv until done() or the timeout; INFINITE waits for ever.
template <typename Pred>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD ms, Pred done) {
  // INFINITE needs its own path because wait_for would take it as a finite number of milliseconds.
  // Both forms test done() first, so a timeout of 0 is a plain check of the state.
  if (ms == INFINITE) {
    cv.wait(lock, done);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(ms), done);
}
}  // namespace

HANDLE AddKernelObject(std::shared_ptr<KernelObject> obj) { return (HANDLE)Kernel().Add(std::move(obj)); }

std::shared_ptr<KernelObject> GetKernelObject(HANDLE h) { return Kernel().Get((uintptr_t)h); }

void RemoveKernelObject(HANDLE h) { Kernel().Remove((uintptr_t)h); }

}  // namespace trwin

namespace {

using trwin::KernelObject;

// Pseudo handle of GetCurrentThread.
const HANDLE kCurrentThread = (HANDLE)(LONG_PTR)-2;
// The priority as the thread itself sees it through the pseudo handle; access through a real
// handle uses ThreadObject::priority.
thread_local int t_priority = THREAD_PRIORITY_NORMAL;

struct ThreadObject : KernelObject {
  std::mutex mutex;
  std::condition_variable cv;
  bool started = false;  // false while created suspended
  bool finished = false;
  // A pthread may be joined or detached once, not both. Wait and OnClose claim that step by
  // setting this flag under the mutex.
  bool reaped = false;   // joined or detached
  DWORD exitCode = STILL_ACTIVE;
  DWORD threadId = 0;
  int priority = THREAD_PRIORITY_NORMAL;
  pthread_t thread{};
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID param = nullptr;

  DWORD Wait(DWORD ms) override {
    std::unique_lock<std::mutex> lock(mutex);
    if (!trwin::WaitFor(cv, lock, ms, [&] { return finished; })) return WAIT_TIMEOUT;
    if (!reaped) {
      // The flag is set before the lock is released, so a second waiter skips the join. Joining
      // without the lock lets other threads go on querying this object meanwhile.
      reaped = true;
      lock.unlock();
      pthread_join(thread, nullptr);
    }
    return WAIT_OBJECT_0;
  }

  void OnClose() override {
    // The thread runs on; its object stays alive through the reference the thread holds.
    std::lock_guard<std::mutex> lock(mutex);
    if (!reaped && started) {
      reaped = true;
      pthread_detach(thread);
    }
  }
};

// Carries a shared_ptr through the void pointer of pthread_create. ThreadMain frees it once the
// thread runs; CreateThread frees it if the thread could not be created.
struct ThreadStart {
  std::shared_ptr<ThreadObject> self;
};

void* ThreadMain(void* arg) {
  std::shared_ptr<ThreadObject> self = static_cast<ThreadStart*>(arg)->self;
  delete static_cast<ThreadStart*>(arg);
  {
    std::unique_lock<std::mutex> lock(self->mutex);
    // Publishing the id releases CreateThread, which waits for a non-zero value. The thread then
    // holds here until started is set, so a suspended thread has an id but has not run the
    // caller's function.
    self->threadId = GetCurrentThreadId();
    self->cv.notify_all();
    self->cv.wait(lock, [&] { return self->started; });
    // Picks up a priority that was set through the handle while the thread was still held back.
    t_priority = self->priority;
  }
  DWORD code = self->start(self->param);
  {
    std::lock_guard<std::mutex> lock(self->mutex);
    // The exit code is stored together with finished under the lock, so whoever sees finished also
    // sees the right code.
    self->exitCode = code;
    self->finished = true;
  }
  self->cv.notify_all();
  return nullptr;
}

struct EventObject : KernelObject {
  std::mutex mutex;
  std::condition_variable cv;
  bool manualReset = false;
  bool signaled = false;

  // An auto-reset event is cleared under the same lock that saw it signaled, so one SetEvent lets
  // one waiter through. A manual-reset event stays signaled until ResetEvent.
  DWORD Wait(DWORD ms) override {
    std::unique_lock<std::mutex> lock(mutex);
    if (!trwin::WaitFor(cv, lock, ms, [&] { return signaled; })) return WAIT_TIMEOUT;
    if (!manualReset) signaled = false;
    return WAIT_OBJECT_0;
  }
};

// Null for an unknown handle and also for a handle of another kind, such as an event. The callers
// turn both into ERROR_INVALID_HANDLE.
std::shared_ptr<ThreadObject> ThreadOf(HANDLE h) {
  return std::dynamic_pointer_cast<ThreadObject>(trwin::GetKernelObject(h));
}

}  // namespace

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                           LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto obj = std::make_shared<ThreadObject>();
  obj->start = lpStartAddress;
  obj->param = lpParameter;
  // With CREATE_SUSPENDED the pthread is still created at once, but it stops inside ThreadMain
  // until ResumeThread.
  obj->started = (dwCreationFlags & CREATE_SUSPENDED) == 0;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // NOTE: Windows takes tiny stacks (10 KB); below 256 KB glibc or libcurl would overflow it.
  size_t stack = dwStackSize < 256 * 1024 ? 256 * 1024 : dwStackSize;
  pthread_attr_setstacksize(&attr, stack);
  auto* start = new ThreadStart{obj};
  int rc = pthread_create(&obj->thread, &attr, ThreadMain, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete start;
    SetLastError(trwin::ErrnoToWin32(rc));
    return nullptr;
  }
  {
    std::unique_lock<std::mutex> lock(obj->mutex);
    // Without this wait lpThreadId could receive 0, since the new thread fills in the id itself.
    obj->cv.wait(lock, [&] { return obj->threadId != 0; });
  }
  if (lpThreadId) *lpThreadId = obj->threadId;
  return trwin::AddKernelObject(obj);
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
  auto t = ThreadOf(hThread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return (DWORD)-1;
  }
  std::lock_guard<std::mutex> lock(t->mutex);
  // Being held back is a flag and not a counter, so the previous suspend count is 1 for a thread
  // still waiting to start and 0 otherwise.
  DWORD previous = t->started ? 0 : 1;
  t->started = true;
  t->cv.notify_all();
  return previous;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  auto obj = trwin::GetKernelObject(hHandle);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  DWORD r = obj->Wait(dwMilliseconds);
  if (r == WAIT_FAILED) SetLastError(ERROR_INVALID_HANDLE);
  return r;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
  auto obj = trwin::GetKernelObject(hObject);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // OnClose runs before the table entry goes, and obj keeps the object alive through both steps. A
  // thread is not stopped by closing its handle.
  obj->OnClose();
  trwin::RemoveKernelObject(hObject);
  return TRUE;
}

DWORD WINAPI GetCurrentThreadId(void) {
  // Cached per thread, so the system call is made once. Linux thread ids are not 0, which
  // CreateThread and the free state of OwningThread rely on.
  static thread_local DWORD t_id = (DWORD)gettid();
  return t_id;
}

HANDLE WINAPI GetCurrentThread(void) { return kCurrentThread; }

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  // NOTE: Linux gives ordinary processes no way to raise a thread's priority; the value is kept
  // for GetThreadPriority and scheduling stays as it is.
  if (hThread == kCurrentThread) {
    t_priority = nPriority;
    return TRUE;
  }
  auto t = ThreadOf(hThread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(t->mutex);
  t->priority = nPriority;
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
  if (hThread == kCurrentThread) return t_priority;
  auto t = ThreadOf(hThread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  std::lock_guard<std::mutex> lock(t->mutex);
  return t->priority;
}

// A thread that returns the value of STILL_ACTIVE itself looks as if it were running, so a wait on
// the handle is the reliable way to see the end.
BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto t = ThreadOf(hThread);
  if (!t || !lpExitCode) {
    SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(t->mutex);
  *lpExitCode = t->finished ? t->exitCode : STILL_ACTIVE;
  return TRUE;
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
  if (lpName && *lpName) TR_NOT_IMPLEMENTED_ONCE("CreateEventA with a name");
  auto e = std::make_shared<EventObject>();
  e->manualReset = bManualReset != FALSE;
  e->signaled = bInitialState != FALSE;
  return trwin::AddKernelObject(e);
}

static std::shared_ptr<EventObject> EventOf(HANDLE h) {
  return std::dynamic_pointer_cast<EventObject>(trwin::GetKernelObject(h));
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
  auto e = EventOf(hEvent);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(e->mutex);
    // The flag stays set when nobody is waiting, so a later wait succeeds at once. Two calls
    // before a wait on an auto-reset event count as one.
    e->signaled = true;
  }
  // All waiters may pass a manual-reset event, while an auto-reset event lets one through, so
  // waking more would be wasted.
  if (e->manualReset)
    e->cv.notify_all();
  else
    e->cv.notify_one();
  return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
  auto e = EventOf(hEvent);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(e->mutex);
  e->signaled = false;
  return TRUE;
}

// ---- Critical sections ----

namespace {
std::recursive_mutex* LockOf(LPCRITICAL_SECTION cs) {
  // A section used before InitializeCriticalSection gets its lock on first use instead of
  // corrupting memory.
  void* impl = __atomic_load_n(&cs->Impl, __ATOMIC_ACQUIRE);
  if (impl) return static_cast<std::recursive_mutex*>(impl);
  auto* fresh = new std::recursive_mutex;
  void* expected = nullptr;
  // When two threads arrive together, one exchange succeeds. The loser deletes its own mutex and
  // uses the winner's, which the failed exchange has put into expected. This depends on Impl being
  // null before first use.
  if (__atomic_compare_exchange_n(&cs->Impl, &expected, (void*)fresh, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    return fresh;
  delete fresh;
  return static_cast<std::recursive_mutex*>(expected);
}
}  // namespace

// The fields are stored without synchronisation, so this has to finish before another thread can
// reach the section.
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  cs->Impl = new std::recursive_mutex;
  cs->RecursionCount = 0;
  cs->OwningThread = 0;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  // The owner and the count are changed after the lock is held. The mutex is recursive, so the
  // same thread may enter again and must then leave as often.
  LockOf(cs)->lock();
  cs->OwningThread = GetCurrentThreadId();
  ++cs->RecursionCount;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs || !LockOf(cs)->try_lock()) return FALSE;
  cs->OwningThread = GetCurrentThreadId();
  ++cs->RecursionCount;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs || !cs->Impl) return;
  // Leaving a section this thread does not own would unlock someone else's lock.
  if (cs->OwningThread != GetCurrentThreadId() || cs->RecursionCount <= 0) {
    trwin::Log("LeaveCriticalSection on a section this thread does not own");
    return;
  }
  // The owner has to be cleared before the unlock; afterwards the next thread may already have
  // written its own id. After two enters the first leave takes the count from 2 to 1 and keeps the
  // owner.
  if (--cs->RecursionCount == 0) cs->OwningThread = 0;
  static_cast<std::recursive_mutex*>(cs->Impl)->unlock();
}

// No thread may hold the section or wait for it, because destroying a locked mutex is undefined.
// Impl goes back to null, so a later enter would create a new lock through LockOf.
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs || !cs->Impl) return;
  delete static_cast<std::recursive_mutex*>(cs->Impl);
  cs->Impl = nullptr;
  cs->RecursionCount = 0;
  cs->OwningThread = 0;
}
