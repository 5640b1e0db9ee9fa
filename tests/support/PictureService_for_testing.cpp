// The test image service on cpp-httplib.
#include "support/PictureService_for_testing.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "net/KesEnc.h"

// Serves a picture list by POST and the pictures by GET over loopback HTTP, and spoils either on
// request. HandleList builds its text with ListText and HandlePicture looks up the path; both log
// the request first and then let Misbehave replace the normal body if their mode says so. The two
// modes are separate, but a refusal closes the one port they share. Server threads and the test
// share the modes, pictures and logs under the mutex, while opening and closing the port is left
// to the controlling thread.
struct CPictureService::CImpl {
  mutable std::mutex lock;
  std::condition_variable wake;
  std::unique_ptr<httplib::Server> pServer;
  std::thread thread;
  int nPort = 0;
  // Refusal lives here and is never stored in the two modes, so the mode of the other kind
  // survives a closed port.
  bool bRefusing = false;
  bool bStopping = false;
  EMode eListMode = MODE_NORMAL, ePictureMode = MODE_NORMAL;
  // A flag of its own, so that even an empty custom reply is sent as set. Once on it stays on, and
  // pictures added later no longer change the list.
  bool bCustomList = false;
  std::string sListReply;
  std::vector<std::pair<std::string, std::string>> listed;  // host, path
  std::map<std::string, std::string> pictures;                // path -> bytes
  std::vector<std::string> listRequests, pictureRequests;

  bool Listen(int nWantedPort) {
    pServer = std::make_unique<httplib::Server>();
    pServer->set_keep_alive_max_count(1);
    pServer->set_read_timeout(5, 0);
    pServer->Post(".*", [this](const httplib::Request& req, httplib::Response& res) { HandleList(req, res); });
    pServer->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { HandlePicture(req, res); });
    // The wanted port or -1; with 0, whichever port is free.
    int n = nWantedPort ? (pServer->bind_to_port("127.0.0.1", nWantedPort) ? nWantedPort : -1)
                        : pServer->bind_to_any_port("127.0.0.1");
    if (n <= 0) {
      pServer.reset();
      return false;
    }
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
      // Must come before the join, which waits for stalled handlers to return.
      bStopping = true;
    }
    wake.notify_all();
    if (pServer) pServer->stop();
    if (thread.joinable()) thread.join();
    pServer.reset();
    std::lock_guard<std::mutex> g(lock);
    // Cleared for the next Listen; left set, it would end each later stall at once.
    bStopping = false;
  }

  // Answers in the mode; false when the normal body is to go out.
  bool Misbehave(const EMode eMode, std::unique_lock<std::mutex>& g, const std::string& sBody, httplib::Response& res) {
    // The caller's lock g must be held on entry; only the stall gives it up, while waiting, so
    // that the test can change the mode.
    switch (eMode) {
      case MODE_STALL: {
        wake.wait_for(g, std::chrono::seconds(120), [&] { return bStopping || !IsStalled(); });
        res.status = 503;
        return true;
      }
      case MODE_HTTP_500:
        res.status = 500;
        res.set_content(sBody, "application/octet-stream");
        return true;
      case MODE_GARBAGE:
        res.set_content(std::string("\x01\xfe\x7f<html>\x00garbage</html>", 24), "application/octet-stream");
        return true;
      case MODE_TRUNCATED: {
        // Half the body under a length one byte too long: of 10 bytes, 5 are sent and 11 declared.
        // The extra byte keeps even an empty body short.
        std::string sHalf = sBody.substr(0, sBody.size() / 2);
        res.set_content_provider(sBody.size() + 1, "application/octet-stream",
                                 [sHalf](size_t, size_t, httplib::DataSink& sink) {
                                   sink.write(sHalf.data(), sHalf.size());
                                   return false;
                                 });
        return true;
      }
      case MODE_OVERSIZED:
        res.set_content(sBody + std::string(200 * 1024, 'a'), "application/octet-stream");
        return true;
      // Also MODE_BAD_CHECK for pictures, which then come out normal; for the list, HandleList
      // deals with it beforehand.
      default:
        return false;
    }
  }
  bool IsStalled() const { return eListMode == MODE_STALL || ePictureMode == MODE_STALL; }

  // One picture at host h and path a.png gives "retval=ok&get=h/a.png&". Nothing is escaped, and
  // the caller holds the lock.
  std::string ListText() const {
    if (bCustomList) return sListReply;
    std::string s = "retval=ok&";
    for (const auto& [sHost, sPath] : listed) s += "get=" + sHost + "/" + sPath + "&";
    return s;
  }

  void HandleList(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock<std::mutex> g(lock);
    std::vector<char> out(req.body.size() + 1);
    // A body that does not decode is logged with a "(plain) " mark, so a test can tell that the
    // envelope was missing or broken.
    listRequests.push_back(KesEncDecodeReply(req.body.c_str(), out.data(), (int)out.size(), 0) ? out.data()
                                                                                                : "(plain) " + req.body);
    std::string sList = ListText();
    if (eListMode == MODE_BAD_CHECK) {
      std::vector<char> wrapped(2 * sList.size() + 64);
      KesEncEncodeRequest(sList.c_str(), wrapped.data(), (int)wrapped.size(), 0);
      std::string s = wrapped.data();
      // Changes just the last character; the choice of 'a' or 'b' ensures that it really differs.
      s.back() = s.back() == 'a' ? 'b' : 'a';
      res.set_content(s, "text/plain");
      return;
    }
    if (Misbehave(eListMode, g, sList, res)) return;
    res.set_content(sList, "text/plain");
  }

  void HandlePicture(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock<std::mutex> g(lock);
    // Drops the leading slash to match the keys of AddPicture: "/a/b.png" looks up "a/b.png".
    std::string sPath = req.path.size() > 1 ? req.path.substr(1) : std::string();
    pictureRequests.push_back(sPath);
    auto it = pictures.find(sPath);
    // Comes before the mode, so an unknown path gets its 404 even when pictures stall or fail.
    if (it == pictures.end()) {
      res.status = 404;
      return;
    }
    if (Misbehave(ePictureMode, g, it->second, res)) return;
    res.set_content(it->second, "application/octet-stream");
  }
};

