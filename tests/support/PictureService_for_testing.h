#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An image service for tests, on 127.0.0.1 at a free port: it answers the daily list request
// (enveloped) with a list the test sets, serves pictures by path, and misbehaves on request, the
// list and the pictures each on their own. Started and stopped by the test.
class CPictureService {
public:
  enum EMode {
    MODE_NORMAL,
    MODE_REFUSE,     // the port stops listening (both kinds of request)
    MODE_STALL,      // read and never answered until the mode changes or Stop
    MODE_HTTP_500,   // status 500 with the body that would otherwise come
    MODE_GARBAGE,    // status 200 with bytes that are neither a list nor a picture
    MODE_TRUNCATED,  // a body shorter than its Content-Length, then the connection closes
    MODE_OVERSIZED,  // status 200 with a body larger than any buffer of the game
    MODE_BAD_CHECK,  // the list in the scrambler's envelope with a check byte that does not cancel
  };

  CPictureService();
  ~CPictureService();

  bool Start();
  void Stop();
  int Port() const;

  // MODE_REFUSE applies to both; the other modes to the list or to the pictures.
  void SetListMode(EMode eMode);
  void SetPictureMode(EMode eMode);
  // The list reply sent as it stands (the default: "retval=ok&" and a get= for each picture).
  void SetListReply(const std::string& sReply);
  // A picture the service serves at the path (no leading '/'); listed as host/path by default.
  void AddPicture(const std::string& sHost, const std::string& sPath, const std::vector<uint8_t>& bytes);

  // What came in: the list requests unwrapped, and the paths asked for by GET.
  std::vector<std::string> ListRequests() const;
  std::vector<std::string> PictureRequests() const;

  struct CImpl;

private:
  std::unique_ptr<CImpl> m_pImpl;
};
