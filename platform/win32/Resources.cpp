// Embedded resources: raw data found by type and name, plus the accelerator tables, menus, dialog
// templates and icons that Windows would have compiled into the executable.
#include "win32/internal/Common.h"
#include "win32/internal/ResourceStore.h"
#include "win32/win32_ext.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Keeps resources in maps that the TrRegister functions fill and the lookups read, all under
// g_mutex. Names pass through ResourceKey on both sides, so an id, "#id" and different letter case
// lead to the same entry. Raw data goes from FindResourceA through LoadResource to LockResource
// without being copied, so the registered bytes must outlive their users. Accelerators, menus,
// dialogs and icons are copied when they are registered and again when they are found, so neither
// side depends on the other's memory.
struct RawResource {
  const void* data;
  DWORD size;
};

std::mutex g_mutex;
// Keyed by "type\nname"; entries are never removed, so an HRSRC stays valid.
std::map<std::string, std::unique_ptr<RawResource>> g_raw;
std::map<std::string, std::vector<ACCEL>> g_accels;
std::map<std::string, std::vector<trwin::MenuItemData>> g_menus;
std::map<std::string, trwin::DialogData> g_dialogs;
std::map<std::string, trwin::IconData> g_icons;

// The line feed ends the type, which lets FindResourceA search by type prefix: "#1\n" does not
// match an entry of type "#10".
std::string RawKey(LPCSTR type, LPCSTR name) { return trwin::ResourceKey(type) + "\n" + trwin::ResourceKey(name); }

}  // namespace

namespace trwin {

// The id 12 and the strings "#12" and "#0012" all give "#12". "#70000" is above 0xFFFF and "#12x"
// has trailing text, so both are treated as plain names. Null gives an empty key.
std::string ResourceKey(LPCSTR nameOrId) {
  if (!nameOrId) return std::string();
  if (IS_INTRESOURCE(nameOrId)) return std::string(1, '#').append(std::to_string((unsigned)(ULONG_PTR)nameOrId));
  // "#12" names the integer id 12, as in Windows; leading zeros do not matter.
  if (nameOrId[0] == '#' && nameOrId[1] >= '0' && nameOrId[1] <= '9') {
    char* end = nullptr;
    unsigned long id = strtoul(nameOrId + 1, &end, 10);
    if (end && *end == 0 && id <= 0xFFFF) return std::string(1, '#').append(std::to_string(id));
  }
  return AsciiLower(nameOrId);
}

// Copies the table out under the lock, so a later registration cannot change the caller's entries.
// Returns false and leaves *entries alone if the name is unknown; the menu and dialog lookups
// follow the same pattern.
bool FindAccelerators(LPCSTR name, std::vector<ACCEL>* entries) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_accels.find(ResourceKey(name));
  if (it == g_accels.end()) return false;
  *entries = it->second;
  return true;
}

bool FindMenuTemplate(LPCSTR name, std::vector<MenuItemData>* items) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_menus.find(ResourceKey(name));
  if (it == g_menus.end()) return false;
  *items = it->second;
  return true;
}

bool FindDialogTemplate(LPCSTR name, DialogData* dialog) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_dialogs.find(ResourceKey(name));
  if (it == g_dialogs.end()) return false;
  *dialog = it->second;
  return true;
}

// Also returns the normalised key, so a caller can identify the icon whichever spelling it used.
// icon may be null when the pixels are not wanted, but key may not.
bool FindIcon(LPCSTR name, std::string* key, IconData* icon) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_icons.find(ResourceKey(name));
  if (it == g_icons.end()) return false;
  *key = it->first;
  if (icon) *icon = it->second;
  return true;
}

}  // namespace trwin

void TrRegisterResource(const char* type, const char* name, const void* data, DWORD size) {
  if (!type || !name) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Registering the same type and name again updates the object in place, so an HRSRC handed out
  // earlier sees the new data and size.
  auto& slot = g_raw[RawKey(type, name)];
  if (!slot) slot = std::make_unique<RawResource>();
  slot->data = data;
  // Null data forces the size to 0, and FindResourceA then treats the entry as missing.
  slot->size = data ? size : 0;
}

void TrRegisterAccelerators(const char* name, const ACCEL* entries, int count) {
  if (!name || count < 0 || (count > 0 && !entries)) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Replaces an earlier table of that name. A count of 0 is valid and leaves an empty table, which
  // FindAccelerators still reports as found.
  g_accels[trwin::ResourceKey(name)].assign(entries, entries + count);
}

void TrRegisterMenu(const char* name, const TrMenuItemTemplate* items, int count) {
  if (!name || count < 0 || (count > 0 && !items)) return;
  // The copy is built before the lock is taken, so other threads wait just for the move into the
  // map. A null text becomes an empty string.
  std::vector<trwin::MenuItemData> copy;
  for (int i = 0; i < count; ++i) copy.push_back({items[i].flags, items[i].id, items[i].text ? items[i].text : ""});
  std::lock_guard<std::mutex> lock(g_mutex);
  g_menus[trwin::ResourceKey(name)] = std::move(copy);
}

