// The test leaderboard service on cpp-httplib.
#include "support/LeaderboardService_for_testing.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "net/KesEnc.h"
#include "net/LeaderboardClient.h"

namespace {

using Entry = std::map<std::string, std::string>;

// Answers score requests posted over loopback HTTP, keeps the boards in memory, and sends a broken
// reply instead when a mode asks for one. A POST enters Handle, which unwraps and logs it and then
// acts on the mode; a normal request goes on to Answer, which parses the pairs and updates or
// reads a board, and its text leaves through Reply. Handlers run on the server's threads while the
// test calls the public methods, so the boards, logs and switches are shared under one mutex.
// Opening and closing the port use no such guard and belong to the controlling thread alone.
const char* const kFieldOrder[] = {"name",     "score",       "level",     "singles",   "avgtime", "gameguid",
                                   "installguid", "progstart", "gamestart", "gameend", "demo"};

// Leaves room for four characters per input character and the terminator.
std::string Escape(const std::string& s) {
  std::vector<char> out(4 * s.size() + 1);
  CLeaderboardClient::EscapeFieldValue(s.c_str(), out.data(), (int)out.size());
  return out.data();
}

// Text that cannot be unescaped is kept as it came, so a test can still see it on the board.
std::string Unescape(const std::string& s) {
  std::vector<char> out(s.size() + 1);
  if (!CLeaderboardClient::UnescapeFieldValue(s.c_str(), -1, out.data(), (int)out.size())) return s;
  return out.data();
}

std::string Wrap(const std::string& s) {
  std::vector<char> out(2 * s.size() + 64);
  if (!KesEncEncodeRequest(s.c_str(), out.data(), (int)out.size(), 0)) return s;
  return out.data();
}

// Text without leading digits gives 0, so an entry with no score sorts as if it had scored 0.
long long ToNumber(const std::string& s) { return strtoll(s.c_str(), nullptr, 10); }

std::string Get(const Entry& e, const char* pszKey) {
  auto it = e.find(pszKey);
  return it == e.end() ? std::string() : it->second;
}

}  // namespace

struct CLeaderboardService::CImpl {
  // Guards the mode, the reply switches, bStopping, the logs and the boards; pServer, thread and
  // nPort are used without it. Mutable because the const getters lock it too.
  mutable std::mutex lock;
  std::condition_variable wake;
  std::unique_ptr<httplib::Server> pServer;
  std::thread thread;
  int nPort = 0;
  EMode eMode = MODE_NORMAL;
  bool bEnvelope = false;
  std::string sRankOverride;
  bool bStopping = false;
  // Parallel lists: index i in both is the same request, so they are pushed and cleared together.
  std::vector<std::string> requests, hosts;
  std::map<std::string, std::vector<Entry>> boards;

