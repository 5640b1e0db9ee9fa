#pragma once

#include "win32/windows.h"

#define TYPED_CODE_ENTRIES 32
#define TYPED_CODE_TEXT 32
#define TYPED_CODE_BUFFER 256
// Entry flag: matching the code does not mark the game.
#define TYPED_CODE_UNCOUNTED 0x1

// Words typed on the play screen in quick succession post their command to the main window.
// Every word but the two that go back to the title marks the game as one in which a code was used.
class CTypedCodeDetector {
public:
  CTypedCodeDetector();

  void Reset();
  void Init(HWND hWnd);
  void AddCode(LPCSTR pszText, int nCommand, int nFlags);
  void OnKey(UINT nVirtualKey);
  BYTE* Save(BYTE* pPos) const;
  const BYTE* Load(const BYTE* pPos, const BYTE* pEnd);

  bool IsCodeUsed() const { return m_nCodeUsed != 0; }
  int GetEntryCount() const { return m_nEntryCount; }
  const char* GetTyped() const { return m_szTyped; }

  struct ENTRY {
    char szText[TYPED_CODE_TEXT];
    int nCommand;
    int nFlags;
  };

  HWND m_hWnd;
  ENTRY m_Entries[TYPED_CODE_ENTRIES];
  char m_szTyped[TYPED_CODE_BUFFER];
  int m_nTyped;
  DWORD m_dwLastKeyTime;
  int m_nCodeUsed;
  int m_nEntryCount;
};

extern CTypedCodeDetector g_TypedCodes;
