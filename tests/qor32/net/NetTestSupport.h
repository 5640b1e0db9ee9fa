#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "net/KesNetClock.h"
#include "support/LeaderboardService_for_testing.h"
#include "win32/windows.h"
#include "wininet/wininet_ext.h"

// A started test service that every host name reaches, and the network clock held at a fake time.
class NetTest : public ::testing::Test {
protected:
  static constexpr int64_t kStart = 13000000000;  // seconds since 1601, a day in 2012

  void SetUp() override {
    ASSERT_TRUE(m_Service.Start());
    TrInternetSetLoopbackPort(m_Service.Port());
    KesNetSetFakeTime(true, kStart);
  }
  void TearDown() override {
    m_Service.Stop();
    KesNetSetFakeTime(false, 0);
  }
  void SetTime(int64_t nSecondsAfterStart) { KesNetSetFakeTime(true, kStart + nSecondsAfterStart); }

  // Calls step every few milliseconds until done says so; false when 15 s of real time or 3000
  // rounds pass first.
  static bool RunUntil(const std::function<void()>& step, const std::function<bool()>& done) {
    DWORD dwStart = GetTickCount();
    for (int i = 0; i < 3000 && GetTickCount() - dwStart < 15000; ++i) {
      step();
      if (done()) return true;
      Sleep(5);
    }
    return false;
  }

  CLeaderboardService m_Service;
};