void TrRegisterDialog(const char* name, const TrDialogTemplate* dialog) {
  if (!name || !dialog || dialog->itemCount < 0 || (dialog->itemCount > 0 && !dialog->items)) return;
  trwin::DialogData d;
  // This keeps the name as the caller spelled it, while the map key below is the normalised form.
  d.name = name;
  d.style = dialog->style;
  d.caption = dialog->caption ? dialog->caption : "";
  d.fontName = dialog->fontName ? dialog->fontName : "";
  d.pointSize = dialog->pointSize;
  d.x = dialog->x;
  d.y = dialog->y;
  d.cx = dialog->cx;
  d.cy = dialog->cy;
  for (int i = 0; i < dialog->itemCount; ++i) {
    const TrDialogItemTemplate& it = dialog->items[i];
    // An item without a class name becomes a button.
    d.items.push_back({it.className ? it.className : "BUTTON", it.style, it.id, it.text ? it.text : "", it.x, it.y,
                       it.cx, it.cy});
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  g_dialogs[trwin::ResourceKey(name)] = std::move(d);
}

void TrRegisterIcon(const char* name, const DWORD* argbPixels, int width, int height) {
  if (!name) return;
  trwin::IconData icon;
  // Pixels that are missing or outside 1 to 1024 on a side still register the name, with an icon
  // that has no pixels assigned, so FindIcon succeeds for it.
  if (argbPixels && width > 0 && height > 0 && width <= 1024 && height <= 1024) {
    icon.argb.assign(argbPixels, argbPixels + (size_t)width * (size_t)height);
    icon.width = width;
    icon.height = height;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  g_icons[trwin::ResourceKey(name)] = std::move(icon);
}

BOOL TrRegisterIconPng(const char* name, const void* png, DWORD size) {
  if (!name || !png || size == 0) return FALSE;
  png_image image;
  // libpng expects the structure zeroed, with the version set, before the first call.
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png, size)) return FALSE;
  // The header gives the size before any pixels are decoded, so checking it here limits the buffer
  // below to 1024 * 1024 words, or 4 MB.
  if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024) {
    png_image_free(&image);
    return FALSE;
  }
  // BGRA bytes in memory are ARGB words on this little-endian machine.
  image.format = PNG_FORMAT_BGRA;
  std::vector<DWORD> argb((size_t)image.width * image.height);
  // A row stride of 0 means tightly packed rows, which matches argb. A successful finish releases
  // libpng's own state, so png_image_free is needed just on the early exits.
  if (!png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr)) {
    png_image_free(&image);
    return FALSE;
  }
  TrRegisterIcon(name, argb.data(), (int)image.width, (int)image.height);
  return TRUE;
}

// The HRSRC is the address of the map's RawResource. Each entry is held through a unique_ptr, so
// the address does not move as the map grows.
HRSRC WINAPI FindResourceA(HMODULE, LPCSTR lpName, LPCSTR lpType) {
  if (!lpName || !lpType) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_raw.find(RawKey(lpType, lpName));
  if (it == g_raw.end() || !it->second->data) {
    // Windows tells a missing type from a missing name.
    std::string typePrefix = trwin::ResourceKey(lpType) + "\n";
    // Keys are sorted, so if the type has an entry at all, the first key not below the prefix
    // starts with it.
    auto near = g_raw.lower_bound(typePrefix);
    bool typeKnown = near != g_raw.end() && near->first.compare(0, typePrefix.size(), typePrefix) == 0;
    SetLastError(typeKnown ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  return (HRSRC)it->second.get();
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
  if (!hResInfo) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The lock matters because TrRegisterResource may be rewriting data and size in the same object.
  std::lock_guard<std::mutex> lock(g_mutex);
  // The returned handle is the data pointer itself, which is why LockResource can hand it back
  // unchanged.
  return const_cast<void*>(reinterpret_cast<RawResource*>(hResInfo)->data);
}

// Resource data is read-only: the pointer refers to the embedded bytes.
LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
  if (!hResInfo) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  return reinterpret_cast<RawResource*>(hResInfo)->size;
}

// Nothing was allocated by LoadResource, so there is nothing to release. FALSE is the success
// value of this call in Windows.
BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

int WINAPI LoadStringA(HINSTANCE, UINT, LPSTR lpBuffer, int cchBufferMax) {
  // The buffer is terminated before the failure is reported, so a caller that ignores the 0 reads
  // an empty string.
  if (lpBuffer && cchBufferMax > 0) lpBuffer[0] = 0;
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return 0;
}
