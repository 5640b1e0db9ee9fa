// Server jobs on one worker thread: attempts over rotating hosts, reply checks and unscrambling.
#include "net/KesServerPost.h"

#include <cstdlib>
#include <chrono>
#include <cstring>
#include <thread>
#include <new>

#include "app/LogFile.h"
#include "net/KesEnc.h"
#include "net/KesNetClock.h"

namespace {

// NOTE: the workers pause in real time: Sleep follows the frame timer's fake clock in tests, and
// the network must not move the game's time.
void RealSleep(int nMs) { std::this_thread::sleep_for(std::chrono::milliseconds(nMs)); }

CKesServerPost s_ServerPost;

// The copy comes from malloc, so it must be released with FreeText or free, not delete. Null in
// gives null out, which keeps an absent optional text apart from an empty one.
char* CopyText(const char* psz) {
  if (!psz) return nullptr;
  size_t n = strlen(psz);
  char* p = (char*)malloc(n + 1);
  if (p) memcpy(p, psz, n + 1);
  return p;
}

// Takes the pointer by reference and clears it, so a second release of the same field does nothing
// and a recycled job starts with null texts.
void FreeText(char*& p) {
  free(p);
  p = nullptr;
}

// A reply's first characters for the log: printable ASCII only, at most 80 of them.
void QuoteReply(const char* psz, char* pszOut, size_t nRoom) {
  size_t n = 0;
  // The test n + 1 < nRoom keeps one place for the terminator, so nRoom must be at least 1. A null
  // reply gives an empty string.
  for (; psz && psz[n] && n < 80 && n + 1 < nRoom; ++n) {
    unsigned char c = (unsigned char)psz[n];
    // Line breaks and control characters turn into '?', so a server's reply cannot split or forge
    // a log line.
    pszOut[n] = c >= 32 && c < 127 ? (char)c : '?';
  }
  pszOut[n] = 0;
}

}  // namespace

CKesServerPost* g_pServerPost = &s_ServerPost;

CKesServerPost::CKesServerPost()
    : m_bInitialized(false),
      m_bWorkerRunning(false),
      m_Lock(),
      m_hThread(nullptr),
      m_dwThreadId(0),
      m_pServers(nullptr),
      m_pActive(nullptr),
      m_pFree(nullptr),
      m_bStopRequested(false),
      m_bWorkerFinished(false),
      m_pLog(nullptr) {}

// Term returns at once when Init never ran or Term was already called, so destruction is harmless
// in either case.
CKesServerPost::~CKesServerPost() { Term(); }

// Sets up the lock and flags but starts no thread: passes then happen only when DoUpdateThread is
// called. With m_bWorkerRunning false, Term runs the stopping pass itself.
bool CKesServerPost::InitWithoutWorker() {
  if (m_bInitialized) return false;
  InitializeCriticalSection(&m_Lock);
  m_bStopRequested = false;
  m_bWorkerFinished = false;
  m_bInitialized = true;
  m_bWorkerRunning = false;
  return true;
}

bool CKesServerPost::Init() {
  if (m_bInitialized) return false;
  Printf(m_pLog, "CKesServerPost::Init\n");
  // Must come before CreateThread, because the new thread enters m_Lock as its first action.
  InitWithoutWorker();
  m_bWorkerRunning = true;
  m_hThread = CreateThread(nullptr, 10240, WorkerThread, this, 0, &m_dwThreadId);
  // Undone by hand, since Term would take the path without a worker and run a pass for nothing.
  // The object can be initialised again afterwards.
  if (!m_hThread) {
    m_bWorkerRunning = false;
    m_bInitialized = false;
    DeleteCriticalSection(&m_Lock);
    return false;
  }
  return true;
}

