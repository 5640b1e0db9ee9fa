/*
 * Offers the e-mail dialog and, after a Submit, turns the stored address into a form body and
 * hands it to the game's server poster. The address is percent-encoded before it goes into the
 * template, so a '&', '=' or '%' of its own cannot be read as form syntax. Building the body is
 * all or nothing: one that would be cut is emptied, logged and not posted.
 */
#include "shell/EmailPost.h"

#include <cstring>

#include "net/KesServerPost.h"
#include "scores/EmailCaptureState.h"
#include "shell/AboutBox.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameUtil.h"
#include "shell/Settings.h"

namespace {

// Tries and timing of the post: a fixed host with one try, or rotating hosts with three.
struct EmailPostWay {
  int nFlags, nTimeOut, nTries, nInterval;
};
constexpr EmailPostWay kFixedHost = {KESPOST_FIXED_HOST | KESPOST_RAW_DATA | KESPOST_NO_UNSCRAMBLE | KESPOST_ACCEPT_ANY,
                                     60, 1, 60};
constexpr EmailPostWay kRotatingHosts = {0, 180, 3, 60};

// Plain ASCII ranges instead of isalnum, so the answer does not change with the locale and bytes
// from 0x80 up are always encoded.
bool IsUnreserved(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
         ch == '.' || ch == '_' || ch == '~';
}

}  // namespace

bool BuildEmailPostBody(char* pszOut, size_t nOutSize, const char* pszTemplate, const char* pszAddress) {
  if (pszOut == nullptr || nOutSize == 0) return false;
  pszOut[0] = '\0';
  if (pszTemplate == nullptr || pszAddress == nullptr || strlen(pszTemplate) >= FORMAT_TEXT_SIZE) return false;
  // Three characters a byte at most, so the encoded address always fits this room.
  char szEncoded[3 * 256 + 1];
  const size_t nAddress = strlen(pszAddress);
  if (nAddress > 256) return false;
  static const char kHex[] = "0123456789ABCDEF";
  size_t n = 0;
  for (size_t i = 0; i < nAddress; ++i) {
    // Unsigned, so the shift below gives 0 to 15 for high bytes too: '@' (0x40) becomes "%40" and
    // 0xE9 becomes "%E9".
    const unsigned char ch = (unsigned char)pszAddress[i];
    if (IsUnreserved(ch)) {
      szEncoded[n++] = (char)ch;
    } else {
      szEncoded[n++] = '%';
      szEncoded[n++] = kHex[ch >> 4];
      szEncoded[n++] = kHex[ch & 15];
    }
  }
  szEncoded[n] = '\0';
  // A failed call leaves the cut text in pszOut. It could end in the middle of a "%XX" and carry a
  // different address, so it is dropped.
  if (!FormatWithOneText(pszOut, nOutSize, pszTemplate, szEncoded)) {
    pszOut[0] = '\0';
    return false;
  }
  return true;
}

void OfferEmailCapture() {
  if (!g_bDoEmailCapture) return;
  OpenEmailCaptureDialog(true);
  g_bDidEmailDlg = 1;
}

void PostEmailAddress(LPARAM lAnswer) {
  if (g_bEmailPosted || lAnswer != ID_SUBMIT || g_sEmail[0] == '\0') return;
  char szBody[FORMAT_TEXT_SIZE];
  if (!BuildEmailPostBody(szBody, sizeof(szBody), g_sEmailPostString, g_sEmail)) {
    // The log gets the length of the address, not the address itself.
    GameLog("The e-mail post was not sent: its body would not fit (address of %u characters)\n",
            (unsigned)strlen(g_sEmail));
    return;
  }
  const EmailPostWay& way = g_bRedundantEmailPost ? kRotatingHosts : kFixedHost;
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  const bool bPosted = g_pServerPost->Post(g_sEmailServer, g_sEmailFile, szBody, way.nFlags, nullptr, 0, nullptr, 0,
                                           way.nTimeOut, way.nTries, way.nInterval, nullptr);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  GameLog("E-mail post %s (address of %u characters)\n", bPosted ? "queued" : "refused", (unsigned)strlen(g_sEmail));
}
