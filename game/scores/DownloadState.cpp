/*
 * Runs the dialog that fetches new pictures into the picture database. It moves through phases:
 * ask (skipped when downloads are always allowed), list, fetch and closing, with a failed phase
 * when the list cannot be had. Update drives the work once a frame: PostPictureRequest posts the
 * list request and then polls it, ParsePictureReply fills m_pList, and FetchPictures gets one
 * picture at a time into m_pbPicture and appends it. The network objects write into buffers this
 * state owns, so StopNetwork must run before FreeBuffers.
 */
#include "scores/DownloadState.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/LogFile.h"
#include "app/QorEngine.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "net/KesEnc.h"
#include "net/KesHTTPPost.h"
#include "net/KesServerPost.h"
#include "pictures/PictureDatabase.h"
#include "rez/RezMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/MessageBoxControls.h"
#include "shell/Settings.h"
#include "shell/WinMain.h"

// Created by PostPictureRequest and deleted when its job ends or by StopNetwork. While the list
// phase runs, non-null means the request was already posted and only needs polling.
CKesServerPost* g_pDailyServerPost = nullptr;

namespace {

constexpr int kAskFrame = 21;
constexpr int kFailedFrame = 23;
constexpr int kWorkingFrame = 2;
const char kWorkingSet[] = "GAME_WORKING";
const char kWorkingFolder[] = "GAME_IMAGES_WORKING";
const char kAnimationSet[] = "GAME_WORKING_ANIMATION";
const char kCountSet[] = "GAME_NUMBERS_PICTURESDOWNLOADED";
const char kCheckBoxSet[] = "GAME_CHECKBOXES";
constexpr int kCountPlateFrame = 21;
constexpr int kAnimX = 402, kAnimY = 301;
constexpr ULONGLONG kAnimStepMs = 250;
constexpr ULONGLONG kCloseDelayMs = 1500;
// Counted from the start of the fetch phase and tested only between requests, so a transfer under
// way can run past it.
constexpr ULONGLONG kFetchBudgetMs = 60000;
// The test allows a count equal to this, so the seventh failure in a row ends the fetch.
constexpr int kMaxFailuresInARow = 6;
constexpr int kListTimeOut = 180, kListTries = 3, kListInterval = 10;
constexpr int kListFlags = KESPOST_RAW_DATA | KESPOST_NO_UNSCRAMBLE | KESPOST_ACCEPT_ANY;
constexpr int kPictureTimeOut = 60;

bool g_bRanThisRun = false;
ULONGLONG g_nFakeNowMs = 0;

ULONGLONG NowMs() {
  // Any non-zero test time replaces the clock; setting it to 0 brings the real clock back.
  if (g_nFakeNowMs != 0) return g_nFakeNowMs;
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // FILETIME counts units of 100 ns, so 10000 of them make a millisecond. This is wall-clock time
  // and jumps when the system clock is changed.
  return ((((ULONGLONG)ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 10000ull;
}

char Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? (char)(ch - 'A' + 'a') : ch; }

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Copies n bytes into a buffer of nRoom + 1; false when they do not fit.
bool CopyPart(char* pszOut, size_t nRoom, const char* psz, size_t n) {
  if (n > nRoom) return false;
  memcpy(pszOut, psz, n);
  pszOut[n] = '\0';
  return true;
}

CImageSet* FindSet(const char* pszName) {
  return g_QorEngine.m_pImageSetMgr != nullptr ? g_QorEngine.m_pImageSetMgr->FindSet(pszName) : nullptr;
}

// A picture whose bytes are already stored is not stored twice: an interrupted download asks for
// the same list again next time.
bool IsAlreadyStored(const BYTE* pbBytes, DWORD dwSize) {
  for (DWORD n = PICTURE_STOCK_FIRST; n <= g_PictureDb.m_dwHighest && n < PICTURE_DB_SLOTS; ++n) {
    CPictureEntry* pEntry = g_PictureDb.GetEntry(n);
    // Comparing sizes first avoids loading the data of pictures that cannot match.
    if (pEntry == nullptr || !pEntry->HoldsPicture() || pEntry->m_dwSize != dwSize) continue;
    const bool bLoaded = pEntry->m_pbData != nullptr;
    if (!bLoaded && !pEntry->LoadData(g_sPictureDbPath)) continue;
    const bool bSame = memcmp(pEntry->m_pbData, pbBytes, dwSize) == 0;
    // Only data loaded for this comparison is freed; an entry that was already loaded keeps its
    // data for its other users.
    if (!bLoaded) pEntry->FreeData();
    if (bSame) return true;
  }
  return false;
}

}  // namespace

bool ParseDailyPictureList(const char* pszReply, CDailyPictureList* pList) {
  if (pList == nullptr) return false;
  pList->nCount = 0;
  if (pszReply == nullptr) return false;
  const size_t nLength = strnlen(pszReply, DOWNLOAD_REPLY_SIZE);
  // The prefix has nine characters. The tenth is a separator that is skipped unread, so a shorter
  // reply has nowhere to start parsing.
  if (nLength < 10 || _strnicmp(pszReply, "retval=ok", 9) != 0) return false;
  const char* p = pszReply + 10;
  const char* const pEnd = pszReply + nLength;
  while (pList->nCount < DOWNLOAD_MAX_PICTURES) {
    const char* pGet = strstr(p, "get=");
    if (pGet == nullptr || pGet >= pEnd) break;
    const char* pHost = pGet + 4;
    while (*pHost == ' ' || *pHost == '\t') ++pHost;
    const char* pSlash = strchr(pHost, '/');
    // A host without a path runs to the end: the list ends there.
    if (pSlash == nullptr) break;
    // The first slash ends the host and is dropped from the path: "get=a.b/pics/7.png" gives host
    // "a.b", path "pics/7.png" and number "7".
    const char* pPath = pSlash + 1;
    const char* pPathEnd = pPath;
    while (*pPathEnd != '\0' && *pPathEnd != '&' && *pPathEnd != ' ' && (unsigned char)*pPathEnd >= 32) ++pPathEnd;
    const bool bAtEnd = *pPathEnd == '\0';
    // The next search starts where this path ended, so every round moves forward even when the
    // entry is not kept.
    p = pPathEnd;

    const size_t nHost = (size_t)(pSlash - pHost), nPath = (size_t)(pPathEnd - pPath);
    CDailyPicture& e = pList->aEntries[pList->nCount];
    // The number is the first run of digits in the path, cut at DOWNLOAD_NUMBER_CHARS. A path
    // without digits is not kept.
    const char* pDigits = pPath;
    while (pDigits < pPathEnd && !IsDigit(*pDigits)) ++pDigits;
    size_t nDigits = 0;
    while (pDigits + nDigits < pPathEnd && IsDigit(pDigits[nDigits])) ++nDigits;
    if (nDigits > DOWNLOAD_NUMBER_CHARS) nDigits = DOWNLOAD_NUMBER_CHARS;
    const bool bKeep = (nHost > 0 || nPath > 0) && nDigits > 0 && CopyPart(e.szHost, DOWNLOAD_HOST_CHARS, pHost, nHost) &&
                       CopyPart(e.szPath, DOWNLOAD_PATH_CHARS, pPath, nPath) &&
                       CopyPart(e.szNumber, DOWNLOAD_NUMBER_CHARS, pDigits, nDigits);
    // A rejected entry leaves the count alone, so the next one overwrites its slot. One bad entry
    // does not make the whole list fail.
    if (bKeep) ++pList->nCount;
    if (bAtEnd) break;
  }
  return true;
}

bool IsAcceptedPictureHost(const char* pszHost) {
  if (pszHost == nullptr) return false;
  const size_t nHost = strnlen(pszHost, DOWNLOAD_HOST_CHARS + 1);
  const size_t nDomain = strlen(DOWNLOAD_IMAGE_DOMAIN);
  // 253 characters is the longest host name DNS allows in text form. The test against nDomain
  // keeps pTail below from pointing before the string.
  if (nHost == 0 || nHost > 253 || nHost < nDomain) return false;
  for (size_t i = 0; i < nHost; ++i) {
    const char ch = Lower(pszHost[i]);
    const bool bOk = (ch >= 'a' && ch <= 'z') || IsDigit(ch) || ch == '-' || ch == '.';
    if (!bOk) return false;
    // Refuses a leading dot and two dots in a row, that is, an empty label.
    if (ch == '.' && (i == 0 || pszHost[i - 1] == '.')) return false;
  }
  const char* pTail = pszHost + nHost - nDomain;
  if (_stricmp(pTail, DOWNLOAD_IMAGE_DOMAIN) != 0) return false;
  // The domain must be the whole host or follow a dot: with domain "b.c", "a.b.c" passes and
  // "ab.c" does not.
  return nHost == nDomain || pTail[-1] == '.';
}

bool IsAcceptedPicturePath(const char* pszPath) {
  if (pszPath == nullptr || pszPath[0] == '\0') return false;
  for (const char* p = pszPath; *p != '\0'; ++p) {
    const char ch = Lower(*p);
    // strchr would also match a terminator, but the loop condition keeps it out. A question mark
    // is not in the set, so a path with a query is refused.
    const bool bOk = (ch >= 'a' && ch <= 'z') || IsDigit(ch) || strchr("-._~/%", ch) != nullptr;
    if (!bOk) return false;
  }
  return true;
}

bool BuildDailyListRequest(char* pszOut, size_t nOutSize, int nNextImage, LONGLONG nLastTime, LONGLONG nThisTime,
                           const char* pszInstallGuid) {
  if (pszOut == nullptr || nOutSize == 0) return false;
  int n = snprintf(pszOut, nOutSize,
                   "action=get&limit=0&nextimage=%i&lasttime=%" PRId64 "&thistime=%" PRId64 "&installguid=%s",
                   nNextImage, (int64_t)nLastTime, (int64_t)nThisTime, pszInstallGuid != nullptr ? pszInstallGuid : "");
  // snprintf returns the length it needed, so a value at or above the buffer size means the text
  // was cut. The buffer is emptied so that a shortened request cannot be posted.
  if (n < 0 || (size_t)n >= nOutSize) {
    pszOut[0] = '\0';
    return false;
  }
  return true;
}

bool DailyDownloadRanThisRun() { return g_bRanThisRun; }
void SetDownloadTimeForTesting(ULONGLONG nMs) { g_nFakeNowMs = nMs; }
void SetDailyDownloadRanForTesting(bool bRan) { g_bRanThisRun = bRan; }

// Starting in the closing phase makes Redraw, OnCommand and OnKeyDown return at once until Init
// picks the real phase.
CDownloadState::CDownloadState()
    : m_nPhase(DOWNLOAD_PHASE_CLOSING),
      m_nPhaseTime(0),
      m_bFinished(false),
      m_nAnimFrame(5),
      m_nAnimTime(0),
      m_nRequestTime(0),
      m_nListLength(0),
      m_nNext(0),
      m_nFailures(0),
      m_bAppended(false),
      m_bDialogShown(false),
      m_bBaseOnly(false),
      m_pAlwaysBox(nullptr),
      m_pNeverBox(nullptr),
      m_pJob(nullptr),
      m_pRequest(nullptr),
      m_pszReply(nullptr),
      m_pbPicture(nullptr),
      m_pList(nullptr) {}

// Term nulls the pointers it frees, so running it again here frees no buffer twice.
CDownloadState::~CDownloadState() { CDownloadState::Term(); }

void CDownloadState::SetPanel(const char* pszSet, int nFrame) {
  snprintf(m_szPanelSet, sizeof(m_szPanelSet), "%s", pszSet);
  m_nPanelFrame = nFrame;
  // The working panel is loaded from its own folder; the question and failure panels share the
  // message box folder.
  if (g_QorEngine.m_pImageSetMgr != nullptr)
    g_QorEngine.m_pImageSetMgr->LoadFrame(m_szPanelSet, m_nPanelFrame, &g_RezMgr,
                                         strcmp(pszSet, kWorkingSet) == 0 ? kWorkingFolder : MESSAGEBOX_PANEL_FOLDER);
}

bool CDownloadState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  m_bFinished = false;
  m_nPhaseTime = NowMs();
  m_bDialogShown = false;
  // No panel is needed here, so only the state base is started. m_bFinished stays false, so the
  // first Update pops the state without the closing delay. m_bBaseOnly records whether the base
  // started, and so whether Term must end it.
  if (g_bNeverDownload || g_bRanThisRun) {
    m_bBaseOnly = CGameState::Init(nId, dwParam1, dwParam2, dwFlags);
    m_nPhase = DOWNLOAD_PHASE_CLOSING;
    return true;
  }
  // Set before anything can fail or be cancelled, so even a failed Init uses up the attempt for
  // this run.
  g_bRanThisRun = true;
  m_nAnimFrame = 5;
  m_nAnimTime = NowMs();
  // The buffers come first: the request may start before this returns.
  m_pszReply = new (std::nothrow) char[DOWNLOAD_REPLY_SIZE];
  m_pbPicture = new (std::nothrow) BYTE[DOWNLOAD_PICTURE_SIZE];
  m_pList = new (std::nothrow) CDailyPictureList;
  if (m_pszReply == nullptr || m_pbPicture == nullptr || m_pList == nullptr) {
    FreeBuffers();
    return false;
  }
  m_pszReply[0] = '\0';
  m_pList->nCount = 0;
  g_MessageBoxParams.nButton3 = 0;
  g_MessageBoxParams.nButton4 = 0;
  if (g_bAlwaysDownload) {
    m_nPhase = DOWNLOAD_PHASE_LIST;
    SetPanel(kWorkingSet, kWorkingFrame);
    g_MessageBoxParams.nButton1 = MessageBoxButtonIndex(ID_CANCEL);
    g_MessageBoxParams.nButton2 = 0;
    InitDialog(nId, dwParam1, dwParam2, dwFlags);
    // This only resets the counters and draws the count; the list request itself goes out from the
    // first Update.
    StartDownload();
  } else {
    m_nPhase = DOWNLOAD_PHASE_ASK;
    SetPanel(MESSAGEBOX_PANEL_SET, kAskFrame);
    g_MessageBoxParams.nButton1 = MessageBoxButtonIndex(ID_YES);
    g_MessageBoxParams.nButton2 = MessageBoxButtonIndex(ID_NO);
    InitDialog(nId, dwParam1, dwParam2, dwFlags);
  }
  // Redraw returns false until this is set, so a redraw asked for during InitDialog is ignored.
  m_bDialogShown = true;
  m_nDefaultCommand = ID_OK;
  m_nCancelCommand = ID_CANCEL;
  return true;
}

void CDownloadState::StopNetwork() {
  // The worker threads write into the buffers: they are stopped and joined before anything goes.
  if (g_pDailyServerPost != nullptr) {
    g_pDailyServerPost->Term();
    delete g_pDailyServerPost;
    g_pDailyServerPost = nullptr;
  }
  // The job was handed out by the poster, so the pointer means nothing once the poster is deleted.
  m_pJob = nullptr;
  if (m_pRequest != nullptr) {
    m_pRequest->Term();
    delete m_pRequest;
    m_pRequest = nullptr;
  }
}

void CDownloadState::FreeBuffers() {
  delete[] m_pszReply;
  m_pszReply = nullptr;
  delete[] m_pbPicture;
  m_pbPicture = nullptr;
  delete m_pList;
  m_pList = nullptr;
}

// Also covers a Cancel in the middle of a fetch. The last download time is left alone here, so the
// same list can be asked for again, and IsAlreadyStored then skips the pictures saved now.
void CDownloadState::Term() {
  StopNetwork();
  FreeBuffers();
  // Pictures appended before a Cancel keep their records.
  if (m_bAppended) {
    if (!g_PictureDb.Save(g_sPictureDbPath, false)) GameLog("ERROR - The picture database could not be saved\n");
    m_bAppended = false;
  }
  TermDialog();
  // Without a panel only the state base was started.
  if (m_bBaseOnly) {
    m_bBaseOnly = false;
    CGameState::Term();
  }
}

void CDownloadState::SetPhase(int nPhase) {
  m_nPhase = nPhase;
  // The same time serves as the start of the fetch budget and of the closing delay, so it must
  // restart with every phase.
  m_nPhaseTime = NowMs();
}

void CDownloadState::StartDownload() {
  if (g_bNeverDownload) return;
  m_nListLength = 0;
  m_nNext = 0;
  DrawCount();
}

bool CDownloadState::Show(bool bRedraw) {
  if (!Layout(bRedraw)) return false;
  if (m_nPhase == DOWNLOAD_PHASE_LIST || m_nPhase == DOWNLOAD_PHASE_FETCH) {
    // The panel drawn again covers the count and the animation.
    DrawCount();
    CImageSet* pAnim = FindSet(kAnimationSet);
    if (pAnim != nullptr) m_Draw.DrawFrameCentered(kAnimX, kAnimY, pAnim, m_nAnimFrame);
  }
  return ShowDialog();
}

bool CDownloadState::CreateButtons() {
  m_pAlwaysBox = nullptr;
  m_pNeverBox = nullptr;
  // The buttons sit higher than on a plain box, above the panel's check boxes.
  int nShorter = 0;
  if (m_nPhase == DOWNLOAD_PHASE_ASK)
    nShorter = 65;
  else if (m_nPhase == DOWNLOAD_PHASE_FAILED)
    nShorter = 37;
  else
    nShorter = 4;
  const int nHeight = m_nPanelHeight;
  // The base class places the buttons by the panel height, so the height is lowered just for that
  // call and then restored. The check boxes and later drawing need the true value.
  m_nPanelHeight -= nShorter;
  CMessageBoxState::CreateButtons();
  m_nPanelHeight = nHeight;

  struct Box {
    int x, y;
    DWORD dwOff, dwOn;
    BYTE bTicked;
    // Tells which member receives the finished toggle, so that OnCommand can untick the other box.
    // The member stays null if the toggle could not be made.
    CDialogSpriteToggle** ppBox;
  };
  Box aBoxes[2];
  int nBoxes = 0;
  if (m_nPhase == DOWNLOAD_PHASE_ASK) {
    aBoxes[nBoxes++] = {95, 249, ID_ALWAYSDOWNLOAD_OFF, ID_ALWAYSDOWNLOAD_ON, g_bAlwaysDownload, &m_pAlwaysBox};
    aBoxes[nBoxes++] = {95, 269, ID_NEVERDOWNLOAD_OFF, ID_NEVERDOWNLOAD_ON, g_bNeverDownload, &m_pNeverBox};
  } else if (m_nPhase == DOWNLOAD_PHASE_FAILED) {
    aBoxes[nBoxes++] = {92, 267, ID_NEVERDOWNLOAD_OFF, ID_NEVERDOWNLOAD_ON, g_bNeverDownload, &m_pNeverBox};
  }
  for (int i = 0; i < nBoxes; ++i) {
    const Box& b = aBoxes[i];
    CDialogSpriteToggle* pBox = new CDialogSpriteToggle();
    if (pBox->InitWithSetName(2 + i, m_nPanelLeft + b.x, m_nPanelTop + b.y, b.dwOff, b.dwOn, &g_QorEngine, kCheckBoxSet,
                              0, KESGUI_HOVERABLE) &&
        m_Buttons.Add(pBox, true)) {
      pBox->m_nRight += 160;  // over the printed label
      pBox->SetState(b.bTicked ? 1 : 0);
      *b.ppBox = pBox;
    } else {
      // A toggle that failed to initialise or was not taken by m_Buttons still belongs to this
      // function.
      delete pBox;
    }
  }
  return true;
}

void CDownloadState::ShowFailure() {
  // This deletes the list poster as well, so a caller must not use g_pDailyServerPost afterwards
  // without checking it again.
  StopNetwork();
  SetPhase(DOWNLOAD_PHASE_FAILED);
  SetPanel(MESSAGEBOX_PANEL_SET, kFailedFrame);
  g_MessageBoxParams.nButton1 = MessageBoxButtonIndex(ID_OK);
  g_MessageBoxParams.nButton2 = 0;
  // Has the redraw make new buttons, since the failure panel has a single OK and its own check
  // box.
  m_bButtonsMade = false;
  Redraw(false);
}

void CDownloadState::DrawCount() {
  if (m_nPhase != DOWNLOAD_PHASE_LIST && m_nPhase != DOWNLOAD_PHASE_FETCH) return;
  CImageSet* pSet = FindSet(kCountSet);
  if (pSet == nullptr) return;
  // Limited to the two digits there is room for: 7 is drawn as 0 and 7, and 137 as 9 and 9.
  const int n = m_nNext < 0 ? 0 : (m_nNext > 99 ? 99 : m_nNext);
  // The digits are keyed: their plate goes under them first, so a new count never shows the old.
  m_Draw.DrawFrameCentered(m_nPanelLeft + 266, m_nPanelTop + 153, pSet, kCountPlateFrame);
  m_Draw.DrawFrameCentered(m_nPanelLeft + 262, m_nPanelTop + 153, pSet, n / 10);
  m_Draw.DrawFrameCentered(m_nPanelLeft + 270, m_nPanelTop + 153, pSet, n % 10);
}

void CDownloadState::AdvanceAnimation() {
  const ULONGLONG nNow = NowMs();
  if (nNow - m_nAnimTime < kAnimStepMs) return;
  m_nAnimTime = nNow;
  // Frames run 1 to 5 and wrap. The start value of 5 makes the first step show frame 1, and a long
  // gap still advances a single frame.
  m_nAnimFrame = m_nAnimFrame >= 5 ? 1 : m_nAnimFrame + 1;
  CImageSet* pAnim = FindSet(kAnimationSet);
  if (pAnim != nullptr) m_Draw.DrawFrameCentered(kAnimX, kAnimY, pAnim, m_nAnimFrame);
}

bool CDownloadState::Update() {
  if (m_nPhase == DOWNLOAD_PHASE_CLOSING) {
    // After a completed fetch the last count stays on screen for 1.5 seconds. A cancelled or
    // declined download closes at once.
    if (m_bFinished && NowMs() < m_nPhaseTime + kCloseDelayMs) return true;
    g_StateMgr.PopState();
    return true;
    return true;
  }
  m_Buttons.Update();
  m_Buttons.Draw(false);
  if (m_nPhase == DOWNLOAD_PHASE_LIST)
    PostPictureRequest();
  else if (m_nPhase == DOWNLOAD_PHASE_FETCH)
    FetchPictures();
  // The phase is tested again because the call above may have moved it to failed or closing, where
  // no animation belongs.
  if (m_nPhase == DOWNLOAD_PHASE_LIST || m_nPhase == DOWNLOAD_PHASE_FETCH) AdvanceAnimation();
  m_Draw.Present(true);
  return true;
}

void CDownloadState::PostPictureRequest() {
  if (m_nPhase != DOWNLOAD_PHASE_LIST || g_bNeverDownload) return;
  // The first call in this phase builds and posts the request; later calls find the poster and go
  // on to the polling below.
  if (g_pDailyServerPost == nullptr) {
    g_pDailyServerPost = new CKesServerPost();
    if (g_bLogEnabled) g_pDailyServerPost->SetLog(&g_Log);
    if (!g_pDailyServerPost->Init()) {
      ShowFailure();
      return;
    }
    // The server is given seconds, while NowMs counts milliseconds. The value is kept because it
    // becomes g_LastDownloadTime if the whole list is dealt with.
    m_nRequestTime = (LONGLONG)(NowMs() / 1000ull);
    char szPlain[DOWNLOAD_REQUEST_SIZE];
    char szWrapped[DOWNLOAD_REQUEST_SIZE];
    // The request names the number after the highest one in the database as the next picture
    // wanted.
    if (!BuildDailyListRequest(szPlain, sizeof(szPlain), (int)g_PictureDb.m_dwHighest + 1, g_LastDownloadTime,
                               m_nRequestTime, g_sInstallGuid) ||
        !KesEncEncodeRequest(szPlain, szWrapped, (int)sizeof(szWrapped), 0)) {
      ShowFailure();
      return;
    }
    m_pszReply[0] = '\0';
    m_pJob = nullptr;
    if (!g_pDailyServerPost->Post(DOWNLOAD_IMAGE_DOMAIN, DOWNLOAD_SERVLET, szWrapped, kListFlags, m_pszReply,
                                  DOWNLOAD_REPLY_SIZE, &m_pJob, 0, kListTimeOut, kListTries, kListInterval, nullptr)) {
      ShowFailure();
    }
    return;
  }
  const int nState = g_pDailyServerPost->GetJobState(m_pJob);
  // The job is still running and may be writing to m_pszReply, so the buffer is not read yet.
  if (nState == KESJOB_ACTIVE) return;
  // Only a reply the poster accepted stands in the buffer.
  if (nState != KESJOB_DONE) m_pszReply[0] = '\0';
  ParsePictureReply();
  // A refused reply leads through ShowFailure to StopNetwork, which has already deleted the
  // poster.
  if (g_pDailyServerPost != nullptr) {
    g_pDailyServerPost->ReleaseJob(m_pJob);
    m_pJob = nullptr;
    g_pDailyServerPost->Term();
    delete g_pDailyServerPost;
    g_pDailyServerPost = nullptr;
  }
}

void CDownloadState::ParsePictureReply() {
  // Entering the phase first starts the 60-second budget; a refused reply then replaces the phase
  // with failed.
  SetPhase(DOWNLOAD_PHASE_FETCH);
  if (!ParseDailyPictureList(m_pszReply, m_pList)) {
    GameLog("The daily picture list was refused (%u bytes)\n", (unsigned)strnlen(m_pszReply, DOWNLOAD_REPLY_SIZE));
    ShowFailure();
    return;
  }
  // NOTE: the time of this list is kept only once every listed picture was dealt with, so an
  // interrupted download asks for the same pictures next time.
  m_nListLength = m_pList->nCount;
  m_nNext = 0;
  m_nFailures = 0;
  // An empty list leaves nothing to fetch, so its time can be kept at once. The next Update then
  // goes straight to FinishFetching.
  if (m_nListLength == 0) g_LastDownloadTime = m_nRequestTime;
  GameLog("The daily picture list names %i pictures\n", m_nListLength);
}

bool CDownloadState::StartFetch() {
  // Passes over entries whose host or path is not accepted. They count as dealt with, so they do
  // not hold back the download time.
  while (m_nNext < m_nListLength) {
    const CDailyPicture& e = m_pList->aEntries[m_nNext];
    if (IsAcceptedPictureHost(e.szHost) && IsAcceptedPicturePath(e.szPath)) break;
    GameLog("A listed picture outside the image service was passed over\n");
    ++m_nNext;
    DrawCount();
  }
  if (m_nNext >= m_nListLength) return false;
  const CDailyPicture& e = m_pList->aEntries[m_nNext];
  // One request object serves the whole list. FetchPictures calls Term on it after each try, and
  // Init sets it up again here.
  if (m_pRequest == nullptr) m_pRequest = new CKesHTTPPost();
  if (g_bLogEnabled) m_pRequest->SetLog(&g_Log);
  m_pbPicture[0] = 0;
  // A request that cannot start is counted as a failed try by the next frame's poll.
  if (m_pRequest->Init(e.szHost, e.szPath, 3, kPictureTimeOut, "GET") == KESHTTP_INITIALIZED)
    m_pRequest->Post("", (char*)m_pbPicture, DOWNLOAD_PICTURE_SIZE);
  return true;
}

void CDownloadState::FinishFetching() {
  StopNetwork();
  bool bSaved = true;
  if (m_bAppended) {
    bSaved = g_PictureDb.Save(g_sPictureDbPath, false);
    if (!bSaved) GameLog("ERROR - The picture database could not be saved\n");
    m_bAppended = false;
  }
  // The time moves on only if the pictures reached the disk and the end of the list was reached.
  // Otherwise the next download asks from the old time again.
  if (bSaved && m_nNext >= m_nListLength) g_LastDownloadTime = m_nRequestTime;
  GameLog("Daily pictures: %i of %i dealt with\n", m_nNext, m_nListLength);
  // Too many failures or a spent time budget also end here, so a partial fetch closes like a full
  // one and shows no failure panel.
  m_bFinished = true;
  SetPhase(DOWNLOAD_PHASE_CLOSING);
}

void CDownloadState::FetchPictures() {
  if (m_nPhase != DOWNLOAD_PHASE_FETCH || g_bNeverDownload) return;
  if (m_nNext >= m_nListLength) {
    FinishFetching();
    return;
  }
  // No request exists before the first picture; from then on a finished one is judged below.
  if (m_pRequest == nullptr) {
    m_nFailures = 0;
    if (!StartFetch()) FinishFetching();
    return;
  }
  const DWORD dwStatus = m_pRequest->GetStatus();
  if (KesHttpIsWaiting(dwStatus) || dwStatus == KESHTTP_STARTING_POST) return;
  // A completed request that brought no bytes counts as a failure.
  if (dwStatus == KESHTTP_COMPLETED && m_pRequest->GetReceived() > 0) {
    const DWORD dwSize = m_pRequest->GetReceived();
    const CDailyPicture& e = m_pList->aEntries[m_nNext];
    if (IsAlreadyStored(m_pbPicture, dwSize)) {
      GameLog("A listed picture is already stored\n");
    } else if (g_PictureDb.AppendPicture(g_sPictureDbPath, e.szPath, 0, dwSize, m_pbPicture, 0)) {
      m_bAppended = true;
    } else {
      // A refused picture is still counted as dealt with below, since fetching the same bytes
      // again would not help.
      GameLog("A downloaded picture was refused (%u bytes)\n", (unsigned)dwSize);
    }
    m_nFailures = 0;
    ++m_nNext;
    DrawCount();
  } else {
    // m_nNext stays put, so the next StartFetch tries the same picture again. Any completed
    // picture sets the failure count back to 0.
    ++m_nFailures;
  }
  m_pRequest->Term();
  // StartFetch can still return false when the remaining entries are all passed over; the fetch
  // then finishes like any other.
  if (m_nNext < m_nListLength && m_nFailures <= kMaxFailuresInARow && NowMs() - m_nPhaseTime <= kFetchBudgetMs) {
    if (StartFetch()) return;
  }
  FinishFetching();
}

bool CDownloadState::Redraw(bool bFlip) {
  if (m_nPhase == DOWNLOAD_PHASE_CLOSING || !m_bDialogShown) return false;
  return CMessageBoxState::Redraw(bFlip);
}

bool CDownloadState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  if (m_nPhase == DOWNLOAD_PHASE_CLOSING) return false;
  switch (nId) {
    case ID_OK:
    case ID_YES:
      if (m_nPhase == DOWNLOAD_PHASE_ASK) {
        // "Never" ticked and then Yes: the option stands and nothing is fetched.
        if (g_bNeverDownload) {
          SetPhase(DOWNLOAD_PHASE_CLOSING);
          return true;
        }
        SetPhase(DOWNLOAD_PHASE_LIST);
        SetPanel(kWorkingSet, kWorkingFrame);
        g_MessageBoxParams.nButton1 = MessageBoxButtonIndex(ID_CANCEL);
        g_MessageBoxParams.nButton2 = 0;
        m_bButtonsMade = false;
        Redraw(false);
        StartDownload();
      } else {
        // Update must run before the phase changes: in the closing phase it could pop this state
        // from inside its own command handler.
        Update();
        SetPhase(DOWNLOAD_PHASE_CLOSING);
      }
      return true;
    case ID_CANCEL:
    case ID_NO:
      Update();
      SetPhase(DOWNLOAD_PHASE_CLOSING);
      return true;
    case ID_ALWAYSDOWNLOAD_OFF:
      g_bAlwaysDownload = 0;
      return true;
    case ID_ALWAYSDOWNLOAD_ON:
      // The two options exclude each other, so ticking one clears both the flag and the box of the
      // other.
      if (m_pNeverBox != nullptr) m_pNeverBox->SetState(0);
      g_bNeverDownload = 0;
      g_bAlwaysDownload = 1;
      return true;
    case ID_NEVERDOWNLOAD_OFF:
      g_bNeverDownload = 0;
      return true;
    case ID_NEVERDOWNLOAD_ON:
      // The failure panel has no Always box, so there only the flag is cleared.
      if (m_nPhase == DOWNLOAD_PHASE_ASK && m_pAlwaysBox != nullptr) m_pAlwaysBox->SetState(0);
      g_bAlwaysDownload = 0;
      g_bNeverDownload = 1;
      return true;
    default:
      return false;
  }
}

bool CDownloadState::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  // While the dialog is open every key is reported as handled, though only Escape does anything.
  // On the failure panel it sends OK, the one button there.
  if (m_nPhase == DOWNLOAD_PHASE_CLOSING) return false;
  // NOTE: Escape on the question closes it as No does; OK would start the download.
  if (nVirtKey == VK_ESCAPE)
    PostMessageA(g_hMainWnd, WM_COMMAND, m_nPhase == DOWNLOAD_PHASE_FAILED ? ID_OK : ID_CANCEL, 0);
  return true;
}

// The caller owns the new state, which does nothing until its Init runs.
CState* NewDownloadState() { return new CDownloadState(); }
