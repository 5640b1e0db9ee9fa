#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

// A leaderboard service for tests, on 127.0.0.1 at a free port: it speaks the game's protocol
// (plain or enveloped requests, addscores with ranks, getscores lists), keeps its boards in memory
// and misbehaves on request. Started and stopped by the test; never reachable from elsewhere.
class CLeaderboardService {
public:
  enum EMode {
    MODE_NORMAL,
    MODE_REFUSE,      // the port stops listening: connections are refused
    MODE_STALL,       // requests are read and never answered until the mode changes or Stop
    MODE_HTTP_500,    // status 500 with a body that would otherwise pass every check
    MODE_GARBAGE,     // status 200, bytes that are no reply at all
    MODE_TRUNCATED,   // a body shorter than its Content-Length, then the connection closes
    MODE_OVERSIZED,   // a valid-looking reply far larger than any reply buffer
    MODE_NO_RETVAL,   // fields without "retval=ok"
    MODE_EMPTY,       // status 200 with an empty body
    MODE_BAD_CHECK,   // an envelope whose check byte does not cancel
  };

  CLeaderboardService();
  ~CLeaderboardService();

  // False when no port could be bound.
  bool Start();
  void Stop();
  int Port() const;

  void SetMode(EMode eMode);
  // Replies in the scrambler's envelope instead of plain text.
  void SetEnvelopeReplies(bool bOn);
  // A lying service: every rank it gives for added scores is this text; empty for the true ranks.
  void SetRankOverride(const std::string& sRank);

  // What the service has seen (a copy): the unwrapped request texts and the Host header of each.
  std::vector<std::string> Requests() const;
  std::vector<std::string> Hosts() const;
  int RequestCount() const;
  void ClearLog();
  // Entries of a board in rank order, each as its field map (values unescaped).
  std::vector<std::map<std::string, std::string>> Board(const std::string& sBoard) const;

  struct CImpl;

private:
  std::unique_ptr<CImpl> m_pImpl;
};
