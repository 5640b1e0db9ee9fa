// The module path, path splitting, folder and file operations and file handles, on POSIX.
#include "win32/internal/Common.h"
#include "win32/win32_ext.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards both strings below. ModulePath holds it even while it creates the data folder, and it is
// not recursive, so nothing called from there may ask for the module path again.
std::mutex g_moduleMutex;
// Empty means no override. When set, it wins over the detected path without erasing it.
std::string g_moduleOverride;
std::string g_modulePath;  // cached result for the real executable

// Keeps the root slash and gives "." for a bare name: "/a/b" gives "/a", "/a" gives "/", "a" gives
// ".".
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A relative XDG_DATA_HOME is ignored, since it would move with the current directory. An unset or
// empty HOME falls back to /tmp.
std::string XdgDataFolder() {
  const char* xdg = getenv("XDG_DATA_HOME");
  std::string base;
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.local/share";
  }
  return base + "/tinselrail";
}

// NOTE: Windows reports the executable's own path and the game keeps its settings, log and picture
// database beside it. An installed executable's folder is usually read-only here, so then we
// report the same file name inside $XDG_DATA_HOME/tinselrail, and everything "beside the
// executable" lands there.
std::string ModulePath() {
  std::lock_guard<std::mutex> lock(g_moduleMutex);
  if (!g_moduleOverride.empty()) return g_moduleOverride;
  // The choice of folder is made once per process, so later changes to permissions or environment
  // cannot split the game's files between two places.
  if (!g_modulePath.empty()) return g_modulePath;
  char exe[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path = n > 0 ? std::string(exe, (size_t)n) : std::string("/tmp/tinselrail");
  // The test is on the folder, not the executable, because new files are to be created beside it.
  // For "/usr/games/foo" in a read-only folder the result is "<data folder>/foo".
  if (access(FolderOf(path).c_str(), W_OK) != 0) {
    std::string folder = XdgDataFolder();
    trwin::MakeFolders(folder);
    path = folder + "/" + BaseOf(path);
  }
  g_modulePath = path;
  return path;
}

// len leaves out the terminator, and the result is terminated whenever anything is written: size 8
// with len 10 copies 7 characters and a zero. A null dst is skipped, which lets _splitpath callers
// leave out parts they do not want.
void CopyCut(char* dst, size_t size, const char* src, size_t len) {
  if (!dst || size == 0) return;
  if (len >= size) len = size - 1;
  memcpy(dst, src, len);
  dst[len] = 0;
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Owns the descriptor. It closes when the last shared pointer goes, which also drops the flock
// lock taken in CreateFileA.
struct FileObject : trwin::KernelObject {
  int fd = -1;
  ~FileObject() override {
    if (fd >= 0) close(fd);
  }
};

// A handle to another kind of kernel object gives null, which callers report as an invalid handle.
// The returned pointer keeps the descriptor open for the length of the call, even if the handle is
// closed meanwhile on another thread.
std::shared_ptr<FileObject> FileOf(HANDLE h) {
  return std::dynamic_pointer_cast<FileObject>(trwin::GetKernelObject(h));
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Must directly follow the failing call, because any library call in between may change errno.
BOOL FailErrno() { return Fail(trwin::ErrnoToWin32(errno)); }

}  // namespace

namespace trwin {
std::string DataFolder() { return FolderOf(ModulePath()); }
}  // namespace trwin

// Null removes the override, and ModulePath then goes back to the real executable's path.
void TrSetModuleFileName(const char* path) {
  std::lock_guard<std::mutex> lock(g_moduleMutex);
  g_moduleOverride = path ? trwin::ToPosixPath(path) : std::string();
}

// Success returns the length without the terminator; a cut path returns nSize itself. For a path
// of 20 characters, nSize 21 returns 20 with no error, while nSize 20 stores 19 characters,
// returns 20 and sets the error, so only the last error tells the two apart.
DWORD WINAPI GetModuleFileNameA(HMODULE, LPSTR lpFilename, DWORD nSize) {
  std::string path = ModulePath();
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= nSize) {
    CopyCut(lpFilename, nSize, path.c_str(), path.size());
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  memcpy(lpFilename, path.c_str(), path.size() + 1);
  return (DWORD)path.size();
}

// A null or empty name asks for the executable itself; any other name is reported as not found.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  // One module: the executable, at Windows' customary base address.
  if (lpModuleName && *lpModuleName) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return (HMODULE)(uintptr_t)0x00400000;
}

// "C:\game\pics\a.b.bmp" splits into "C:", "\game\pics\", "a.b" and ".bmp". The folder keeps its
// last separator and the extension its dot, so the four parts joined give the path back unless a
// part was cut to its limit.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  if (!path) path = "";
  const char* p = path;
  // Testing p[0] first keeps an empty string from being read past its terminator.
  if (p[0] && p[1] == ':') {
    CopyCut(drive, _MAX_DRIVE, p, 2);
    p += 2;
  } else if (drive) {
    drive[0] = 0;
  }
  const char* lastSep = nullptr;
  for (const char* q = p; *q; ++q)
    if (IsSep(*q)) lastSep = q;
  const char* name = lastSep ? lastSep + 1 : p;
  CopyCut(dir, _MAX_DIR, p, (size_t)(name - p));
  // The search starts at the name, so a dot in a folder's name is not taken for an extension. The
  // last dot counts, and ".profile" is all extension with an empty name.
  const char* dot = strrchr(name, '.');
  // Without a dot this points at the terminator, which makes the extension empty and the name
  // whole.
  if (!dot) dot = name + strlen(name);
  CopyCut(fname, _MAX_FNAME, name, (size_t)(dot - name));
  CopyCut(ext, _MAX_EXT, dot, strlen(dot));
}

