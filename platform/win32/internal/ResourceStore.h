// The registered resources, for the menu, accelerator, dialog and icon code.
#pragma once

#include "win32/win32_ext.h"

#include <string>
#include <vector>

namespace trwin {

// "#12" for MAKEINTRESOURCE(12) (and for the text "#12"), else the name in lower case.
std::string ResourceKey(LPCSTR nameOrId);

bool FindAccelerators(LPCSTR name, std::vector<ACCEL>* entries);

struct MenuItemData {
  UINT flags;
  UINT id;
  std::string text;
};
bool FindMenuTemplate(LPCSTR name, std::vector<MenuItemData>* items);

struct DialogItemData {
  std::string className;
  DWORD style;
  int id;
  std::string text;
  short x, y, cx, cy;
};
struct DialogData {
  std::string name;
  DWORD style;
  std::string caption;
  std::string fontName;
  WORD pointSize;
  short x, y, cx, cy;
  std::vector<DialogItemData> items;
};
bool FindDialogTemplate(LPCSTR name, DialogData* dialog);

struct IconData {
  std::vector<DWORD> argb;
  int width = 0, height = 0;
};
// The registered icon's key (for a stable handle), or false.
bool FindIcon(LPCSTR name, std::string* key, IconData* icon);

}  // namespace trwin