// Stops the passes first and frees the lists second, so nothing still pumps a request while its
// job is being deleted. Job pointers held by callers are dead after this, released or not.
void CKesServerPost::Term() {
  if (!m_bInitialized) return;
  Printf(m_pLog, "CKesServerPost::Term start\n");
  if (m_bWorkerRunning && m_hThread) {
    EnterCriticalSection(&m_Lock);
    SetThreadPriority(m_hThread, THREAD_PRIORITY_TIME_CRITICAL);
    m_bStopRequested = true;
    // Gives the worker up to 10 rounds of 10 ms to finish. The lock is left during each sleep
    // because the worker needs it for its stopping pass.
    for (int i = 0; i < 10 && !m_bWorkerFinished; ++i) {
      LeaveCriticalSection(&m_Lock);
      RealSleep(10);
      EnterCriticalSection(&m_Lock);
    }
    // The lock must be free before the join: the worker has to enter it once more to see the stop
    // flag, and would otherwise never end.
    LeaveCriticalSection(&m_Lock);
    // NOTE: never killed: the worker checks the stop flag after every pass and no pass blocks,
    // so this join ends within one 50 ms sleep.
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    m_bWorkerRunning = false;
  } else {
    // Without a worker, the stopping pass runs here.
    EnterCriticalSection(&m_Lock);
    Pass(KesNetTimeSeconds(), true);
    LeaveCriticalSection(&m_Lock);
  }
  EnterCriticalSection(&m_Lock);
  while (m_pServers) {
    CServerNode* pNode = m_pServers;
    m_pServers = pNode->m_pNext;
    pNode->m_pServer->Term();
    delete pNode->m_pServer;
    delete pNode;
  }
  // Held jobs are freed here too. FreeJob does not touch m_pServer, so it does not matter that the
  // servers are already gone.
  for (CKesServerJob** ppList : {&m_pActive, &m_pFree}) {
    while (*ppList) {
      CKesServerJob* pJob = *ppList;
      *ppList = pJob->m_pNext;
      FreeJob(pJob);
    }
  }
  LeaveCriticalSection(&m_Lock);
  DeleteCriticalSection(&m_Lock);
  m_bInitialized = false;
  m_bStopRequested = false;
  m_bWorkerFinished = false;
  Printf(m_pLog, "CKesServerPost::Term end\n");
}

DWORD WINAPI CKesServerPost::WorkerThread(LPVOID pParam) {
  CKesServerPost* p = static_cast<CKesServerPost*>(pParam);
  EnterCriticalSection(&p->m_Lock);
  for (;;) {
    // The flag is read before the pass and the same value decides the exit, so the loop ends only
    // after a full pass that ran with bStopping set and cancelled the active jobs.
    bool bStopping = p->m_bStopRequested;
    p->Pass(KesNetTimeSeconds(), bStopping);
    if (bStopping) break;
    // The lock is free only during this sleep; calls such as Post and GetJobState get their turn
    // here.
    LeaveCriticalSection(&p->m_Lock);
    RealSleep(50);
    EnterCriticalSection(&p->m_Lock);
  }
  p->m_bWorkerFinished = true;
  LeaveCriticalSection(&p->m_Lock);
  return 0;
}

// Runs a single pass at the caller's time nNow, which lets deadlines and intervals be driven
// without the worker.
void CKesServerPost::DoUpdateThread(int64_t nNow) {
  if (!m_bInitialized) return;
  EnterCriticalSection(&m_Lock);
  Pass(nNow, m_bStopRequested);
  LeaveCriticalSection(&m_Lock);
}

