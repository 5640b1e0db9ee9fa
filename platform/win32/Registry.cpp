// NOTE: Windows keeps these values in its registry; we keep them in one profile file,
// $XDG_CONFIG_HOME/tinselrail/registry.ini (default ~/.config/tinselrail), one section per key
// ("HKEY_LOCAL_MACHINE\Software\..."), values written as "sz:<text>", "dword:<hex>" or
// "hex<type>:<bytes>".
#include "win32/internal/Common.h"
#include "win32/internal/Profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Implements the registry calls on top of the profile file: a key is a path that names a section,
// and a value is one line in it. A call turns its handle into a path with PathOf, adds the subkey
// with Join if it takes one, and then reads or writes through ProfileRead and ProfileWrite.
// RegSetValueExA and RegQueryValueExA share the text encoding of values and must change together.
// Keys created without values have no section yet, so g_createdKeys remembers them for this
// process.
struct KeyObject {
  std::string path;
};

trwin::HandleTable<KeyObject>& Keys() {
  static trwin::HandleTable<KeyObject> table(0x50);
  return table;
}

// Worked out afresh on each call and creates the folder on the way, so a write always has a place
// to go. A relative XDG_CONFIG_HOME is ignored, since the location would then follow the current
// directory.
std::string RegistryFile() {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  base += "/tinselrail";
  trwin::MakeFolders(base);
  return base + "/registry.ini";
}

// The predefined roots are fixed numbers and never enter the handle table, so they are matched
// first. Other handles must come from NewKey and still be open, or the result is false.
bool PathOf(HKEY key, std::string* path) {
  switch ((ULONG_PTR)key) {
    case 0x80000000: *path = "HKEY_CLASSES_ROOT"; return true;
    case 0x80000001: *path = "HKEY_CURRENT_USER"; return true;
    case 0x80000002: *path = "HKEY_LOCAL_MACHINE"; return true;
    case 0x80000003: *path = "HKEY_USERS"; return true;
    default: break;
  }
  auto obj = Keys().Get((uintptr_t)key);
  if (!obj) return false;
  *path = obj->path;
  return true;
}

// Brings a subkey into one spelling, so the same key always maps to the same section:
// "/Software/Foo/" under HKEY_CURRENT_USER gives "HKEY_CURRENT_USER\Software\Foo". A null subkey,
// or one made of separators alone, gives the parent.
std::string Join(const std::string& parent, LPCSTR sub) {
  std::string out = parent;
  if (sub) {
    std::string s = sub;
    for (char& c : s)
      if (c == '/') c = '\\';
    while (!s.empty() && s.front() == '\\') s.erase(0, 1);
    while (!s.empty() && s.back() == '\\') s.pop_back();
    if (!s.empty()) out += "\\" + s;
  }
  return out;
}

// True for text that survives as part of one INI line. Control characters could break the line,
// and blanks at the ends could be trimmed when it is read back. Bytes from 128 up pass, so
// non-ASCII text stays readable in the file.
bool SafeText(const std::string& s) {
  for (unsigned char c : s)
    if (c < 32 || c == 127) return false;
  return s.empty() || (s.front() != ' ' && s.back() != ' ');
}

// Keys that exist, even without values: made by RegCreateKeyExA during this run or present in the file.
std::mutex g_keysMutex;
// The file is part of the entry because RegistryFile follows the environment, and a key made for
// one file does not exist in another.
std::vector<std::pair<std::string, std::string>> g_createdKeys;  // (file, key)

// Looks in the list of created keys first, then among the section names of the file, both without
// regard to case. It takes g_keysMutex itself, so call it without holding that lock.
bool KeyExists(const std::string& path) {
  std::string file = RegistryFile();
  {
    std::lock_guard<std::mutex> lock(g_keysMutex);
    for (auto& [f, k] : g_createdKeys)
      if (f == file && trwin::EqualsNoCase(k, path)) return true;
  }
  std::vector<char> names(65536);
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", names.data(), (DWORD)names.size(), file.c_str());
  // n counts the NUL after each name, so stepping by strlen + 1 reaches n exactly after the last
  // one.
  for (DWORD i = 0; i < n; i += (DWORD)strlen(&names[i]) + 1)
    if (_stricmp(&names[i], path.c_str()) == 0) return true;
  return false;
}

// Each call makes a new handle, even for a path that is already open, and each one needs its own
// RegCloseKey.
HKEY NewKey(const std::string& path) {
  auto obj = std::make_shared<KeyObject>();
  obj->path = path;
  return (HKEY)Keys().Add(obj);
}

}  // namespace

