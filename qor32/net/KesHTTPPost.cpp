// One asynchronous HTTP request in seven steps, the callback-record pool and the status callback.
#include "net/KesHTTPPost.h"

#include <cinttypes>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/LogFile.h"
#include "net/KesNetClock.h"

namespace {

// NOTE: the workers pause in real time: Sleep follows the frame timer's fake clock in tests, and
// the network must not move the game's time.
void RealSleep(int nMs) { std::this_thread::sleep_for(std::chrono::milliseconds(nMs)); }

struct CStatusName {
  DWORD dwCode;
  const char* pszName;
};
// Searched from the top by KesHttpStatusName; a code without a row is reported as an unknown
// status.
const CStatusName s_aStatusNames[] = {
    {KESHTTP_NONE, "none"},
    {KESHTTP_COMPLETED, "completed"},
    {KESHTTP_WAITING_OPEN, "waiting open"},
    {KESHTTP_WAITING_CREATE, "waiting create"},
    {KESHTTP_WAITING_SEND_REQUEST, "waiting send request"},
    {KESHTTP_WAITING_END_REQUEST, "waiting end request"},
    {KESHTTP_WAITING_READ_FILE, "waiting read file"},
    {KESHTTP_ERROR_UNKNOWN, "error unknown"},
    {KESHTTP_ERROR_INVALID_PARAMETERS, "error invalid parameters"},
    {KESHTTP_ERROR_NO_MEMORY, "error no memory"},
    {KESHTTP_ERROR_NO_SERVER, "error no server"},
    {KESHTTP_ERROR_NO_INTERNET, "error no internet"},
    {KESHTTP_ERROR_STATUS_CALLBACK_FAILED, "error status callback failed"},
    {KESHTTP_ERROR_SEND_REQUEST_FAILED, "error send request failed"},
    {KESHTTP_ERROR_END_REQUEST_FAILED, "error end request failed"},
    {KESHTTP_ERROR_NOT_INITIALIZED, "error not initialized"},
    {KESHTTP_ERROR_CREATE_FAILED, "error create failed"},
    {KESHTTP_ERROR_OPEN_FAILED, "error open failed"},
    {KESHTTP_ERROR_BUSY, "error busy"},
    {KESHTTP_ERROR_THREAD_CREATE_FAILED, "error thread create failed"},
    {KESHTTP_ERROR_ALREADY_INITIALIZED, "error already initialized"},
    {KESHTTP_ERROR_READ_FILE_FAILED, "error read file failed"},
    {KESHTTP_ERROR_QUERY_INFO_FAILED, "error query info failed"},
    {KESHTTP_ERROR_TIMEOUT, "error timeout"},
    {KESHTTP_ERROR_NO_CALLBACK_CONTEXT_INFO_REC, "error no callback context info rec"},
    {KESHTTP_INITIALIZED, "initialized"},
    {KESHTTP_STARTING_POST, "starting post"},
};

// The pool is never destroyed: request objects in static storage may return records during exit.
struct CRecordPool {
  CKesHTTPCallbackRecord aRecords[KESHTTP_POOL_SIZE];
  // Guards nLastGiven and the handing out of records. Where a record's own lock is needed too,
  // this one is taken first; the opposite order could deadlock.
  CRITICAL_SECTION Lock;
  // Index of the record handed out last; -1 makes the first search start at record 0.
  int nLastGiven;
  CRecordPool() : nLastGiven(-1) {
    InitializeCriticalSection(&Lock);
    for (auto& r : aRecords) {
      // The zeroing has to come before the lock is initialised, because it would wipe a live
      // critical section. Later resets go through ClearNotices, which leaves the lock alone.
      memset((void*)&r, 0, sizeof r);
      InitializeCriticalSection(&r.m_Lock);
    }
  }
};
CRecordPool& Pool() {
  static CRecordPool* s_pPool = new CRecordPool;
  return *s_pPool;
}

// Request objects between Init and Term. At zero the status callback returns before it looks at
// its context.
volatile LONG g_nLiveObjects = 0;

// Decides from the address alone and never reads through p, so any context value can be tested.
// The remainder rejects addresses inside the array that are not the start of a record.
bool IsPoolRecord(const void* p) {
  CRecordPool& pool = Pool();
  const char* pc = static_cast<const char*>(p);
  const char* pBegin = reinterpret_cast<const char*>(&pool.aRecords[0]);
  const char* pEnd = reinterpret_cast<const char*>(&pool.aRecords[KESHTTP_POOL_SIZE]);
  return pc >= pBegin && pc < pEnd && (pc - pBegin) % sizeof(CKesHTTPCallbackRecord) == 0;
}

// Called before an asynchronous call is started, not after it: the notice can arrive on another
// thread before the call has returned, and clearing then would lose it. It also keeps an earlier
// call's notice from being taken for the new one.
void ClearRecord(CKesHTTPCallbackRecord* p) {
  EnterCriticalSection(&p->m_Lock);
  p->ClearNotices();
  LeaveCriticalSection(&p->m_Lock);
}

// Reads a record's completion: true when the awaited notice came, with its result.
bool TakeNotice(CKesHTTPCallbackRecord* p, bool bHandleCreated, DWORD_PTR* pdwResult) {
  EnterCriticalSection(&p->m_Lock);
  // Connect and open request wait for a handle-created notice, whose result is the handle. Send,
  // write, end and read wait for request-complete. Counter and result are read under one hold of
  // the lock, so they are not mixed from two notices.
  bool bCame = bHandleCreated ? p->m_nHandleCreated > 0 : p->m_nRequestComplete > 0;
  *pdwResult = p->m_dwResult;
  LeaveCriticalSection(&p->m_Lock);
  return bCame;
}

// Valid only directly after the WinINet call that failed, since another API call may replace the
// thread's last error.
bool IsPending() { return GetLastError() == ERROR_IO_PENDING; }

// ---- The seven steps ----

class COpenStep : public CKesHTTPStep {
public:
  void Enter(CKesHTTPPost* p) override {
    // A repeated Post opens a fresh session; the one before it is closed, not leaked.
    if (p->m_hSession) InternetCloseHandle(p->m_hSession);
    // The asynchronous flag on the session lets the later calls return at once with
    // ERROR_IO_PENDING. This step itself has no waiting state: it either moves on or fails within
    // Enter.
    p->m_hSession = InternetOpenA("KES", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    if (!p->m_hSession) {
      p->SetStatus(KESHTTP_ERROR_NO_INTERNET);
      return;
    }
    // Installed before any connection exists, because handles made from the session inherit its
    // callback.
    if (InternetSetStatusCallback(p->m_hSession, KesHttpStatusCallback) == INTERNET_INVALID_STATUS_CALLBACK) {
      InternetCloseHandle(p->m_hSession);
      p->m_hSession = nullptr;
      p->SetStatus(KESHTTP_ERROR_STATUS_CALLBACK_FAILED);
      return;
    }
    p->m_Steps.Advance();
  }
};

class CConnectStep : public CKesHTTPStep {
public:
  void Enter(CKesHTTPPost* p) override {
    // Set before the call, since Poll looks for the notice only in this status.
    p->SetStatus(KESHTTP_WAITING_OPEN);
    ClearRecord(p->m_pConnRecord);
    HINTERNET h = InternetConnectA(p->m_hSession, p->m_sUrl, INTERNET_DEFAULT_HTTP_PORT, nullptr, nullptr,
                                   INTERNET_SERVICE_HTTP, 0, (DWORD_PTR)p->m_pConnRecord);
    // WinINet may hand over the handle at once even in asynchronous mode; then no notice is
    // awaited and the next step starts inside this call.
    if (h) {
      p->m_hConnection = h;
      p->m_Steps.Advance();
    } else if (!IsPending()) {
      p->SetStatus(KESHTTP_ERROR_NO_INTERNET);
    }
  }
  void Poll(CKesHTTPPost* p) override {
    if (p->GetStatusUnlocked() != KESHTTP_WAITING_OPEN) return;
    DWORD_PTR dwResult;
    if (!TakeNotice(p->m_pConnRecord, true, &dwResult)) return;
    if (!dwResult) {
      p->SetStatus(KESHTTP_ERROR_OPEN_FAILED);
      return;
    }
    // For a call that was pending, the handle comes only through the notice. It is stored before
    // Advance because the next step opens its request on it.
    p->m_hConnection = (HINTERNET)dwResult;
    p->m_Steps.Advance();
  }
};

class COpenRequestStep : public CKesHTTPStep {
public:
  void Enter(CKesHTTPPost* p) override {
    ClearRecord(p->m_pRequestRecord);
    HINTERNET h = HttpOpenRequestA(p->m_hConnection, p->m_sVerb, p->m_sFile, nullptr, nullptr,
                                   p->m_apszAcceptTypes, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE,
                                   (DWORD_PTR)p->m_pRequestRecord);
    if (h) {
      // Set before moving on: a send, write or end that finishes at once leaves the status alone,
      // so this value can stand until the read step sets its own.
      p->SetStatus(KESHTTP_WAITING_CREATE);
      p->m_hRequest = h;
      p->m_Steps.Advance();
    } else if (IsPending()) {
      p->SetStatus(KESHTTP_WAITING_CREATE);
    } else {
      p->SetStatus(KESHTTP_ERROR_CREATE_FAILED);
      // No request handle exists yet, so only the connection needs closing.
      p->CloseConnection();
    }
  }
  void Poll(CKesHTTPPost* p) override {
    // With a request handle already stored, a notice must not replace it.
    if (p->GetStatusUnlocked() != KESHTTP_WAITING_CREATE || p->m_hRequest) return;
    DWORD_PTR dwResult;
    if (!TakeNotice(p->m_pRequestRecord, true, &dwResult)) return;
    if (!dwResult) {
      p->SetStatus(KESHTTP_ERROR_CREATE_FAILED);
      p->CloseConnection();
      return;
    }
    p->m_hRequest = (HINTERNET)dwResult;
    p->m_Steps.Advance();
  }
};

// Send, write and end share the wait for a request-complete notice with a non-zero result.
class CCompletionStep : public CKesHTTPStep {
public:
  CCompletionStep(DWORD dwWaiting, DWORD dwFailure) : m_dwWaiting(dwWaiting), m_dwFailure(dwFailure) {}
  void Poll(CKesHTTPPost* p) override {
    if (!m_bPending || p->GetStatusUnlocked() != m_dwWaiting) return;
    DWORD_PTR dwResult;
    if (!TakeNotice(p->m_pRequestRecord, false, &dwResult)) return;
    // Cleared before Advance, so one notice moves the list on by only one step.
    m_bPending = false;
    if (!dwResult) {
      p->SetStatus(m_dwFailure);
      p->CloseRequestAndConnection();
      return;
    }
    p->m_Steps.Advance();
  }

protected:
  // The outcome of the step's call: at once, pending or failed.
  void Started(CKesHTTPPost* p, BOOL bOk) {
    // The step objects are built once in Init and serve later Posts too, so a request that timed
    // out here can have left the flag set.
    m_bPending = false;
    if (bOk) {
      // This enters the next step from within the current one, so calls that finish at once can
      // carry the request through several steps in a single pump.
      p->m_Steps.Advance();
    } else if (IsPending()) {
      p->SetStatus(m_dwWaiting);
      m_bPending = true;
    } else {
      p->SetStatus(m_dwFailure);
      p->CloseRequestAndConnection();
    }
  }
  DWORD m_dwWaiting, m_dwFailure;
  // True from a call that returned pending until its notice is taken; Poll does nothing without
  // it.
  bool m_bPending = false;
};

class CSendStep : public CCompletionStep {
public:
  CSendStep() : CCompletionStep(KESHTTP_WAITING_SEND_REQUEST, KESHTTP_ERROR_SEND_REQUEST_FAILED) {}
  void Enter(CKesHTTPPost* p) override {
    // Measured when the request is sent, through the caller's own pointer, so the text must stay
    // valid and unchanged after Post has returned.
    p->m_dwDataLength = (DWORD)strlen(p->m_pszData);
    // A member and not a local, because a pending send can outlast this method.
    INTERNET_BUFFERSA& b = p->m_SendBuffers;
    memset(&b, 0, sizeof b);
    b.dwStructSize = sizeof b;
    b.lpcszHeader = p->m_sHeaders;
    b.dwHeadersLength = (DWORD)p->m_sHeaders.GetLength();
    b.dwHeadersTotal = b.dwHeadersLength;
    // Announces the full body size with the headers; the body itself follows in the write step.
    b.dwBufferTotal = p->m_dwDataLength;
    ClearRecord(p->m_pRequestRecord);
    Started(p, HttpSendRequestExA(p->m_hRequest, &b, nullptr, 0, (DWORD_PTR)p->m_pRequestRecord));
  }
};

class CWriteStep : public CCompletionStep {
public:
  CWriteStep() : CCompletionStep(KESHTTP_WAITING_SEND_REQUEST, KESHTTP_ERROR_SEND_REQUEST_FAILED) {}
  void Enter(CKesHTTPPost* p) override {
    p->m_dwWritten = 0;
    ClearRecord(p->m_pRequestRecord);
    // WinINet may fill m_dwWritten after this call returns, so the counter lives in the request
    // object. The data is still the caller's buffer and has to last as long.
    Started(p, InternetWriteFile(p->m_hRequest, p->m_pszData, p->m_dwDataLength, &p->m_dwWritten));
  }
};

class CEndStep : public CCompletionStep {
public:
  CEndStep() : CCompletionStep(KESHTTP_WAITING_END_REQUEST, KESHTTP_ERROR_END_REQUEST_FAILED) {}
  void Enter(CKesHTTPPost* p) override {
    ClearRecord(p->m_pRequestRecord);
    // Completes the sending side. The read step can query the reply's status and length only after
    // this has finished.
    Started(p, HttpEndRequestA(p->m_hRequest, nullptr, HSR_INITIATE, (DWORD_PTR)p->m_pRequestRecord));
  }
};

class CReadStep : public CKesHTTPStep {
public:
  void Enter(CKesHTTPPost* p) override {
    p->SetStatus(KESHTTP_WAITING_READ_FILE);
    p->m_dwReceived = 0;
    p->m_bReadPending = false;
    p->m_bProbing = false;
    // -1 stands for a reply that gives no length; its end then shows only as a read of zero bytes.
    p->m_nContentLength = -1;
    // An error page is no reply: only a 200 answer is read.
    DWORD dwCode = 0, dwSize = sizeof dwCode;
    if (!HttpQueryInfoA(p->m_hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwCode, &dwSize, nullptr) ||
        dwCode != 200) {
      Fail(p, "status", dwCode);
      return;
    }
    DWORD dwLength = 0;
    dwSize = sizeof dwLength;
    if (HttpQueryInfoA(p->m_hRequest, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &dwLength, &dwSize,
                       nullptr))
      p->m_nContentLength = dwLength;
  }