// Only queues the job; the next pass starts its first attempt. The texts are copied, but
// pszResponse is kept as a pointer, so that buffer must outlive the job's active time.
bool CKesServerPost::Post(LPCSTR pszURLSuffix, LPCSTR pszFileName, LPCSTR pszData, int nFlags, char* pszResponse,
                          int nResponseSize, CKesServerJob** ppJob, int nReserved, int nTimeOut, int nTries,
                          int nInterval, LPCSTR pszReserved) {
  if (ppJob) *ppJob = nullptr;
  if (!m_bInitialized || !pszURLSuffix || !*pszURLSuffix || !pszFileName || !*pszFileName || !pszData ||
      !*pszData || nTimeOut < 1 || nTries < 1 || nInterval < 1)
    return false;
  // Each attempt holds two of the 64 callback records.
  if (nTries > KESHTTP_POOL_SIZE / 2 || nResponseSize < 0 || (nResponseSize > 0 && !pszResponse)) return false;
  // NOTE: the data's length is logged, never the data: it carries names, addresses and GUIDs.
  Printf(m_pLog, "CKesServerPost::Post sURLSuffix=%s sFileName=%s, sData=(%u bytes) flags=%i\n", pszURLSuffix,
         pszFileName, (unsigned)strlen(pszData), nFlags);
  EnterCriticalSection(&m_Lock);
  CKesServerJob* pJob = CreateJob(pszURLSuffix, pszFileName, pszData, nFlags, pszResponse, nResponseSize, nReserved,
                                  nTimeOut, nTries, nInterval, pszReserved);
  if (pJob && ppJob) {
    // Set before the lock is left: otherwise a pass could finish and recycle the job before the
    // caller has stored its pointer. A held job must be given back with ReleaseJob.
    pJob->m_bHeld = true;
    *ppJob = pJob;
  }
  LeaveCriticalSection(&m_Lock);
  return pJob != nullptr;
}

// The caller holds the lock. Name and kind must both match, so one suffix can have a fixed server
// and a rotation side by side. Servers stay listed until Term, which is why jobs may keep a plain
// pointer to them.
CKesServer* CKesServerPost::FindServer(LPCSTR pszSuffix, bool bFixed, bool bMake) {
  for (CServerNode* p = m_pServers; p; p = p->m_pNext)
    if (p->m_pServer->IsRotation() == !bFixed && p->m_pServer->GetName().CompareNoCase(pszSuffix) == 0)
      return p->m_pServer;
  if (!bMake) return nullptr;
  CKesServer* pServer = bFixed ? (CKesServer*)new (std::nothrow) CFixedServer
                               : (CKesServer*)new (std::nothrow) CServerRotation;
  CServerNode* pNode = pServer ? new (std::nothrow) CServerNode : nullptr;
  // A null pServer also leaves pNode null, so Init is never reached through a null pointer.
  if (!pNode || !pServer->Init(pszSuffix)) {
    delete pServer;
    delete pNode;
    return nullptr;
  }
  pNode->m_pServer = pServer;
  pNode->m_pNext = m_pServers;
  m_pServers = pNode;
  return pServer;
}

CServerRotation* CKesServerPost::FindRotation(LPCSTR pszDomain) {
  if (!m_bInitialized || !pszDomain) return nullptr;
  EnterCriticalSection(&m_Lock);
  CKesServer* p = FindServer(pszDomain, false, false);
  LeaveCriticalSection(&m_Lock);
  // The cast holds because FindServer was asked for a rotation and compares IsRotation before it
  // returns a match.
  return static_cast<CServerRotation*>(p);
}

void CKesServerPost::FreeJobTexts(CKesServerJob* pJob) {
  FreeText(pJob->m_pszFile);
  FreeText(pJob->m_pszData);
  FreeText(pJob->m_pszReserved);
  FreeText(pJob->m_pszLastHost);
  FreeText(pJob->m_pszBeforeLastHost);
}

// The job must already be out of both lists. Attempts are ended before their buffers are freed,
// because a running request writes into its buffer.
void CKesServerPost::FreeJob(CKesServerJob* pJob) {
  FreeJobTexts(pJob);
  if (pJob->m_pAttempts) {
    for (int i = 0; i < pJob->m_nTries; ++i) pJob->m_pAttempts[i].Term();
    delete[] pJob->m_pAttempts;
  }
  if (pJob->m_ppBuffers) {
    for (int i = 0; i < pJob->m_nTries; ++i) free(pJob->m_ppBuffers[i]);
    delete[] pJob->m_ppBuffers;
  }
  delete[] pJob->m_pnBufferSizes;
  delete pJob;
}

