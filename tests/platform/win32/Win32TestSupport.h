// Shared set-up for the window-system tests: headless, dummy video, a clean window system.
#pragma once

#include "win32/win32_ext.h"
#include "win32/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Runs before any test touches SDL, also when the program is started by hand.
inline const bool kWin32TestEnv = [] {
  TrPreferNullDevices();
  return true;
}();

// A fresh folder under the build's temporary space, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string base = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    m_path = base + "/tr_win32_XXXXXX";
    if (!mkdtemp(m_path.data())) m_path.clear();
  }
  ~TempDir() {
    if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
  }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

class Win32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    TrSetHeadless(1);
    TrResetWindowSystem();
    TrClearHeadlessLog();
  }
  void TearDown() override {
    TrResetWindowSystem();
    TrSetFakeClock(FALSE, 0, 0);
    TrSetHeadless(-1);
  }
};

// A window class whose procedure records every message it gets.
struct Recorded {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;  // where the procedure ran
};
inline std::vector<Recorded>& RecordedMessages() {
  static std::vector<Recorded> s;
  return s;
}
inline LRESULT CALLBACK RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  RecordedMessages().push_back({m, w, l, GetCurrentThreadId()});
  return DefWindowProcA(h, m, w, l);
}
inline HWND MakeRecordingWindow(DWORD style = WS_OVERLAPPEDWINDOW & ~WS_THICKFRAME, int width = 806, int height = 644) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "RecordingClass";
  RegisterClassA(&wc);
  RecordedMessages().clear();
  return CreateWindowExA(0, "RecordingClass", "Test", style, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}
inline std::vector<UINT> RecordedIds() {
  std::vector<UINT> ids;
  for (auto& r : RecordedMessages()) ids.push_back(r.message);
  return ids;
}
