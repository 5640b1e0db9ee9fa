/*
 * Keeps ranked score boards, stores each one as a value in an INI section and exchanges it with
 * the leaderboard service. Each board has two clients: the first carries the INI text, downloads
 * and the daily submission, the second the all-time submission. A Begin call starts an exchange
 * and repeated Poll calls carry it on, running the matching End step once the clients have
 * finished; a board has one exchange at a time. Entries fill slots 0 to m_nCount - 1 in rank
 * order, and dropping entries relies on that order.
 */
#include "scores/HighScoreMgr.h"

#include <cstdio>
#include <cstring>

#include "app/LogFile.h"
#include "net/KesServerPost.h"
#include "net/LeaderboardClient.h"
#include "shell/GameMgr.h"

CHighScoreMgr g_HighScoreBoards[HIGHSCORE_BOARD_COUNT];
// The three pointers are views into the one array: local boards start at index 0, daily ones at 2
// and all-time ones at 4. Changing the array's layout means changing these offsets too.
CHighScoreMgr* const g_pLocalBoards = &g_HighScoreBoards[0];
CHighScoreMgr* const g_pDailyBoards = &g_HighScoreBoards[2];
CHighScoreMgr* const g_pAllTimeBoards = &g_HighScoreBoards[4];
// Shared by all boards. Submissions compare its entry's game GUID to find the new game, and hand
// the addresses of its rank fields to the clients.
NEWSCOREENTRY g_NewScoreEntry = {nullptr, 0, 0, 0};

namespace {

// The leaderboard service's domain: the hosts of its rotation are "tryN.srvN.<domain>".
const char kServiceDomain[] = "scores.tinselrail.invalid";
const char kServletPath[] = "/KesLeaderBoard1Servlet/KesLeaderBoard1Servlet";
const char kGameId[] = "tr";
const char kBuildDate[] = "Mon Nov 29 13:30:36 2004";

// Null becomes an empty string and long text is cut to fit with its terminator: "abcdef" into 4
// bytes gives "abc".
void CopyCut(char* pszOut, size_t nSize, const char* pszText) {
  snprintf(pszOut, nSize, "%s", pszText != nullptr ? pszText : "");
}

// The third value has a different key on each kind of board. Writing, reading and submitting all
// take the key from here, so a board must be read with the same m_bSingles it was written with, or
// the third value falls back to 0.
const char* ThirdFieldName(bool bSingles) { return bSingles ? "singles" : "avgtime"; }

// Negative counts and levels only come from a damaged or hand-edited store.
int NotNegative(int n) { return n < 0 ? 0 : n; }

}  // namespace

CHighScoreEntry::CHighScoreEntry() { Clear(); }

// The checks come before the first assignment, so a refused call leaves the entry as it was. Long
// names and GUIDs are cut, not refused.
bool CHighScoreEntry::Set(const char* pszName, int nScore, int nLevel, int nThird, const char* pszGameGuid,
                          const char* pszInstallGuid, ULONGLONG progStart, ULONGLONG gameStart, ULONGLONG gameEnd,
                          bool bDemo, int nPostsDaily, int nPostsAllTime) {
  if (pszName == nullptr || pszName[0] == '0' || nScore < 0) return false;
  CopyCut(m_szName, sizeof(m_szName), pszName);
  m_nScore = nScore;
  m_nLevel = nLevel;
  m_nThird = nThird;
  CopyCut(m_szGameGuid, sizeof(m_szGameGuid), pszGameGuid);
  CopyCut(m_szInstallGuid, sizeof(m_szInstallGuid), pszInstallGuid);
  m_ProgStart = progStart;
  m_GameStart = gameStart;
  m_GameEnd = gameEnd;
  m_bDemo = bDemo;
  m_nPostsDaily = nPostsDaily;
  m_nPostsAllTime = nPostsAllTime;
  return true;
}