CKesServerJob* CKesServerPost::CreateJob(LPCSTR pszURLSuffix, LPCSTR pszFileName, LPCSTR pszData, int nFlags,
                                         char* pszResponse, int nResponseSize, int nReserved, int nTimeOut,
                                         int nTries, int nInterval, LPCSTR pszReserved) {
  // A recycled job still owns its attempts, reply buffers and size array, which are reused when
  // the number of tries is the same.
  CKesServerJob* pJob = m_pFree;
  if (pJob) {
    m_pFree = pJob->m_pNext;
  } else {
    pJob = new (std::nothrow) CKesServerJob;
    if (!pJob) return nullptr;
    // Zeroing gives m_nTries 0 and null pointers, so a new job always takes the allocation branch
    // below (Post demands at least one try).
    memset(pJob, 0, sizeof *pJob);
  }
  CKesServer* pServer = FindServer(pszURLSuffix, (nFlags & KESPOST_FIXED_HOST) != 0, true);
  pJob->m_pszFile = CopyText(pszFileName);
  if (nFlags & KESPOST_RAW_DATA) {
    pJob->m_pszData = CopyText(pszData);
  } else {
    size_t nLen = strlen(pszData);
    // Room for the encoded request: 100 bytes of data get 264. If encoding fails the text is freed
    // and null, and the common check below rejects the job.
    size_t nRoom = 2 * nLen + 64;
    pJob->m_pszData = nRoom < 0x7FFFFFFF ? (char*)malloc(nRoom) : nullptr;
    if (pJob->m_pszData && !KesEncEncodeRequest(pszData, pJob->m_pszData, (int)nRoom, 0))
      FreeText(pJob->m_pszData);
  }
  if (pJob->m_nTries != nTries) {
    if (pJob->m_pAttempts) {
      for (int i = 0; i < pJob->m_nTries; ++i) pJob->m_pAttempts[i].Term();
      delete[] pJob->m_pAttempts;
    }
    if (pJob->m_ppBuffers) {
      for (int i = 0; i < pJob->m_nTries; ++i) free(pJob->m_ppBuffers[i]);
      delete[] pJob->m_ppBuffers;
    }
    delete[] pJob->m_pnBufferSizes;
    pJob->m_pAttempts = new (std::nothrow) CKesHTTPPost[nTries];
    pJob->m_ppBuffers = new (std::nothrow) char*[nTries]();
    pJob->m_pnBufferSizes = new (std::nothrow) int[nTries]();
    pJob->m_nTries = nTries;
  }
  // One check for all the allocations above. The job is in neither list at this point, so it can
  // be deleted outright.
  if (!pServer || !pJob->m_pszFile || !pJob->m_pszData || !pJob->m_pAttempts || !pJob->m_ppBuffers ||
      !pJob->m_pnBufferSizes) {
    FreeJob(pJob);
    return nullptr;
  }
  pJob->m_pszResponse = pszResponse;
  pJob->m_nResponseSize = nResponseSize;
  pJob->m_nTimeOut = nTimeOut;
  pJob->m_nInterval = nInterval;
  pJob->m_nFlags = nFlags;
  pJob->m_nReserved = nReserved;
  pJob->m_pszReserved = CopyText(pszReserved);
  pJob->m_bHeld = pJob->m_bCancel = pJob->m_bBadReply = false;
  pJob->m_pServer = pServer;
  pJob->m_nState = KESJOB_ACTIVE;
  pJob->m_nAttemptsStarted = 0;
  pJob->m_pszLastHost = pJob->m_pszBeforeLastHost = nullptr;
  int64_t nNow = KesNetTimeSeconds();
  // The first attempt is due at once, while the deadline counts from creation and covers all
  // attempts together, not each one.
  pJob->m_nStartTime = pJob->m_nNextAttemptTime = nNow;
  pJob->m_nDeadline = nNow + nTimeOut;
  pJob->m_pNext = m_pActive;
  m_pActive = pJob;
  return pJob;
}

// Compares addresses only and never reads through pJob, so a pointer to a job that no longer
// exists can be passed. The caller holds the lock.
bool CKesServerPost::IsKnownJob(CKesServerJob* pJob) const {
  if (!pJob) return false;
  for (CKesServerJob* p : {m_pActive, m_pFree})
    for (; p; p = p->m_pNext)
      if (p == pJob) return true;
  return false;
}

