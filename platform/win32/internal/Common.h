// Helpers shared by the window-system stand-in's sources.
#pragma once

#include "win32/windows.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace trwin {

// "win32: " + text on stderr.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs "<what> is not implemented" once per call site.
#define TR_NOT_IMPLEMENTED_ONCE(what)                                  \
  do {                                                                 \
    static std::atomic<bool> s_logged{false};                          \
    if (!s_logged.exchange(true)) ::trwin::Log("%s is not implemented", what); \
  } while (0)

std::string AsciiLower(const char* s);
bool EqualsNoCase(const std::string& a, const std::string& b);

// A path from the game ("\" separators, "C:\..." roots) as a POSIX path: separators become "/"
// and a drive root becomes the program's data folder (see GetModuleFileNameA).
std::string ToPosixPath(const char* path);
// The folder that stands for "beside the executable", without a trailing "/".
std::string DataFolder();
// Creates a folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);
// Writes a whole file through a temporary file in the same folder and a rename, so a crash never
// leaves half a file. Keeps the mode of an existing file.
bool WriteFileAtomically(const std::string& path, const std::string& data);
// Reads a whole file; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string* data);

DWORD ErrnoToWin32(int err);

// Handles of one kind: small integers with the kind in the high bits, never reused, so a stale
// handle is recognised instead of reaching freed memory.
template <typename T>
class HandleTable {
 public:
  explicit HandleTable(uintptr_t kind) : m_kind(kind << 24) {}
  uintptr_t Add(std::shared_ptr<T> obj) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uintptr_t id = m_kind | (++m_next & 0xFFFFFF);
    m_items[id] = std::move(obj);
    return id;
  }
  std::shared_ptr<T> Get(uintptr_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
  }
  std::shared_ptr<T> Remove(uintptr_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_items.find(id);
    if (it == m_items.end()) return nullptr;
    auto obj = std::move(it->second);
    m_items.erase(it);
    return obj;
  }
  template <typename F>
  void ForEach(F f) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [id, obj] : m_items) f(id, obj);
  }
  void Clear() {
    std::unordered_map<uintptr_t, std::shared_ptr<T>> old;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      old.swap(m_items);
    }
  }

 private:
  std::mutex m_mutex;
  uintptr_t m_kind;
  uintptr_t m_next = 0;
  std::unordered_map<uintptr_t, std::shared_ptr<T>> m_items;
};

// Kernel objects behind HANDLE values (threads, events, files), closed by CloseHandle.
struct KernelObject {
  virtual ~KernelObject() = default;
  // WaitForSingleObject: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
  virtual DWORD Wait(DWORD ms) { return WAIT_FAILED; }
  virtual void OnClose() {}
};
HANDLE AddKernelObject(std::shared_ptr<KernelObject> obj);
std::shared_ptr<KernelObject> GetKernelObject(HANDLE h);
void RemoveKernelObject(HANDLE h);

// Fake-clock aware milliseconds.
DWORD NowMs();

}  // namespace trwin