  void Poll(CKesHTTPPost* p) override {
    if (p->GetStatusUnlocked() != KESHTTP_WAITING_READ_FILE) return;
    // A call of Poll either starts one read or collects the pending one, then returns, so long
    // replies arrive over several pumps.
    if (!p->m_bReadPending) {
      ClearRecord(p->m_pRequestRecord);
      INTERNET_BUFFERSA& b = p->m_ReadBuffers;
      memset(&b, 0, sizeof b);
      b.dwStructSize = sizeof b;
      if (p->m_bProbing) {
        // The caller's buffer is full here. One byte read into a separate variable tells whether
        // the reply goes on without overwriting anything.
        b.lpvBuffer = &p->m_chProbe;
        b.dwBufferLength = 1;
      } else {
        b.lpvBuffer = p->m_pszResponse + p->m_dwReceived;
        // One byte stays reserved for the closing NUL: a 1024-byte buffer with 1000 received asks
        // for at most 23 more.
        b.dwBufferLength = p->m_dwResponseSize - p->m_dwReceived - 1;
      }
      if (InternetReadFileExA(p->m_hRequest, &b, 0, (DWORD_PTR)p->m_pRequestRecord)) {
        // WinINet replaces the requested size in dwBufferLength with the number of bytes it read.
        Count(p, b.dwBufferLength);
      } else if (IsPending()) {
        p->m_bReadPending = true;
      } else {
        p->SetStatus(KESHTTP_ERROR_READ_FILE_FAILED);
        p->CloseRequestAndConnection();
      }
      return;
    }
    DWORD_PTR dwResult;
    if (!TakeNotice(p->m_pRequestRecord, false, &dwResult)) return;
    p->m_bReadPending = false;
    if (!dwResult) {
      p->SetStatus(KESHTTP_ERROR_READ_FILE_FAILED);
      p->CloseRequestAndConnection();
      return;
    }
    Count(p, p->m_ReadBuffers.dwBufferLength);
  }

private:
  void Count(CKesHTTPPost* p, DWORD dwRead) {
    if (p->m_bProbing) {
      // Nothing followed the full buffer, so the reply had fitted exactly.
      if (dwRead == 0)
        Complete(p);
      else
        Fail(p, "longer than the buffer", p->m_dwResponseSize);
      return;
    }
    // With a 1024-byte buffer, 1023 received bytes count as full. A stated length of 1023 then
    // completes the reply, 5000 refuses it, and no stated length leads to the one-byte probe.
    p->m_dwReceived += dwRead;
    int64_t nLength = p->m_nContentLength;
    if (dwRead == 0) {
      // The server ended early: 300 bytes of a stated 500 are refused and not passed on as a whole
      // reply.
      if (nLength >= 0 && p->m_dwReceived < nLength)
        Fail(p, "shorter than its length", (DWORD)p->m_dwReceived);
      else
        Complete(p);
    } else if (p->m_dwReceived >= p->m_dwResponseSize - 1) {
      // A full buffer is a whole reply only when nothing more follows.
      if (nLength == (int64_t)p->m_dwReceived)
        Complete(p);
      else if (nLength >= 0)
        Fail(p, "longer than the buffer", p->m_dwResponseSize);
      else
        p->m_bProbing = true;
    }
  }
  void Complete(CKesHTTPPost* p) {
    p->CloseRequestAndConnection();
    // Reads always leave one byte free, so this index is at most m_dwResponseSize - 1.
    p->m_pszResponse[p->m_dwReceived] = 0;
    // Set last, after the text has its NUL, because callers take this status as the sign that the
    // reply can be read.
    p->SetStatus(KESHTTP_COMPLETED);
  }
  void Fail(CKesHTTPPost* p, const char* pszWhy, DWORD dwValue) {
    Printf(p->m_pLog, "CKesHTTPPost::Read : reply refused (%s %u) sUrl=%s\n", pszWhy, dwValue, (LPCSTR)p->m_sUrl);
    p->CloseRequestAndConnection();
    // The part received so far stays in the buffer as a terminated string, so callers must go by
    // the status and not by the text.
    p->m_pszResponse[p->m_dwReceived < p->m_dwResponseSize ? p->m_dwReceived : p->m_dwResponseSize - 1] = 0;
    p->SetStatus(KESHTTP_ERROR_READ_FILE_FAILED);
  }
};

}  // namespace

const char* KesHttpStatusName(DWORD dwStatus) {
  for (const auto& row : s_aStatusNames)
    if (row.dwCode == dwStatus) return row.pszName;
  return "unknown status";
}

// Resets only what the callback reports; lock, owner, kind and in-use mark stay. The caller holds
// m_Lock.
void CKesHTTPCallbackRecord::ClearNotices() {
  m_dwLastStatus = 0;
  m_dwLastError = 0;
  m_dwResult = 0;
  m_nHandleCreated = 0;
  m_nRequestComplete = 0;
  m_nReceivingResponse = 0;
  m_nResponseReceived = 0;
  m_dwExtra = 0;
}

CKesHTTPCallbackRecord* KesHttpTakeCallbackRecord() {
  CRecordPool& pool = Pool();
  EnterCriticalSection(&pool.Lock);
  CKesHTTPCallbackRecord* pFound = nullptr;
  int n = pool.nLastGiven;
  // The search begins after the record given last and wraps at the end of the array, so that
  // record is tried last. When all are taken the result is null.
  for (int i = 0; i < KESHTTP_POOL_SIZE + 1 && !pFound; ++i) {
    n = n >= KESHTTP_POOL_SIZE - 1 ? 0 : n + 1;
    if (!pool.aRecords[n].m_bInUse) {
      pFound = &pool.aRecords[n];
      pFound->m_bInUse = true;
      pool.nLastGiven = n;
    }
  }
  LeaveCriticalSection(&pool.Lock);
  return pFound;
}

void KesHttpReturnCallbackRecord(CKesHTTPCallbackRecord* pRecord) {
  if (!pRecord || !IsPoolRecord(pRecord)) return;
  CRecordPool& pool = Pool();
  EnterCriticalSection(&pool.Lock);
  // Taking the record's lock as well waits for a callback that is writing to it. Once the owner is
  // null, later notices for this record are dropped.
  EnterCriticalSection(&pRecord->m_Lock);
  pRecord->m_pOwner = nullptr;
  pRecord->m_bInUse = false;
  LeaveCriticalSection(&pRecord->m_Lock);
  LeaveCriticalSection(&pool.Lock);
}

int KesHttpRecordsInUse() {
  CRecordPool& pool = Pool();
  EnterCriticalSection(&pool.Lock);
  int n = 0;
  for (auto& r : pool.aRecords) n += r.m_bInUse ? 1 : 0;
  LeaveCriticalSection(&pool.Lock);
  return n;
}

int KesHttpLiveObjects() { return (int)g_nLiveObjects; }

// Can run on WinINet's own threads, so it only stores what happened in the record and never
// touches the request object. The steps find the notice when they are next polled.
void CALLBACK KesHttpStatusCallback(HINTERNET, DWORD_PTR dwContext, DWORD dwInternetStatus, LPVOID lpvInfo,
                                    DWORD dwInfoLength) {
  if (g_nLiveObjects <= 0 || !dwContext || !IsPoolRecord((void*)dwContext)) return;
  CKesHTTPCallbackRecord* r = (CKesHTTPCallbackRecord*)dwContext;
  // The info block is read as a result only when it is large enough to hold one.
  const INTERNET_ASYNC_RESULT* pResult =
      lpvInfo && dwInfoLength >= sizeof(INTERNET_ASYNC_RESULT) ? (const INTERNET_ASYNC_RESULT*)lpvInfo : nullptr;
  EnterCriticalSection(&r->m_Lock);
  // A record that was returned, or whose request was aborted, has no owner; its late notices end
  // here.
  if (r->m_bInUse && r->m_pOwner) {
    switch (dwInternetStatus) {
      case INTERNET_STATUS_HANDLE_CREATED:
        r->m_dwLastStatus = dwInternetStatus;
        if (pResult) {
          r->m_dwResult = pResult->dwResult;
          // A zero error leaves an error stored earlier in place, unlike the request-complete case
          // below.
          if (pResult->dwError) r->m_dwLastError = pResult->dwError;
        }
        r->m_nHandleCreated++;
        r->m_dwExtra = 0;
        break;
      case INTERNET_STATUS_REQUEST_COMPLETE:
        r->m_dwLastStatus = dwInternetStatus;
        r->m_dwLastError = pResult ? pResult->dwError : 0;
        // A notice without a result block counts as 0, which the waiting steps treat as failure.
        r->m_dwResult = pResult ? pResult->dwResult : 0;
        r->m_nRequestComplete++;
        r->m_dwExtra = 0;
        break;
      case INTERNET_STATUS_RECEIVING_RESPONSE:
        r->m_nReceivingResponse++;
        r->m_dwLastError = 0;
        r->m_dwResult = 0;
        r->m_dwExtra = 0;
        break;
      case INTERNET_STATUS_RESPONSE_RECEIVED:
        r->m_nResponseReceived++;
        r->m_dwLastError = 0;
        r->m_dwResult = 0;
        r->m_dwExtra = lpvInfo && dwInfoLength >= sizeof(DWORD) ? *(const DWORD*)lpvInfo : 0;
        break;
      default:
        break;
    }
  }
  LeaveCriticalSection(&r->m_Lock);
}

// ---- Step list ----

CKesHTTPStepList::CKesHTTPStepList() : m_nCurrent(-1), m_nCount(0), m_apSteps(), m_pOwner(nullptr) {}
CKesHTTPStepList::~CKesHTTPStepList() { Free(); }

bool CKesHTTPStepList::Build(CKesHTTPPost* pOwner) {
  Free();
  m_pOwner = pOwner;
  // The order is part of the protocol: each step uses the handles left by those before it, first
  // the session, then the connection, then the request.
  m_apSteps[0] = new COpenStep;
  m_apSteps[1] = new CConnectStep;
  m_apSteps[2] = new COpenRequestStep;
  m_apSteps[3] = new CSendStep;
  m_apSteps[4] = new CWriteStep;
  m_apSteps[5] = new CEndStep;
  m_apSteps[6] = new CReadStep;
  m_nCount = 7;
  // No step has been entered yet; the first Pump enters step 0.
  m_nCurrent = -1;
  return true;
}

void CKesHTTPStepList::Free() {
  for (int i = 0; i < m_nCount; ++i) delete m_apSteps[i];
  // A count of zero is what retires the slots: Pump and a second Free then do nothing.
  m_nCount = 0;
  m_nCurrent = -1;
}

void CKesHTTPStepList::Pump() {
  if (m_nCount == 0) return;
  if (m_nCurrent < 0) Advance();
  // The index is read after Advance, because steps that finish at once may already have moved it
  // on; the poll goes to whichever step is now current.
  if (m_nCurrent >= 0 && m_nCurrent < m_nCount) m_apSteps[m_nCurrent]->Poll(m_pOwner);
}

void CKesHTTPStepList::Advance() {
  if (m_nCurrent >= m_nCount - 1) return;
  if (m_nCurrent >= 0) m_apSteps[m_nCurrent]->Leave(m_pOwner);
  // Raised before Enter is called. Enter may call Advance again, and that nested call must start
  // from the new step.
  ++m_nCurrent;
  m_apSteps[m_nCurrent]->Enter(m_pOwner);
}

// ---- Request object ----

CKesHTTPPost::CKesHTTPPost()
    : m_bInitialized(false),
      m_bWorkerRunning(false),
      m_nMode(0),
      m_apszAcceptTypes{"*/*", nullptr},
      m_nTimeOut(0),
      m_hSession(nullptr),
      m_hConnection(nullptr),
      m_hRequest(nullptr),
      m_nStartTime(0),
      m_pszData(nullptr),
      m_dwDataLength(0),
      m_pszResponse(nullptr),
      m_dwResponseSize(0),
      m_Lock(),
      m_hThread(nullptr),
      m_dwThreadId(0),
      m_pConnRecord(nullptr),
      m_pRequestRecord(nullptr),
      m_dwStatus(KESHTTP_NONE),
      m_bStopRequested(false),
      m_bWorkerFinished(false),
      m_pLog(nullptr),
      m_SendBuffers(),
      m_ReadBuffers(),
      m_dwWritten(0),
      m_dwReceived(0),
      m_bReadPending(false),
      m_bProbing(false),
      m_chProbe(0),
      m_nContentLength(-1) {}

CKesHTTPPost::~CKesHTTPPost() { Term(); }

// Only mode 3 has a worker thread and an initialised critical section. In mode 2 the caller drives
// the request through Pump and this does nothing.
void CKesHTTPPost::Lock() {
  if (m_nMode == 3) EnterCriticalSection(&m_Lock);
}
void CKesHTTPPost::Unlock() {
  if (m_nMode == 3) LeaveCriticalSection(&m_Lock);
}

DWORD CKesHTTPPost::Init(LPCSTR pszUrl, LPCSTR pszFile, int nMode, int64_t nTimeOut, LPCSTR pszVerb) {
  if (m_bInitialized) return KESHTTP_ERROR_ALREADY_INITIALIZED;
  if (!pszUrl || !*pszUrl || !pszFile || !*pszFile || (nMode != 2 && nMode != 3) || nTimeOut < 1)
    return KESHTTP_ERROR_INVALID_PARAMETERS;
  m_sUrl = pszUrl;
  m_sFile = pszFile;
  m_sVerb = pszVerb && *pszVerb ? pszVerb : "POST";
  m_sHeaders = "Content-Type: application/x-www-form-urlencoded";
  Printf(m_pLog, "CKesHTTPPost::Init sUrl=%s sFile=%s nMode=%i nTimeOut=%i\n", pszUrl, pszFile, nMode, (int)nTimeOut);
  CKesHTTPCallbackRecord* pConn = KesHttpTakeCallbackRecord();
  // A request needs two records. The second is taken only after the first, and if it is not to be
  // had the first goes back, so a failed Init keeps none.
  CKesHTTPCallbackRecord* pReq = pConn ? KesHttpTakeCallbackRecord() : nullptr;
  if (!pReq) {
    KesHttpReturnCallbackRecord(pConn);
    return KESHTTP_ERROR_NO_CALLBACK_CONTEXT_INFO_REC;
  }
  CKesHTTPCallbackRecord* apRecords[2] = {pConn, pReq};
  for (int i = 0; i < 2; ++i) {
    EnterCriticalSection(&apRecords[i]->m_Lock);
    apRecords[i]->m_pOwner = this;
    apRecords[i]->m_nKind = i + 1;
    apRecords[i]->ClearNotices();
    LeaveCriticalSection(&apRecords[i]->m_Lock);
  }
  m_pConnRecord = pConn;
  m_pRequestRecord = pReq;
  m_nMode = nMode;
  m_nTimeOut = nTimeOut;
  if (m_nMode == 3) InitializeCriticalSection(&m_Lock);
  m_nStartTime = KesNetTimeSeconds();
  // Raised before any WinINet call is made, as the callback ignores notices while the count is
  // zero.
  InterlockedIncrement(&g_nLiveObjects);
  m_Steps.Build(this);
  m_bInitialized = true;
  m_dwStatus = KESHTTP_INITIALIZED;
  // Success is KESHTTP_INITIALIZED, not KESHTTP_NONE.
  return m_dwStatus;
}

// The caller holds the lock. The worker sets its finished flag under that lock and does not take
// it again afterwards, so waiting here while holding it cannot deadlock.
void CKesHTTPPost::JoinFinishedWorker() {
  if (m_bWorkerRunning && m_bWorkerFinished && m_hThread) {
    // The worker has left its loop; joining it now takes no longer than its return.
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    m_bWorkerRunning = false;
  }
}

DWORD CKesHTTPPost::Post(LPCSTR pszData, char* pszResponse, DWORD dwResponseSize) {
  if (!m_bInitialized) return KESHTTP_ERROR_NOT_INITIALIZED;
  if (!pszData || !pszResponse || dwResponseSize < 1) return KESHTTP_ERROR_INVALID_PARAMETERS;
  Lock();
  JoinFinishedWorker();
  if (m_bWorkerRunning || KesHttpIsWaiting(m_dwStatus)) {
    Unlock();
    return KESHTTP_ERROR_BUSY;
  }
  // NOTE: the length of the data is logged, never the data: it holds player names and addresses.
  Printf(m_pLog,
         "CKesHTTPPost::Post m_sUrl=%s m_sFile=%s m_nMode=%i m_nTimeOut=%" PRId64
         " sData=%p sResponse=%p dwResponseSize=%u nDataLength=%u\n",
         (LPCSTR)m_sUrl, (LPCSTR)m_sFile, m_nMode, m_nTimeOut, (const void*)pszData, (void*)pszResponse,
         dwResponseSize, (unsigned)strlen(pszData));
  // Both pointers are kept, not copied: the data and the response buffer have to live until the
  // request has ended or been aborted.
  m_pszData = pszData;
  m_pszResponse = pszResponse;
  m_dwResponseSize = dwResponseSize;
  m_pszResponse[0] = 0;
  m_Steps.Reset();
  // Handles of an earlier request were closed by the step that ended it.
  m_hConnection = nullptr;
  m_hRequest = nullptr;
  m_dwReceived = 0;
  m_dwStatus = KESHTTP_STARTING_POST;
  // The time limit runs from this Post, not from Init.
  m_nStartTime = KesNetTimeSeconds();
  if (m_nMode == 3) {
    // The flags are set before the thread exists. The worker's first act is to take the lock, so
    // it sees the complete new state only after Unlock below.
    m_bStopRequested = false;
    m_bWorkerFinished = false;
    m_bWorkerRunning = true;
    m_hThread = CreateThread(nullptr, 10240, WorkerThread, this, 0, &m_dwThreadId);
    if (!m_hThread) {
      // Without a thread nobody would ever clear this flag, and each later Post would return busy.
      m_bWorkerRunning = false;
      m_dwStatus = KESHTTP_ERROR_THREAD_CREATE_FAILED;
    }
  }
  DWORD dwStatus = m_dwStatus;
  Unlock();
  return dwStatus;
}

DWORD CKesHTTPPost::Pump() {
  if (!m_bInitialized) return KESHTTP_ERROR_NOT_INITIALIZED;
  // In mode 3 the worker pumps the steps, so a call here only reports the status.
  if (m_nMode == 3) return GetStatus();
  // Only a request still under way can time out; a finished one keeps its outcome.
  bool bUnderWay = KesHttpIsWaiting(m_dwStatus) || m_dwStatus == KESHTTP_STARTING_POST;
  if (bUnderWay && IsTimedOut()) {
    CloseRequestAndConnection();
    m_dwStatus = KESHTTP_ERROR_TIMEOUT;
  } else if (bUnderWay) {
    m_Steps.Pump();
  }
  return m_dwStatus;
}

DWORD CKesHTTPPost::GetStatus() {
  if (!m_bInitialized) return KESHTTP_ERROR_NOT_INITIALIZED;
  Lock();
  // Asking for the status also joins a finished worker and closes its handle.
  JoinFinishedWorker();
  DWORD dwStatus = m_dwStatus;
  Unlock();
  return dwStatus;
}

// The limit itself still counts as in time: started at 100 with a limit of 30, the request lives
// at 130 and times out at 131.
bool CKesHTTPPost::IsTimedOut() const { return KesNetTimeSeconds() > m_nStartTime + m_nTimeOut; }

DWORD WINAPI CKesHTTPPost::WorkerThread(LPVOID pParam) {
  CKesHTTPPost* p = static_cast<CKesHTTPPost*>(pParam);
  EnterCriticalSection(&p->m_Lock);
  while (!p->m_bStopRequested) {
    bool bUnderWay = KesHttpIsWaiting(p->m_dwStatus) || p->m_dwStatus == KESHTTP_STARTING_POST;
    if (!bUnderWay) break;
    if (p->IsTimedOut()) {
      p->CloseRequestAndConnection();
      p->m_dwStatus = KESHTTP_ERROR_TIMEOUT;
      break;
    }
    p->m_Steps.Pump();
    // Ending in the same hold of the lock keeps a finished status and a finished worker together.
    if (!KesHttpIsWaiting(p->m_dwStatus) && p->m_dwStatus != KESHTTP_STARTING_POST) break;
    // The lock is free only during the pause, so Post, GetStatus and Abort get their turn between
    // rounds.
    LeaveCriticalSection(&p->m_Lock);
    RealSleep(50);
    EnterCriticalSection(&p->m_Lock);
  }
  // Each way out of the loop arrives here with the lock held, as JoinFinishedWorker requires.
  p->m_bWorkerFinished = true;
  LeaveCriticalSection(&p->m_Lock);
  return 0;
}

void CKesHTTPPost::Abort() {
  if (m_nMode == 3 && m_bWorkerRunning && m_hThread) {
    EnterCriticalSection(&m_Lock);
    SetThreadPriority(m_hThread, THREAD_PRIORITY_TIME_CRITICAL);
    m_bStopRequested = true;
    for (int i = 0; i < 10 && !m_bWorkerFinished; ++i) {
      // Released on each round because the worker needs the lock to notice the stop flag.
      LeaveCriticalSection(&m_Lock);
      RealSleep(10);
      EnterCriticalSection(&m_Lock);
    }
    // Has to be free before the join: a worker that is still pausing takes it once more before it
    // ends.
    LeaveCriticalSection(&m_Lock);
    // NOTE: a worker is never killed: it sees the stop flag within one 50 ms round, since none of
    // its calls blocks, so this join is bounded.
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    m_bWorkerRunning = false;
  }
  CKesHTTPCallbackRecord* apRecords[2] = {m_pConnRecord, m_pRequestRecord};
  for (CKesHTTPCallbackRecord* r : apRecords) {
    if (!r) continue;
    EnterCriticalSection(&r->m_Lock);
    // Detached before the handles are closed, so notices caused by the closing are dropped.
    r->m_pOwner = nullptr;
    LeaveCriticalSection(&r->m_Lock);
  }
  CloseRequestAndConnection();
}

void CKesHTTPPost::Term() {
  if (!m_bInitialized) return;
  // Ends the worker first; the lock, the steps and the records below are all in its use while it
  // runs.
  Abort();
  if (m_nMode == 3) DeleteCriticalSection(&m_Lock);
  if (m_hSession) InternetCloseHandle(m_hSession);
  m_hSession = nullptr;
  m_sUrl.Empty();
  m_sFile.Empty();
  m_sVerb.Empty();
  m_Steps.Free();
  InterlockedDecrement(&g_nLiveObjects);
  // Returned only after the handles are closed, since another request may take the records at
  // once.
  KesHttpReturnCallbackRecord(m_pConnRecord);
  KesHttpReturnCallbackRecord(m_pRequestRecord);
  m_pConnRecord = m_pRequestRecord = nullptr;
  m_pszData = nullptr;
  m_pszResponse = nullptr;
  m_bInitialized = false;
  m_dwStatus = KESHTTP_NONE;
}

void CKesHTTPPost::CloseRequestAndConnection() {
  // The request goes before the connection it was opened on. Cleared handles are skipped, so
  // repeated calls do no harm.
  if (m_hRequest) InternetCloseHandle(m_hRequest);
  m_hRequest = nullptr;
  CloseConnection();
}

void CKesHTTPPost::CloseConnection() {
  if (m_hConnection) InternetCloseHandle(m_hConnection);
  m_hConnection = nullptr;
}