// KESJOB_FREE is also the answer for an unknown pointer. Ask only while holding the job: once
// released, its record may be serving a different request.
int CKesServerPost::GetJobState(CKesServerJob* pJob) {
  if (!m_bInitialized || !pJob) return KESJOB_FREE;
  EnterCriticalSection(&m_Lock);
  int nState = IsKnownJob(pJob) ? pJob->m_nState : KESJOB_FREE;
  LeaveCriticalSection(&m_Lock);
  return nState;
}

// Frees nothing itself. A finished job is recycled by the next pass; one still active runs on to
// its end first.
void CKesServerPost::ReleaseJob(CKesServerJob* pJob) {
  if (!m_bInitialized || !pJob) return;
  EnterCriticalSection(&m_Lock);
  if (IsKnownJob(pJob)) pJob->m_bHeld = false;
  LeaveCriticalSection(&m_Lock);
}

// Only sets a flag, and the next pass ends the attempts. Since CheckAttempts is skipped for a
// flagged job, the caller's reply buffer is not written after this returns. A job that has already
// ended keeps its state.
void CKesServerPost::CancelJob(CKesServerJob* pJob) {
  if (!m_bInitialized || !pJob) return;
  EnterCriticalSection(&m_Lock);
  if (IsKnownJob(pJob)) pJob->m_bCancel = true;
  LeaveCriticalSection(&m_Lock);
}

// Attempts run in mode 2 and are pumped by Pass under the service's lock, so their status is read
// without taking the request's own lock.
bool CKesServerPost::IsRunning(CKesHTTPPost& post) {
  if (!post.IsInitialized()) return false;
  DWORD dw = post.GetStatusUnlocked();
  return KesHttpIsWaiting(dw) || dw == KESHTTP_STARTING_POST;
}

void CKesServerPost::EndAttempts(CKesServerJob* pJob) {
  for (int i = 0; i < pJob->m_nAttemptsStarted && i < pJob->m_nTries; ++i) pJob->m_pAttempts[i].Term();
}

