// Fixed hosts and the rotation over numbered hosts of a service's domain.
#include "net/ServerRotation.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "win32/windows.h"

// Chooses the host name for each attempt of a request, either one fixed name or a name built from
// a try number (1 to 3) and a server number (1 to 12) under a domain. For the rotation, the caller
// passes the hosts of its last two attempts to GetServer and reports how hosts fared through
// ReportGood and ReportBad. Those reports steer later choices: a good host is preferred and a bad
// one is passed over while looking for another try. Init must come first, as GetServer gives null
// without it.
bool CFixedServer::Init(const char* pszHost) {
  if (!pszHost || !*pszHost) return false;
  CKesServer::m_sName = pszHost;
  return true;
}

void CFixedServer::Term() { CKesServer::m_sName.Empty(); }

const char* CFixedServer::GetServer(const char*, const char*) {
  return CKesServer::m_sName.IsEmpty() ? nullptr : (const char*)CKesServer::m_sName;
}

CServerRotation::CServerRotation()
    : m_nCurrentServer(1), m_nGoodServer(0), m_nGoodTry(0), m_nBadServer(0), m_nBadTry(0), m_bReady(false) {}

bool CServerRotation::Init(const char* pszDomain) {
  if (!pszDomain || !*pszDomain) return false;
  CKesServer::m_sName = pszDomain;
  // NOTE: a generator of its own (the runtime's formula), so that starting a rotation never
  // reseeds the game's rand().
  uint32_t nState = (uint32_t)time(nullptr);
  nState = nState * 214013u + 2531011u;
  // Maps the 15-bit value to 1 to 12. A time of 0, for example, gives 38, and 38 % 12 + 1 is
  // server 3.
  m_nCurrentServer = (int)((nState >> 16) & 0x7FFF) % 12 + 1;
  m_sGood.Empty();
  m_sBad.Empty();
  m_nGoodServer = m_nGoodTry = m_nBadServer = m_nBadTry = 0;
  m_bReady = true;
  return true;
}

void CServerRotation::Term() {
  m_bReady = false;
  m_sGood.Empty();
  m_sBad.Empty();
  m_sHost.Empty();
  CKesServer::m_sName.Empty();
}

void CServerRotation::SetCurrentServer(int nServer) {
  if (nServer >= 1 && nServer <= 12) m_nCurrentServer = nServer;
}

CString CServerRotation::FormatHost(int nTry, int nServer) const {
  CString s;
  s.Format("try%i.srv%i.%s", nTry, nServer, (const char*)CKesServer::m_sName);
  return s;
}

// Reads the first two runs of digits, so a name starting "try2.srv7." gives try 2 and server 7.
// Numbers that are not found, or a null name, give 0, which is outside both ranges.
void CServerRotation::ParseHost(const char* pszHost, int* pnTry, int* pnServer) {
  int anValues[2] = {0, 0};
  int nRun = 0;
  const char* p = pszHost ? pszHost : "";
  while (*p && nRun < 2) {
    if (*p >= '0' && *p <= '9') {
      int n = 0;
      // Bounded: a run of more digits than any try or server has reads as 0.
      int nDigits = 0;
      while (*p >= '0' && *p <= '9') {
        if (++nDigits <= 6) n = n * 10 + (*p - '0');
        ++p;
      }
      anValues[nRun++] = nDigits <= 6 ? n : 0;
    } else {
      ++p;
    }
  }
  *pnTry = anValues[0];
  *pnServer = anValues[1];
}

// The returned pointer belongs to m_sHost and lasts only until the next choice or Term.
const char* CServerRotation::Use(int nTry, int nServer) {
  m_sHost = FormatHost(nTry, nServer);
  return m_sHost;
}

// No last host means a first attempt, one host a second, and two a later one.
const char* CServerRotation::GetServer(const char* pszLast, const char* pszBeforeLast) {
  if (!m_bReady) return nullptr;
  bool bGood = !m_sGood.IsEmpty();
  if (!pszLast) {
    if (bGood) return m_sGood;
    CString sName = FormatHost(1, m_nCurrentServer);
    // The last bad host was on this server: start on the next one.
    if (!m_sBad.IsEmpty() && sName.GetLength() >= 5 && m_sBad.GetLength() >= 5 &&
        strcmp((const char*)sName + 5, (const char*)m_sBad + 5) == 0)
      AdvanceServer();
    return Use(1, m_nCurrentServer);
  }
  int nLastTry, nLastServer;
  ParseHost(pszLast, &nLastTry, &nLastServer);
  if (!pszBeforeLast) {
    if (bGood && m_sGood.Compare(pszLast) != 0) return m_sGood;
    int nServer = nLastServer >= 1 && nLastServer <= 12 ? nLastServer : m_nCurrentServer;
    // Stays on the same server with another try: after try 1 on server 4, with try 2 there known
    // as bad, try 3 is chosen.
    for (int t = 1; t <= 3; ++t) {
      if (t == nLastTry || (nServer == m_nBadServer && t == m_nBadTry)) continue;
      return Use(t, nServer);
    }
    return Use(1, m_nCurrentServer);
  }
  if (bGood && m_sGood.Compare(pszLast) != 0 && m_sGood.Compare(pszBeforeLast) != 0) return m_sGood;
  int nBeforeTry, nBeforeServer;
  ParseHost(pszBeforeLast, &nBeforeTry, &nBeforeServer);
  int nServer = nBeforeServer >= 1 && nBeforeServer <= 12 ? nBeforeServer : m_nCurrentServer;
  for (int t = 1; t <= 3; ++t) {
    if (t == nLastTry || t == nBeforeTry || (nServer == m_nBadServer && t == m_nBadTry)) continue;
    return Use(t, nServer);
  }
  // The server's three tries are used up, for example 1 and 2 attempted and 3 bad. The shared
  // current server moves on only if it is still this one; if it already differs, it is used as it
  // stands.
  if (nServer == m_nCurrentServer) AdvanceServer();
  return Use(1, m_nCurrentServer);
}

void CServerRotation::ReportGood(const char* pszHost) {
  if (!pszHost || !*pszHost) return;
  m_sGood = pszHost;
  ParseHost(pszHost, &m_nGoodTry, &m_nGoodServer);
  // A host cannot be both good and bad: the newest report wins and removes the opposite mark for
  // the same try and server. ReportBad does the same in reverse.
  if (!m_sBad.IsEmpty() && m_nBadServer == m_nGoodServer && m_nBadTry == m_nGoodTry) {
    m_sBad.Empty();
    m_nBadServer = m_nBadTry = 0;
  }
}

void CServerRotation::ReportBad(const char* pszHost) {
  if (!pszHost || !*pszHost) return;
  m_sBad = pszHost;
  ParseHost(pszHost, &m_nBadTry, &m_nBadServer);
  if (!m_sGood.IsEmpty() && m_nBadServer == m_nGoodServer && m_nBadTry == m_nGoodTry) {
    m_sGood.Empty();
    m_nGoodServer = m_nGoodTry = 0;
  }
}
