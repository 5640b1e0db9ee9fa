#include <cstdlib>
#include <string>

#include "Resources.h"
#include "win32/windows.h"

// The executable's entry: the arguments become one Windows-style command line for WinMain.
int main(int argc, char** argv) {
  std::string sCmdLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) sCmdLine += ' ';
    sCmdLine += argv[i];
  }
  TrRegisterGameResources();
  int nResult = WinMain(GetModuleHandleA(nullptr), nullptr, sCmdLine.data(), SW_SHOWNORMAL);
  // NOTE: Windows programs return the loop's 1 after a normal quit and 0 when they never ran; the
  // shell reads a non-zero status as failure, so the two are turned round here.
  return nResult == 1 ? EXIT_SUCCESS : EXIT_FAILURE;
}
