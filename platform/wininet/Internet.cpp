// The asynchronous HTTP subset on libcurl: handles, requests driven by one network thread, and the
// status callback notices.
#include "wininet/internal/InternetHandles.h"
#include "wininet/wininet_ext.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace trinet;

// Handles live in one table under a recursive lock, and connections and requests name their
// parent, so a request reaches its session and callback by walking up. API calls put a started
// request into g_Active, then either answer from what has already arrived or mark a call pending
// and return ERROR_IO_PENDING. One thread drives libcurl, whose callbacks fill the request's flags
// and reply buffer; Service then finishes the pending call and reports it. The lock is recursive
// because status callbacks run while it is held and may call this API again. Where both locks are
// needed, g_ThreadLock is taken before g_Lock.
std::recursive_mutex g_Lock;
// Shared ownership matters: a closed request leaves this table at once but lives on in g_Active
// until the network thread has freed its transfer.
std::map<uintptr_t, std::shared_ptr<CHandle>> g_Handles;
// Handle values are counted, not pointers: 0x10000, then 0x10010 and so on. A stale handle simply
// misses in the table.
uintptr_t g_nNextId = 0x10000;
// Changed under g_Lock; the network thread is stopped when this falls back to zero.
int g_nSessions = 0;
// Zero means no redirect. Atomic because it is set and read without g_Lock.
std::atomic<int> g_nLoopbackPort{0};

// Network thread: owns the multi handle; everything it touches of a request is under g_Lock.
std::mutex g_ThreadLock;
std::thread g_Thread;
std::atomic<bool> g_bStop{false};
CURLM* g_pMulti = nullptr;
std::vector<std::shared_ptr<CRequest>> g_Active;  // requests the network thread drives or must free

void SetError(DWORD dw) { SetLastError(dw); }

// Caller holds g_Lock. The kind check is what makes the static cast valid; an unknown, closed or
// wrong-kind handle gives null.
template <class T>
std::shared_ptr<T> Find(HINTERNET h, EKind eKind) {
  auto it = g_Handles.find((uintptr_t)h);
  if (it == g_Handles.end() || it->second->eKind != eKind || it->second->bClosed) return nullptr;
  return std::static_pointer_cast<T>(it->second);
}

// A request needs two steps up (connection, then session), a connection one. The result is null
// once a parent has left the table, which also silences Notify.
std::shared_ptr<CSession> SessionOf(const CHandle& h) {
  uintptr_t n = h.nParent;
  if (h.eKind == KIND_REQUEST) {
    auto it = g_Handles.find(n);
    if (it == g_Handles.end()) return nullptr;
    n = it->second->nParent;
  }
  auto it = g_Handles.find(n);
  if (it == g_Handles.end() || it->second->eKind != KIND_SESSION) return nullptr;
  return std::static_pointer_cast<CSession>(it->second);
}

// Runs the callback synchronously on the current thread with g_Lock held by the caller. Callers
// pass pInfo from their own stack, so it is valid only during the callback.
void Notify(const CHandle& h, DWORD_PTR dwContext, DWORD dwStatus, void* pInfo, DWORD dwInfoLength) {
  auto pSession = SessionOf(h);
  if (!pSession || !pSession->pfnCallback || pSession->pfnCallback == INTERNET_INVALID_STATUS_CALLBACK) return;
  pSession->pfnCallback((HINTERNET)h.nId, dwContext, dwStatus, pInfo, dwInfoLength);
}

void NotifyComplete(const CRequest& r, DWORD_PTR dwContext, bool bOk, DWORD dwError) {
  INTERNET_ASYNC_RESULT res;
  res.dwResult = bOk ? TRUE : FALSE;
  res.dwError = bOk ? ERROR_SUCCESS : dwError;
  Notify(r, dwContext, INTERNET_STATUS_REQUEST_COMPLETE, &res, sizeof res);
}

// Stores the number in the object as well, since Notify has only the object and must tell the
// callback which handle is meant. Caller holds g_Lock.
uintptr_t AddHandle(std::shared_ptr<CHandle> p) {
  p->nId = g_nNextId;
  g_nNextId += 16;
  g_Handles[p->nId] = p;
  return p->nId;
}

