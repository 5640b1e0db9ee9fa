/*
 * Shared helpers for running Win32-style code on POSIX: logging to stderr, ASCII case handling,
 * translation of Windows paths and error codes, and whole-file reading and writing. Callers are
 * expected to pass Windows paths through ToPosixPath first, because the file helpers hand their
 * path to the system unchanged. Failures come back as false.
 */
#include "win32/internal/Common.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trwin {

void Log(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  // Messages longer than 1023 characters are cut, never overrun.
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  fprintf(stderr, "win32: %s\n", line);
}

std::string AsciiLower(const char* s) {
  std::string out = s ? s : "";
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
  return out;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && _stricmp(a.c_str(), b.c_str()) == 0;
}

std::string ToPosixPath(const char* path) {
  if (!path) return std::string();
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  // "C:/x" or "C:x": the drive stands for the data folder.
  if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'))) {
    // "C:\maps\a" becomes the data folder plus "/maps/a", and "C:a" the data folder plus "/a". The
    // drive letter itself is dropped.
    std::string rest = p.substr(2);
    if (rest.empty() || rest[0] != '/') rest = "/" + rest;
    p = DataFolder() + rest;
  }
  return p;
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  // Missing parents are made first. Their result is ignored because the mkdir below fails if one
  // is still absent.
  if (slash != std::string::npos && slash > 0) MakeFolders(path.substr(0, slash));
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool ReadWholeFile(const std::string& path, std::string* data) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  data->clear();
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    if (n == 0) break;
    data->append(buf, (size_t)n);
  }
  close(fd);
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& data) {
  // The temporary file sits beside the target, so the rename stays within one folder and replaces
  // the old content in a single step.
  std::string tmp = path + ".tmpXXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  mode_t mode = 0644;
  struct stat st;
  // mkstemp creates a private file, so the replaced file's permissions are carried over.
  if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  fchmod(fd, mode);
  size_t done = 0;
  bool ok = true;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += (size_t)n;
  }
  // The data must reach the disk before the rename makes it visible under the final name.
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

DWORD ErrnoToWin32(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace trwin