// The result is gathered in a separate string first, so path may be the same buffer as one of the
// parts. Null or empty parts are left out, and a result too long for _MAX_PATH is cut.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
  if (!path) return;
  std::string out;
  if (drive && *drive) {
    // Only the letter is used, so "C" and "C:" give the same result.
    out += drive[0];
    out += ':';
  }
  if (dir && *dir) {
    out += dir;
    // The added separator follows the folder's own style: "data/pics" gets a slash, while "pics"
    // or a mixed path gets a backslash.
    if (!IsSep(out.back())) out += (strchr(dir, '/') && !strchr(dir, '\\')) ? '/' : '\\';
  }
  if (fname) out += fname;
  if (ext && *ext) {
    if (*ext != '.') out += '.';
    out += ext;
  }
  CopyCut(path, _MAX_PATH, out.c_str(), out.size());
}

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) {
    SetLastError(trwin::ErrnoToWin32(errno));
    return 0;
  }
  size_t len = strlen(cwd);
  // A missing or short buffer is left untouched and the needed size is returned, terminator
  // included. For "/home/a", 7 characters long, a buffer of 7 returns 8 and a buffer of 8 returns
  // 7.
  if (!lpBuffer || nBufferLength <= len) return (DWORD)len + 1;
  memcpy(lpBuffer, cwd, len + 1);
  return (DWORD)len;
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
  if (!lpPathName) return Fail(ERROR_INVALID_PARAMETER);
  return chdir(trwin::ToPosixPath(lpPathName).c_str()) == 0 ? TRUE : FailErrno();
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string path = trwin::ToPosixPath(lpFileName);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : trwin::ErrnoToWin32(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attrs = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  // Asks whether this process may write, rather than looking at mode bits alone, so folders and
  // read-only mounts are covered too.
  if (access(path.c_str(), W_OK) != 0) attrs |= FILE_ATTRIBUTE_READONLY;
  size_t slash = path.find_last_of('/');
  // A leading dot is the POSIX mark of a hidden file. A path ending in a slash reads the string's
  // terminator here, which is valid and does not match.
  if (path[slash == std::string::npos ? 0 : slash + 1] == '.') attrs |= FILE_ATTRIBUTE_HIDDEN;
  // FILE_ATTRIBUTE_NORMAL is given only when no other attribute applies.
  return attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  if (!lpPathName) return Fail(ERROR_INVALID_PARAMETER);
  if (mkdir(trwin::ToPosixPath(lpPathName).c_str(), 0755) == 0) return TRUE;
  // mkdir makes one level, so ENOENT means that a parent folder is missing.
  return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : trwin::ErrnoToWin32(errno));
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  if (!lpPathName) return Fail(ERROR_INVALID_PARAMETER);
  return rmdir(trwin::ToPosixPath(lpPathName).c_str()) == 0 ? TRUE : FailErrno();
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  if (!lpFileName) return Fail(ERROR_INVALID_PARAMETER);
  std::string path = trwin::ToPosixPath(lpFileName);
  struct stat st;
  // lstat does not follow links, so a link to a folder is not refused here and unlink removes just
  // the link.
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  return unlink(path.c_str()) == 0 ? TRUE : FailErrno();
}

