// The GTK 3 face of a modal dialog.
#pragma once

#include "win32/internal/ResourceStore.h"

#include <string>
#include <vector>

namespace trwin {
// Shows the dialog (already made as windows) with GTK, sends WM_INITDIALOG and runs until
// EndDialog. False when GTK cannot start; nothing has been sent then.
bool RunGtkDialog(HWND dlg, const DialogData& data, HWND firstTab, LPARAM initParam);
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;  // "*.jpg"
};
// GTK's file chooser; 1 chosen (path set), 0 cancelled, -1 GTK could not start.
int RunGtkFileChooser(const std::string& title, const std::vector<FileFilter>& filters, int filterIndex,
                      const std::string& initialDir, std::string* path);
// Whether Shift is held now, read from the display server; false when GTK cannot start.
bool GtkShiftHeld();

}  // namespace trwin
