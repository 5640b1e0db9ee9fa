// Start-up of the whole game process against a bare SDL2 program on the same machine: the time
// from starting the process to its first LOGO frame and to its first TITLE frame (less the logo
// screen's own 9050 ms timeline), each over the time the bare program takes to open an 800x600
// window and present one frame. Both run on SDL's dummy video and audio drivers unless
// SDL_VIDEODRIVER is set.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

namespace {

// The logo's timeline runs this long whatever the machine.
const double kLogoTimelineSeconds = 9.050;
// A run that shows nothing in this long counts as failed.
const double kGiveUpSeconds = 60.0;

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Starts the program with its output on a pipe and returns the seconds until it prints
// "first frame <STATE>"; the program is ended then. Negative when it never does.
double TimeToFrame(const char* pszProgram, const char* pszState, const char* pszDir) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  if (pszDir != nullptr) posix_spawn_file_actions_addchdir_np(&actions, pszDir);
  // A video driver set by the caller (x11 under Xvfb, say) is kept for both programs.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("TR_REPORT_FIRST_FRAMES", "1", 1);
  char* argv[] = {const_cast<char*>(pszProgram), nullptr};
  pid_t pid = 0;
  const double dStart = Now();
  const int rc = posix_spawn(&pid, pszProgram, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return -1;
  }
  const std::string sWanted = std::string("first frame ") + pszState;
  std::string sOut;
  double dSeconds = -1;
  char buf[256];
  while (Now() - dStart < kGiveUpSeconds) {
    pollfd pfd = {fds[0], POLLIN, 0};
    if (poll(&pfd, 1, 100) <= 0) continue;
    const ssize_t n = read(fds[0], buf, sizeof(buf));
    if (n <= 0) break;
    sOut.append(buf, (size_t)n);
    if (sOut.find(sWanted) != std::string::npos) {
      dSeconds = Now() - dStart;
      break;
    }
  }
  close(fds[0]);
  // Ended at once; a program that does not go within two seconds is killed.
  kill(pid, SIGTERM);
  int status = 0;
  const double dAsked = Now();
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Now() - dAsked > 2.0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(1000);
  }
  return dSeconds;
}

void Run(benchmark::State& state, const char* pszProgram, const char* pszStateName, double dLess) {
  for (auto _ : state) {
    const double d = TimeToFrame(pszProgram, pszStateName, TR_GAME_DIR);
    if (d < 0) {
      state.SkipWithError("the program showed no such frame");
      break;
    }
    state.SetIterationTime(d - dLess > 0 ? d - dLess : 1e-6);
  }
}

void Game(benchmark::State& state, const char* pszStateName, double dLess) { Run(state, TR_GAME, pszStateName, dLess); }
void Bare(benchmark::State& state) { Run(state, TR_BARE, "BARE", 0); }

}  // namespace

BENCHMARK_CAPTURE(Game, startup_logo_vs_bare_sdl, "LOGO", 0.0)
    ->Name("BM_Ours/startup_logo_vs_bare_sdl")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Bare)->Name("BM_Peer/startup_logo_vs_bare_sdl")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Game, startup_title_less_logo_vs_bare_sdl, "TITLE", kLogoTimelineSeconds)
    ->Name("BM_Ours/startup_title_less_logo_vs_bare_sdl")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Bare)->Name("BM_Peer/startup_title_less_logo_vs_bare_sdl")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
