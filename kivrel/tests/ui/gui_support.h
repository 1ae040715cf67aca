#pragma once
// Helpers for the tests that run the real windows under the X server.
#include <FL/Fl.H>

#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace kivrel::test {

inline void pump(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) Fl::wait(0.01);
}

// Runs a shell command while the toolkit keeps handling events (xdotool's input must be answered by
// this very process); returns the exit status.
inline int run_pumping(const std::string& command) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) Fl::wait(0.005);
  pump(0.1);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kivrel::test