// The whole source is held in memory and read before the target is looked at, so an unreadable
// source is reported first and leaves the target alone.
BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  if (!lpExistingFileName || !lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
  std::string from = trwin::ToPosixPath(lpExistingFileName), to = trwin::ToPosixPath(lpNewFileName);
  std::string data;
  if (!trwin::ReadWholeFile(from, &data)) return FailErrno();
  if (bFailIfExists && access(to.c_str(), F_OK) == 0) return Fail(ERROR_FILE_EXISTS);
  return trwin::WriteFileAtomically(to, data) ? TRUE : FailErrno();
}

BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  if (!lpExistingFileName || !lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
  std::string from = trwin::ToPosixPath(lpExistingFileName), to = trwin::ToPosixPath(lpNewFileName);
  // MoveFile never replaces an existing file.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
  // EXDEV means the two paths are on different file systems, where rename cannot work. Only then
  // is the move done as a copy and a delete.
  if (errno != EXDEV) return FailErrno();
  // TRUE keeps the rule against replacing. The source is removed only after the copy has
  // succeeded, so a failed copy loses nothing; if the removal fails, both files remain.
  if (!CopyFileA(lpExistingFileName, lpNewFileName, TRUE)) return FALSE;
  return unlink(from.c_str()) == 0 ? TRUE : FailErrno();
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return MoveFileA(lpExistingFileName, lpNewFileName);
  if (!lpExistingFileName || !lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
  std::string from = trwin::ToPosixPath(lpExistingFileName), to = trwin::ToPosixPath(lpNewFileName);
  // rename replaces an existing target in one step, so other processes see either the old file or
  // the new one.
  if (rename(from.c_str(), to.c_str()) == 0) return TRUE;
  if (errno != EXDEV) return FailErrno();
  if (!CopyFileA(lpExistingFileName, lpNewFileName, FALSE)) return FALSE;
  return unlink(from.c_str()) == 0 ? TRUE : FailErrno();
}

// Maps access and disposition to open flags, opens, takes the share lock, truncates if asked, and
// only then makes a handle. Each failure after the open closes the descriptor by hand, because no
// object owns it yet.
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD, HANDLE) {
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = trwin::ToPosixPath(lpFileName);
  int flags = O_CLOEXEC;
  bool rd = (dwDesiredAccess & GENERIC_READ) != 0, wr = (dwDesiredAccess & GENERIC_WRITE) != 0;
  flags |= rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
  // Has to be asked before open, which may create the file itself. The answer is used only for the
  // last error on success.
  bool existed = access(path.c_str(), F_OK) == 0;
  switch (dwCreationDisposition) {
    // O_EXCL makes open fail with EEXIST if the file is there, reported below as
    // ERROR_FILE_EXISTS.
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!wr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // Truncation waits until the share check has passed, so a refused open changes nothing.
  bool truncate = (flags & O_TRUNC) != 0;
  int fd = open(path.c_str(), flags & ~O_TRUNC, 0644);
  if (fd < 0) {
    DWORD err = errno == EEXIST ? ERROR_FILE_EXISTS : trwin::ErrnoToWin32(errno);
    // The dispositions that create files do not mind a missing file, so for them ENOENT points to
    // a missing folder.
    if (errno == ENOENT && dwCreationDisposition != OPEN_EXISTING && dwCreationDisposition != TRUNCATE_EXISTING)
      err = ERROR_PATH_NOT_FOUND;
    SetLastError(err);
    return INVALID_HANDLE_VALUE;
  }
  // NOTE: Windows enforces share modes; we approximate them between our own opens with advisory
  // locks: no sharing takes the file exclusively, any sharing takes a shared lock.
  if (flock(fd, (dwShareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    // LOCK_NB makes a conflict fail at once instead of waiting. flock locks belong to each open
    // rather than to the process, so two opens by the game itself can also conflict.
    close(fd);
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  if (truncate && ftruncate(fd, 0) != 0) {
    // The error is taken before close, which may change errno.
    SetLastError(trwin::ErrnoToWin32(errno));
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  auto obj = std::make_shared<FileObject>();
  obj->fd = fd;
  // Windows reports an existing file that CREATE_ALWAYS/OPEN_ALWAYS opened this way.
  SetLastError(existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return trwin::AddKernelObject(obj);
}

// Reads until the request is met or the file ends. Reaching the end is a success with a smaller
// count: asking for 100 bytes with 30 left gives TRUE and 30, and the next call gives TRUE and 0.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto f = FileOf(hFile);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (lpOverlapped) return Fail(ERROR_NOT_SUPPORTED);
  if (!lpBuffer && nNumberOfBytesToRead) return Fail(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  while (done < nNumberOfBytesToRead) {
    ssize_t n = read(f->fd, (char*)lpBuffer + done, nNumberOfBytesToRead - done);
    if (n < 0) {
      // A signal interrupted the call before any data moved, so the same part is asked for again.
      if (errno == EINTR) continue;
      // Bytes from earlier rounds are already in the buffer and the file position has moved past
      // them, so they are counted even on failure.
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
      return FailErrno();
    }
    if (n == 0) break;
    done += (DWORD)n;
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto f = FileOf(hFile);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (lpOverlapped) return Fail(ERROR_NOT_SUPPORTED);
  if (!lpBuffer && nNumberOfBytesToWrite) return Fail(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  while (done < nNumberOfBytesToWrite) {
    // A write may accept only part of the data: if 60 of 100 bytes go out, the next round sends 40
    // from offset 60.
    ssize_t n = write(f->fd, (const char*)lpBuffer + done, nNumberOfBytesToWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
      return FailErrno();
    }
    done += (DWORD)n;
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto f = FileOf(hFile);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // With a high part, the low part is unsigned: high 1 and low 0 give 4294967296, and high -1 with
  // low -10 gives -10. Without one, the low part is signed, so a lone -10 also moves back.
  int64_t distance = lpDistanceToMoveHigh
                         ? (int64_t)(((uint64_t)(uint32_t)*lpDistanceToMoveHigh << 32) | (uint32_t)lDistanceToMove)
                         : (int64_t)lDistanceToMove;
  int whence = dwMoveMethod == FILE_BEGIN ? SEEK_SET : dwMoveMethod == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  if (dwMoveMethod > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  off_t pos = lseek(f->fd, (off_t)distance, whence);
  if (pos < 0) {
    // With a valid method, lseek's EINVAL stands for a position before the start of the file.
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : trwin::ErrnoToWin32(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = (LONG)((uint64_t)pos >> 32);
  // A valid position can have the low half 0xFFFFFFFF, equal to INVALID_SET_FILE_POINTER. Clearing
  // the last error lets the caller tell it from a failure.
  SetLastError(ERROR_SUCCESS);
  return (DWORD)pos;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto f = FileOf(hFile);
  struct stat st;
  if (!f || fstat(f->fd, &st) != 0) {
    // The handle is tested before fstat runs, so errno has meaning only when f is set.
    SetLastError(f ? trwin::ErrnoToWin32(errno) : ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  if (lpFileSizeHigh) *lpFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
  SetLastError(ERROR_SUCCESS);
  return (DWORD)st.st_size;
}

// Cuts the file at the current position, or extends it with zeros if the position lies beyond the
// end. The position itself does not move.
BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  auto f = FileOf(hFile);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  return pos >= 0 && ftruncate(f->fd, pos) == 0 ? TRUE : FailErrno();
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  auto f = FileOf(hFile);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  return fsync(f->fd) == 0 ? TRUE : FailErrno();
}
