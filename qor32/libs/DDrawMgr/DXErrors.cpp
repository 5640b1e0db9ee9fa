/*
 * Turns a DirectDraw or DirectSound result code into a name and a message and sends them to the
 * outputs that global switches turn on. ReportDDError and ReportDSError each test their own
 * family's switches, look the code up in their own table and hand the strings to Show, which
 * formats the debug text and the message box. The switches start at zero and are only read here,
 * so a caller sees no output until something else sets them. Neither reporter changes the result
 * or returns one.
 */
#include "libs/DDrawMgr/DXErrors.h"

#include <cstdio>

#include "directx/ddraw.h"

// Each switch is a plain on/off value: any nonzero number turns its output on. The DD group is
// read by ReportDDError and the DS group by ReportDSError, so the two families are controlled
// separately.
DWORD g_dwDDErrorDebugText = 0;
DWORD g_dwDDErrorMessageBox = 0;
DWORD g_dwDDErrorBeep = 0;
// Only the DirectDraw side has a callback. Null means none is installed; the context value below
// is passed back to it untouched.
PFNDDERRORCALLBACK g_pfnDDErrorCallback = nullptr;
DWORD g_dwDDErrorCallbackContext = 0;
DWORD g_dwDDErrorOther = 0;
DWORD g_dwDSErrorDebugText = 0;
DWORD g_dwDSErrorMessageBox = 0;
DWORD g_dwDSErrorBeep = 0;
DWORD g_dwDSErrorOther = 0;

namespace {

// One row of a lookup table. The strings are literals or static arrays, so a pointer handed out
// from a row stays valid for the whole run and must not be freed.
struct ErrorText {
  HRESULT hr;
  LPCSTR pszName;
  LPCSTR pszMessage;
};

// Marks a code that is known by name but has no text, as opposed to a code missing from the table,
// which gets the "Unknown" strings from LookUp.
const char kNoMessage[] = "No message";

// DirectDraw and DirectSound need separate tables because they share some standard COM values:
// E_FAIL is DDERR_GENERIC here and DSERR_GENERIC in the other table. Success has a row too, as the
// reporters don't filter it out.
const ErrorText kDDErrors[] = {
    {DD_OK, "DD_OK", "No error"},
    {DDERR_GENERIC, "DDERR_GENERIC", "Generic failure"},
    {DDERR_UNSUPPORTED, "DDERR_UNSUPPORTED", "Action not supported"},
    {DDERR_INVALIDCAPS, "DDERR_INVALIDCAPS", "One or more of the caps bits passed to the callback are incorrect"},
    {DDERR_INVALIDPIXELFORMAT, "DDERR_INVALIDPIXELFORMAT", "Pixel format was invalid as specified."},
    {DDERR_NOCOOPERATIVELEVELSET, "DDERR_NOCOOPERATIVELEVELSET",
     "Create function called without DirectDraw object method SetCooperativeLevel being called"},
    {DDERR_NOGDI, "DDERR_NOGDI", "There is no GDI present"},
    {DDERR_NOMIRRORHW, "DDERR_NOMIRRORHW",
     "Operation could not be carried out because there is no hardware present or available."},
    {DDERR_NOTFOUND, "DDERR_NOTFOUND", "Request item was not found"},
    {DDERR_NOPALETTEHW, "DDERR_NOPALETTEHW", "No hardware support for 16 or 256 color palettes"},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "DDERR_PRIMARYSURFACEALREADYEXISTS",
     "This process already has created a primary surface"},
    {DDERR_SURFACENOTATTACHED, "DDERR_SURFACENOTATTACHED", "The requested surface is not attached"},
    {DDERR_NOTFLIPPABLE, "DDERR_NOTFLIPPABLE", "An attempt has been made to flip a surface that is not flippable."},
    {DDERR_WRONGMODE, "DDERR_WRONGMODE",
     "This surface can not be restored because it was created in a different mode."},
    {DDERR_XALIGN, "DDERR_XALIGN", "Rectangle provided was not horizontally aligned on a DWORD boundary"},
    {DDERR_WASSTILLDRAWING, "DDERR_WASTILLDRAWING",
     "The previous Blt which is transfering information to or from this Surface is incomplete"},
    {DDERR_DIRECTDRAWALREADYCREATED, "DDERR_DIRECTDRAWALREADYCREATED", kNoMessage},
    {DDERR_EXCLUSIVEMODEALREADYSET, "DDERR_EXCLUSIVEMODEALREADYSET", kNoMessage},
    {DDERR_HWNDALREADYSET, "DDERR_HWNDALREADYSET", kNoMessage},
    {DDERR_HWNDSUBCLASSED, "DDERR_HWNDSUBCLASSED", kNoMessage},
    {DDERR_INVALIDMODE, "DDERR_INVALIDMODE", kNoMessage},
    {DDERR_INVALIDOBJECT, "DDERR_INVALIDOBJECT", kNoMessage},
    {DDERR_INVALIDPARAMS, "DDERR_INVALIDPARAMS", kNoMessage},
    {DDERR_INVALIDRECT, "DDERR_INVALIDRECT", kNoMessage},
    {DDERR_LOCKEDSURFACES, "DDERR_LOCKEDSURFACES", kNoMessage},
    {DDERR_NO3D, "DDERR_NO3D", kNoMessage},
    {DDERR_NOALPHAHW, "DDERR_NOALPHAHW", kNoMessage},
    {DDERR_NOCOLORCONVHW, "DDERR_NOCOLORCONVHW", kNoMessage},
    {DDERR_NODIRECTDRAWHW, "DDERR_NODIRECTDRAWHW", kNoMessage},
    {DDERR_NOEXCLUSIVEMODE, "DDERR_NOEXCLUSIVEMODE", kNoMessage},
    {DDERR_NOOVERLAYHW, "DDERR_NOOVERLAYHW", kNoMessage},
    {DDERR_NORASTEROPHW, "DDERR_NORASTEROPHW", kNoMessage},
    {DDERR_NOROTATIONHW, "DDERR_NOROTATEHW", kNoMessage},
    {DDERR_NOSTRETCHHW, "DDERR_NOSTRETCHHW", kNoMessage},
    {DDERR_NOT8BITCOLOR, "DDERR_NOT8BITCOLOR", kNoMessage},
    {DDERR_NOTEXTUREHW, "DDERR_NOTEXTUREHW", kNoMessage},
    {DDERR_NOVSYNCHW, "DDERR_NOVSYNCHW", kNoMessage},
    {DDERR_NOZBUFFERHW, "DDERR_NOZBUFFERHW", kNoMessage},
    {DDERR_OUTOFCAPS, "DDERR_OUTOFCAPS", kNoMessage},
    {DDERR_OUTOFMEMORY, "DDERR_OUTOFMEMORY", kNoMessage},
    {DDERR_OUTOFVIDEOMEMORY, "DDERR_OUTOFVIDEOMEMORY", kNoMessage},
    {DDERR_PALETTEBUSY, "DDERR_PALETTEBUSY", kNoMessage},
    {DDERR_SURFACEBUSY, "DDERR_SURFACEBUSY", kNoMessage},
    {DDERR_SURFACEISOBSCURED, "DDERR_SURFACEISOBSCURED", kNoMessage},
    {DDERR_SURFACELOST, "DDERR_SURFACELOST", kNoMessage},
    {DDERR_TOOBIGSIZE, "DDERR_TOOBIGSIZE", kNoMessage},
    {DDERR_TOOBIGWIDTH, "DDERR_TOOBIGWIDTH", kNoMessage},
    {DDERR_VERTICALBLANKINPROGRESS, "DDERR_VERTICALBLANKINPROGRESS", kNoMessage},
};

