#pragma once
// Saves killed at an exact moment: a save held inside its fsync or rename (save_hold.c, given to a
// real program by LD_PRELOAD), the wait for that state, and what the folder holds afterwards.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "testing/shell.h"

extern char** environ;

namespace figures::test {

struct SaveHold {
  const char* at;     // "fsync" or "rename"
  bool unnamedFiles;  // false: the folder's file system offers no O_TMPFILE
};
inline void PrintTo(const SaveHold& h, std::ostream* os) {
  *os << h.at << (h.unnamedFiles ? ", unnamed files" : ", no unnamed files");
}

// The NAME=VALUE entries that hold a save of a file inside folder; the shim writes signal when held.
inline std::vector<std::string> holdEnvironment(const std::filesystem::path& folder, const SaveHold& hold,
                                                const std::filesystem::path& signal) {
  return {"FIGURES_SAVE_IN=" + folder.string(), std::string("FIGURES_SAVE_HOLD=") + hold.at,
          "FIGURES_SAVE_SIGNAL=" + signal.string(),
          hold.unnamedFiles ? "FIGURES_SAVE_NO_TMPFILE=0" : "FIGURES_SAVE_NO_TMPFILE=1"};
}

// Starts a program with this process's environment plus extra (entries of the same names replaced)
// and the shim preloaded, in the folder cwd. Returns its pid, 0 when it could not start.
inline pid_t spawnProgram(const std::vector<std::string>& argv, std::vector<std::string> extra,
                          const std::filesystem::path& cwd) {
  extra.push_back(std::string("LD_PRELOAD=") + FIGURES_SAVE_HOLD_SHIM);
  // a sanitized build's runtime accepts a library loaded before it
  const char* asan = std::getenv("ASAN_OPTIONS");
  extra.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                  "verify_asan_link_order=0");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    if (std::none_of(extra.begin(), extra.end(), [&](const std::string& x) { return x.rfind(name, 0) == 0; }))
      env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits until the save is held (its signal written) or the process ended; true when held.
inline bool waitHeld(const std::filesystem::path& signal, pid_t pid,
                     std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (std::filesystem::exists(signal)) return true;
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

inline void killNow(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// The program's visible window whose title matches; waits up to `seconds` for it (0: looks once).
// "" when there is none.
inline std::string windowOf(pid_t pid, const std::string& title, int seconds) {
  const std::string search =
      seconds > 0 ? "timeout " + std::to_string(seconds) + " xdotool search --sync" : "xdotool search";
  std::string id = runCommand(search + " --onlyvisible --all --pid " + std::to_string(pid) + " --name '" + title +
                              "' 2>/dev/null | head -n 1")
                       .output;
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

// Gives the input act() until done() holds, waiting up to `each` for it after every try (input given
// before the window takes it is lost); false when the tries are used up.
template <class Act, class Done>
bool inputUntil(Act act, Done done, int tries, std::chrono::seconds each) {
  for (int attempt = 0; attempt < tries; ++attempt) {
    if (!act()) return false;
    const auto end = std::chrono::steady_clock::now() + each;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return false;
}

// A pid that no process has now: a child's that has ended.
inline pid_t goneProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// Puts beside target what a save of it killed between linking and renaming leaves: a temporary
// under the writer's name, ".NAME.tmp-PID-XXXXXX", of a writer that is gone (or of `writer`).
// Returns its path.
inline std::filesystem::path leaveTemporaryOf(const std::filesystem::path& target, pid_t writer = goneProcess()) {
  std::string name = ".";
  name.append(target.filename().string()).append(".tmp-").append(std::to_string(writer)).append("-Kx81Qp");
  const std::filesystem::path temp = target.parent_path() / name;
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f) {
    std::fputs("half a file", f);
    std::fclose(f);
  }
  return temp;
}

// The folder's entries other than the ones named, sorted.
inline std::vector<std::string> leftovers(const std::filesystem::path& folder,
                                          const std::vector<std::string>& expected) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace figures::test
