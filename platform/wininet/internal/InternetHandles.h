// The stand-in's handle records: sessions, connections and requests with their transfer state.
#pragma once

#include "wininet/wininet.h"

#include <curl/curl.h>

#include <cstdint>
#include <string>

namespace trinet {

enum EKind { KIND_SESSION = 1, KIND_CONNECT = 2, KIND_REQUEST = 3 };

// Reply bytes buffered ahead of the reader; beyond it the transfer pauses until the reader drains it.
constexpr size_t kReadAhead = 256 * 1024;

struct CHandle {
  EKind eKind;
  uintptr_t nId = 0;
  uintptr_t nParent = 0;  // the session of a connection, the connection of a request
  DWORD_PTR dwContext = 0;
  bool bClosed = false;
  virtual ~CHandle() = default;
  explicit CHandle(EKind e) : eKind(e) {}
};

struct CSession : CHandle {
  std::string sAgent;
  INTERNET_STATUS_CALLBACK pfnCallback = nullptr;
  CSession() : CHandle(KIND_SESSION) {}
};

struct CConnect : CHandle {
  std::string sHost;
  int nPort = INTERNET_DEFAULT_HTTP_PORT;
  CConnect() : CHandle(KIND_CONNECT) {}
};

struct CRequest : CHandle {
  std::string sVerb, sPath, sHeaders;
  CURL* pEasy = nullptr;
  curl_slist* pHeaderList = nullptr;
  curl_slist* pConnectTo = nullptr;
  char szError[CURL_ERROR_SIZE] = {};
  bool bStarted = false;      // handed to the network thread
  bool bInMulti = false;      // network thread only
  bool bConnected = false;    // the request line is about to go out
  bool bHeadersDone = false;  // the final reply's headers arrived
  bool bDone = false;
  CURLcode eResult = CURLE_OK;
  long nStatus = 0;
  int64_t nContentLength = -1;
  std::string sBody;
  size_t nBodyTotal = 0, nBodySent = 0;
  bool bUploadPaused = false, bDownloadPaused = false, bUnpause = false;
  std::string sReply;  // reply bytes not yet read
  bool bSendPending = false, bEndPending = false, bReadPending = false;
  DWORD_PTR dwSendContext = 0, dwEndContext = 0, dwReadContext = 0;
  LPINTERNET_BUFFERSA pReadBuffers = nullptr;
  CRequest() : CHandle(KIND_REQUEST) {}
};

}  // namespace trinet