// CURLE_OK has no case and would come out as the internal error, so the result means something
// only for a failed transfer.
DWORD MapCurlError(CURLcode e) {
  switch (e) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_INVALID_URL;
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_RESET;
    // These arise when our own callbacks refuse to go on, for instance because the request was
    // closed.
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR: return ERROR_INTERNET_CONNECTION_ABORTED;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

// Moves a pending call of the request forward when its condition has come; under g_Lock.
void Service(CRequest& r) {
  if (r.bClosed) return;
  // A send completes as soon as the connection is up, not when the body has gone out: the caller
  // writes the body afterwards. A transfer that ends without connecting completes it as a failure.
  if (r.bSendPending && (r.bConnected || r.bDone)) {
    // Cleared before the notice, because the callback may re-enter the API and must see the call
    // as finished.
    r.bSendPending = false;
    bool bOk = r.bConnected;
    NotifyComplete(r, r.dwSendContext, bOk, MapCurlError(r.eResult));
  }
  // Complete headers count as success here even if the transfer has failed since; that error then
  // shows up in the reads.
  if (r.bEndPending && (r.bHeadersDone || r.bDone)) {
    r.bEndPending = false;
    bool bOk = r.bHeadersDone;
    NotifyComplete(r, r.dwEndContext, bOk, bOk ? 0 : (r.eResult == CURLE_OK ? ERROR_HTTP_INVALID_SERVER_RESPONSE
                                                                              : MapCurlError(r.eResult)));
  }
  // Buffered bytes go out before any error or end of data, so a broken transfer still delivers
  // what arrived first.
  if (r.bReadPending && r.pReadBuffers && (!r.sReply.empty() || r.bDone)) {
    r.bReadPending = false;
    LPINTERNET_BUFFERSA pBuf = r.pReadBuffers;
    // Taken out before the notices: the callback may start the next read at once, which stores a
    // new pointer here.
    r.pReadBuffers = nullptr;
    if (!r.sReply.empty()) {
      // With 10000 bytes held and room for 4096, 4096 are copied and 5904 stay for the next read.
      size_t n = r.sReply.size() < pBuf->dwBufferLength ? r.sReply.size() : pBuf->dwBufferLength;
      if (n) memcpy(pBuf->lpvBuffer, r.sReply.data(), n);
      r.sReply.erase(0, n);
      pBuf->dwBufferLength = (DWORD)n;
      // No Wake is needed: Service runs on the network thread, which looks at this flag on its
      // next pass.
      if (r.bDownloadPaused && r.sReply.size() < kReadAhead) r.bUnpause = true;
      DWORD dwCount = (DWORD)n;
      Notify(r, r.dwReadContext, INTERNET_STATUS_RECEIVING_RESPONSE, nullptr, 0);
      Notify(r, r.dwReadContext, INTERNET_STATUS_RESPONSE_RECEIVED, &dwCount, sizeof dwCount);
      NotifyComplete(r, r.dwReadContext, true, 0);
    } else if (r.eResult == CURLE_OK) {
      // Success with a length of zero tells the reader that the body has ended.
      pBuf->dwBufferLength = 0;
      NotifyComplete(r, r.dwReadContext, true, 0);
    } else {
      pBuf->dwBufferLength = 0;
      NotifyComplete(r, r.dwReadContext, false, MapCurlError(r.eResult));
    }
  }
}

// ---- libcurl callbacks (network thread, during curl_multi_perform) ----

int PrereqCallback(void* p, char*, char*, int, int) {
  // NetworkThread already holds g_Lock while libcurl runs, so this nested lock in the callbacks
  // works only with a recursive mutex.
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  CRequest* r = static_cast<CRequest*>(p);
  if (r->bClosed) return CURL_PREREQFUNC_ABORT;
  r->bConnected = true;
  Service(*r);
  return CURL_PREREQFUNC_OK;
}

// Hands out body bytes in order. With a total of 1000 and 300 written and sent, it pauses and
// waits for InternetWriteFile; only at 1000 sent does it return 0, which ends the body.
size_t UploadCallback(char* pDest, size_t nSize, size_t nItems, void* p) {
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  CRequest* r = static_cast<CRequest*>(p);
  if (r->bClosed) return CURL_READFUNC_ABORT;
  size_t nRoom = nSize * nItems;
  size_t nLeft = r->sBody.size() - r->nBodySent;
  if (nLeft == 0) {
    if (r->nBodySent >= r->nBodyTotal) return 0;
    // InternetWriteFile looks at this flag to decide whether the network thread has to resume the
    // upload.
    r->bUploadPaused = true;
    return CURL_READFUNC_PAUSE;
  }
  size_t n = nLeft < nRoom ? nLeft : nRoom;
  memcpy(pDest, r->sBody.data() + r->nBodySent, n);
  r->nBodySent += n;
  return n;
}

// libcurl passes one header line per call. Returning anything other than the full size makes it
// fail the transfer, which is how a closed request is cut off.
size_t HeaderCallback(char* pData, size_t nSize, size_t nItems, void* p) {
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  CRequest* r = static_cast<CRequest*>(p);
  size_t n = nSize * nItems;
  if (r->bClosed) return 0;
  std::string sLine(pData, n);
  while (!sLine.empty() && (sLine.back() == '\r' || sLine.back() == '\n')) sLine.pop_back();
  if (sLine.compare(0, 5, "HTTP/") == 0) {
    size_t nSpace = sLine.find(' ');
    // In "HTTP/1.1 200 OK" the first space is at index 8, so the number is read from index 9 and
    // stops at the next space. A line without a space gives 0.
    r->nStatus = nSpace == std::string::npos ? 0 : strtol(sLine.c_str() + nSpace + 1, nullptr, 10);
    // A status line starts a new header block, so a length from an earlier reply must not carry
    // over.
    r->nContentLength = -1;
  } else if (sLine.empty()) {
    // A 1xx reply is followed by the real one.
    if (r->nStatus >= 200) {
      r->bHeadersDone = true;
      Service(*r);
    }
  } else if (_strnicmp(sLine.c_str(), "content-length:", 15) == 0) {
    const char* psz = sLine.c_str() + 15;
    while (*psz == ' ' || *psz == '\t') ++psz;
    // A value that doesn't start with a digit leaves -1, which HttpQueryInfoA reports as header
    // not found.
    if (*psz >= '0' && *psz <= '9') r->nContentLength = _atoi64(psz);
  }
  return n;
}

size_t WriteCallback(char* pData, size_t nSize, size_t nItems, void* p) {
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  CRequest* r = static_cast<CRequest*>(p);
  size_t n = nSize * nItems;
  if (r->bClosed) return 0;
  // The limit is tested before appending, so the buffer can pass kReadAhead by one chunk. libcurl
  // keeps the refused chunk and delivers it again after the pause ends.
  if (r->sReply.size() >= kReadAhead) {
    r->bDownloadPaused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  r->sReply.append(pData, n);
  Service(*r);
  return n;
}

// ---- Network thread ----

void FreeEasy(CRequest& r) {
  if (r.pEasy) {
    // The easy handle has to leave the multi handle before it is cleaned up. That is why a started
    // transfer is freed only on the network thread.
    if (r.bInMulti) curl_multi_remove_handle(g_pMulti, r.pEasy);
    curl_easy_cleanup(r.pEasy);
    r.pEasy = nullptr;
  }
  r.bInMulti = false;
  // libcurl uses these lists without copying them, so they go after the easy handle. Nulling the
  // pointers makes a second call do nothing.
  if (r.pHeaderList) curl_slist_free_all(r.pHeaderList);
  r.pHeaderList = nullptr;
  if (r.pConnectTo) curl_slist_free_all(r.pConnectTo);
  r.pConnectTo = nullptr;
}

// Each pass drops closed requests, adds new ones, applies resumes, lets libcurl work and collects
// finished transfers, all under g_Lock. It then waits without the lock.
void NetworkThread() {
  while (!g_bStop.load()) {
    {
      std::lock_guard<std::recursive_mutex> lock(g_Lock);
      for (size_t i = 0; i < g_Active.size();) {
        CRequest& r = *g_Active[i];
        if (r.bClosed) {
          FreeEasy(r);
          // This may drop the last reference and destroy the request, so r must not be used
          // afterwards. The index stays put because the next entry has moved into this slot.
          g_Active.erase(g_Active.begin() + (long)i);
          continue;
        }
        // A finished request keeps its easy handle and its place in g_Active until it is closed;
        // bDone keeps it from being added again.
        if (!r.bInMulti && r.pEasy && !r.bDone) {
          if (curl_multi_add_handle(g_pMulti, r.pEasy) == CURLM_OK) {
            r.bInMulti = true;
          } else {
            r.bDone = true;
            r.eResult = CURLE_FAILED_INIT;
            Service(r);
          }
        }
        if (r.bInMulti && r.bUnpause) {
          r.bUnpause = false;
          // A side stays paused only while it still has nothing to move.
          bool bKeepSend = r.bUploadPaused && r.nBodySent >= r.sBody.size() && r.sBody.size() < r.nBodyTotal;
          bool bKeepRecv = r.bDownloadPaused && r.sReply.size() >= kReadAhead;
          // Both flags are stored before curl_easy_pause, since that call may run WriteCallback
          // right away and pause the download anew.
          r.bUploadPaused = bKeepSend;
          r.bDownloadPaused = bKeepRecv;
          curl_easy_pause(r.pEasy, (bKeepRecv ? CURLPAUSE_RECV : 0) | (bKeepSend ? CURLPAUSE_SEND : 0));
        }
        ++i;
      }
      int nRunning = 0;
      curl_multi_perform(g_pMulti, &nRunning);
      int nLeft = 0;
      while (CURLMsg* pMsg = curl_multi_info_read(g_pMulti, &nLeft)) {
        if (pMsg->msg != CURLMSG_DONE) continue;
        CRequest* pReq = nullptr;
        // Gives back the request pointer that BuildTransfer stored on the easy handle.
        curl_easy_getinfo(pMsg->easy_handle, CURLINFO_PRIVATE, (char**)&pReq);
        if (!pReq) continue;
        pReq->bDone = true;
        // Read before the handle is removed below, because removal may invalidate the message.
        pReq->eResult = pMsg->data.result;
        curl_multi_remove_handle(g_pMulti, pReq->pEasy);
        pReq->bInMulti = false;
        Service(*pReq);
      }
    }
    // Waits outside g_Lock so that API calls can get in. It lasts at most 50 ms, less when there
    // is socket activity or a Wake.
    curl_multi_poll(g_pMulti, nullptr, 0, 50, nullptr);
  }
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  for (auto& p : g_Active) FreeEasy(*p);
  g_Active.clear();
}

// curl_multi_wakeup may be called from another thread while the network thread is polling, unlike
// the other multi calls, which stay on that thread while it runs.
void Wake() {
  if (g_pMulti) curl_multi_wakeup(g_pMulti);
}

// Both under g_ThreadLock, which also guards the session count's changes between zero and one.
bool StartThreadLocked() {
  // Joinable means running, since StopThreadLocked always joins.
  if (g_Thread.joinable()) return true;
  static std::once_flag s_Once;
  std::call_once(s_Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  g_pMulti = curl_multi_init();
  if (!g_pMulti) return false;
  // The previous stop left this set; a new thread would exit at once without the reset.
  g_bStop = false;
  g_Thread = std::thread(NetworkThread);
  return true;
}

// The order is fixed: raise the flag, wake the thread, join it, then free the multi handle it was
// using. The caller must not hold g_Lock, because the thread needs it to finish and the join would
// wait forever.
void StopThreadLocked() {
  if (!g_Thread.joinable()) return;
  g_bStop = true;
  curl_multi_wakeup(g_pMulti);
  g_Thread.join();
  curl_multi_cleanup(g_pMulti);
  g_pMulti = nullptr;
}

void StopThread() {
  std::lock_guard<std::mutex> lock(g_ThreadLock);
  StopThreadLocked();
}

// Stops the network thread at exit when a session was left open.
struct CThreadGuard {
  // Declared after the globals the thread uses, so it is destroyed before them. Destroying
  // g_Thread while still joinable would terminate the program.
  ~CThreadGuard() { StopThread(); }
} g_ThreadGuard;

// Closes a handle and everything below it: a session with one connection and two requests removes
// four entries. Caller holds g_Lock.
void CloseTree(uintptr_t nId) {
  auto it = g_Handles.find(nId);
  if (it == g_Handles.end()) return;
  std::shared_ptr<CHandle> p = it->second;
  g_Handles.erase(it);
  // The libcurl callbacks and the network loop test this flag and then abandon the request.
  p->bClosed = true;
  // Collected first, because the recursive calls erase from the map being walked.
  std::vector<uintptr_t> children;
  for (auto& kv : g_Handles)
    if (kv.second->nParent == nId) children.push_back(kv.first);
  for (uintptr_t n : children) CloseTree(n);
  if (p->eKind == KIND_REQUEST) {
    auto r = std::static_pointer_cast<CRequest>(p);
    // From here on the caller's read buffer is no longer touched, and pending calls end without a
    // completion notice.
    r->pReadBuffers = nullptr;
    r->bReadPending = r->bSendPending = r->bEndPending = false;
    // The network thread frees a started transfer; one never started is freed here.
    if (!r->bStarted) FreeEasy(*r);
  } else if (p->eKind == KIND_SESSION) {
    --g_nSessions;
  }
}

// Sets up the easy handle but doesn't start it. libcurl keeps raw pointers to r, so r must outlive
// the transfer; the reference in g_Active sees to that. On failure the caller runs FreeEasy.
bool BuildTransfer(CRequest& r, const CConnect& c, const CSession& s) {
  r.pEasy = curl_easy_init();
  if (!r.pEasy) return false;
  char szPort[16];
  snprintf(szPort, sizeof szPort, "%d", c.nPort);
  // A path without a leading slash gets one: "a/b" becomes "/a/b", and an empty path becomes "/".
  std::string sUrl = "http://" + c.sHost + ":" + szPort + (r.sPath.empty() || r.sPath[0] != '/' ? "/" : "") + r.sPath;
  CURL* e = r.pEasy;
  curl_easy_setopt(e, CURLOPT_PRIVATE, (char*)&r);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r.szError);
  // Keeps libcurl from using signals, which don't suit a program with several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
  // A redirect reply is handed to the caller like any other status.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(e, CURLOPT_USERAGENT, s.sAgent.c_str());
  int nLoopback = g_nLoopbackPort.load();
  if (nLoopback > 0) {
    // NOTE: tests only: every host goes to our own loopback service, never through a proxy.
    char szTo[64];
    // The empty host and port in front match every destination. Only the connection is diverted;
    // the URL and Host header keep the real name.
    snprintf(szTo, sizeof szTo, "::127.0.0.1:%d", nLoopback);
    r.pConnectTo = curl_slist_append(nullptr, szTo);
    curl_easy_setopt(e, CURLOPT_CONNECT_TO, r.pConnectTo);
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
  }
  if (curl_easy_setopt(e, CURLOPT_URL, sUrl.c_str()) != CURLE_OK) return false;
  curl_slist* pHeaders = nullptr;
  size_t nStart = 0;
  // Splits at CR or LF and skips empty pieces. "A: 1\r\nB: 2" gives "A: 1" at 0, an empty piece at
  // 5 and "B: 2" at 6.
  while (nStart < r.sHeaders.size()) {
    size_t nEnd = r.sHeaders.find_first_of("\r\n", nStart);
    if (nEnd == std::string::npos) nEnd = r.sHeaders.size();
    if (nEnd > nStart) pHeaders = curl_slist_append(pHeaders, r.sHeaders.substr(nStart, nEnd - nStart).c_str());
    nStart = nEnd + 1;
  }
  pHeaders = curl_slist_append(pHeaders, "Accept: */*");
  // A name with nothing after the colon removes libcurl's own header. Otherwise it might hold back
  // a larger body while waiting for a 100 reply.
  pHeaders = curl_slist_append(pHeaders, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, pHeaders);
  r.pHeaderList = pHeaders;
  if (_stricmp(r.sVerb.c_str(), "GET") == 0) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // This is announced as the content length, so the upload is complete only when the caller has
    // written that many bytes.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)r.nBodyTotal);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, UploadCallback);
    curl_easy_setopt(e, CURLOPT_READDATA, &r);
    // Replaces just the verb in the request line; the body is still sent as for POST.
    if (_stricmp(r.sVerb.c_str(), "POST") != 0) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.sVerb.c_str());
  }
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, PrereqCallback);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &r);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, HeaderCallback);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &r);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteCallback);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
  return true;
}

}  // namespace

