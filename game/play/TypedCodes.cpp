/*
 * Gathers letter and digit keys into a buffer and posts a command once the buffer equals a
 * registered word. Init empties the detector and registers the built-in words, and OnKey does the
 * collecting and matching. Save and Load carry only the mark that a counted code was used, not the
 * half-typed word.
 */
#include "play/TypedCodes.h"

#include <cstring>

#include "shell/CommandIds.h"

CTypedCodeDetector g_TypedCodes;

namespace {
// Keys further apart than this start a new word.
const DWORD kKeyGapMs = 1500;
const int kMaxTyped = 200;
const int kMinTyped = 5;

const struct {
  const char* pszText;
  int nCommand;
  int nFlags;
} kBuiltIn[] = {
    {"ZUNBEWA", ID_CODE_TOTITLE, TYPED_CODE_UNCOUNTED},  {"QAMVERO", ID_CODE_TOTITLE, TYPED_CODE_UNCOUNTED},
    {"TROXULMEDA", ID_CODE_DEBUGMODE, 0},                 {"WOKALEMBU", ID_CODE_TRAINSDEPART, 0},
    {"GRESUNOTA", ID_CODE_GAMEOVER, 0},                   {"MEZORAK", ID_CODE_FILLCAR, 0},
    {"BULVIRE", ID_CODE_FILLCAR70, 0},                    {"DENOKUPA", ID_CODE_SINGLES, 0},
    {"SALTIRVO", ID_CODE_MOREPOWERUPS, 0},
};
}  // namespace

CTypedCodeDetector::CTypedCodeDetector() { Reset(); }

void CTypedCodeDetector::Reset() {
  m_hWnd = nullptr;
  std::memset(m_Entries, 0, sizeof(m_Entries));
  m_szTyped[0] = 0;
  m_nTyped = 0;
  m_dwLastKeyTime = 0;
  m_nCodeUsed = 0;
  m_nEntryCount = 0;
}

void CTypedCodeDetector::Init(HWND hWnd) {
  Reset();
  m_hWnd = hWnd;
  for (const auto& code : kBuiltIn) AddCode(code.pszText, code.nCommand, code.nFlags);
}

void CTypedCodeDetector::AddCode(LPCSTR pszText, int nCommand, int nFlags) {
  if (m_nEntryCount >= TYPED_CODE_ENTRIES || !pszText) return;
  ENTRY& entry = m_Entries[m_nEntryCount++];
  // Up to 32 characters: a word of exactly 32 fills the field without a terminator, so every
  // comparison is bounded by the field.
  std::memset(entry.szText, 0, sizeof(entry.szText));
  std::memcpy(entry.szText, pszText, strnlen(pszText, TYPED_CODE_TEXT));
  entry.nCommand = nCommand;
  entry.nFlags = nFlags;
}

void CTypedCodeDetector::OnKey(UINT nVirtualKey) {
  // Letter keys have upper-case ASCII codes, so words must be registered in capitals. A key
  // outside the range, such as space or Shift, drops the word typed so far.
  if (nVirtualKey < '0' || nVirtualKey > 'Z') {
    m_szTyped[0] = 0;
    m_nTyped = 0;
    return;
  }
  const DWORD dwNow = GetTickCount();
  // The unsigned difference stays right when the tick count wraps. The length test restarts after
  // 201 characters, which keeps the terminator inside the 256-byte buffer.
  if (dwNow - m_dwLastKeyTime > kKeyGapMs || m_nTyped > kMaxTyped) {
    m_szTyped[0] = 0;
    m_nTyped = 0;
  }
  m_szTyped[m_nTyped++] = char(nVirtualKey);
  m_szTyped[m_nTyped] = 0;
  m_dwLastKeyTime = dwNow;
  if (m_nTyped < kMinTyped || m_nEntryCount == 0) return;
  for (int i = 0; i < m_nEntryCount; ++i) {
    const ENTRY& entry = m_Entries[i];
    const size_t nLength = strnlen(entry.szText, TYPED_CODE_TEXT);
    // The whole buffer must equal the word, not just its end: XMEZORAK does not match MEZORAK, and
    // a pause is needed before trying again.
    if (entry.nCommand < 1 || size_t(m_nTyped) != nLength || std::memcmp(m_szTyped, entry.szText, nLength) != 0)
      continue;
    PostMessageA(m_hWnd, WM_COMMAND, WPARAM(entry.nCommand), 0);
    if (!(entry.nFlags & TYPED_CODE_UNCOUNTED)) m_nCodeUsed = 1;
    m_szTyped[0] = 0;
    m_nTyped = 0;
    return;
  }
}

BYTE* CTypedCodeDetector::Save(BYTE* pPos) const {
  if (!pPos) return nullptr;
  const DWORD dwUsed = DWORD(m_nCodeUsed);
  std::memcpy(pPos, &dwUsed, 4);
  return pPos + 4;
}

const BYTE* CTypedCodeDetector::Load(const BYTE* pPos, const BYTE* pEnd) {
  if (!pPos || !pEnd || pPos > pEnd || pEnd - pPos < 4) return nullptr;
  DWORD dwUsed;
  std::memcpy(&dwUsed, pPos, 4);
  // Any non-zero value loads as 1.
  m_nCodeUsed = dwUsed != 0 ? 1 : 0;
  return pPos + 4;
}
