#pragma once

#include <cstdint>

#include "classlib/afx.h"
#include "net/KesHTTPPost.h"
#include "net/ServerRotation.h"
#include "win32/windows.h"

class CLogFile;

// Job states.
enum {
  KESJOB_FREE = 0,
  KESJOB_ACTIVE = 1,
  KESJOB_DONE = 2,
  KESJOB_CANCELLED = 3,   // timed out, cancelled, or the client is stopping
  KESJOB_BAD_REPLY = 4,   // every attempt ended and at least one reply failed the check
  KESJOB_FAILED = 5,      // every attempt failed, more than 1 s after the start
  KESJOB_FAILED_FAST = 6, // every attempt failed within 1 s of the start
};

// Flags of CKesServerPost::Post.
enum {
  KESPOST_FIXED_HOST = 1,   // the suffix is the host; otherwise a domain whose hosts rotate
  KESPOST_RAW_DATA = 2,     // send the data as given; otherwise in the scrambler's envelope
  KESPOST_NO_UNSCRAMBLE = 4,
  KESPOST_ACCEPT_ANY = 8,   // with 4: any completed reply is accepted unchecked
};

struct CServerNode {
  CServerNode* m_pNext;
  CKesServer* m_pServer;
};

struct CKesServerJob {
  CKesServerJob* m_pNext;
  char* m_pszFile;
  char* m_pszData;
  char* m_pszResponse;  // the caller's
  int m_nResponseSize;
  int m_nTimeOut;
  int m_nTries;
  int m_nInterval;
  int m_nFlags;
  int m_nReserved;
  char* m_pszReserved;
  bool m_bHeld;
  bool m_bCancel;
  bool m_bBadReply;
  CKesServer* m_pServer;
  int m_nState;
  int64_t m_nStartTime;
  int64_t m_nNextAttemptTime;
  int64_t m_nDeadline;
  int m_nAttemptsStarted;
  char* m_pszLastHost;
  char* m_pszBeforeLastHost;
  CKesHTTPPost* m_pAttempts;  // m_nTries of them
  char** m_ppBuffers;         // m_nTries attempt buffers
  int* m_pnBufferSizes;
};

// The program's requests to its services as queued jobs on one worker thread (50 ms passes).
class CKesServerPost {
public:
  CKesServerPost();
  ~CKesServerPost();

  bool Init();
  void Term();
  // The reply buffer must stay valid until the job is released (or, without an out pointer,
  // until it ends).
  bool Post(LPCSTR pszURLSuffix, LPCSTR pszFileName, LPCSTR pszData, int nFlags, char* pszResponse,
            int nResponseSize, CKesServerJob** ppJob, int nReserved, int nTimeOut, int nTries, int nInterval,
            LPCSTR pszReserved);
  int GetJobState(CKesServerJob* pJob);
  void ReleaseJob(CKesServerJob* pJob);
  void CancelJob(CKesServerJob* pJob);
  void SetLog(CLogFile* pLog) { m_pLog = pLog; }
  bool IsInitialized() const { return m_bInitialized; }

  // One pass of the worker at the given time; the caller holds no lock.
  void DoUpdateThread(int64_t nNow);
  // Test hooks: a client whose passes the test runs itself (no worker thread), and the rotation
  // serving a domain (null before its first job).
  bool InitWithoutWorker();
  CServerRotation* FindRotation(LPCSTR pszDomain);

private:
  static DWORD WINAPI WorkerThread(LPVOID pParam);
  CKesServerJob* CreateJob(LPCSTR pszURLSuffix, LPCSTR pszFileName, LPCSTR pszData, int nFlags, char* pszResponse,
                           int nResponseSize, int nReserved, int nTimeOut, int nTries, int nInterval,
                           LPCSTR pszReserved);
  CKesServer* FindServer(LPCSTR pszSuffix, bool bFixed, bool bMake);
  bool IsKnownJob(CKesServerJob* pJob) const;
  void Pass(int64_t nNow, bool bStopping);
  void CheckAttempts(CKesServerJob* pJob);
  void StartAttempt(CKesServerJob* pJob);
  void EndAttempts(CKesServerJob* pJob);
  static bool IsRunning(CKesHTTPPost& post);
  static void FreeJobTexts(CKesServerJob* pJob);
  static void FreeJob(CKesServerJob* pJob);

  bool m_bInitialized;
  bool m_bWorkerRunning;
  CRITICAL_SECTION m_Lock;
  HANDLE m_hThread;
  DWORD m_dwThreadId;
  CServerNode* m_pServers;
  CKesServerJob* m_pActive;
  CKesServerJob* m_pFree;
  volatile bool m_bStopRequested;
  volatile bool m_bWorkerFinished;
  CLogFile* m_pLog;

  CKesServerPost(const CKesServerPost&) = delete;
  CKesServerPost& operator=(const CKesServerPost&) = delete;
};

// The game's client for the leaderboards and the e-mail post (started and stopped by the game
// manager).
extern CKesServerPost* g_pServerPost;
