#include "net/LeaderboardClient.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/KesEnc.h"

namespace {

void CopyText(char* pszOut, const char* pszText) {
  snprintf(pszOut, LEADERBOARD_TEXT_SIZE, "%s", pszText);
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

}  // namespace

CLeaderboardClient::CLeaderboardClient()
    : m_pReserved(nullptr),
      m_nReserved(0),
      m_nRankIndex(0),
      m_pnRankTarget(nullptr),
      m_pServerPost(nullptr),
      m_pPendingJob(nullptr),
      m_nPendingKind(0),
      m_bInitialised(false) {
  m_pszReply = new char[LEADERBOARD_REPLY_SIZE];
  m_pszFields = new char[LEADERBOARD_FIELDS_SIZE];
  m_pszWork = new char[LEADERBOARD_WORK_SIZE];
  m_pszAddReply = new char[LEADERBOARD_ADDREPLY_SIZE];
  m_pszReply[0] = m_pszFields[0] = m_pszWork[0] = m_pszAddReply[0] = '\0';
  m_szHostSuffix[0] = m_szServletPath[0] = m_szGameId[0] = m_szVersion[0] = '\0';
}

CLeaderboardClient::~CLeaderboardClient() {
  Term();
  delete[] m_pszReply;
  delete[] m_pszFields;
  delete[] m_pszWork;
  delete[] m_pszAddReply;
}

bool CLeaderboardClient::Init(CKesServerPost* pServerPost, const char* pszHostSuffix, const char* pszServletPath,
                              const char* pszGameId, const char* pszVersion) {
  if (pszHostSuffix == nullptr || pszServletPath == nullptr || pszGameId == nullptr || pszVersion == nullptr)
    return false;
  if (m_bInitialised) Term();
  m_pServerPost = pServerPost;
  CopyText(m_szHostSuffix, pszHostSuffix);
  CopyText(m_szServletPath, pszServletPath);
  CopyText(m_szGameId, pszGameId);
  CopyText(m_szVersion, pszVersion);
  m_pPendingJob = nullptr;
  m_bInitialised = true;
  return true;
}

void CLeaderboardClient::Term() {
  // TODO: cancel the pending request here once requests are posted.
  m_pPendingJob = nullptr;
  m_bInitialised = false;
}

void CLeaderboardClient::ClearFields() { m_pszFields[0] = '\0'; }

void CLeaderboardClient::ClearReply() { m_pszReply[0] = '\0'; }

bool CLeaderboardClient::EscapeFieldValue(const char* pszValue, char* pszOut, int nRoom) {
  if (pszValue == nullptr || pszOut == nullptr || nRoom < 1) return false;
  int n = 0;
  for (const char* p = pszValue; *p != '\0'; ++p) {
    const char* pszCode = nullptr;
    switch (*p) {
      case '&': pszCode = "\\046"; break;
      case '=': pszCode = "\\075"; break;
      case '[': pszCode = "\\133"; break;
      case ']': pszCode = "\\135"; break;
      case '\\': pszCode = "\\\\"; break;
      default: break;
    }
    if (pszCode != nullptr) {
      int nCode = (int)strlen(pszCode);
      if (n + nCode >= nRoom) return false;
      memcpy(pszOut + n, pszCode, (size_t)nCode);
      n += nCode;
    } else {
      if (n + 1 >= nRoom) return false;
      pszOut[n++] = *p;
    }
  }
  pszOut[n] = '\0';
  return true;
}

bool CLeaderboardClient::UnescapeFieldValue(const char* pszValue, int nLength, char* pszOut, int nRoom) {
  if (pszValue == nullptr || pszOut == nullptr || nRoom < 1 || nLength < 0) return false;
  int n = 0;
  for (int i = 0; i < nLength;) {
    char c = pszValue[i];
    int nUsed = 1;
    if (c == '\\' && i + 1 < nLength && pszValue[i + 1] == '\\') {
      nUsed = 2;
    } else if (c == '\\' && i + 3 < nLength && IsOctal(pszValue[i + 1]) && IsOctal(pszValue[i + 2]) &&
               IsOctal(pszValue[i + 3])) {
      int nCode = (pszValue[i + 1] - '0') * 64 + (pszValue[i + 2] - '0') * 8 + (pszValue[i + 3] - '0');
      if (nCode >= 1 && nCode <= 127) {
        c = (char)nCode;
        nUsed = 4;
      }
    }
    if (n + 1 >= nRoom) return false;
    pszOut[n++] = c;
    i += nUsed;
  }
  pszOut[n] = '\0';
  return true;
}

bool CLeaderboardClient::FindFieldValue(const char* pszReply, const char* pszKey, char* pszOut, int nRoom) {
  if (pszReply == nullptr || pszKey == nullptr || pszKey[0] == '\0' || pszOut == nullptr || nRoom < 1) return false;
  size_t nKey = strlen(pszKey);
  const char* p = pszReply;
  const char* pszValue = nullptr;
  while ((p = strstr(p, pszKey)) != nullptr) {
    if (p[nKey] == '=') {
      pszValue = p + nKey + 1;
      break;
    }
    ++p;
  }
  if (pszValue == nullptr || *pszValue == '\0') return false;
  int nLength = 0;
  while (pszValue[nLength] != '\0' && pszValue[nLength] != '&' && (unsigned char)pszValue[nLength] >= 32) ++nLength;
  return UnescapeFieldValue(pszValue, nLength, pszOut, nRoom);
}

bool CLeaderboardClient::AddField(int nIndex, const char* pszName, const char* pszValue) {
  if (!m_bInitialised || nIndex < 1 || pszName == nullptr || pszName[0] == '\0' || pszValue == nullptr) return false;
  size_t nName = strlen(pszName);
  size_t nValue = strlen(pszValue);
  if (nName > LEADERBOARD_MAX_NAME || nValue > LEADERBOARD_MAX_VALUE) return false;
  int nRoom = (int)(nValue * 4 + 1);
  char* pszEscaped = new char[(size_t)nRoom];
  bool bAdded = false;
  if (EscapeFieldValue(pszValue, pszEscaped, nRoom)) {
    size_t nUsed = strlen(m_pszFields);
    size_t nLeft = LEADERBOARD_FIELDS_SIZE - nUsed;
    int nWritten = snprintf(m_pszFields + nUsed, nLeft, "%s[%i]=%s&", pszName, nIndex, pszEscaped);
    if (nWritten >= 0 && (size_t)nWritten < nLeft) {
      bAdded = true;
    } else {
      // A field that does not fit whole is not kept in part.
      m_pszFields[nUsed] = '\0';
    }
  }
  delete[] pszEscaped;
  return bAdded;
}

bool CLeaderboardClient::AddFieldInt(int nIndex, const char* pszName, int nValue) {
  char szValue[16];
  snprintf(szValue, sizeof(szValue), "%i", nValue);
  return AddField(nIndex, pszName, szValue);
}

bool CLeaderboardClient::AddFieldInt64(int nIndex, const char* pszName, LONGLONG nValue) {
  char szValue[24];
  snprintf(szValue, sizeof(szValue), "%lld", (long long)nValue);
  return AddField(nIndex, pszName, szValue);
}

bool CLeaderboardClient::AddFieldBool(int nIndex, const char* pszName, bool bValue) {
  return AddField(nIndex, pszName, bValue ? "true" : "false");
}

bool CLeaderboardClient::GetFieldString(int nIndex, const char* pszName, char* pszOut, int nRoom) {
  if (!m_bInitialised || nIndex < 1 || pszName == nullptr || pszName[0] == '\0' || pszOut == nullptr || nRoom < 1)
    return false;
  char szKey[LEADERBOARD_MAX_NAME + 16];
  int n = snprintf(szKey, sizeof(szKey), "%s[%i]", pszName, nIndex);
  if (n < 0 || (size_t)n >= sizeof(szKey)) return false;
  return FindFieldValue(m_pszReply, szKey, pszOut, nRoom);
}

int CLeaderboardClient::GetFieldInt(int nIndex, const char* pszName, int nDefault) {
  if (!m_bInitialised) return 0;
  char szValue[64];
  if (!GetFieldString(nIndex, pszName, szValue, (int)sizeof(szValue))) return nDefault;
  // A number beyond the 32-bit range is held at its end rather than wrapped.
  long long n = _atoi64(szValue);
  if (n > 0x7FFFFFFFLL) return 0x7FFFFFFF;
  if (n < -0x80000000LL) return (int)-0x80000000LL;
  return (int)n;
}

LONGLONG CLeaderboardClient::GetFieldInt64(int nIndex, const char* pszName, LONGLONG nDefault) {
  if (!m_bInitialised) return 0;
  char szValue[64];
  if (!GetFieldString(nIndex, pszName, szValue, (int)sizeof(szValue))) return nDefault;
  return _atoi64(szValue);
}

bool CLeaderboardClient::GetFieldBool(int nIndex, const char* pszName, bool bDefault) {
  if (!m_bInitialised) return false;
  char szValue[64];
  if (!GetFieldString(nIndex, pszName, szValue, (int)sizeof(szValue))) return bDefault;
  return _stricmp(szValue, "true") == 0;
}

bool CLeaderboardClient::SaveFieldsToIni(const char* pszKey, const char* pszIniPath, const char* pszSection) {
  if (!m_bInitialised || pszKey == nullptr || pszIniPath == nullptr || pszSection == nullptr) return false;
  size_t nUsed = strlen(m_pszFields);
  size_t nLeft = LEADERBOARD_FIELDS_SIZE - nUsed;
  int n = snprintf(m_pszFields + nUsed, nLeft, "game=%s&board=%s&version=%s", m_szGameId, pszKey, m_szVersion);
  if (n < 0 || (size_t)n >= nLeft) {
    m_pszFields[nUsed] = '\0';
    return false;
  }
  if (!KesEncEncodeRequest(m_pszFields, m_pszWork, LEADERBOARD_WORK_SIZE, 0)) return false;
  return WritePrivateProfileStringA(pszSection, pszKey, m_pszWork, pszIniPath) != FALSE;
}

bool CLeaderboardClient::LoadFieldsFromIni(const char* pszKey, const char* pszIniPath, const char* pszSection) {
  if (!m_bInitialised || pszKey == nullptr || pszIniPath == nullptr || pszSection == nullptr) return false;
  DWORD dwLen = GetPrivateProfileStringA(pszSection, pszKey, "", m_pszWork, LEADERBOARD_WORK_SIZE, pszIniPath);
  if (dwLen == 0) return false;
  if (!KesEncDecodeReply(m_pszWork, m_pszReply, LEADERBOARD_REPLY_SIZE, 0)) {
    m_pszReply[0] = '\0';
    return false;
  }
  return true;
}
