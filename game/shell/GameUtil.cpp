#include "shell/GameUtil.h"

#include <cstdarg>
#include <cstdio>

#include "app/LogFile.h"
#include "shell/GameMgr.h"
#include "win32/windows.h"

void WriteIniInt(const char* pszSection, const char* pszKey, int nValue, const char* pszFile) {
  char szValue[16];
  snprintf(szValue, sizeof(szValue), "%i", nValue);
  WritePrivateProfileStringA(pszSection, pszKey, szValue, pszFile);
}

void GameLog(const char* pszFormat, ...) {
  if (!g_bLogEnabled) return;
  char szLine[512];
  va_list args;
  va_start(args, pszFormat);
  vsnprintf(szLine, sizeof(szLine), pszFormat, args);
  va_end(args);
  // Already formatted: a '%' in the text must reach the file unchanged.
  Printf(&g_Log, "%s", szLine);
}