// DirectSound's results, by value: this file stays free of the sound headers.
const ErrorText kDSErrors[] = {
    {S_OK, "DS_OK", "No error"},
    {HRESULT(0x8878000Au), "DSERR_ALLOCATED", kNoMessage},
    {HRESULT(0x88780064u), "DSERR_BADFORMAT", kNoMessage},
    {HRESULT(0x88780096u), "DSERR_BUFFERLOST", kNoMessage},
    {HRESULT(0x8878001Eu), "DSERR_CONTROLUNAVAIL", kNoMessage},
    {E_FAIL, "DSERR_GENERIC", kNoMessage},
    {HRESULT(0x88780032u), "DSERR_INVALIDCALL", kNoMessage},
    {E_INVALIDARG, "DSERR_INVALIDPARAM", kNoMessage},
    {HRESULT(0x80040110u), "DSERR_NOAGGREGATION", kNoMessage},
    {HRESULT(0x88780078u), "DSERR_NODRIVER", kNoMessage},
    {HRESULT(0x887800A0u), "DSERR_OTHERAPPHASPRIO", kNoMessage},
    {E_OUTOFMEMORY, "DSERR_OUTOFMEMORY", kNoMessage},
    {HRESULT(0x88780046u), "DSERR_PRIOLEVELNEEDED", kNoMessage},
    {E_NOTIMPL, "DSERR_UNSUPPORTED", kNoMessage},
};