void CHighScoreEntry::Clear() {
  m_szName[0] = '\0';
  m_nScore = 0;
  m_nLevel = 0;
  m_nThird = 0;
  m_szGameGuid[0] = '\0';
  m_szInstallGuid[0] = '\0';
  m_ProgStart = 0;
  m_GameStart = 0;
  m_GameEnd = 0;
  // An entry counts as a demo score until told otherwise, the same default that reading uses for a
  // missing "demo" field.
  m_bDemo = true;
  m_nPostsDaily = 0;
  m_nPostsAllTime = 0;
}

CHighScoreMgr::CHighScoreMgr() : m_pClient1(nullptr), m_pClient2(nullptr) { Reset(); }

CHighScoreMgr::~CHighScoreMgr() {
  delete m_pClient1;
  delete m_pClient2;
}

// Sets the client pointers to null without deleting them, so it suits a board that owns no clients
// yet, as in the constructor. Term is the call that releases them.
void CHighScoreMgr::Reset() {
  for (CHighScoreEntry& entry : m_Entries) entry.Clear();
  m_nMax = HIGHSCORE_MAX_ENTRIES;
  m_nCount = 0;
  m_nCursor = 0;
  m_pClient1 = nullptr;
  m_pClient2 = nullptr;
  m_bPuttingEntries = false;
  m_bGettingEntries = false;
  m_sBoard[0] = '\0';
  m_bSingles = false;
  m_bStoredUnread = false;
}

// Starts from Term, so a board can be initialised again; its old entries and clients are gone even
// if this fails. Either both clients are ready or both pointers are null, and null makes the INI
// and Begin calls refuse.
bool CHighScoreMgr::Init(const char* pszBoard, bool bSingles, int nMax) {
  Term();
  // Each sizeof already counts a terminator, and the 4 extra bytes cover the space and brackets,
  // so nothing is cut at this step. The copy below is what limits the text to 127 characters.
  char szFull[sizeof(g_sVersion) + sizeof(kBuildDate) + 4];
  snprintf(szFull, sizeof(szFull), "%s (%s)", g_sVersion, kBuildDate);
  char szVersion[128];
  CopyCut(szVersion, sizeof(szVersion), szFull);
  m_pClient1 = new CLeaderboardClient();
  m_pClient2 = new CLeaderboardClient();
  if (!m_pClient1->Init(g_pServerPost, kServiceDomain, kServletPath, kGameId, szVersion) ||
      !m_pClient2->Init(g_pServerPost, kServiceDomain, kServletPath, kGameId, szVersion)) {
    delete m_pClient1;
    delete m_pClient2;
    m_pClient1 = nullptr;
    m_pClient2 = nullptr;
    return false;
  }
  m_nCount = 0;
  // The limit is clamped to the array: -3 becomes 0, and anything above HIGHSCORE_MAX_ENTRIES
  // becomes that maximum.
  m_nMax = nMax > HIGHSCORE_MAX_ENTRIES ? HIGHSCORE_MAX_ENTRIES : (nMax < 0 ? 0 : nMax);
  m_bSingles = bSingles;
  CopyCut(m_sBoard, sizeof(m_sBoard), pszBoard);
  m_bStoredUnread = false;
  return true;
}

void CHighScoreMgr::Term() {
  for (CHighScoreEntry& entry : m_Entries) entry.Clear();
  m_nCount = 0;
  if (m_pClient1 != nullptr) m_pClient1->Term();
  if (m_pClient2 != nullptr) m_pClient2->Term();
  delete m_pClient1;
  delete m_pClient2;
  m_pClient1 = nullptr;
  m_pClient2 = nullptr;
  m_bPuttingEntries = false;
  m_bGettingEntries = false;
}

