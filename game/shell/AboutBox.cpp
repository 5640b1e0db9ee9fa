#include "shell/AboutBox.h"

#include <cstring>

#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameUtil.h"
#include "shell/MessageBoxState.h"

namespace {

// Longest MSG_ABOUT text read, with its terminator.
constexpr int kAboutTemplateSize = 250;

// Appends up to the room left, never splitting a UTF-8 character; false when something was left out.
bool Append(char* pszOut, size_t nOutSize, size_t* pnLen, const char* psz, size_t n) {
  size_t nRoom = nOutSize - 1 - *pnLen;
  bool bAll = n <= nRoom;
  if (!bAll) {
    n = nRoom;
    while (n > 0 && ((unsigned char)psz[n] & 0xC0) == 0x80) --n;
  }
  memcpy(pszOut + *pnLen, psz, n);
  *pnLen += n;
  pszOut[*pnLen] = '\0';
  return bAll;
}

}  // namespace

bool FormatWithOneText(char* pszOut, size_t nOutSize, const char* pszTemplate, const char* pszText) {
  if (pszOut == nullptr || nOutSize == 0) return false;
  pszOut[0] = '\0';
  if (pszTemplate == nullptr) pszTemplate = "";
  if (pszText == nullptr) pszText = "";
  size_t nLen = 0;
  const char* pszAt = strstr(pszTemplate, "%s");
  if (pszAt == nullptr) return Append(pszOut, nOutSize, &nLen, pszTemplate, strlen(pszTemplate));
  return Append(pszOut, nOutSize, &nLen, pszTemplate, (size_t)(pszAt - pszTemplate)) &&
         Append(pszOut, nOutSize, &nLen, pszText, strlen(pszText)) &&
         Append(pszOut, nOutSize, &nLen, pszAt + 2, strlen(pszAt + 2));
}

void ShowAboutBox() {
  char szTemplate[kAboutTemplateSize];
  GetInfoString("MSG_ABOUT", szTemplate, (int)sizeof(szTemplate), "");
  // A version too long for the box is cut; the box shows the start of the text either way.
  char szText[FORMAT_TEXT_SIZE];
  FormatWithOneText(szText, sizeof(szText), szTemplate, g_sVersion);
  OpenMessageBox(ID_REPLY_NONE, MESSAGEBOX_DEFAULT_HEADER, szText, ID_OK, 0, 0, 0, true, 15, true);
}