// Taking the table by reference keeps its length N, so a new row is searched without any count to
// update. Both output pointers must be non-null, since they are written unconditionally.
template <size_t N>
void LookUp(const ErrorText (&table)[N], HRESULT hr, LPCSTR* ppszName, LPCSTR* ppszMessage) {
  *ppszName = "Unknown Error Code";
  *ppszMessage = "Unknown Error Message";
  // The fallback strings are already stored, so running off the end of the table needs no further
  // handling.
  for (const ErrorText& e : table) {
    // The full 32-bit value is compared, not just the low word that Show prints, so equal error
    // numbers from different facilities don't get mixed up.
    if (e.hr == hr) {
      *ppszName = e.pszName;
      *ppszMessage = e.pszMessage;
      // The first match wins; a second row with the same value would never be reached.
      return;
    }
  }
}

// The engine's own debug trace is compiled empty in this engine.
void EngineDebugTrace(LPCSTR) {}

// Formats the error once for each enabled output. A trace line is a single line ending in a
// newline, while the box spreads the same parts over paragraphs. The trace function is a parameter
// because the two families send their debug text to different places.
void Show(LPCSTR pszPath, int nLine, HRESULT hr, LPCSTR pszName, LPCSTR pszMessage, bool bDebugText, bool bBox,
          LPCSTR pszCaption, void (*pfnTrace)(LPCSTR)) {
  // Both outputs reuse this buffer one after the other. snprintf cuts a longer text short and
  // still terminates it.
  char szText[512];
  // Only the code part of the HRESULT is shown, in decimal: 0x88780096 gives 0x0096, printed as
  // 150.
  const int nNumber = int(DWORD(hr) & 0xFFFF);
  // The location is left out unless there is both a path and a positive line number, so a null
  // path never reaches the %s.
  const bool bWhere = pszPath && nLine > 0;
  if (bDebugText) {
    if (bWhere)
      std::snprintf(szText, sizeof(szText), "%s, line %i: %s (%i) - %s\n", pszPath, nLine, pszName, nNumber, pszMessage);
    else
      std::snprintf(szText, sizeof(szText), "%s (%i) - %s\n", pszName, nNumber, pszMessage);
    pfnTrace(szText);
  }
  // The box comes after the trace because MessageBoxA doesn't return until the user closes it; the
  // trace is already out by then.
  if (bBox) {
    if (bWhere)
      std::snprintf(szText, sizeof(szText), "%s, line %i\n\n%s (%i)\n\n%s", pszPath, nLine, pszName, nNumber, pszMessage);
    else
      std::snprintf(szText, sizeof(szText), "%s (%i)\n\n%s", pszName, nNumber, pszMessage);
    // With a null owner the box belongs to no window, so it doesn't disable the program's own
    // windows while it is open.
    MessageBoxA(nullptr, szText, pszCaption, MB_ICONEXCLAMATION);
  }
}

}  // namespace

void DDErrorText(HRESULT hr, LPCSTR* ppszName, LPCSTR* ppszMessage) { LookUp(kDDErrors, hr, ppszName, ppszMessage); }

void DSErrorText(HRESULT hr, LPCSTR* ppszName, LPCSTR* ppszMessage) { LookUp(kDSErrors, hr, ppszName, ppszMessage); }

void ReportDDError(LPCSTR pszPath, int nLine, HRESULT hr) {
  // The beep and the callback come before the early return below, so they work even with every
  // text output off.
  if (g_dwDDErrorBeep) MessageBeep(MB_ICONEXCLAMATION);
  // The callback gets the raw result, not the looked-up strings; it can call DDErrorText itself if
  // it wants them.
  if (g_pfnDDErrorCallback) g_pfnDDErrorCallback(g_dwDDErrorCallbackContext, pszPath, nLine, hr);
  // Skips the table search when no text is wanted, which keeps a reporter with its switches off
  // cheap.
  if (!g_dwDDErrorDebugText && !g_dwDDErrorMessageBox && !g_dwDDErrorOther) return;
  LPCSTR pszName, pszMessage;
  DDErrorText(hr, &pszName, &pszMessage);
  Show(pszPath, nLine, hr, pszName, pszMessage, g_dwDDErrorDebugText != 0, g_dwDDErrorMessageBox != 0, "DirectDrawMgr",
       EngineDebugTrace);
}

void ReportDSError(LPCSTR pszPath, int nLine, HRESULT hr) {
  if (g_dwDSErrorBeep) MessageBeep(MB_ICONEXCLAMATION);
  if (!g_dwDSErrorDebugText && !g_dwDSErrorMessageBox && !g_dwDSErrorOther) return;
  LPCSTR pszName, pszMessage;
  DSErrorText(hr, &pszName, &pszMessage);
  // OutputDebugStringA uses the Windows API calling convention, so a captureless lambda wraps it
  // to fit the plain function pointer that Show expects.
  Show(pszPath, nLine, hr, pszName, pszMessage, g_dwDSErrorDebugText != 0, g_dwDSErrorMessageBox != 0, "DirectSoundMgr",
       [](LPCSTR pszText) { OutputDebugStringA(pszText); });
}