// Refuses a full board instead of pushing out a lower score; DropLowestEntryBelow or
// DropMostPostedEntry can make room first. The entry is written behind the last one and then
// sorted in, so its final slot is not known to the caller.
bool CHighScoreMgr::AddEntry(const char* pszName, int nScore, int nLevel, int nThird, const char* pszGameGuid,
                             const char* pszInstallGuid, ULONGLONG progStart, ULONGLONG gameStart, ULONGLONG gameEnd,
                             bool bDemo, int nPostsDaily, int nPostsAllTime) {
  if (pszName == nullptr || pszName[0] == '\0' || m_nCount >= m_nMax) return false;
  if (!m_Entries[m_nCount].Set(pszName, nScore, nLevel, nThird, pszGameGuid, pszInstallGuid, progStart, gameStart,
                               gameEnd, bDemo, nPostsDaily, nPostsAllTime)) {
    m_Entries[m_nCount].Clear();
    return false;
  }
  ++m_nCount;
  m_bStoredUnread = false;
  Sort();
  return true;
}

bool CHighScoreMgr::AddEntryCopy(const CHighScoreEntry& entry) {
  return AddEntry(entry.m_szName, entry.m_nScore, entry.m_nLevel, entry.m_nThird, entry.m_szGameGuid,
                  entry.m_szInstallGuid, entry.m_ProgStart, entry.m_GameStart, entry.m_GameEnd, entry.m_bDemo,
                  entry.m_nPostsDaily, entry.m_nPostsAllTime);
}

// Empties the board but keeps its clients, name and limit, unlike Term.
void CHighScoreMgr::Clear() {
  for (int i = 0; i < m_nMax; ++i) m_Entries[i].Clear();
  m_nCount = 0;
  m_bStoredUnread = false;
}

bool CHighScoreMgr::SwapEntries(int i, int j) {
  // Equal indexes succeed before the range check, so swapping the last entry with itself is fine.
  if (i == j) return true;
  if (i < 0 || j < 0 || i >= m_nCount || j >= m_nCount) return false;
  CHighScoreEntry tmp = m_Entries[i];
  m_Entries[i] = m_Entries[j];
  m_Entries[j] = tmp;
  return true;
}

// Orders by score, then by level, both highest first: 500 points at level 5 goes ahead of 500 at
// level 3. Entries equal in both are not swapped with each other.
void CHighScoreMgr::Sort() {
  for (int i = 0; i < m_nCount - 1; ++i)
    for (int j = i + 1; j < m_nCount; ++j) {
      const CHighScoreEntry& a = m_Entries[i];
      const CHighScoreEntry& b = m_Entries[j];
      if (a.m_nScore < b.m_nScore || (a.m_nScore == b.m_nScore && b.m_nLevel > a.m_nLevel)) SwapEntries(i, j);
    }
}

// Field numbers are the slot numbers plus one, and slots without a positive score are left out, so
// unused slots add nothing. The first client's field list is the work area, which is why it is
// cleared first.
int CHighScoreMgr::WriteToIni(const char* pszIniPath, const char* pszText) {
  if (m_pClient1 == nullptr || pszIniPath == nullptr) return 0;
  m_pClient1->ClearFields();
  const char* pszThird = ThirdFieldName(m_bSingles);
  for (int nSlot = 0; nSlot < m_nMax; ++nSlot) {
    const CHighScoreEntry& e = m_Entries[nSlot];
    if (e.m_nScore <= 0) continue;
    int k = nSlot + 1;
    m_pClient1->AddField(k, "name", e.m_szName);
    m_pClient1->AddFieldInt(k, "score", e.m_nScore);
    m_pClient1->AddFieldInt(k, "level", e.m_nLevel);
    m_pClient1->AddFieldInt(k, pszThird, e.m_nThird);
    m_pClient1->AddField(k, "gameguid", e.m_szGameGuid);
    m_pClient1->AddField(k, "installguid", e.m_szInstallGuid);
    m_pClient1->AddFieldInt64(k, "progstart", (LONGLONG)e.m_ProgStart);
    m_pClient1->AddFieldInt64(k, "gamestart", (LONGLONG)e.m_GameStart);
    m_pClient1->AddFieldInt64(k, "gameend", (LONGLONG)e.m_GameEnd);
    m_pClient1->AddFieldBool(k, "demo", e.m_bDemo);
    m_pClient1->AddFieldInt(k, "successfulpostsdaily", e.m_nPostsDaily);
    m_pClient1->AddFieldInt(k, "successfulpostsalltime", e.m_nPostsAllTime);
  }
  if (!m_pClient1->SaveFieldsToIni(m_sBoard, pszIniPath, HIGHSCORE_SECTION)) return 0;
  return m_nCount;
}

