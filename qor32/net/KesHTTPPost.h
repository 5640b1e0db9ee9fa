#pragma once

#include <cstdint>

#include "classlib/afx.h"
#include "wininet/wininet.h"
#include "win32/windows.h"

class CLogFile;
class CKesHTTPPost;

// Status codes of a request: the class stands in the upper 16 bits (0x1xxxx waiting, 0x2xxxx failed).
enum {
  KESHTTP_NONE = 0,
  KESHTTP_COMPLETED = 1,
  KESHTTP_WAITING_OPEN = 0x10001,
  KESHTTP_WAITING_CREATE = 0x10002,
  KESHTTP_WAITING_SEND_REQUEST = 0x10003,
  KESHTTP_WAITING_END_REQUEST = 0x10004,
  KESHTTP_WAITING_READ_FILE = 0x10005,
  KESHTTP_ERROR_UNKNOWN = 0x20001,
  KESHTTP_ERROR_INVALID_PARAMETERS = 0x20002,
  KESHTTP_ERROR_NO_MEMORY = 0x20003,
  KESHTTP_ERROR_NO_SERVER = 0x20004,
  KESHTTP_ERROR_NO_INTERNET = 0x20005,
  KESHTTP_ERROR_STATUS_CALLBACK_FAILED = 0x20006,
  KESHTTP_ERROR_SEND_REQUEST_FAILED = 0x20007,
  KESHTTP_ERROR_END_REQUEST_FAILED = 0x20008,
  KESHTTP_ERROR_NOT_INITIALIZED = 0x20009,
  KESHTTP_ERROR_CREATE_FAILED = 0x2000a,
  KESHTTP_ERROR_OPEN_FAILED = 0x2000b,
  KESHTTP_ERROR_BUSY = 0x2000c,
  KESHTTP_ERROR_THREAD_CREATE_FAILED = 0x2000d,
  KESHTTP_ERROR_ALREADY_INITIALIZED = 0x2000e,
  KESHTTP_ERROR_READ_FILE_FAILED = 0x2000f,
  KESHTTP_ERROR_QUERY_INFO_FAILED = 0x20010,
  KESHTTP_ERROR_TIMEOUT = 0x20011,
  KESHTTP_ERROR_NO_CALLBACK_CONTEXT_INFO_REC = 0x20012,
  KESHTTP_INITIALIZED = 0x30001,
  KESHTTP_STARTING_POST = 0x30002,
};

inline bool KesHttpIsWaiting(DWORD dwStatus) { return (dwStatus >> 16) == 1; }
inline bool KesHttpIsFailure(DWORD dwStatus) { return (dwStatus >> 16) == 2; }
// The diagnostic name of a status ("completed", "error timeout" ...); "unknown status" for others.
const char* KesHttpStatusName(DWORD dwStatus);

// One of the pool's records that the status callback writes into; the owner's polling step reads it.
struct CKesHTTPCallbackRecord {
  CKesHTTPPost* m_pOwner;  // null when detached: late notices are ignored
  int m_nKind;             // 1 connection, 2 request
  DWORD m_dwLastStatus;
  DWORD m_dwLastError;
  DWORD_PTR m_dwResult;    // a handle or a success flag
  int m_nHandleCreated;
  int m_nRequestComplete;
  int m_nReceivingResponse;
  int m_nResponseReceived;
  DWORD m_dwExtra;         // byte count of the last response-received notice
  CRITICAL_SECTION m_Lock;
  bool m_bInUse;

  // Clears the notice fields (owner, kind and in-use stay); the caller holds the lock.
  void ClearNotices();
};

enum { KESHTTP_POOL_SIZE = 64 };

CKesHTTPCallbackRecord* KesHttpTakeCallbackRecord();
void KesHttpReturnCallbackRecord(CKesHTTPCallbackRecord* pRecord);
void CALLBACK KesHttpStatusCallback(HINTERNET hInternet, DWORD_PTR dwContext, DWORD dwInternetStatus,
                                    LPVOID lpvStatusInformation, DWORD dwStatusInformationLength);
