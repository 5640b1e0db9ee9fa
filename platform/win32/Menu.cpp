// Menus as data: loaded from their registered templates, attached to windows, enabled and checked.
// NOTE: SDL has no menu bar, so nothing is drawn; the commands are reached through accelerators.
#include "win32/internal/WindowSystem.h"
#include "win32/internal/ResourceStore.h"

namespace trwin {

namespace {

// sub is null for plain items. A popup that got a submenu has id 0 and is found by position, not
// by command.
struct MenuItem {
  UINT flags;
  UINT id;
  std::string text;
  HMENU sub;
};

// Submenus are held as handles rather than pointers, so removing a menu from the table does not
// free its children; DestroyTree has to visit them.
struct Menu {
  std::vector<MenuItem> items;
};

HandleTable<Menu>& Menus() {
  static HandleTable<Menu> table(0x20);
  return table;
}

HMENU NewMenu() { return (HMENU)Menus().Add(std::make_shared<Menu>()); }

// Builds one level from the template, starting at *pos; returns after the level's MF_END item.
void Build(HMENU menu, const std::vector<MenuItemData>& items, size_t* pos, int depth) {
  auto m = Menus().Get((uintptr_t)menu);
  while (*pos < items.size()) {
    const MenuItemData& d = items[(*pos)++];
    // MF_END only marks the end of a level in the template, so it is kept out of the flags callers
    // see.
    MenuItem item{d.flags & ~(UINT)MF_END, d.id, d.text, nullptr};
    if ((d.flags & MF_POPUP) && depth < 8) {
      item.sub = NewMenu();
      item.id = 0;
      // pos is shared by all levels, so this uses up the popup's children and the loop goes on
      // with its next sibling. File (popup), Open, Exit (end), Help (end) becomes File and Help,
      // with Open and Exit inside File.
      Build(item.sub, items, pos, depth + 1);
    }
    m->items.push_back(item);
    // Tested after the submenu is built, because a popup can itself be the last item of its level.
    if (d.flags & MF_END) return;
  }
}

// By position, only this level is searched and separators count. By command, submenus are searched
// in depth and the first match wins. The result points into the menu's vector, so it must not be
// kept once items are added or the menu is destroyed.
MenuItem* FindItem(HMENU menu, UINT id, UINT flags, int depth = 0) {
  auto m = Menus().Get((uintptr_t)menu);
  if (!m || depth > 8) return nullptr;
  if (flags & MF_BYPOSITION) return id < m->items.size() ? &m->items[id] : nullptr;
  for (MenuItem& item : m->items) {
    if (!item.sub && !(item.flags & MF_SEPARATOR) && item.id == id) return &item;
    if (item.sub)
      if (MenuItem* inner = FindItem(item.sub, id, flags, depth + 1)) return inner;
  }
  return nullptr;
}

void DestroyTree(HMENU menu, int depth) {
  // Taken out of the table first; m keeps the items alive while the submenus are removed.
  auto m = Menus().Remove((uintptr_t)menu);
  if (!m || depth > 8) return;
  for (MenuItem& item : m->items)
    if (item.sub) DestroyTree(item.sub, depth + 1);
}

}  // namespace

bool IsMenuHandle(HMENU menu) { return Menus().Get((uintptr_t)menu) != nullptr; }

// On false, *flags is left untouched.
bool MenuItemStateById(HMENU menu, UINT id, UINT* flags) {
  MenuItem* item = FindItem(menu, id, MF_BYCOMMAND);
  if (!item) return false;
  *flags = item->flags;
  return true;
}

void DestroyAllMenus() { Menus().Clear(); }

}  // namespace trwin

using namespace trwin;

HMENU WINAPI LoadMenuA(HINSTANCE, LPCSTR lpMenuName) {
  std::vector<MenuItemData> items;
  if (!lpMenuName || !FindMenuTemplate(lpMenuName, &items)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HMENU menu = NewMenu();
  size_t pos = 0;
  Build(menu, items, &pos, 0);
  return menu;
}

HMENU WINAPI GetMenu(HWND hWnd) {
  auto w = FindWnd(hWnd);
  return w ? w->menu : nullptr;
}

// Child windows cannot have a menu. Null detaches the current one, and a replaced menu is not
// destroyed, so its handle stays valid.
BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu) {
  auto w = FindWnd(hWnd);
  if (!w || (w->style & WS_CHILD)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (hMenu && !IsMenuHandle(hMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // The outer size stays; the client area gains or loses the menu bar's height, as on Windows.
  RECT before;
  // Measured before the assignment, because the result depends on whether the window has a menu.
  ClientRectOf(*w, &before);
  w->menu = hMenu;
  RECT after;
  ClientRectOf(*w, &after);
  // Swapping one menu for another may leave the height alone, and then no frame change is
  // announced.
  if (before.bottom != after.bottom)
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL WINAPI DestroyMenu(HMENU hMenu) {
  if (!IsMenuHandle(hMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // A window keeps no dangling handle to a destroyed menu.
  for (auto& w : AllWindows())
    if (w->menu == hMenu) w->menu = nullptr;
  // Submenus go too, so handles obtained earlier through GetSubMenu become invalid.
  DestroyTree(hMenu, 0);
  return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hWnd) { return FindWnd(hWnd) ? TRUE : FALSE; }

// uEnable carries both the lookup mode and the new state. MF_ENABLED is zero, so passing it clears
// both bits. The old bits are returned, or -1 if there is no such item.
BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  MenuItem* item = FindItem(hMenu, uIDEnableItem, uEnable);
  if (!item) return (BOOL)-1;
  UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
  item->flags = (item->flags & ~(UINT)(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return (BOOL)previous;
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  MenuItem* item = FindItem(hMenu, uIDCheckItem, uCheck);
  if (!item) return (DWORD)-1;
  DWORD previous = item->flags & MF_CHECKED;
  // Only the check bit changes; a disabled item stays disabled.
  item->flags = (item->flags & ~(UINT)MF_CHECKED) | (uCheck & MF_CHECKED);
  return previous;
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  MenuItem* item = FindItem(hMenu, uId, uFlags);
  if (!item) return (UINT)-1;
  if (item->sub) {
    auto sub = Menus().Get((uintptr_t)item->sub);
    // For a popup the item count sits above the low byte: 5 items with flags 0x10 give 0x510.
    return (UINT)((sub ? sub->items.size() : 0) << 8) | (item->flags & 0xFF);
  }
  return item->flags;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
  // A negative position would become a huge unsigned index, so it is refused first.
  if (nPos < 0) return nullptr;
  MenuItem* item = FindItem(hMenu, (UINT)nPos, MF_BYPOSITION);
  return item ? item->sub : nullptr;
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
  auto m = Menus().Get((uintptr_t)hMenu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return (int)m->items.size();
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  if (nPos < 0) return (UINT)-1;
  MenuItem* item = FindItem(hMenu, (UINT)nPos, MF_BYPOSITION);
  // A popup has no command of its own and gives -1, while a separator gives 0.
  if (!item || item->sub) return (UINT)-1;
  return item->flags & MF_SEPARATOR ? 0 : item->id;
}