// Tries every number up to the board's limit, since entries may be missing between others. A
// missing entry has an empty name, which AddEntry refuses. Without bWithPosts both post counts
// start at 0, as for entries from the service.
void CHighScoreMgr::ReadEntriesFromClient(bool bWithPosts) {
  const char* pszThird = ThirdFieldName(m_bSingles);
  for (int k = 1; k <= m_nMax; ++k) {
    char szName[HIGHSCORE_NAME_SIZE] = "";
    char szGameGuid[HIGHSCORE_GUID_SIZE] = "";
    char szInstallGuid[HIGHSCORE_GUID_SIZE] = "";
    // A value too long for its field reads as missing: it is cut here instead, as the entry does.
    char szLong[LEADERBOARD_TEXT_SIZE];
    if (m_pClient1->GetFieldString(k, "name", szLong, (int)sizeof(szLong))) CopyCut(szName, sizeof(szName), szLong);
    int nScore = m_pClient1->GetFieldInt(k, "score", 0);
    int nLevel = NotNegative(m_pClient1->GetFieldInt(k, "level", 0));
    int nThird = NotNegative(m_pClient1->GetFieldInt(k, pszThird, 0));
    if (m_pClient1->GetFieldString(k, "gameguid", szLong, (int)sizeof(szLong)))
      CopyCut(szGameGuid, sizeof(szGameGuid), szLong);
    if (m_pClient1->GetFieldString(k, "installguid", szLong, (int)sizeof(szLong)))
      CopyCut(szInstallGuid, sizeof(szInstallGuid), szLong);
    ULONGLONG progStart = (ULONGLONG)m_pClient1->GetFieldInt64(k, "progstart", 0);
    ULONGLONG gameStart = (ULONGLONG)m_pClient1->GetFieldInt64(k, "gamestart", 0);
    ULONGLONG gameEnd = (ULONGLONG)m_pClient1->GetFieldInt64(k, "gameend", 0);
    bool bDemo = m_pClient1->GetFieldBool(k, "demo", true);
    int nDaily = 0;
    int nAllTime = 0;
    if (bWithPosts) {
      nDaily = NotNegative(m_pClient1->GetFieldInt(k, "successfulpostsdaily", 0));
      nAllTime = NotNegative(m_pClient1->GetFieldInt(k, "successfulpostsalltime", 0));
    }
    // Unlike level and the third value, a negative score is not raised to 0: the whole entry is
    // passed over.
    if (nScore < 0) continue;
    AddEntry(szName, nScore, nLevel, nThird, szGameGuid, szInstallGuid, progStart, gameStart, gameEnd, bDemo, nDaily,
             nAllTime);
  }
}

// Whatever the board held is gone even when loading fails. Returns the number of entries accepted.
int CHighScoreMgr::ReadFromIni(const char* pszIniPath, const char* pszText) {
  Clear();
  if (m_pClient1 == nullptr || pszIniPath == nullptr) return 0;
  m_pClient1->ClearReply();
  if (!m_pClient1->LoadFieldsFromIni(m_sBoard, pszIniPath, HIGHSCORE_SECTION)) {
    // Two bytes are enough to tell whether anything is stored: any non-empty value returns 1
    // copied character, a missing or empty one 0. m_bStoredUnread thus separates a value that
    // could not be read from no value at all; clearing the board or adding an entry resets it.
    char szProbe[2];
    m_bStoredUnread = GetPrivateProfileStringA(HIGHSCORE_SECTION, m_sBoard, "", szProbe, sizeof(szProbe),
                                               pszIniPath) != 0;
    if (m_bStoredUnread) Printf(&g_Log, "CHighScoreMgr::ReadFromIni : m_sBoard = %s unreadable, kept\n", m_sBoard);
    return 0;
  }
  ReadEntriesFromClient(true);
  m_bStoredUnread = false;
  return m_nCount;
}

