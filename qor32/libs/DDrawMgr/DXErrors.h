#pragma once

#include "win32/windows.h"

// Reporters for failed DirectDraw and DirectSound calls. Every switch is off in the engine, so
// both stay silent; the callers carry on with the result.
void ReportDDError(LPCSTR pszPath, int nLine, HRESULT hr);
void ReportDSError(LPCSTR pszPath, int nLine, HRESULT hr);

typedef void (*PFNDDERRORCALLBACK)(DWORD dwContext, LPCSTR pszPath, int nLine, HRESULT hr);

extern DWORD g_dwDDErrorDebugText;
extern DWORD g_dwDDErrorMessageBox;
extern DWORD g_dwDDErrorBeep;
extern PFNDDERRORCALLBACK g_pfnDDErrorCallback;
extern DWORD g_dwDDErrorCallbackContext;
extern DWORD g_dwDDErrorOther;
extern DWORD g_dwDSErrorDebugText;
extern DWORD g_dwDSErrorMessageBox;
extern DWORD g_dwDSErrorBeep;
extern DWORD g_dwDSErrorOther;

// Name and message a reporter shows for a result ("Unknown Error Code" / "Unknown Error Message"
// outside its table).
void DDErrorText(HRESULT hr, LPCSTR* ppszName, LPCSTR* ppszMessage);
void DSErrorText(HRESULT hr, LPCSTR* ppszName, LPCSTR* ppszMessage);
