// Everything the stand-ins export compiles from outside platform/, with the engine's headers.
#include "acm/mmreg.h"
#include "acm/msacm.h"
#include "classlib/afx.h"
#include "directx/ddraw.h"
#include "directx/ddraw_ext.h"
#include "directx/dsound.h"
#include "directx/dsound_ext.h"
#include "imagekit/imagekit.h"
#include "win32/commdlg.h"
#include "win32/win32_ext.h"
#include "win32/windows.h"

int main() { return TrIsHeadless() == TRUE || TrIsHeadless() == FALSE ? 0 : 1; }