// A port outside 1 to 65535 turns the redirect off.
void TrInternetSetLoopbackPort(int nPort) { g_nLoopbackPort = nPort > 0 && nPort < 65536 ? nPort : 0; }
int TrInternetGetLoopbackPort(void) { return g_nLoopbackPort.load(); }

HINTERNET WINAPI InternetOpenA(LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR, LPCSTR, DWORD dwFlags) {
  // NOTE: WinINet also offers blocking sessions; nothing here may block, so only ASYNC is served.
  if (!(dwFlags & INTERNET_FLAG_ASYNC) ||
      (dwAccessType != INTERNET_OPEN_TYPE_PRECONFIG && dwAccessType != INTERNET_OPEN_TYPE_DIRECT)) {
    SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Held until the session is counted, so that closing the last session elsewhere can't stop the
  // thread between its start and the count.
  std::lock_guard<std::mutex> threadLock(g_ThreadLock);
  static std::once_flag s_EnvOnce;
  std::call_once(s_EnvOnce, [] {
    // The end-to-end runs set the loopback redirect for the whole game this way.
    const char* pszPort = getenv("TR_INTERNET_LOOPBACK_PORT");
    // A port already set by TrInternetSetLoopbackPort wins over the environment, which is read
    // once per process.
    if (pszPort && g_nLoopbackPort.load() == 0) TrInternetSetLoopbackPort(atoi(pszPort));
  });
  if (!StartThreadLocked()) {
    SetError(ERROR_INTERNET_INTERNAL_ERROR);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  auto p = std::make_shared<CSession>();
  p->sAgent = lpszAgent ? lpszAgent : "";
  ++g_nSessions;
  return (HINTERNET)AddHandle(p);
}

INTERNET_STATUS_CALLBACK WINAPI InternetSetStatusCallback(HINTERNET hInternet, INTERNET_STATUS_CALLBACK pfn) {
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  auto p = Find<CSession>(hInternet, KIND_SESSION);
  if (!p) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    // Null can't signal failure here, as it may be the previous callback when none was set.
    return INTERNET_INVALID_STATUS_CALLBACK;
  }
  INTERNET_STATUS_CALLBACK pOld = p->pfnCallback;
  p->pfnCallback = pfn;
  return pOld;
}

HINTERNET WINAPI InternetConnectA(HINTERNET hInternet, LPCSTR lpszServerName, INTERNET_PORT nServerPort, LPCSTR,
                                  LPCSTR, DWORD dwService, DWORD, DWORD_PTR dwContext) {
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  auto s = Find<CSession>(hInternet, KIND_SESSION);
  if (!s) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  // Host names only: a scheme, a port, a path or a blank in the name is refused.
  if (!lpszServerName || !*lpszServerName || dwService != INTERNET_SERVICE_HTTP ||
      strpbrk(lpszServerName, ":/?#@ \t\r\n\\") || strlen(lpszServerName) > 253) {
    SetError(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  auto c = std::make_shared<CConnect>();
  c->sHost = lpszServerName;
  c->nPort = nServerPort == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTP_PORT : nServerPort;
  c->nParent = s->nId;
  c->dwContext = dwContext;
  uintptr_t nId = AddHandle(c);
  INTERNET_ASYNC_RESULT res = {(DWORD_PTR)nId, 0};
  // The callback learns the new handle before this function returns it.
  Notify(*c, dwContext, INTERNET_STATUS_HANDLE_CREATED, &res, sizeof res);
  return (HINTERNET)nId;
}

HINTERNET WINAPI HttpOpenRequestA(HINTERNET hConnect, LPCSTR lpszVerb, LPCSTR lpszObjectName, LPCSTR, LPCSTR,
                                  LPCSTR*, DWORD, DWORD_PTR dwContext) {
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  auto c = Find<CConnect>(hConnect, KIND_CONNECT);
  if (!c) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  const char* pszPath = lpszObjectName ? lpszObjectName : "/";
  // The path goes into the URL as given, so blanks and control characters are refused. The
  // unsigned cast lets bytes from 0x80 up pass.
  for (const char* p = pszPath; *p; ++p)
    if ((unsigned char)*p <= ' ' || *p == 0x7F) {
      SetError(ERROR_INTERNET_INVALID_URL);
      return nullptr;
    }
  auto r = std::make_shared<CRequest>();
  r->sVerb = lpszVerb && *lpszVerb ? lpszVerb : "GET";
  r->sPath = pszPath;
  r->nParent = c->nId;
  r->dwContext = dwContext;
  uintptr_t nId = AddHandle(r);
  INTERNET_ASYNC_RESULT res = {(DWORD_PTR)nId, 0};
  Notify(*r, dwContext, INTERNET_STATUS_HANDLE_CREATED, &res, sizeof res);
  return (HINTERNET)nId;
}

// Always returns FALSE; ERROR_IO_PENDING means the request was accepted and the callback will
// report the connection.
BOOL WINAPI HttpSendRequestExA(HINTERNET hRequest, LPINTERNET_BUFFERSA lpBuffersIn, LPINTERNET_BUFFERSA, DWORD,
                               DWORD_PTR dwContext) {
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  auto r = Find<CRequest>(hRequest, KIND_REQUEST);
  if (!r) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  // A request can be sent only once, though one that failed in BuildTransfer is not marked started
  // and may be tried again.
  if (r->bStarted) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  auto itC = g_Handles.find(r->nParent);
  auto s = SessionOf(*r);
  if (itC == g_Handles.end() || !s) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  if (lpBuffersIn) {
    if (lpBuffersIn->lpcszHeader) {
      DWORD n = lpBuffersIn->dwHeadersLength;
      // A length of 0 or -1 means the text is measured up to its terminating null.
      r->sHeaders.assign(lpBuffersIn->lpcszHeader,
                         n == (DWORD)-1 || n == 0 ? strlen(lpBuffersIn->lpcszHeader) : n);
    }
    r->nBodyTotal = lpBuffersIn->dwBufferTotal;
    // The first part is cut to the announced total, which keeps sBody from ever being longer than
    // nBodyTotal.
    if (lpBuffersIn->lpvBuffer && lpBuffersIn->dwBufferLength)
      r->sBody.assign((const char*)lpBuffersIn->lpvBuffer,
                      lpBuffersIn->dwBufferLength < r->nBodyTotal ? lpBuffersIn->dwBufferLength : r->nBodyTotal);
  }
  if (!BuildTransfer(*r, static_cast<CConnect&>(*itC->second), *s)) {
    FreeEasy(*r);
    SetError(ERROR_INTERNET_INVALID_URL);
    return FALSE;
  }
  // From here on the network thread, not CloseTree, frees the transfer.
  r->bStarted = true;
  r->bSendPending = true;
  r->dwSendContext = dwContext;
  g_Active.push_back(r);
  Wake();
  SetError(ERROR_IO_PENDING);
  return FALSE;
}

// Finishes at once: the bytes are copied into sBody and the network thread sends them later.
BOOL WINAPI InternetWriteFile(HINTERNET hFile, LPCVOID lpBuffer, DWORD dwCount, LPDWORD lpdwWritten) {
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  if (lpdwWritten) *lpdwWritten = 0;
  auto r = Find<CRequest>(hFile, KIND_REQUEST);
  if (!r) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  if (!r->bStarted || (dwCount && !lpBuffer)) {
    SetError(!r->bStarted ? ERROR_INTERNET_INCORRECT_HANDLE_STATE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Can't underflow, as sBody never exceeds the total. With a total of 1000 and 900 held, a write
  // of 300 takes 100 and reports 100.
  size_t nRoom = r->nBodyTotal - r->sBody.size();
  size_t n = dwCount < nRoom ? dwCount : nRoom;
  r->sBody.append((const char*)lpBuffer, n);
  // An upload that isn't paused finds the new bytes at its next UploadCallback.
  if (r->bUploadPaused) {
    r->bUnpause = true;
    Wake();
  }
  if (lpdwWritten) *lpdwWritten = (DWORD)n;
  return TRUE;
}

BOOL WINAPI HttpEndRequestA(HINTERNET hRequest, LPINTERNET_BUFFERSA, DWORD, DWORD_PTR dwContext) {
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  auto r = Find<CRequest>(hRequest, KIND_REQUEST);
  if (!r) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  if (!r->bStarted || r->bEndPending) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  // The answer is already here, so the call succeeds directly and no completion notice follows.
  if (r->bHeadersDone) return TRUE;
  if (r->bDone) {
    SetError(r->eResult == CURLE_OK ? ERROR_HTTP_INVALID_SERVER_RESPONSE : MapCurlError(r->eResult));
    return FALSE;
  }
  r->bEndPending = true;
  r->dwEndContext = dwContext;
  SetError(ERROR_IO_PENDING);
  return FALSE;
}

BOOL WINAPI InternetReadFileExA(HINTERNET hFile, LPINTERNET_BUFFERSA lpBuffersOut, DWORD, DWORD_PTR dwContext) {
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  auto r = Find<CRequest>(hFile, KIND_REQUEST);
  if (!r) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  if (!lpBuffersOut || (lpBuffersOut->dwBufferLength && !lpBuffersOut->lpvBuffer)) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!r->bStarted || r->bReadPending) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  // Data on hand is returned at once, without a notice. The copy and resume steps match those in
  // Service.
  if (!r->sReply.empty()) {
    size_t n = r->sReply.size() < lpBuffersOut->dwBufferLength ? r->sReply.size() : lpBuffersOut->dwBufferLength;
    if (n) memcpy(lpBuffersOut->lpvBuffer, r->sReply.data(), n);
    r->sReply.erase(0, n);
    lpBuffersOut->dwBufferLength = (DWORD)n;
    if (r->bDownloadPaused && r->sReply.size() < kReadAhead) {
      r->bUnpause = true;
      Wake();
    }
    return TRUE;
  }
  // A length of zero with TRUE marks the end of the body; a failed transfer reports its error once
  // the buffered data has been read.
  if (r->bDone) {
    lpBuffersOut->dwBufferLength = 0;
    if (r->eResult == CURLE_OK) return TRUE;
    SetError(MapCurlError(r->eResult));
    return FALSE;
  }
  r->bReadPending = true;
  // Only the pointer is kept, so the caller's structure and buffer must stay valid until the
  // completion notice or the close of the handle.
  r->pReadBuffers = lpBuffersOut;
  r->dwReadContext = dwContext;
  SetError(ERROR_IO_PENDING);
  return FALSE;
}

BOOL WINAPI HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                           LPDWORD) {
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  auto r = Find<CRequest>(hRequest, KIND_REQUEST);
  if (!r) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  if (!lpBuffer || !lpdwBufferLength) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The low 16 bits name the item asked for; the flags above them choose the form of the answer.
  DWORD dwLevel = dwInfoLevel & 0xFFFF;
  int64_t nValue;
  if (!r->bHeadersDone) {
    SetError(ERROR_HTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  if (dwLevel == HTTP_QUERY_STATUS_CODE) {
    nValue = r->nStatus;
  } else if (dwLevel == HTTP_QUERY_CONTENT_LENGTH && r->nContentLength >= 0) {
    nValue = r->nContentLength;
  } else {
    SetError(ERROR_HTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  if (dwInfoLevel & HTTP_QUERY_FLAG_NUMBER) {
    if (*lpdwBufferLength < sizeof(DWORD)) {
      *lpdwBufferLength = sizeof(DWORD);
      SetError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    *(DWORD*)lpBuffer = nValue > 0xFFFFFFFFll ? 0xFFFFFFFFu : (DWORD)nValue;
    *lpdwBufferLength = sizeof(DWORD);
    return TRUE;
  }
  char sz[32];
  int n = snprintf(sz, sizeof sz, "%lld", (long long)nValue);
  // Text needs room for its null: status 200 needs 4 bytes, and the length reported on success is
  // 3. When it doesn't fit, the needed size including the null is returned.
  if (*lpdwBufferLength < (DWORD)n + 1) {
    *lpdwBufferLength = (DWORD)n + 1;
    SetError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(lpBuffer, sz, (size_t)n + 1);
  *lpdwBufferLength = (DWORD)n;
  return TRUE;
}

BOOL WINAPI InternetCloseHandle(HINTERNET hInternet) {
  bool bLastSession = false;
  {
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    // Looks in the table directly instead of through Find, since a handle of any kind may be
    // closed here.
    auto it = g_Handles.find((uintptr_t)hInternet);
    if (it == g_Handles.end()) {
      SetError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    bool bSession = it->second->eKind == KIND_SESSION;
    CloseTree((uintptr_t)hInternet);
    bLastSession = bSession && g_nSessions == 0;
    Wake();
  }
  // NOTE: WinINet keeps its threads; ours stops with the last session so that no thread outlives
  // the program's users of it. A new session starts it again.
  if (bLastSession) {
    // g_Lock was released first, to keep the lock order and let the thread finish. A new session
    // may have opened in that gap, so the count is read again before stopping.
    std::lock_guard<std::mutex> threadLock(g_ThreadLock);
    bool bStill;
    {
      std::lock_guard<std::recursive_mutex> lock(g_Lock);
      bStill = g_nSessions == 0;
    }
    if (bStill) StopThreadLocked();
  }
  return TRUE;
}

// Counts sessions, connections and requests together; closed handles have already left the table.
int TrInternetOpenHandleCount(void) {
  std::lock_guard<std::recursive_mutex> lock(g_Lock);
  return (int)g_Handles.size();
}
