#pragma once

#include <cstdint>

#include "classlib/afx.h"
#include "win32/windows.h"

class CKesServerPost;
struct CKesServerJob;

// Result codes of the leaderboard client.
enum {
  LBC_STARTED = 1,  // also the job state 1 passed through by PollSubmit
  LBC_DONE = 2,
  LBC_CANCELLED = 3,
  LBC_FAILED = 4,
  LBC_ALL_FAILED = 5,
  LBC_ALL_FAILED_FAST = 6,
  LBC_NOT_INITIALIZED = 7,
  LBC_BAD_PARAMETERS = 8,
  LBC_REFUSED = 11,
  LBC_BUSY = 12,
  LBC_NOTHING_TO_SEND = 13,
  LBC_NO_REQUEST = 14,
};

// Speaks the leaderboard service's protocol for one game and version: indexed fields
// "name[i]=value&" with escaped values, "addscores" submissions and "getscores" fetches as server
// jobs in the scrambler's envelope, and the same field text stored scrambled in the settings file.
// UI thread only; one request at a time.
class CLeaderboardClient {
public:
  enum {
    REPLY_SIZE = 0x60000,       // getscores replies and stored fields
    FIELDS_SIZE = 0x20000,      // request fields
    WORK_SIZE = 0x60000,        // the settings-file text
    ADD_REPLY_SIZE = 0x20000,   // addscores replies
    TEXT_MAX = 255,
    FIELD_NAME_MAX = 256,
    FIELD_VALUE_MAX = 0x18000,
  };

  CLeaderboardClient();
  ~CLeaderboardClient();

  bool Init(CKesServerPost* pServerPost, LPCSTR pszHostSuffix, LPCSTR pszServlet, LPCSTR pszGameId,
            LPCSTR pszVersion);
  void Term();
  bool IsInitialized() const { return m_bInitialized; }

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
  // The texts open to the owner (null before the first Init).
  char* GetFieldText() { return m_pszFields; }
  char* GetReplyText() { return m_pszReply; }
  char* GetAddReplyText() { return m_pszAddReply; }
  bool IsPending() const { return m_pJob != nullptr; }

  // The protocol's text forms (bounded by the room given; false when the result does not fit).
  static bool FindFieldValue(const char* pszReply, const char* pszKey, char* pszOut, int nRoom);
  static bool EscapeFieldValue(const char* pszIn, char* pszOut, int nRoom);
  static bool UnescapeFieldValue(const char* pszIn, char* pszOut, int nRoom);

private:
  bool AppendFieldText(const char* pszText);
  bool MakeBuffers();

  void* m_pReserved;
  int m_nReserved;
  int m_nRankIndex;
  int* m_pnRankTarget;
  char* m_pszReply;     // REPLY_SIZE bytes
  char* m_pszFields;    // FIELDS_SIZE bytes, the last always NUL
  char* m_pszWork;      // WORK_SIZE bytes
  char* m_pszAddReply;  // ADD_REPLY_SIZE bytes
  int m_nFieldsLength;
  CString m_sHostSuffix;
  CString m_sServlet;
  CString m_sGameId;
  CString m_sVersion;
  CKesServerPost* m_pServerPost;
  CKesServerJob* m_pJob;
  int m_nKind;  // 0 addscores, 1 getscores
  bool m_bInitialized;

  CLeaderboardClient(const CLeaderboardClient&) = delete;
  CLeaderboardClient& operator=(const CLeaderboardClient&) = delete;
};
