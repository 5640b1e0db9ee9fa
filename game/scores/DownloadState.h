#pragma once

#include "shell/MessageBoxState.h"
#include "win32/windows.h"

class CDialogSpriteToggle;
class CKesHTTPPost;
class CKesServerPost;
struct CKesServerJob;

// Phases of the daily picture download.
#define DOWNLOAD_PHASE_ASK 1
#define DOWNLOAD_PHASE_LIST 2
#define DOWNLOAD_PHASE_FETCH 3
#define DOWNLOAD_PHASE_FAILED 4
#define DOWNLOAD_PHASE_CLOSING 5

#define DOWNLOAD_REPLY_SIZE 25344
#define DOWNLOAD_PICTURE_SIZE 102400
#define DOWNLOAD_MAX_PICTURES 99
// Longest host, path and picture number of a list entry, without the terminator.
#define DOWNLOAD_HOST_CHARS 255
#define DOWNLOAD_PATH_CHARS 255
#define DOWNLOAD_NUMBER_CHARS 255
// The wrapped list request, with its terminator.
#define DOWNLOAD_REQUEST_SIZE 768

#define DOWNLOAD_IMAGE_DOMAIN "images.tinselrail.invalid"
#define DOWNLOAD_SERVLET "KesTRImageServlet/KesTRImageServlet"

// One picture of the daily list.
struct CDailyPicture {
  char szNumber[DOWNLOAD_NUMBER_CHARS + 1];  // the digits the path carries
  char szHost[DOWNLOAD_HOST_CHARS + 1];
  char szPath[DOWNLOAD_PATH_CHARS + 1];
};

struct CDailyPictureList {
  int nCount;
  CDailyPicture aEntries[DOWNLOAD_MAX_PICTURES];
};

// Reads a list reply into pList: false (and an empty list) when it is no valid reply. An entry
// whose host or path is longer than the list keeps is left out.
bool ParseDailyPictureList(const char* pszReply, CDailyPictureList* pList);
// Whether pictures may be fetched from the host: a name inside the image service's domain, of
// letters, digits, '-' and '.' only. The list comes over plain HTTP and names its hosts.
bool IsAcceptedPictureHost(const char* pszHost);
// Whether a listed path can be asked for as it stands: only URL path characters.
bool IsAcceptedPicturePath(const char* pszPath);
// The list request before wrapping; false when it does not fit.
bool BuildDailyListRequest(char* pszOut, size_t nOutSize, int nNextImage, LONGLONG nLastTime, LONGLONG nThisTime,
                           const char* pszInstallGuid);

// Whether the dialog has asked or fetched in this run (it is offered once a run).
bool DailyDownloadRanThisRun();

// Test hooks: the time the dialog reads (ms since 1601; 0 goes back to the system clock) and the
// once-a-run flag.
void SetDownloadTimeForTesting(ULONGLONG nMs);
void SetDailyDownloadRanForTesting(bool bRan);

// The download's own server poster, made for one list request and deleted after it.
extern CKesServerPost* g_pDailyServerPost;

// The DOWNLOAD dialog: asks, fetches the list of new pictures and then each picture, and adds
// them to the picture database.
class CDownloadState : public CMessageBoxState {
public:
  CDownloadState();
  ~CDownloadState() override;

  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  bool Update() override;
  bool Redraw(bool bFlip) override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool CreateButtons() override;
  bool Show(bool bRedraw) override;

  void StartDownload();
  void PostPictureRequest();
  void ParsePictureReply();
  void FetchPictures();
  void SetPhase(int nPhase);
  void ShowFailure();

  void SetPanel(const char* pszSet, int nFrame);
  void DrawCount();
  void AdvanceAnimation();
  // Starts the GET of the entry at the next index, passing over entries that may not be asked
  // for; false when none is left.
  bool StartFetch();
  void FinishFetching();
  void StopNetwork();
  void FreeBuffers();

  int m_nPhase;
  ULONGLONG m_nPhaseTime;  // ms since 1601
  bool m_bFinished;
  int m_nAnimFrame;  // 1..5
  ULONGLONG m_nAnimTime;
  LONGLONG m_nRequestTime;  // whole seconds since 1601
  int m_nListLength;
  int m_nNext;
  int m_nFailures;  // in a row
  bool m_bAppended;  // pictures appended whose records are not saved yet
  bool m_bDialogShown;
  bool m_bBaseOnly;  // closing at once: only the state base was started
  CDialogSpriteToggle* m_pAlwaysBox;
  CDialogSpriteToggle* m_pNeverBox;
  CKesServerJob* m_pJob;
  CKesHTTPPost* m_pRequest;
  char* m_pszReply;     // DOWNLOAD_REPLY_SIZE bytes
  BYTE* m_pbPicture;    // DOWNLOAD_PICTURE_SIZE bytes
  CDailyPictureList* m_pList;
};

CState* NewDownloadState();
