// Daily picture list replies as the image service sends them (plain text over plain HTTP): the
// list is read, and every entry is checked for a host and a path that may be asked for.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scores/DownloadState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  // The reply buffer holds at most this many characters, NUL-terminated by the poster.
  static char s_szReply[DOWNLOAD_REPLY_SIZE];
  static CDailyPictureList s_List;
  if (nSize >= DOWNLOAD_REPLY_SIZE) return 0;
  memcpy(s_szReply, pData, nSize);
  s_szReply[nSize] = 0;
  if (!ParseDailyPictureList(s_szReply, &s_List)) return 0;
  if (s_List.nCount < 0 || s_List.nCount > DOWNLOAD_MAX_PICTURES) __builtin_trap();
  for (int i = 0; i < s_List.nCount; ++i) {
    const CDailyPicture& e = s_List.aEntries[i];
    if (e.szNumber[0] < '0' || e.szNumber[0] > '9') __builtin_trap();
    IsAcceptedPictureHost(e.szHost);
    IsAcceptedPicturePath(e.szPath);
  }
  return 0;
}
