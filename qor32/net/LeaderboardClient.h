#pragma once

#include <cstdint>

#include "classlib/afx.h"
#include "win32/windows.h"

class CKesServerPost;
struct CKesServerJob;

// Text sizes of a client.
#define LEADERBOARD_REPLY_SIZE 0x60000      // getscores replies and fields loaded from the settings file
#define LEADERBOARD_FIELDS_SIZE 0x20000     // the request's field text; the last byte stays NUL
#define LEADERBOARD_WORK_SIZE 0x60000       // the settings-file text, read or written
#define LEADERBOARD_ADDREPLY_SIZE 0x20000   // addscores replies
#define LEADERBOARD_TEXT_SIZE 256           // host suffix, servlet path, game id, version
#define LEADERBOARD_MAX_NAME 256
#define LEADERBOARD_MAX_VALUE 0x18000

// Result codes of the client's operations.
#define LEADERBOARD_STARTED 1        // also the job state 1 passed through by PollSubmit
#define LEADERBOARD_DONE 2
#define LEADERBOARD_CANCELLED 3      // also the job state 3 (timed out or cancelled)
#define LEADERBOARD_FAILED 4
#define LEADERBOARD_ALL_FAILED 5     // the job states 5 and 6 passed through
#define LEADERBOARD_ALL_FAILED_FAST 6
#define LEADERBOARD_NOT_INITIALISED 7
#define LEADERBOARD_BAD_PARAMETERS 8
#define LEADERBOARD_REFUSED 11
#define LEADERBOARD_BUSY 12
#define LEADERBOARD_NOTHING_TO_SEND 13
#define LEADERBOARD_NO_REQUEST 14

// Speaks the leaderboard service's protocol for one game and version: indexed fields
// "name[i]=value&" with escaped values, "addscores" submissions and "getscores" fetches as server
// jobs in the scrambler's envelope, and the same field text stored scrambled in the settings file.
// UI thread only; one request at a time.
class CLeaderboardClient {
public:
  CLeaderboardClient();
  ~CLeaderboardClient();

  bool Init(CKesServerPost* pServerPost, LPCSTR pszHostSuffix, LPCSTR pszServlet, LPCSTR pszGameId,
            LPCSTR pszVersion);
  void Term();
  bool IsInitialised() const { return m_bInitialised; }

  bool AddField(int nIndex, LPCSTR pszName, LPCSTR pszValue);
  bool AddFieldInt(int nIndex, LPCSTR pszName, int nValue);
  bool AddFieldInt64(int nIndex, LPCSTR pszName, int64_t nValue);
  bool AddFieldBool(int nIndex, LPCSTR pszName, bool bValue);

  int SubmitScores(LPCSTR pszBoard, void** ppReserved, int nReserved, int nRankIndex, int* pnRankTarget);
  int RequestScores(LPCSTR pszBoard, int nStart, int nEnd, void** ppReserved, int nReserved);
  int PollSubmit();
  int CancelRequest();

  bool GetFieldString(int nIndex, LPCSTR pszName, char* pszOut, int nRoom);
  int GetFieldInt(int nIndex, LPCSTR pszName, int nDefault);
  int64_t GetFieldInt64(int nIndex, LPCSTR pszName, int64_t nDefault);
  bool GetFieldBool(int nIndex, LPCSTR pszName, bool bDefault);

  bool SaveFieldsToIni(LPCSTR pszKey, LPCSTR pszIniPath, LPCSTR pszSection);
  bool LoadFieldsFromIni(LPCSTR pszKey, LPCSTR pszIniPath, LPCSTR pszSection);

  void ClearFields();
  void ClearReply();
  // The texts are open to the owner (null before the first Init).
  char* GetFieldText() { return m_pszFields; }
  char* GetReplyText() { return m_pszReply; }
  char* GetAddReplyText() { return m_pszAddReply; }
  char* m_pszReply;     // LEADERBOARD_REPLY_SIZE
  char* m_pszFields;    // LEADERBOARD_FIELDS_SIZE, the last byte always NUL
  char* m_pszWork;      // LEADERBOARD_WORK_SIZE
  char* m_pszAddReply;  // LEADERBOARD_ADDREPLY_SIZE
  bool IsPending() const { return m_pJob != nullptr; }

  // The protocol's text forms (bounded by the room given; false when the result does not fit).
  static bool FindFieldValue(const char* pszReply, const char* pszKey, char* pszOut, int nRoom);
  static bool EscapeFieldValue(const char* pszIn, char* pszOut, int nRoom);
  // nLength: the characters to read (-1: up to the NUL).
  static bool UnescapeFieldValue(const char* pszIn, int nLength, char* pszOut, int nRoom);

private:
  bool AppendFieldText(const char* pszText);
  bool MakeBuffers();

  void* m_pReserved;
  int m_nReserved;
  int m_nRankIndex;
  int* m_pnRankTarget;
  int m_nFieldsLength;
  CString m_sHostSuffix;
  CString m_sServlet;
  CString m_sGameId;
  CString m_sVersion;
  CKesServerPost* m_pServerPost;
  CKesServerJob* m_pJob;
  int m_nKind;  // 0 addscores, 1 getscores
  bool m_bInitialised;

  CLeaderboardClient(const CLeaderboardClient&) = delete;
  CLeaderboardClient& operator=(const CLeaderboardClient&) = delete;
};
