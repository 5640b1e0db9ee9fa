// Leaderboard replies as the service sends them (plain or in the envelope): every field a board
// reads, for every place, and the rank of a submission.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "net/KesEnc.h"
#include "net/KesServerPost.h"
#include "net/LeaderboardClient.h"

namespace {
CKesServerPost g_Post;  // never started: the client only reads here
CLeaderboardClient* g_pClient = nullptr;
const char* const kNames[] = {"name",      "score",   "level", "singles", "avgtime", "gameguid", "installguid",
                              "progstart", "gamestart", "gameend", "demo", "rank", "successfulpostsdaily"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (!g_pClient) {
    g_pClient = new CLeaderboardClient;
    if (!g_pClient->Init(&g_Post, "scores.invalid", "/s", "tr", "v")) return 0;
  }
  if (nSize >= LEADERBOARD_REPLY_SIZE) return 0;
  char* pszReply = g_pClient->m_pszReply;
  memcpy(pszReply, pData, nSize);
  pszReply[nSize] = 0;
  // Replies may come in the envelope: unwrapped in place as the server-post worker does.
  if (_strnicmp(pszReply, "action=de", 9) == 0) {
    static char s_szCopy[LEADERBOARD_REPLY_SIZE];
    memcpy(s_szCopy, pszReply, nSize + 1);
    if (!KesEncDecodeReply(s_szCopy, pszReply, LEADERBOARD_REPLY_SIZE, 0)) pszReply[0] = 0;
  }
  for (int i = 1; i <= 25; ++i) {
    for (const char* pszName : kNames) {
      char sz[64];
      g_pClient->GetFieldString(i, pszName, sz, (int)sizeof sz);
      g_pClient->GetFieldInt(i, pszName, 0);
      g_pClient->GetFieldInt64(i, pszName, 0);
      g_pClient->GetFieldBool(i, pszName, true);
    }
  }
  char szTiny[2];
  CLeaderboardClient::FindFieldValue(pszReply, "rank[1]", szTiny, (int)sizeof szTiny);
  return 0;
}
