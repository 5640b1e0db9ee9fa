#pragma once

#include "win32/windows.h"

class CKesServerPost;

// Text sizes of a client.
#define LEADERBOARD_REPLY_SIZE 0x60000      // getscores replies and fields loaded from the settings file
#define LEADERBOARD_FIELDS_SIZE 0x20000     // the request's field text; the last byte stays NUL
#define LEADERBOARD_WORK_SIZE 0x60000       // the settings-file text, read or written
#define LEADERBOARD_ADDREPLY_SIZE 0x20000   // addscores replies
#define LEADERBOARD_TEXT_SIZE 256           // host suffix, servlet path, game id, version
#define LEADERBOARD_MAX_NAME 256
#define LEADERBOARD_MAX_VALUE 0x18000

// Result codes of the client's operations.
#define LEADERBOARD_STARTED 1
#define LEADERBOARD_DONE 2
#define LEADERBOARD_CANCELLED 3
#define LEADERBOARD_FAILED 4
#define LEADERBOARD_NOT_INITIALISED 7
#define LEADERBOARD_BAD_PARAMETERS 8
#define LEADERBOARD_REFUSED 11
#define LEADERBOARD_BUSY 12
#define LEADERBOARD_NOTHING_TO_SEND 13
#define LEADERBOARD_NO_REQUEST 14

// Speaks the leaderboard service's field protocol for one game and version: collects indexed
// fields ("name[1]=...&") into a text, reads indexed fields out of a reply, and keeps the same
// field text, scrambled, in the settings file. The owner empties the texts before each use.
class CLeaderboardClient {
public:
  CLeaderboardClient();
  ~CLeaderboardClient();

  // False when a text is null; an initialised client is first terminated. The server poster
  // carries the exchange with the service; a client without one still keeps and stores fields.
  bool Init(CKesServerPost* pServerPost, const char* pszHostSuffix, const char* pszServletPath, const char* pszGameId,
            const char* pszVersion);
  void Term();
  bool IsInitialised() const { return m_bInitialised; }

  void ClearFields();
  void ClearReply();

  // "%s[%i]=%s&" with the value escaped; false when not initialised, for an index below 1, an
  // empty or over-long name, a null or over-long value, or when the field text would overflow.
  bool AddField(int nIndex, const char* pszName, const char* pszValue);
  bool AddFieldInt(int nIndex, const char* pszName, int nValue);
  bool AddFieldInt64(int nIndex, const char* pszName, LONGLONG nValue);
  bool AddFieldBool(int nIndex, const char* pszName, bool bValue);

  // Fields of the reply text ("name[1]"); false / the default when missing or too long.
  bool GetFieldString(int nIndex, const char* pszName, char* pszOut, int nRoom);
  int GetFieldInt(int nIndex, const char* pszName, int nDefault);
  LONGLONG GetFieldInt64(int nIndex, const char* pszName, LONGLONG nDefault);
  bool GetFieldBool(int nIndex, const char* pszName, bool bDefault);

  // The field text with "game=%s&board=%s&version=%s" behind it, scrambled into the envelope,
  // under section and key of the settings file.
  bool SaveFieldsToIni(const char* pszKey, const char* pszIniPath, const char* pszSection);
  // The stored value unscrambled into the reply text; false for an empty value or one that does
  // not unscramble (the reply text is then empty).
  bool LoadFieldsFromIni(const char* pszKey, const char* pszIniPath, const char* pszSection);

  // The value of the first "key=" in the reply, up to "&", the end or a control character,
  // decoded into pszOut; false when missing or when it does not fit with its NUL.
  static bool FindFieldValue(const char* pszReply, const char* pszKey, char* pszOut, int nRoom);
  // '&' '=' '[' ']' as a backslash and three octal digits, a backslash doubled; false when the
  // result and its NUL do not fit.
  static bool EscapeFieldValue(const char* pszValue, char* pszOut, int nRoom);
  // A doubled backslash gives one; a backslash and three octal digits of 1..127 give that
  // character; any other backslash stays.
  static bool UnescapeFieldValue(const char* pszValue, int nLength, char* pszOut, int nRoom);

  void* m_pReserved;
  int m_nReserved;
  int m_nRankIndex;
  int* m_pnRankTarget;
  char* m_pszReply;       // LEADERBOARD_REPLY_SIZE
  char* m_pszFields;      // LEADERBOARD_FIELDS_SIZE
  char* m_pszWork;        // LEADERBOARD_WORK_SIZE
  char* m_pszAddReply;    // LEADERBOARD_ADDREPLY_SIZE
  char m_szHostSuffix[LEADERBOARD_TEXT_SIZE];
  char m_szServletPath[LEADERBOARD_TEXT_SIZE];
  char m_szGameId[LEADERBOARD_TEXT_SIZE];
  char m_szVersion[LEADERBOARD_TEXT_SIZE];
  CKesServerPost* m_pServerPost;
  void* m_pPendingJob;    // null when no request is pending
  int m_nPendingKind;     // 0 addscores, 1 getscores
  bool m_bInitialised;

private:
  CLeaderboardClient(const CLeaderboardClient&) = delete;
  CLeaderboardClient& operator=(const CLeaderboardClient&) = delete;
};