  bool Listen(int nWantedPort) {
    pServer = std::make_unique<httplib::Server>();
    pServer->set_keep_alive_max_count(1);
    pServer->set_read_timeout(5, 0);
    pServer->set_payload_max_length(8 * 1024 * 1024);
    pServer->Post(".*", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
    // Pictures and other plain fetches: the path comes back as the body.
    pServer->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> g(lock);
        requests.push_back("GET " + req.path);
        hosts.push_back(req.get_header_value("Host"));
      }
      // The mode is not consulted, so a GET gets this answer even while POSTs stall or fail.
      res.set_content("picture:" + req.path, "application/octet-stream");
    });
    // Port 0 asks for any free port; otherwise the result is the wanted port or -1. Binding here,
    // not on the thread, lets a failure be returned and the port be known at once.
    int n = nWantedPort ? (pServer->bind_to_port("127.0.0.1", nWantedPort) ? nWantedPort : -1)
                        : pServer->bind_to_any_port("127.0.0.1");
    if (n <= 0) {
      pServer.reset();
      return false;
    }
    // Kept after the port closes, so that SetMode can reopen the same one.
    nPort = n;
    httplib::Server* p = pServer.get();
    thread = std::thread([p] { p->listen_after_bind(); });
    // A stop before the accept loop runs would be lost: wait for it (5 s at most).
    for (int i = 0; i < 5000 && !p->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return p->is_running();
  }

  void Unlisten() {
    {
      std::lock_guard<std::mutex> g(lock);
      // Set before the server stops: a stalled handler would otherwise hold up the join until its
      // wait ran out. The lock is released again at once because that handler needs it to wake.
      bStopping = true;
    }
    wake.notify_all();
    if (pServer) pServer->stop();
    if (thread.joinable()) thread.join();
    // Only after the join, since the thread works through a raw pointer to the server.
    pServer.reset();
    std::lock_guard<std::mutex> g(lock);
    bStopping = false;
  }

  // Only normal answers pass through here; the bodies of the misbehaving modes ignore the envelope
  // switch. The caller holds the lock.
  std::string Reply(const std::string& sText) { return bEnvelope ? Wrap(sText) : sText; }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    // Held for the whole request, so requests are answered one at a time, except that a stalled
    // one gives the lock up while it waits.
    std::unique_lock<std::mutex> g(lock);
    std::string sInner = req.body;
    // The prefix is 15 characters, matched without regard to case. An envelope that fails to
    // decode becomes an empty text, which is logged and in normal mode answered with "error".
    if (_strnicmp(req.body.c_str(), "action=decrypt&", 15) == 0) {
      std::vector<char> out(req.body.size() + 1);
      sInner = KesEncDecodeReply(req.body.c_str(), out.data(), (int)out.size(), 0) ? out.data() : std::string();
    }
    // Logged before the mode is looked at, so requests that get a broken reply are counted too.
    requests.push_back(sInner);
    hosts.push_back(req.get_header_value("Host"));
    switch (eMode) {
      case MODE_STALL: {
        // Held until the test changes the mode or stops; two minutes at most in any case.
        wake.wait_for(g, std::chrono::seconds(120), [this] { return eMode != MODE_STALL || bStopping; });
        res.status = 503;
        return;
      }
      case MODE_HTTP_500:
        res.status = 500;
        res.set_content("retval=ok&rank[1]=1", "text/plain");
        return;
      case MODE_GARBAGE:
        // The explicit length carries the zero byte inside; without it the body would end after 9
        // bytes.
        res.set_content(std::string("\x01\xfe\x7f<html>\x00garbage</html>", 24), "text/plain");
        return;
      case MODE_TRUNCATED: {
        // Declares 4096 bytes, writes 32 and returns false, which makes the server drop the
        // connection.
        res.set_content_provider(4096, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
          const char sz[] = "retval=ok&rank[1]=1&name[1]=Half";
          sink.write(sz, sizeof sz - 1);
          return false;
        });
        return;
      }
      case MODE_OVERSIZED:
        res.set_content("retval=ok&" + std::string(2 * 1024 * 1024, 'a'), "text/plain");
        return;
      case MODE_EMPTY:
        res.set_content("", "text/plain");
        return;
      case MODE_NO_RETVAL:
        res.set_content("rank[1]=1&name[1]=Liar&score[1]=999999", "text/plain");
        return;
      case MODE_BAD_CHECK: {
        std::string s = Wrap("retval=ok&rank[1]=1&name[1]=Liar&score[1]=999999");
        // Change letters behind the prefix until the check byte no longer cancels.
        for (size_t i = s.size() - 1; i > 40; --i) {
          std::string t = s;
          t[i] = t[i] == 'a' ? 'b' : 'a';
          std::vector<char> out(t.size());
          if (!KesEncDecodeReply(t.c_str(), out.data(), (int)out.size(), 0)) {
            s = t;
            break;
          }
        }
        res.set_content(s, "text/plain");
        return;
      }
      // Normal mode, and also a request already accepted when the mode turns to MODE_REFUSE.
      default:
        break;
    }
    res.set_content(Reply(Answer(sInner)), "text/plain");
  }

  // The protocol proper: pairs "name=value" joined by "&"; indexed names "name[i]".
  std::string Answer(const std::string& sInner) {
    // "action=addscores&board=B&score[1]=500" gives plain {action, board} and indexed[1] {score:
    // 500}. Indexed values are unescaped, plain ones stay as sent.
    std::map<std::string, std::string> plain;
    std::map<int, Entry> indexed;
    size_t nStart = 0;
    // The last pair has no "&" behind it: nEnd becomes the size, and nStart then passes it and
    // ends the loop.
    while (nStart <= sInner.size()) {
      size_t nEnd = sInner.find('&', nStart);
      if (nEnd == std::string::npos) nEnd = sInner.size();
      std::string sPair = sInner.substr(nStart, nEnd - nStart);
      size_t nEq = sPair.find('=');
      if (nEq != std::string::npos) {
        std::string sKey = sPair.substr(0, nEq), sValue = sPair.substr(nEq + 1);
        size_t nOpen = sKey.find('['), nClose = sKey.find(']');
        // The bracket must close the name and hold something: "name[]" and "name[1]x" count as
        // plain names.
        if (nOpen != std::string::npos && nClose == sKey.size() - 1 && nClose > nOpen + 1) {
          int nIndex = atoi(sKey.substr(nOpen + 1, nClose - nOpen - 1).c_str());
          // atoi gives 0 for text that is no number, so such an index is dropped along with those
          // out of range.
          if (nIndex >= 1 && nIndex <= 1000) indexed[nIndex][sKey.substr(0, nOpen)] = Unescape(sValue);
        } else {
          plain[sKey] = sValue;
        }
      }
      nStart = nEnd + 1;
    }
    // The reference stays valid when the next line inserts "board", because map nodes do not move.
    const std::string& sAction = plain["action"];
    std::vector<Entry>& board = boards[plain["board"]];
    if (sAction == "addscores") {
      for (auto& [nIndex, entry] : indexed) {
        if (!entry.count("name")) continue;
        // A gameguid already on the board has its entry replaced, even by a lower score, so
        // sending a game twice does not list it twice.
        auto it = std::find_if(board.begin(), board.end(),
                               [&](const Entry& e) { return Get(e, "gameguid") == Get(entry, "gameguid"); });
        if (it != board.end())
          *it = entry;
        else
          board.push_back(entry);
      }
      // Highest score first, then highest level; full ties keep their order. 500 at level 3, 500
      // at level 5 and 700 become 700, 500 at level 5, 500 at level 3.
      std::stable_sort(board.begin(), board.end(), [](const Entry& a, const Entry& b) {
        long long sa = ToNumber(Get(a, "score")), sb = ToNumber(Get(b, "score"));
        return sa != sb ? sa > sb : ToNumber(Get(a, "level")) > ToNumber(Get(b, "level"));
      });
      std::string s = "retval=ok";
      // A second pass, because a rank is final only once the whole batch is in and sorted: with
      // 900 on the board, sending 500 and 700 gives rank[1]=3 and rank[2]=2.
      for (auto& [nIndex, entry] : indexed) {
        if (!sRankOverride.empty()) {
          s += "&rank[" + std::to_string(nIndex) + "]=" + sRankOverride;
          continue;
        }
        for (size_t i = 0; i < board.size(); ++i)
          if (Get(board[i], "gameguid") == Get(entry, "gameguid")) s += "&rank[" + std::to_string(nIndex) + "]=" + std::to_string(i + 1);
      }
      return s;
    }
    if (sAction == "getscores") {
      long long nFirst = ToNumber(plain["start"]), nLast = ToNumber(plain["end"]);
      // At most 101 places per request; a missing start reads as 0 and is refused.
      if (nFirst < 1 || nLast < nFirst || nLast - nFirst > 100) return "error";
      std::string s = "retval=ok";
      // Indexes are places on the board, not row numbers: start=11 begins with name[11]. A range
      // past the end gives a bare "retval=ok".
      for (long long p = nFirst; p <= nLast && p <= (long long)board.size(); ++p) {
        const Entry& e = board[(size_t)p - 1];
        // Fixes the order of the fields; a stored field outside the list is not sent.
        for (const char* pszField : kFieldOrder) {
          auto it = e.find(pszField);
          if (it != e.end()) s += "&" + std::string(pszField) + "[" + std::to_string(p) + "]=" + Escape(it->second);
        }
      }
      return s;
    }
    return "error";
  }
};

