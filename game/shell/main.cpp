#include <cstdlib>
#include <string>

#include "Resources.h"
#include "shell/WinMain.h"
#include "win32/windows.h"

// The executable's entry: the arguments become one Windows-style command line for WinMain.
int main(int argc, char** argv) {
  std::string sCmdLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) sCmdLine += ' ';
    sCmdLine += argv[i];
  }
  TrRegisterGameResources();
  WinMain(GetModuleHandleA(nullptr), nullptr, sCmdLine.data(), SW_SHOWNORMAL);
  // WinMain answers 0 for a cancel and for a failure alike; the shell wants 0 for the cancel.
  return GetProcessExitStatus() == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