namespace {

// Counts 100-nanosecond steps since 1601, the unit the entries' end times are compared in.
ULONGLONG NowAsFileTime() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

// The ten fields of one entry as the service takes them.
void AddServerFields(CLeaderboardClient* pClient, int k, const CHighScoreEntry& e, const char* pszThird) {
  pClient->AddField(k, "name", e.m_szName);
  pClient->AddFieldInt(k, "score", e.m_nScore);
  pClient->AddFieldInt(k, "level", e.m_nLevel);
  pClient->AddFieldInt(k, pszThird, e.m_nThird);
  pClient->AddField(k, "gameguid", e.m_szGameGuid);
  pClient->AddField(k, "installguid", e.m_szInstallGuid);
  pClient->AddFieldInt64(k, "progstart", (LONGLONG)e.m_ProgStart);
  pClient->AddFieldInt64(k, "gamestart", (LONGLONG)e.m_GameStart);
  pClient->AddFieldInt64(k, "gameend", (LONGLONG)e.m_GameEnd);
  pClient->AddFieldBool(k, "demo", e.m_bDemo);
}

// Matches by game GUID, not by address, so a copy of the entry on another board is recognised. It
// must also have no posts of the given kind yet.
bool IsNewGame(const CHighScoreEntry& e, int nPosts) {
  return g_NewScoreEntry.pEntry != nullptr && nPosts == 0 &&
         strcmp(e.m_szGameGuid, g_NewScoreEntry.pEntry->m_szGameGuid) == 0;
}

// A client's poll result that ends an exchange well: done, or nothing was asked of it.
bool IsGoodResult(int nResult) { return nResult == LEADERBOARD_DONE || nResult == LEADERBOARD_NO_REQUEST; }

}  // namespace

// Builds a daily batch and an all-time batch, each on its own client. True with m_bPuttingEntries
// still false means both batches were empty; Poll then returns 0.
bool CHighScoreMgr::BeginPutEntriesToServer() {
  if (m_bGettingEntries || m_bPuttingEntries || m_pClient1 == nullptr || m_pClient2 == nullptr) return false;
  Printf(&g_Log, "CHighScoreMgr::BeginPutEntriesToServer : m_sBoard = %s\n", m_sBoard);
  const ULONGLONG now = NowAsFileTime();
  // One day in 100-nanosecond steps: 86400 seconds times 10,000,000.
  const ULONGLONG kOneDay = 864000000000ULL;
  const char* pszThird = ThirdFieldName(m_bSingles);

  m_pClient1->ClearFields();
  // k numbers the entries sent, not the slots: if slot 0 is passed over, slot 1 goes out as number
  // 1. nTarget is the new game's number in that batch, or 0 when it is not in it.
  int k = 1, nTarget = 0;
  for (int i = 0; i < m_nMax; ++i) {
    CHighScoreEntry& e = m_Entries[i];
    // Written as a difference so that a stored end time near the top of the range cannot wrap.
    if (now > e.m_GameEnd && now - e.m_GameEnd > kOneDay) {
      ++e.m_nPostsDaily;
      continue;
    }
    if (e.m_nPostsDaily >= HIGHSCORE_MAX_POSTS || _stricmp(e.m_szName, "Kestrune") == 0) continue;
    if (IsNewGame(e, e.m_nPostsDaily)) nTarget = k;
    AddServerFields(m_pClient1, k++, e, pszThird);
  }
  if (k > 1) {
    char szDaily[HIGHSCORE_BOARD_NAME_SIZE + 8];
    snprintf(szDaily, sizeof(szDaily), "%s_daily", m_sBoard);
    if (m_pClient1->SubmitScores(szDaily, nullptr, 0, nTarget, &g_NewScoreEntry.nDailyRank) != LEADERBOARD_STARTED)
      return false;
    m_bPuttingEntries = true;
  }

  m_pClient2->ClearFields();
  // Numbering and target start afresh, since an entry can have another number in this batch or be
  // in just one of them.
  k = 1;
  nTarget = 0;
  for (int i = 0; i < m_nMax; ++i) {
    const CHighScoreEntry& e = m_Entries[i];
    if (e.m_nScore < 1 || e.m_nPostsAllTime >= HIGHSCORE_MAX_POSTS || _stricmp(e.m_szName, "Kestrune") == 0) continue;
    if (IsNewGame(e, e.m_nPostsAllTime)) nTarget = k;
    AddServerFields(m_pClient2, k++, e, pszThird);
  }
  if (k > 1) {
    if (m_pClient2->SubmitScores(m_sBoard, nullptr, 0, nTarget, &g_NewScoreEntry.nAllTimeRank) !=
        LEADERBOARD_STARTED) {
      // The daily request may already be under way, so it is cancelled too: a failed start leaves
      // no half of the exchange running.
      m_pClient1->CancelRequest();
      m_bPuttingEntries = false;
      return false;
    }
    m_bPuttingEntries = true;
  }
  return true;
}