CPictureService::CPictureService() : m_pImpl(std::make_unique<CImpl>()) {}
// Joins the server thread, which must not outlive CImpl.
CPictureService::~CPictureService() { Stop(); }

bool CPictureService::Start() {
  if (m_pImpl->pServer) return true;
  return m_pImpl->Listen(0);
}

void CPictureService::Stop() { m_pImpl->Unlisten(); }

int CPictureService::Port() const { return m_pImpl->nPort; }

void CPictureService::SetListMode(EMode eMode) {
  if (eMode == MODE_REFUSE) {
    // Closing only once makes repeated refusals harmless; the stored modes are left as they are.
    if (!m_pImpl->bRefusing) m_pImpl->Unlisten();
    m_pImpl->bRefusing = true;
    return;
  }
  {
    std::lock_guard<std::mutex> g(m_pImpl->lock);
    m_pImpl->eListMode = eMode;
  }
  m_pImpl->wake.notify_all();
  // Any other mode ends a refusal. It is stored before the port reopens, so the first new request
  // already meets it.
  if (m_pImpl->bRefusing) {
    m_pImpl->bRefusing = false;
    m_pImpl->Listen(m_pImpl->nPort);
  }
}

// Refusing goes through SetListMode because both kinds share the port; setting another mode here
// reopens it for the list as well.
void CPictureService::SetPictureMode(EMode eMode) {
  if (eMode == MODE_REFUSE) {
    SetListMode(MODE_REFUSE);
    return;
  }
  {
    std::lock_guard<std::mutex> g(m_pImpl->lock);
    m_pImpl->ePictureMode = eMode;
  }
  m_pImpl->wake.notify_all();
  if (m_pImpl->bRefusing) {
    m_pImpl->bRefusing = false;
    m_pImpl->Listen(m_pImpl->nPort);
  }
}

void CPictureService::SetListReply(const std::string& sReply) {
  std::lock_guard<std::mutex> g(m_pImpl->lock);
  m_pImpl->bCustomList = true;
  m_pImpl->sListReply = sReply;
}

void CPictureService::AddPicture(const std::string& sHost, const std::string& sPath, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> g(m_pImpl->lock);
  // The same path added twice is listed twice, but both lines fetch the bytes given last.
  m_pImpl->listed.push_back({sHost, sPath});
  m_pImpl->pictures[sPath] = std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> CPictureService::ListRequests() const {
  std::lock_guard<std::mutex> g(m_pImpl->lock);
  return m_pImpl->listRequests;
}

std::vector<std::string> CPictureService::PictureRequests() const {
  std::lock_guard<std::mutex> g(m_pImpl->lock);
  return m_pImpl->pictureRequests;
}