// Looks at the job's started attempts: a completed one is checked and may finish the job; a
// failed one is reported bad and ended. Ended attempts are no longer looked at.
void CKesServerPost::CheckAttempts(CKesServerJob* pJob) {
  int nFlags = pJob->m_nFlags;
  for (int i = 0; i < pJob->m_nAttemptsStarted && i < pJob->m_nTries; ++i) {
    CKesHTTPPost& post = pJob->m_pAttempts[i];
    if (!post.IsInitialized()) continue;
    DWORD dwStatus = post.GetStatusUnlocked();
    CString sHost = post.GetUrl();
    if (dwStatus == KESHTTP_COMPLETED) {
      const char* pszReply = pJob->m_ppBuffers[i];
      bool bAccepted = false, bUnscramble = false;
      // Accepting any reply takes both flags. Otherwise the reply's beginning decides, ignoring
      // case, and a scrambled reply is refused when KESPOST_NO_UNSCRAMBLE is set.
      if ((nFlags & KESPOST_NO_UNSCRAMBLE) && (nFlags & KESPOST_ACCEPT_ANY)) {
        bAccepted = true;
      } else if (_strnicmp(pszReply, "retval=ok", 9) == 0 || _strnicmp(pszReply, "ok", 2) == 0) {
        bAccepted = true;
      } else if (!(nFlags & KESPOST_NO_UNSCRAMBLE) && _strnicmp(pszReply, "action=de", 9) == 0) {
        bAccepted = bUnscramble = true;
      }
      if (!bAccepted) {
        char szQuoted[96];
        QuoteReply(pszReply, szQuoted, sizeof szQuoted);
        Printf(m_pLog, "CKesServerPost::DoUpdateThread : Failed response check. sUrl=%s response=%s flags=%i post=%p\n",
               (LPCSTR)sHost, szQuoted, nFlags, (void*)&post);
      } else if (pJob->m_pszResponse && pJob->m_nResponseSize > 0) {
        if (!bUnscramble) {
          // A reply that does not fit whole is refused, never handed on cut.
          size_t n = strnlen(pszReply, (size_t)pJob->m_nResponseSize);
          // Equal lengths mean there is no place for the terminator: with a 16-byte buffer, 15
          // characters fit and 16 are refused.
          if (n < (size_t)pJob->m_nResponseSize) {
            memcpy(pJob->m_pszResponse, pszReply, n);
            pJob->m_pszResponse[n] = 0;
          } else {
            pJob->m_pszResponse[0] = 0;
            Printf(m_pLog, "CKesServerPost::DoUpdateThread : Response too long. sUrl=%s flags=%i post=%p\n",
                   (LPCSTR)sHost, nFlags, (void*)&post);
            bAccepted = false;
          }
        } else if (!KesEncDecodeReply(pszReply, pJob->m_pszResponse, pJob->m_nResponseSize, 0)) {
          // A reply that fails here leaves nothing behind in the caller's buffer.
          pJob->m_pszResponse[0] = 0;
          Printf(m_pLog, "CKesServerPost::DoUpdateThread : Decryption failed. sUrl=%s flags=%i post=%p\n",
                 (LPCSTR)sHost, nFlags, (void*)&post);
          bAccepted = false;
        }
      }
      if (!bAccepted) {
        // Stays set for the rest of the job, so if no later attempt succeeds the job ends as
        // KESJOB_BAD_REPLY rather than as a plain failure. The job itself goes on with its other
        // attempts.
        pJob->m_bBadReply = true;
        pJob->m_pServer->ReportBad(sHost);
        post.Term();
        continue;
      }
      pJob->m_nState = KESJOB_DONE;
      pJob->m_pServer->ReportGood(sHost);
      // The first accepted reply wins. The remaining attempts are ended so that none can deliver a
      // second one.
      EndAttempts(pJob);
      return;
    }
    if (KesHttpIsFailure(dwStatus)) {
      pJob->m_pServer->ReportBad(sHost);
      post.Term();
    }
  }
}

void CKesServerPost::StartAttempt(CKesServerJob* pJob) {
  int i = pJob->m_nAttemptsStarted;
  // Counted before anything can fail: an attempt without a host, memory or a successful Init still
  // uses up one try, so a job cannot retry forever.
  pJob->m_nAttemptsStarted++;
  pJob->m_nNextAttemptTime += pJob->m_nInterval;
  const char* pszHost = pJob->m_pServer->GetServer(pJob->m_pszLastHost, pJob->m_pszBeforeLastHost);
  if (!pszHost) return;
  int64_t nSize = pJob->m_nResponseSize;
  // A scrambled reply is longer than its text: a caller's buffer of 1000 bytes gets 2050 here.
  if (!(pJob->m_nFlags & KESPOST_NO_UNSCRAMBLE)) nSize = nSize * 2 + 50;
  // Leaves room for the status words even if the caller wants no reply: a raw job with size 0 or
  // 15 gets 64 bytes, while 16 stays 16.
  if (nSize < 16) nSize = 64;
  // This may be a buffer left from the recycled job's previous use; its attempt was ended when the
  // job was recycled, so nothing writes to it any more.
  free(pJob->m_ppBuffers[i]);
  pJob->m_ppBuffers[i] = nSize < 0x7FFFFFFF ? (char*)malloc((size_t)nSize) : nullptr;
  if (!pJob->m_ppBuffers[i]) return;
  pJob->m_ppBuffers[i][0] = 0;
  pJob->m_pnBufferSizes[i] = (int)nSize;
  CKesHTTPPost& post = pJob->m_pAttempts[i];
  post.Term();
  post.SetLog(m_pLog);
  if (post.Init(pszHost, pJob->m_pszFile, 2, (int64_t)pJob->m_nTimeOut + 1, "POST") != KESHTTP_INITIALIZED) return;
  char* pszCopy = CopyText(pszHost);
  if (!pszCopy) {
    post.Term();
    return;
  }
  // Shifts the history given to GetServer: after hosts A and B, starting on C frees A and keeps B
  // as the one before last.
  FreeText(pJob->m_pszBeforeLastHost);
  pJob->m_pszBeforeLastHost = pJob->m_pszLastHost;
  pJob->m_pszLastHost = pszCopy;
  post.Post(pJob->m_pszData, pJob->m_ppBuffers[i], (DWORD)nSize);
}

