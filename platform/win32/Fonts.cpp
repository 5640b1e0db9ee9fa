// System fonts by file name, through fontconfig: where Windows keeps every face in one folder,
// this system knows its faces from its font configuration.
#include "win32/win32_ext.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstring>
#include <string>

BOOL TrFindSystemFontFile(const char* pszFileName, char* pszPath, DWORD nSize) {
  if (pszPath && nSize > 0) pszPath[0] = '\0';
  if (!pszFileName || !*pszFileName || !pszPath || nSize == 0) return FALSE;
  // Only the file's own name counts, whatever folder it was asked for in.
  const char* pszName = pszFileName;
  for (const char* p = pszFileName; *p; ++p)
    if (*p == '/' || *p == '\\') pszName = p + 1;
  if (!*pszName) return FALSE;

  FcConfig* pConfig = FcInitLoadConfigAndFonts();
  if (!pConfig) return FALSE;
  FcPattern* pPattern = FcPatternCreate();
  FcObjectSet* pObjects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* pFonts = pPattern && pObjects ? FcFontList(pConfig, pPattern, pObjects) : nullptr;
  // The first path in name order wins, so the choice does not depend on the order fonts are listed.
  std::string sFound;
  for (int i = 0; pFonts && i < pFonts->nfont; ++i) {
    FcChar8* pszFile = nullptr;
    if (FcPatternGetString(pFonts->fonts[i], FC_FILE, 0, &pszFile) != FcResultMatch || !pszFile) continue;
    const char* pszPathFound = reinterpret_cast<const char*>(pszFile);
    const char* pszBase = std::strrchr(pszPathFound, '/');
    pszBase = pszBase ? pszBase + 1 : pszPathFound;
    if (strcasecmp(pszBase, pszName) != 0) continue;
    if (sFound.empty() || std::string(pszPathFound) < sFound) sFound = pszPathFound;
  }
  if (pFonts) FcFontSetDestroy(pFonts);
  if (pObjects) FcObjectSetDestroy(pObjects);
  if (pPattern) FcPatternDestroy(pPattern);
  FcConfigDestroy(pConfig);
  if (sFound.empty() || sFound.size() + 1 > nSize) return FALSE;
  std::memcpy(pszPath, sFound.c_str(), sFound.size() + 1);
  return TRUE;
}
