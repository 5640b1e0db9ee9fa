#pragma once

#include "win32/windows.h"

class CLeaderboardClient;

#define HIGHSCORE_NAME_SIZE 32
#define HIGHSCORE_GUID_SIZE 64
#define HIGHSCORE_MAX_ENTRIES 25
#define HIGHSCORE_BOARD_NAME_SIZE 32
// Local boards keep 25 entries; the server boards 20.
#define HIGHSCORE_LOCAL_ENTRIES 25
#define HIGHSCORE_SERVER_ENTRIES 20
#define HIGHSCORE_BOARD_COUNT 6
// Posts of one entry to one server board.
#define HIGHSCORE_MAX_POSTS 3

// One entry of a board.
class CHighScoreEntry {
public:
  CHighScoreEntry();
  // Refused for a null name, a name starting with the digit '0', or a negative score; texts are
  // cut to 31 and 63 characters.
  bool Set(const char* pszName, int nScore, int nLevel, int nThird, const char* pszGameGuid, const char* pszInstallGuid,
           ULONGLONG progStart, ULONGLONG gameStart, ULONGLONG gameEnd, bool bDemo, int nPostsDaily,
           int nPostsAllTime);
  // Texts empty, numbers and times 0, demo set.
  void Clear();

  char m_szName[HIGHSCORE_NAME_SIZE];
  int m_nScore;
  int m_nLevel;
  int m_nThird;  // Scenic: singles; Courier: average whole seconds per car
  char m_szGameGuid[HIGHSCORE_GUID_SIZE];
  char m_szInstallGuid[HIGHSCORE_GUID_SIZE];
  ULONGLONG m_ProgStart;  // file times
  ULONGLONG m_GameStart;
  ULONGLONG m_GameEnd;
  bool m_bDemo;
  int m_nPostsDaily;
  int m_nPostsAllTime;
};

// One score board: up to 25 entries kept sorted (highest score first, then highest level), kept
// in the settings file and exchanged with the leaderboard service through two clients.
class CHighScoreMgr {
public:
  CHighScoreMgr();
  ~CHighScoreMgr();

  // Makes both clients; the maximum is held to 25. False (no clients) when a client fails.
  bool Init(const char* pszBoard, bool bSingles, int nMax);
  void Term();
  void Reset();

  bool AddEntry(const char* pszName, int nScore, int nLevel, int nThird, const char* pszGameGuid,
                const char* pszInstallGuid, ULONGLONG progStart, ULONGLONG gameStart, ULONGLONG gameEnd, bool bDemo,
                int nPostsDaily, int nPostsAllTime);
  bool AddEntryCopy(const CHighScoreEntry& entry);
  void Clear();
  bool SwapEntries(int i, int j);
  void Sort();

  // The board under section "Scores", key = the board name; the text is not used.
  int WriteToIni(const char* pszIniPath, const char* pszText);
  int ReadFromIni(const char* pszIniPath, const char* pszText);

  bool BeginPutEntriesToServer();
  void EndPutEntriesToServer();
  bool BeginGetEntriesFromServer();
  void EndGetEntriesFromServer();
  // 0 idle, 1 busy, 2 finished, 3 failed.
  int Poll();
  void CommCancel();

  // Makes room on a full board by dropping the entry among slots 20.. posted most often.
  // Answers whether one was dropped.
  bool DropMostPostedEntry();
  // The lowest entry of a full board, when a new entry would sort above it: a board whose
  // entries were never posted would otherwise refuse every new game. Answers whether one was dropped.
  bool DropLowestEntryBelow(int nScore, int nLevel);

  int GetCount() const { return m_nCount; }
  int GetMax() const { return m_nMax; }
  bool IsFull() const { return m_nCount >= m_nMax; }
  CHighScoreEntry* GetEntry(int i) { return i >= 0 && i < m_nCount ? &m_Entries[i] : nullptr; }

  CLeaderboardClient* m_pClient1;
  CLeaderboardClient* m_pClient2;
  bool m_bPuttingEntries;
  bool m_bGettingEntries;
  char m_sBoard[HIGHSCORE_BOARD_NAME_SIZE];
  int m_nCount;
  int m_nMax;
  CHighScoreEntry m_Entries[HIGHSCORE_MAX_ENTRIES];
  int m_nCursor;
  bool m_bSingles;
  // Set when the stored value could not be read: it is written back only once the board changes,
  // so a damaged value is not replaced by an empty board.
  bool m_bStoredUnread;

private:
  CHighScoreMgr(const CHighScoreMgr&) = delete;
  CHighScoreMgr& operator=(const CHighScoreMgr&) = delete;
  void ReadEntriesFromClient(bool bWithPosts);
};

// The game just added: its entry on the local board (null when not added), its place there as
// found by the scores screen, and its ranks on the daily and all-time server boards (0 = none).
struct NEWSCOREENTRY {
  CHighScoreEntry* pEntry;
  int nLocalPlace;
  int nDailyRank;
  int nAllTimeRank;
};

extern CHighScoreMgr g_HighScoreBoards[HIGHSCORE_BOARD_COUNT];
extern CHighScoreMgr* const g_pLocalBoards;    // [0] Courier, [1] Scenic
extern CHighScoreMgr* const g_pDailyBoards;
extern CHighScoreMgr* const g_pAllTimeBoards;
extern NEWSCOREENTRY g_NewScoreEntry;

// The boards' shared texts.
#define HIGHSCORE_SECTION "Scores"
#define HIGHSCORE_COURIER_BOARD "cou"
#define HIGHSCORE_SCENIC_BOARD "scn"
#define HIGHSCORE_DAILY_SUFFIX "_daily"
