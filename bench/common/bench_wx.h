// Waiting on a running wx program from a benchmark. Every wait is bounded: a benchmark whose program
// never reaches the awaited state ends that benchmark with an error instead of hanging the run (and
// every later repetition with it).
#pragma once

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <wx/app.h>

namespace bench {

inline constexpr std::chrono::seconds kDefaultWait{60};

// Handles the program's events until done() holds; false once `timeout` has passed without it.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kDefaultWait) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (wxTheApp) {
      wxTheApp->ProcessPendingEvents();
      wxTheApp->Yield(true);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The same inside a benchmark: on a timeout the benchmark is ended with `what` as its error.
inline bool pumpUntil(benchmark::State& state, const char* what, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = kDefaultWait) {
  if (pumpUntil(done, timeout)) return true;
  state.SkipWithError(what);
  return false;
}

// Runs a shell command while the program keeps handling its events; its exit status, or -1 when it
// could not start or was killed after `timeout`. Spawned without copying this process's page tables
// (fork would, and a benchmark's data may take gigabytes).
inline int runPumping(const std::string& command, std::chrono::milliseconds timeout = kDefaultWait) {
  const char* args[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(args), environ) != 0) return -1;
  int status = 0;
  const bool ended = pumpUntil([&] { return waitpid(pid, &status, WNOHANG) != 0; }, timeout);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bench