// Raises the post counts that later keep an entry out of a batch. Each kind stops at
// HIGHSCORE_MAX_POSTS, and the all-time count also needs a positive score, as in the batch.
void CHighScoreMgr::EndPutEntriesToServer() {
  Printf(&g_Log, "CHighScoreMgr::EndPutEntriesToServer : m_sBoard = %s\n", m_sBoard);
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULONGLONG now = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  const ULONGLONG kOneDay = 864000000000ULL;
  for (int i = 0; i < m_nMax; ++i) {
    CHighScoreEntry& e = m_Entries[i];
    if (_stricmp(e.m_szName, "Kestrune") == 0) continue;
    if (now <= e.m_GameEnd + kOneDay && e.m_nPostsDaily < HIGHSCORE_MAX_POSTS) ++e.m_nPostsDaily;
    if (e.m_nPostsAllTime < HIGHSCORE_MAX_POSTS && e.m_nScore > 0) ++e.m_nPostsAllTime;
  }
  m_bPuttingEntries = false;
}

// Shares the first client with daily submission, so it refuses while either kind of exchange is
// running.
bool CHighScoreMgr::BeginGetEntriesFromServer() {
  if (m_bGettingEntries || m_bPuttingEntries || m_pClient1 == nullptr) return false;
  Printf(&g_Log, "CHighScoreMgr::BeginGetEntriesFromServer : m_sBoard = %s\n", m_sBoard);
  if (m_pClient1->RequestScores(m_sBoard, 1, HIGHSCORE_SERVER_ENTRIES, nullptr, 0) == LEADERBOARD_STARTED) {
    m_bGettingEntries = true;
    return true;
  }
  Printf(&g_Log, "CHighScoreMgr::BeginGetEntriesFromServer : BeginGetFromServer failed!\n");
  return false;
}

// The downloaded entries replace the board's own instead of being merged with them.
void CHighScoreMgr::EndGetEntriesFromServer() {
  Printf(&g_Log, "CHighScoreMgr::EndGetEntriesFromServer : m_sBoard = %s started\n", m_sBoard);
  Clear();
  if (m_pClient1 != nullptr) ReadEntriesFromClient(false);
  m_bGettingEntries = false;
  Printf(&g_Log, "CHighScoreMgr::EndGetEntriesFromServer : m_sBoard = %s completed\n", m_sBoard);
}