// Records in use now and initialised request objects now (tests check that nothing leaks).
int KesHttpRecordsInUse();
int KesHttpLiveObjects();

// One step of a request: Enter starts its call, Poll waits for its completion, Leave tidies.
class CKesHTTPStep {
public:
  virtual ~CKesHTTPStep() = default;
  virtual void Enter(CKesHTTPPost* pPost) {}
  virtual void Poll(CKesHTTPPost* pPost) {}
  virtual void Leave(CKesHTTPPost* pPost) {}
};

class CKesHTTPStepList {
public:
  CKesHTTPStepList();
  ~CKesHTTPStepList();
  bool Build(CKesHTTPPost* pOwner);
  void Free();
  void Reset() { m_nCurrent = -1; }
  void Pump();
  void Advance();
  int GetCurrent() const { return m_nCurrent; }

private:
  int m_nCurrent;
  int m_nCount;
  CKesHTTPStep* m_apSteps[7];
  CKesHTTPPost* m_pOwner;
};

// One HTTP request read into the caller's buffer without ever blocking the thread that drives it:
// mode 2 is pumped by its owner, mode 3 runs on a worker thread of its own (50 ms rounds).
class CKesHTTPPost {
public:
  CKesHTTPPost();
  ~CKesHTTPPost();

  DWORD Init(LPCSTR pszUrl, LPCSTR pszFile, int nMode, int64_t nTimeOut, LPCSTR pszVerb);
  // The reply buffer (dwResponseSize bytes, room for the NUL included) must stay valid until the
  // request has ended or Term ran.
  DWORD Post(LPCSTR pszData, char* pszResponse, DWORD dwResponseSize);
  DWORD Pump();
  DWORD GetStatus();
  void Term();
  void Abort();
  bool IsTimedOut() const;
  bool IsInitialized() const { return m_bInitialized; }
  void SetLog(CLogFile* pLog) { m_pLog = pLog; }
  const CString& GetUrl() const { return m_sUrl; }
  // Bytes received into the reply buffer so far.
  DWORD GetReceived() const { return m_dwReceived; }

  // ---- For the steps ----
  void SetStatus(DWORD dwStatus) { m_dwStatus = dwStatus; }
  DWORD GetStatusUnlocked() const { return m_dwStatus; }
  void CloseRequestAndConnection();
  void CloseConnection();

  bool m_bInitialized;
  bool m_bWorkerRunning;
  int m_nMode;
  CKesHTTPStepList m_Steps;
  CString m_sUrl;
  CString m_sFile;
  CString m_sVerb;
  CString m_sHeaders;
  LPCSTR m_apszAcceptTypes[2];
  int64_t m_nTimeOut;
  HINTERNET m_hSession;
  HINTERNET m_hConnection;
  HINTERNET m_hRequest;
  int64_t m_nStartTime;
  LPCSTR m_pszData;
  DWORD m_dwDataLength;
  char* m_pszResponse;
  DWORD m_dwResponseSize;
  CRITICAL_SECTION m_Lock;
  HANDLE m_hThread;
  DWORD m_dwThreadId;
  CKesHTTPCallbackRecord* m_pConnRecord;
  CKesHTTPCallbackRecord* m_pRequestRecord;
  volatile DWORD m_dwStatus;
  volatile bool m_bStopRequested;
  volatile bool m_bWorkerFinished;
  CLogFile* m_pLog;
  INTERNET_BUFFERSA m_SendBuffers;
  INTERNET_BUFFERSA m_ReadBuffers;
  DWORD m_dwWritten;
  DWORD m_dwReceived;
  // Reading: a read is pending; the buffer is full and one more byte is asked to see whether the
  // reply goes on; the reply's announced length (-1 unknown).
  bool m_bReadPending;
  bool m_bProbing;
  char m_chProbe;
  int64_t m_nContentLength;

private:
  static DWORD WINAPI WorkerThread(LPVOID pParam);
  void Lock();
  void Unlock();
  void JoinFinishedWorker();

  CKesHTTPPost(const CKesHTTPPost&) = delete;
  CKesHTTPPost& operator=(const CKesHTTPPost&) = delete;
};