// Opens the key whether or not it existed, and the disposition tells the two cases apart. Nothing
// is written yet: the section appears in the file with the first value.
LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                               PHKEY phkResult, LPDWORD lpdwDisposition) {
  std::string parent;
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  if (!PathOf(hKey, &parent)) return ERROR_INVALID_HANDLE;
  std::string path = Join(parent, lpSubKey);
  bool existed = KeyExists(path);
  if (!existed) {
    std::lock_guard<std::mutex> lock(g_keysMutex);
    g_createdKeys.emplace_back(RegistryFile(), path);
  }
  if (lpdwDisposition) *lpdwDisposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *phkResult = NewKey(path);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
  std::string parent;
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  if (!PathOf(hKey, &parent)) return ERROR_INVALID_HANDLE;
  std::string path = Join(parent, lpSubKey);
  // Unlike RegCreateKeyExA, a missing key is an error here and no handle is made.
  if (!KeyExists(path)) return ERROR_FILE_NOT_FOUND;
  *phkResult = NewKey(path);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  std::string path;
  if (!PathOf(hKey, &path)) return ERROR_INVALID_HANDLE;
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  // A null or empty name means the key's default value, stored under "@". The query and delete
  // calls make the same substitution.
  std::string name = lpValueName && *lpValueName ? lpValueName : "@";
  // '=' would end the name too early when the line is split again.
  if (!SafeText(name) || name.find('=') != std::string::npos) return ERROR_INVALID_PARAMETER;
  std::string stored;
  // A DWORD of 16 is stored as "dword:00000010". A REG_DWORD with another size than 4 goes to the
  // hex form, which keeps its bytes as they are.
  if (dwType == REG_DWORD && cbData == 4) {
    DWORD v;
    memcpy(&v, lpData, 4);
    char buf[32];
    snprintf(buf, sizeof buf, "dword:%08x", v);
    stored = buf;
  } else {
    std::string text;
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ) {
      // The count may or may not include the terminating NUL.
      text.assign((const char*)lpData, cbData);
      size_t nul = text.find('\0');
      if (nul != std::string::npos) text.resize(nul);
    }
    // Only REG_SZ gets the readable form; REG_EXPAND_SZ goes to hex because "sz:" carries no type
    // number. REG_SZ text that SafeText rejects goes to hex too, with the caller's bytes
    // unchanged, including a NUL if it was counted.
    if ((dwType == REG_SZ || dwType == REG_EXPAND_SZ) && SafeText(text) && dwType == REG_SZ) {
      stored = "sz:" + text;
    } else {
      // The largest type gives "hex4294967295:", 14 characters plus the NUL, so 16 bytes are
      // enough.
      char buf[16];
      snprintf(buf, sizeof buf, "hex%u:", (unsigned)dwType);
      stored = buf;
      for (DWORD i = 0; i < cbData; ++i) {
        snprintf(buf, sizeof buf, "%02x", lpData[i]);
        stored += buf;
      }
    }
  }
  return trwin::ProfileWrite(RegistryFile(), path, name.c_str(), stored.c_str()) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  std::string path, stored;
  if (!PathOf(hKey, &path)) return ERROR_INVALID_HANDLE;
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  std::string name = lpValueName && *lpValueName ? lpValueName : "@";
  if (!trwin::ProfileRead(RegistryFile(), path, name, &stored)) return ERROR_FILE_NOT_FOUND;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  if (stored.rfind("sz:", 0) == 0) {
    type = REG_SZ;
    data.assign(stored.begin() + 3, stored.end());
    // The terminator is not stored, so it is added back and counted: "sz:ab" reports 3 bytes.
    data.push_back(0);
  } else if (stored.rfind("dword:", 0) == 0) {
    type = REG_DWORD;
    DWORD v = (DWORD)strtoul(stored.c_str() + 6, nullptr, 16);
    data.resize(4);
    memcpy(data.data(), &v, 4);
  } else if (stored.rfind("hex", 0) == 0) {
    size_t colon = stored.find(':');
    if (colon == std::string::npos) return ERROR_FILE_NOT_FOUND;
    type = (DWORD)strtoul(stored.c_str() + 3, nullptr, 10);
    // Takes whole pairs of digits and ignores a single one at the end. "hex2:414200" gives type 2
    // and the bytes 41 42 00.
    for (size_t i = colon + 1; i + 1 < stored.size(); i += 2)
      data.push_back((BYTE)strtoul(stored.substr(i, 2).c_str(), nullptr, 16));
  } else {
    return ERROR_FILE_NOT_FOUND;
  }
  if (lpType) *lpType = type;
  if (!lpcbData) return ERROR_SUCCESS;
  // The caller's capacity has to be saved before *lpcbData is overwritten with the size needed.
  // That size is reported even when the buffer is missing or too small, so the caller can allocate
  // and ask again.
  DWORD room = *lpcbData;
  *lpcbData = (DWORD)data.size();
  if (!lpData) return ERROR_SUCCESS;
  if (room < data.size()) return ERROR_MORE_DATA;
  if (!data.empty()) memcpy(lpData, data.data(), data.size());
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  std::string path, stored;
  if (!PathOf(hKey, &path)) return ERROR_INVALID_HANDLE;
  std::string name = lpValueName && *lpValueName ? lpValueName : "@";
  // ProfileWrite reports success when there is nothing to remove, so the missing value has to be
  // detected here.
  if (!trwin::ProfileRead(RegistryFile(), path, name, &stored)) return ERROR_FILE_NOT_FOUND;
  return trwin::ProfileWrite(RegistryFile(), path, name.c_str(), nullptr) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Every write already reached the file.
LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  std::string path;
  return PathOf(hKey, &path) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  // Predefined roots have no table entry, so closing one succeeds and it stays usable.
  if ((ULONG_PTR)hKey >= 0x80000000 && (ULONG_PTR)hKey <= 0x80000003) return ERROR_SUCCESS;
  return Keys().Remove((uintptr_t)hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