// The caller holds the lock. All requests are pumped first, then each job is judged on the fresh
// statuses, and ended jobs are unlinked last so the earlier loops walk an unchanged list.
void CKesServerPost::Pass(int64_t nNow, bool bStopping) {
  for (CKesServerJob* pJob = m_pActive; pJob; pJob = pJob->m_pNext)
    for (int i = 0; i < pJob->m_nAttemptsStarted && i < pJob->m_nTries; ++i)
      if (pJob->m_pAttempts[i].IsInitialized()) pJob->m_pAttempts[i].Pump();

  for (CKesServerJob* pJob = m_pActive; pJob; pJob = pJob->m_pNext) {
    if (pJob->m_nState == KESJOB_ACTIVE && !bStopping && !pJob->m_bCancel) CheckAttempts(pJob);
    // Worked out after CheckAttempts, which may just have ended some attempts.
    bool bAnyRunning = false;
    for (int i = 0; i < pJob->m_nAttemptsStarted && i < pJob->m_nTries; ++i)
      bAnyRunning = bAnyRunning || IsRunning(pJob->m_pAttempts[i]);
    // With all tries used and none running, the job has failed. For a start at 100, failing by 101
    // gives KESJOB_FAILED_FAST and from 102 on KESJOB_FAILED, unless a bad reply was seen.
    if (pJob->m_nState == KESJOB_ACTIVE && pJob->m_nAttemptsStarted >= pJob->m_nTries && !bAnyRunning) {
      if (pJob->m_bBadReply)
        pJob->m_nState = KESJOB_BAD_REPLY;
      else
        pJob->m_nState = nNow > pJob->m_nStartTime + 1 ? KESJOB_FAILED : KESJOB_FAILED_FAST;
    }
    // The deadline second itself still counts: a job made at 100 with a timeout of 30 is alive at
    // 130 and cancelled at 131.
    if (pJob->m_nState == KESJOB_ACTIVE && (bStopping || pJob->m_bCancel || nNow > pJob->m_nDeadline)) {
      EndAttempts(pJob);
      pJob->m_nState = KESJOB_CANCELLED;
    }
    // With nothing running there is no point in waiting out the interval. With an interval of 5
    // and a first attempt at 100, the second is due at 105, but if the first fails at 102 it
    // starts at 102 and the third is due at 107.
    if (!bAnyRunning) pJob->m_nNextAttemptTime = nNow;
    if (pJob->m_nState == KESJOB_ACTIVE && nNow >= pJob->m_nNextAttemptTime &&
        pJob->m_nAttemptsStarted < pJob->m_nTries)
      StartAttempt(pJob);
  }

  CKesServerJob** ppLink = &m_pActive;
  while (*ppLink) {
    CKesServerJob* pJob = *ppLink;
    // A held job stays listed with its final state so the caller can still read it; only after
    // ReleaseJob does it move to the free list.
    if (pJob->m_nState != KESJOB_FREE && pJob->m_nState != KESJOB_ACTIVE && !pJob->m_bHeld) {
      *ppLink = pJob->m_pNext;
      // Ended attempts give their callback records back while the job waits for reuse.
      for (int i = 0; i < pJob->m_nTries; ++i) pJob->m_pAttempts[i].Term();
      FreeJobTexts(pJob);
      pJob->m_nState = KESJOB_FREE;
      pJob->m_pNext = m_pFree;
      m_pFree = pJob;
    } else {
      // Advances only when nothing was unlinked; after a removal ppLink already points at the next
      // job.
      ppLink = &pJob->m_pNext;
    }
  }
}