// Returns 0 when idle, 1 while running, 2 when an exchange ended well and 3 when it failed. The
// values 2 and 3 come once, because the End step clears the flag and the next call returns 0.
int CHighScoreMgr::Poll() {
  if (m_bPuttingEntries) {
    int nDaily = m_pClient1->PollSubmit();
    int nAllTime = m_pClient2->PollSubmit();
    // The exchange ends when neither client is still running, so one finished early waits for the
    // other. An empty batch's LEADERBOARD_NO_REQUEST counts as finished and good.
    if (nDaily == LEADERBOARD_STARTED || nAllTime == LEADERBOARD_STARTED) return 1;
    EndPutEntriesToServer();
    // A request that ended in failure is let go here; held, it would refuse every later exchange.
    if (!IsGoodResult(nDaily)) m_pClient1->CancelRequest();
    if (!IsGoodResult(nAllTime)) m_pClient2->CancelRequest();
    return IsGoodResult(nDaily) && IsGoodResult(nAllTime) ? 2 : 3;
  }
  if (m_bGettingEntries) {
    int nResult = m_pClient1->PollSubmit();
    if (nResult == LEADERBOARD_STARTED) return 1;
    EndGetEntriesFromServer();
    if (!IsGoodResult(nResult)) m_pClient1->CancelRequest();
    return IsGoodResult(nResult) ? 2 : 3;
  }
  return 0;
}

// The End steps are not run, so entries and post counts stay as they were.
void CHighScoreMgr::CommCancel() {
  if (m_bPuttingEntries) {
    Printf(&g_Log, "CHighScoreMgr::CommCancel : m_sBoard = %s m_bPuttingEntries = true\n", m_sBoard);
    m_bPuttingEntries = false;
  } else if (m_bGettingEntries) {
    Printf(&g_Log, "CHighScoreMgr::CommCancel : m_sBoard = %s m_bGettingEntries = true\n", m_sBoard);
    m_bGettingEntries = false;
  } else {
    Printf(&g_Log, "CHighScoreMgr::CommCancel : m_sBoard = %s m_bGettingEntries = false m_bPuttingEntries = false\n",
           m_sBoard);
  }
  // Every pending request is let go whatever the flags say: one left pending would keep its
  // client busy for the rest of the run.
  if (m_pClient1 != nullptr) m_pClient1->CancelRequest();
  if (m_pClient2 != nullptr) m_pClient2->CancelRequest();
}

// Makes room by dropping the entry with the most posts among those ranked below the first
// HIGHSCORE_SERVER_ENTRIES. False means that no entry down there has been posted, or that the
// board's limit is too small.
bool CHighScoreMgr::DropMostPostedEntry() {
  if (m_nMax < HIGHSCORE_SERVER_ENTRIES) return false;
  int nFound = -1;
  double dBest = 0.0;
  for (int i = HIGHSCORE_SERVER_ENTRIES; i < m_nCount; ++i) {
    // With 2 daily and 1 all-time post this gives 0.5. Only a strictly larger value wins, so the
    // higher-ranked of two equals is taken, and an entry with no posts cannot beat the starting
    // 0.0.
    double d = (double)(m_Entries[i].m_nPostsDaily + m_Entries[i].m_nPostsAllTime) / 6.0;
    if (d > dBest) {
      dBest = d;
      nFound = i;
    }
  }
  if (nFound < 0) return false;
  SwapEntries(nFound, m_nCount - 1);
  m_Entries[m_nCount - 1].Clear();
  --m_nCount;
  // The swap brought the last entry forward; the board stays in order.
  Sort();
  return true;
}

// True means a slot was freed for the given result. A board that still has room returns false as
// well, so false alone does not mean the score is too low.
bool CHighScoreMgr::DropLowestEntryBelow(int nScore, int nLevel) {
  if (m_nCount < 1 || m_nCount < m_nMax) return false;
  // The board is sorted, so the last entry is the lowest, and removing it leaves the order intact
  // without another sort.
  CHighScoreEntry& lowest = m_Entries[m_nCount - 1];
  // A tie in both score and level does not displace the entry already there: against 500 points at
  // level 3, 500 at level 4 gets in and 500 at level 3 does not.
  bool bBeats = nScore > lowest.m_nScore || (nScore == lowest.m_nScore && nLevel > lowest.m_nLevel);
  if (!bBeats) return false;
  lowest.Clear();
  --m_nCount;
  return true;
}
