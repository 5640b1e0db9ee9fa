// The leaderboard protocol: field text, escapes, submissions, fetches and the stored form.
#include "net/LeaderboardClient.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "net/KesEnc.h"
#include "net/KesServerPost.h"

namespace {

// Builds leaderboard requests as text of the form "name[i]=value&" and reads the same form back
// from replies. Added fields gather in one text buffer, which a submission completes with an
// action part and posts as a server job; a fetch posts its own short request instead. The caller
// then polls until the job ends, and m_pJob, non-null from the post to the release, keeps a second
// request out. The field getters read the reply buffer, which a getscores reply or a load from the
// settings file fills. Init must succeed before any of this works.
const int kTimeOut = 90;
const int kTries = 3;
const int kInterval = 10;

// Leading blanks, a sign and decimal digits, held to the range of the type.
int64_t ReadLeadingNumber(const char* psz, int64_t nMin, int64_t nMax) {
  while (*psz == ' ' || *psz == '\t') ++psz;
  // The limit is tested before each digit is added, so an oversized number is held instead of
  // wrapping. With the 32-bit range, "2147483647" passes because 214748364 is not above
  // (2147483647 - 7) / 10, while a last digit of 8 lowers that bound to 214748363 and the maximum
  // is returned. Text without digits gives 0, and anything after the digits is ignored.
  bool bNegative = false;
  if (*psz == '+' || *psz == '-') bNegative = *psz++ == '-';
  int64_t n = 0;
  for (; *psz >= '0' && *psz <= '9'; ++psz) {
    int d = *psz - '0';
    if (!bNegative && n > (nMax - d) / 10) return nMax;
    if (bNegative && -n < (nMin + d) / 10) return nMin;
    n = n * 10 + d;
  }
  return bNegative ? -n : n;
}

CString CutText(LPCSTR psz) {
  CString s(psz);
  return s.GetLength() > (LEADERBOARD_TEXT_SIZE - 1) ? s.Left((LEADERBOARD_TEXT_SIZE - 1)) : s;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

}  // namespace

CLeaderboardClient::CLeaderboardClient()
    : m_pszReply(nullptr),
      m_pszFields(nullptr),
      m_pszWork(nullptr),
      m_pszAddReply(nullptr),
      m_pReserved(nullptr),
      m_nReserved(0),
      m_nRankIndex(0),
      m_pnRankTarget(nullptr),
      m_nFieldsLength(0),
      m_pServerPost(nullptr),
      m_pJob(nullptr),
      m_nKind(0),
      m_bInitialised(false) {}

// Term comes first because a pending job still has one of these buffers as its reply target.
CLeaderboardClient::~CLeaderboardClient() {
  Term();
  delete[] m_pszReply;
  delete[] m_pszFields;
  delete[] m_pszWork;
  delete[] m_pszAddReply;
}

// Buffers that already exist are kept, so a second Init reuses them, and a retry after a failed
// allocation only asks for those still absent. The trailing parentheses zero the memory, which
// gives the field text its closing NUL from the start.
bool CLeaderboardClient::MakeBuffers() {
  if (!m_pszReply) m_pszReply = new (std::nothrow) char[LEADERBOARD_REPLY_SIZE]();
  if (!m_pszFields) m_pszFields = new (std::nothrow) char[LEADERBOARD_FIELDS_SIZE]();
  if (!m_pszWork) m_pszWork = new (std::nothrow) char[LEADERBOARD_WORK_SIZE]();
  if (!m_pszAddReply) m_pszAddReply = new (std::nothrow) char[LEADERBOARD_ADDREPLY_SIZE]();
  return m_pszReply && m_pszFields && m_pszWork && m_pszAddReply;
}

bool CLeaderboardClient::Init(CKesServerPost* pServerPost, LPCSTR pszHostSuffix, LPCSTR pszServlet,
                              LPCSTR pszGameId, LPCSTR pszVersion) {
  if (!pServerPost || !pszHostSuffix || !pszServlet || !pszGameId || !pszVersion) return false;
  // A pending job has to be cancelled through the old server post, before m_pServerPost is
  // replaced below.
  if (m_bInitialised) Term();
  if (!MakeBuffers()) return false;
  m_pServerPost = pServerPost;
  m_sHostSuffix = CutText(pszHostSuffix);
  m_sServlet = CutText(pszServlet);
  m_sGameId = CutText(pszGameId);
  m_sVersion = CutText(pszVersion);
  m_pJob = nullptr;
  m_nKind = 0;
  ClearFields();
  ClearReply();
  m_bInitialised = true;
  return true;
}

// Ends the pending request but keeps the buffers. The flag is cleared last because CancelRequest
// does nothing on an uninitialised client.
void CLeaderboardClient::Term() {
  if (!m_bInitialised) return;
  CancelRequest();
  m_bInitialised = false;
}

void CLeaderboardClient::ClearFields() {
  if (!m_pszFields) return;
  m_pszFields[0] = 0;
  m_pszFields[LEADERBOARD_FIELDS_SIZE - 1] = 0;
  m_nFieldsLength = 0;
}

void CLeaderboardClient::ClearReply() {
  if (m_pszReply) m_pszReply[0] = 0;
  if (m_pszAddReply) m_pszAddReply[0] = 0;
}

bool CLeaderboardClient::AppendFieldText(const char* pszText) {
  // The owner may have changed the text; its length is taken afresh.
  m_nFieldsLength = (int)strnlen(m_pszFields, LEADERBOARD_FIELDS_SIZE - 1);
  size_t n = strlen(pszText);
  // The text may grow to 131071 characters, leaving the last byte for the NUL. A text that does
  // not fit changes nothing in the buffer.
  if ((size_t)m_nFieldsLength + n > LEADERBOARD_FIELDS_SIZE - 1) return false;
  memcpy(m_pszFields + m_nFieldsLength, pszText, n + 1);
  m_nFieldsLength += (int)n;
  return true;
}

// Replaces the characters that have a meaning in the field text by a backslash and three octal
// digits, and doubles the backslash itself: "a&b" becomes "a\046b". On false the output may hold
// an unterminated part of the result, so it must not be used.
bool CLeaderboardClient::EscapeFieldValue(const char* pszIn, char* pszOut, int nRoom) {
  if (!pszIn || !pszOut || nRoom < 1) return false;
  int n = 0;
  for (const char* p = pszIn; *p; ++p) {
    const char* pszCode = nullptr;
    switch (*p) {
      case '&': pszCode = "\\046"; break;
      case '=': pszCode = "\\075"; break;
      case '[': pszCode = "\\133"; break;
      case ']': pszCode = "\\135"; break;
      case '\\': pszCode = "\\\\"; break;
      default: break;
    }
    int nLen = pszCode ? (int)strlen(pszCode) : 1;
    // The extra 1 reserves room for the NUL, which is written only after the loop.
    if (n + nLen + 1 > nRoom) return false;
    if (pszCode)
      memcpy(pszOut + n, pszCode, (size_t)nLen);
    else
      pszOut[n] = *p;
    n += nLen;
  }
  pszOut[n] = 0;
  return true;
}

bool CLeaderboardClient::UnescapeFieldValue(const char* pszIn, int nLength, char* pszOut, int nRoom) {
  if (!pszIn || !pszOut || nRoom < 1) return false;
  const char* pEnd = nLength < 0 ? pszIn + strlen(pszIn) : pszIn + strnlen(pszIn, (size_t)nLength);
  int n = 0;
  for (const char* p = pszIn; p < pEnd;) {
    char c = *p;
    int nSkip = 1;
    // The doubled backslash is tested before the octal form. Otherwise the escaped text "\\046"
    // would decode to a backslash and "&" instead of the original "\046".
    if (c == '\\' && p + 1 < pEnd && p[1] == '\\') {
      nSkip = 2;
    } else if (c == '\\' && p + 3 < pEnd && IsOctal(p[1]) && IsOctal(p[2]) && IsOctal(p[3])) {
      int v = (p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0');
      // Only codes 1 to 127 are decoded, so "\000" cannot put a NUL into the middle of the value.
      // A backslash that starts no accepted escape is copied as an ordinary character.
      if (v >= 1 && v <= 127) {
        c = (char)v;
        nSkip = 4;
      }
    }
    if (n + 2 > nRoom) return false;
    pszOut[n++] = c;
    p += nSkip;
  }
  pszOut[n] = 0;
  return true;
}

// Takes the first occurrence of the key that is directly followed by "=". Values escaped by this
// class cannot imitate an indexed key, since their brackets and equals signs are stored as octal
// codes.
bool CLeaderboardClient::FindFieldValue(const char* pszReply, const char* pszKey, char* pszOut, int nRoom) {
  if (!pszReply || !pszKey || !*pszKey || !pszOut || nRoom < 1) return false;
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
  // A reply that stops right after "=" counts as having no value, while "name=&" succeeds with an
  // empty string. The value runs to the next "&" or control character, so a line break ends it
  // too.
  if (!pszValue || !*pszValue) return false;
  size_t nLen = 0;
  while (pszValue[nLen] && pszValue[nLen] != '&' && (unsigned char)pszValue[nLen] >= 32) ++nLen;
  return UnescapeFieldValue(pszValue, (int)nLen, pszOut, nRoom);
}

// Only the value is escaped; the name goes in as given. Index 2, name "name" and value "a&b"
// append "name[2]=a\046b&". Indexes start at 1.
bool CLeaderboardClient::AddField(int nIndex, LPCSTR pszName, LPCSTR pszValue) {
  if (!m_bInitialised || nIndex < 1 || !pszName || !*pszName || strlen(pszName) > LEADERBOARD_MAX_NAME || !pszValue)
    return false;
  size_t nValue = strlen(pszValue);
  if (nValue > LEADERBOARD_MAX_VALUE) return false;
  // In the worst case each character grows to four, plus the NUL. At the longest permitted value
  // this is 393217 bytes, which still fits the int passed on.
  size_t nRoom = 4 * nValue + 1;
  char* pszEncoded = (char*)malloc(nRoom);
  if (!pszEncoded) return false;
  bool bOk = EscapeFieldValue(pszValue, pszEncoded, (int)nRoom);
  if (bOk) {
    CString sField;
    sField.Format("%s[%i]=%s&", pszName, nIndex, pszEncoded);
    // NOTE: a field that would not fit whole is refused, so the text never holds half a field.
    bOk = AppendFieldText(sField);
  }
  free(pszEncoded);
  return bOk;
}

bool CLeaderboardClient::AddFieldInt(int nIndex, LPCSTR pszName, int nValue) {
  char sz[16];
  snprintf(sz, sizeof sz, "%i", nValue);
  return AddField(nIndex, pszName, sz);
}

bool CLeaderboardClient::AddFieldInt64(int nIndex, LPCSTR pszName, int64_t nValue) {
  char sz[24];
  snprintf(sz, sizeof sz, "%" PRId64, nValue);
  return AddField(nIndex, pszName, sz);
}

bool CLeaderboardClient::AddFieldBool(int nIndex, LPCSTR pszName, bool bValue) {
  return AddField(nIndex, pszName, bValue ? "true" : "false");
}

// Completes the gathered fields with the action part and posts them. Each field ends in "&", so
// the action part can follow directly. It is written into the field text itself and stays there
// until the fields are cleared. A positive nRankIndex together with pnRankTarget makes PollSubmit
// deliver that entry's rank, so the target must stay valid until then.
int CLeaderboardClient::SubmitScores(LPCSTR pszBoard, void** ppReserved, int nReserved, int nRankIndex,
                                     int* pnRankTarget) {
  if (!m_bInitialised) return LEADERBOARD_NOT_INITIALISED;
  if (m_pJob) return LEADERBOARD_BUSY;
  if (!pszBoard || !*pszBoard) return LEADERBOARD_BAD_PARAMETERS;
  if (!m_pszFields[0]) return LEADERBOARD_NOTHING_TO_SEND;
  if (ppReserved) *ppReserved = nullptr;
  m_pReserved = ppReserved;
  m_nReserved = nReserved;
  m_nRankIndex = nRankIndex;
  m_pnRankTarget = pnRankTarget;
  CString sAction;
  sAction.Format("action=%s&game=%s&board=%s&version=%s", "addscores", (LPCSTR)m_sGameId, pszBoard,
                 (LPCSTR)m_sVersion);
  if (!AppendFieldText(sAction)) return LEADERBOARD_BAD_PARAMETERS;
  // Emptied before posting so that a rank lookup cannot find an answer from an earlier submission.
  m_pszAddReply[0] = 0;
  if (!m_pServerPost->Post(m_sHostSuffix, m_sServlet, m_pszFields, 0, m_pszAddReply, LEADERBOARD_ADDREPLY_SIZE, &m_pJob,
                           nReserved, kTimeOut, kTries, kInterval, nullptr)) {
    m_pJob = nullptr;
    return LEADERBOARD_REFUSED;
  }
  m_nKind = 0;
  return LEADERBOARD_STARTED;
}

// Builds its request in the work buffer, leaving gathered fields untouched. Positions start at 1,
// and nStart may equal nEnd.
int CLeaderboardClient::RequestScores(LPCSTR pszBoard, int nStart, int nEnd, void** ppReserved, int nReserved) {
  if (!m_bInitialised) return LEADERBOARD_NOT_INITIALISED;
  if (m_pJob) return LEADERBOARD_BUSY;
  if (!pszBoard || !*pszBoard || nStart < 1 || nEnd < nStart) return LEADERBOARD_BAD_PARAMETERS;
  if (ppReserved) *ppReserved = nullptr;
  m_pReserved = ppReserved;
  m_nReserved = nReserved;
  // PollSubmit serves fetches as well; clearing the rank request keeps it from looking for a rank
  // after this one.
  m_nRankIndex = 0;
  m_pnRankTarget = nullptr;
  m_pszReply[0] = 0;
  snprintf(m_pszWork, LEADERBOARD_WORK_SIZE, "action=getscores&board=%s&game=%s&version=%s&start=%i&end=%i", pszBoard,
           (LPCSTR)m_sGameId, (LPCSTR)m_sVersion, nStart, nEnd);
  if (!m_pServerPost->Post(m_sHostSuffix, m_sServlet, m_pszWork, 0, m_pszReply, LEADERBOARD_REPLY_SIZE, &m_pJob, nReserved,
                           kTimeOut, kTries, kInterval, nullptr)) {
    m_pJob = nullptr;
    return LEADERBOARD_REFUSED;
  }
  m_nKind = 1;
  return LEADERBOARD_STARTED;
}

int CLeaderboardClient::PollSubmit() {
  if (!m_bInitialised) return LEADERBOARD_NOT_INITIALISED;
  if (!m_pJob) return LEADERBOARD_NO_REQUEST;
  int nState = m_pServerPost->GetJobState(m_pJob);
  switch (nState) {
    // These states equal the result codes of the same number and are returned unchanged. The job
    // is kept, so after 3, 5 or 6, as after LEADERBOARD_FAILED, the client stays busy until
    // CancelRequest is called.
    case 1:
    case 3:
    case 5:
    case 6:
      return nState;
    case 2:
      break;
    default:
      return LEADERBOARD_FAILED;
  }
  if (m_nRankIndex >= 1 && m_pnRankTarget) {
    char szKey[32], szValue[64];
    snprintf(szKey, sizeof szKey, "rank[%i]", m_nRankIndex);
    // If the reply holds no such rank, the target keeps its old value and the result is still
    // LEADERBOARD_DONE.
    if (FindFieldValue(m_pszAddReply, szKey, szValue, sizeof szValue))
      *m_pnRankTarget = (int)ReadLeadingNumber(szValue, INT32_MIN, INT32_MAX);
  }
  m_pServerPost->ReleaseJob(m_pJob);
  m_pJob = nullptr;
  // The gathered fields are dropped only once a job is done; a failed one leaves them in place.
  ClearFields();
  return LEADERBOARD_DONE;
}

// Also the way to let go of a job that has already failed, so that a new request can start. The
// job is cancelled before the release because its pointer must not be used afterwards.
int CLeaderboardClient::CancelRequest() {
  if (!m_bInitialised) return LEADERBOARD_NOT_INITIALISED;
  if (!m_pJob) return LEADERBOARD_NO_REQUEST;
  m_pServerPost->CancelJob(m_pJob);
  m_pServerPost->ReleaseJob(m_pJob);
  m_pJob = nullptr;
  return LEADERBOARD_CANCELLED;
}

bool CLeaderboardClient::GetFieldString(int nIndex, LPCSTR pszName, char* pszOut, int nRoom) {
  if (!m_bInitialised || nIndex <= 0 || !pszName || !*pszName || !pszOut || nRoom < 1) return false;
  if (strlen(pszName) > LEADERBOARD_MAX_NAME) return false;
  // The 16 extra characters hold the brackets, up to ten digits and the NUL.
  char szKey[LEADERBOARD_MAX_NAME + 16];
  snprintf(szKey, sizeof szKey, "%s[%i]", pszName, nIndex);
  return FindFieldValue(m_pszReply, szKey, pszOut, nRoom);
}

// The default stands for a field that is absent or longer than 63 characters. A field that is
// present but not numeric gives 0, as does an uninitialised client.
int CLeaderboardClient::GetFieldInt(int nIndex, LPCSTR pszName, int nDefault) {
  if (!m_bInitialised) return 0;
  char sz[64];
  if (!GetFieldString(nIndex, pszName, sz, sizeof sz)) return nDefault;
  return (int)ReadLeadingNumber(sz, INT32_MIN, INT32_MAX);
}

int64_t CLeaderboardClient::GetFieldInt64(int nIndex, LPCSTR pszName, int64_t nDefault) {
  if (!m_bInitialised) return 0;
  char sz[64];
  if (!GetFieldString(nIndex, pszName, sz, sizeof sz)) return nDefault;
  return ReadLeadingNumber(sz, INT64_MIN, INT64_MAX);
}

bool CLeaderboardClient::GetFieldBool(int nIndex, LPCSTR pszName, bool bDefault) {
  if (!m_bInitialised) return false;
  char sz[64];
  if (!GetFieldString(nIndex, pszName, sz, sizeof sz)) return bDefault;
  // Case is ignored, and any other text, "1" included, reads as false and not as the default.
  return _stricmp(sz, "true") == 0;
}

// The board name serves as the settings key. The closing part is appended to the field text and
// remains there after the save.
bool CLeaderboardClient::SaveFieldsToIni(LPCSTR pszKey, LPCSTR pszIniPath, LPCSTR pszSection) {
  if (!m_bInitialised || !pszKey || !*pszKey || !pszIniPath || !pszSection) return false;
  CString sTail;
  sTail.Format("game=%s&board=%s&version=%s", (LPCSTR)m_sGameId, pszKey, (LPCSTR)m_sVersion);
  if (!AppendFieldText(sTail)) return false;
  if (!KesEncEncodeRequest(m_pszFields, m_pszWork, LEADERBOARD_WORK_SIZE, 0)) return false;
  return WritePrivateProfileStringA(pszSection, pszKey, m_pszWork, pszIniPath) != FALSE;
}

// Decodes into the reply buffer, so the field getters read the stored fields like a fetched reply,
// and whatever reply was there is replaced.
bool CLeaderboardClient::LoadFieldsFromIni(LPCSTR pszKey, LPCSTR pszIniPath, LPCSTR pszSection) {
  if (!m_bInitialised || !pszKey || !*pszKey || !pszIniPath || !pszSection) return false;
  m_pszWork[0] = 0;
  GetPrivateProfileStringA(pszSection, pszKey, "", m_pszWork, LEADERBOARD_WORK_SIZE, pszIniPath);
  if (!m_pszWork[0]) return false;
  if (!KesEncDecodeReply(m_pszWork, m_pszReply, LEADERBOARD_REPLY_SIZE, 0)) {
    // A stored value that does not unscramble gives no fields at all.
    m_pszReply[0] = 0;
    return false;
  }
  return true;
}