CLeaderboardService::CLeaderboardService() : m_pImpl(std::make_unique<CImpl>()) {}
// The thread must be joined before CImpl goes, since destroying a joinable std::thread ends the
// program.
CLeaderboardService::~CLeaderboardService() { Stop(); }

bool CLeaderboardService::Start() {
  if (m_pImpl->pServer) return true;
  return m_pImpl->Listen(0);
}

// Works without a Start and when repeated. Boards and logs survive it.
void CLeaderboardService::Stop() { m_pImpl->Unlisten(); }

int CLeaderboardService::Port() const { return m_pImpl->nPort; }

void CLeaderboardService::SetMode(EMode eMode) {
  EMode eOld;
  {
    std::lock_guard<std::mutex> g(m_pImpl->lock);
    eOld = m_pImpl->eMode;
    m_pImpl->eMode = eMode;
  }
  // Releases handlers stalled under the old mode. The lock is dropped first, as Unlisten takes the
  // same mutex.
  m_pImpl->wake.notify_all();
  if (eMode == MODE_REFUSE && eOld != MODE_REFUSE) {
    m_pImpl->Unlisten();
  } else if (eOld == MODE_REFUSE && eMode != MODE_REFUSE) {
    // The same port again, so an address the client already has stays good.
    m_pImpl->Listen(m_pImpl->nPort);
  }
}

void CLeaderboardService::SetEnvelopeReplies(bool bOn) {
  std::lock_guard<std::mutex> g(m_pImpl->lock);
  m_pImpl->bEnvelope = bOn;
}

void CLeaderboardService::SetRankOverride(const std::string& sRank) {
  std::lock_guard<std::mutex> g(m_pImpl->lock);
  m_pImpl->sRankOverride = sRank;
}

std::vector<std::string> CLeaderboardService::Requests() const {
  std::lock_guard<std::mutex> g(m_pImpl->lock);
  return m_pImpl->requests;
}

std::vector<std::string> CLeaderboardService::Hosts() const {
  std::lock_guard<std::mutex> g(m_pImpl->lock);
  return m_pImpl->hosts;
}

int CLeaderboardService::RequestCount() const {
  std::lock_guard<std::mutex> g(m_pImpl->lock);
  return (int)m_pImpl->requests.size();
}

void CLeaderboardService::ClearLog() {
  std::lock_guard<std::mutex> g(m_pImpl->lock);
  m_pImpl->requests.clear();
  m_pImpl->hosts.clear();
}

std::vector<std::map<std::string, std::string>> CLeaderboardService::Board(const std::string& sBoard) const {
  std::lock_guard<std::mutex> g(m_pImpl->lock);
  // A lookup with find, so asking for an unknown board does not create it.
  auto it = m_pImpl->boards.find(sBoard);
  return it == m_pImpl->boards.end() ? std::vector<Entry>() : it->second;
}
