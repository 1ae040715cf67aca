// The installed program as a user meets it: started alone under the X server, looked at, ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/files.h"
#include "testing/shell.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

std::string capture(const std::string& command) {
  std::string out = figures::test::runCommand(command).output;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Exit status of the child, or -1 when it is still running after the timeout.
int wait_for(pid_t pid, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

struct Program {
  pid_t pid = 0;
  std::string window;
  // Started with the environment, or with `home` as HOME and `home`/config as XDG_CONFIG_HOME.
  explicit Program(const std::string& home = {}) {
    char exe[] = KIVREL_EXE;
    char* args[] = {exe, nullptr};
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e)
      if (home.empty() || (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0))
        vars.push_back(*e);
    if (!home.empty()) {
      vars.push_back("HOME=" + home);
      vars.push_back("XDG_CONFIG_HOME=" + home + "/config");
    }
    std::vector<char*> env;
    for (std::string& v : vars) env.push_back(v.data());
    env.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid, exe, nullptr, nullptr, args, env.data()), 0);
    window = capture("timeout 20 xdotool search --sync --onlyvisible --name '^kivrel$' | head -1");
  }
  ~Program() {
    if (pid > 0 && wait_for(pid, 0) < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

}  // namespace

TEST(Program, StartsWithAnAttractorDrawnAndEndsOnItsKeys) {
  for (const char* key : {"Q", "x", "Escape"}) {
    Program p;
    ASSERT_FALSE(p.window.empty()) << "no window named kivrel";
    // The window maps before the first search ends, and a click before the view is there gives it no
    // focus: look until the view is drawn, dark with white points (or the grey of an empty search).
    const figures::test::TempDir dir("kivrel-shot");
    const std::string shot = dir.file("start.png");
    double bright = 0, mean = 1;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(mean < 0.5 && bright > 0.25) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ASSERT_EQ(std::system(("import -window " + p.window + " " + shot).c_str()), 0);
      bright = std::stod(capture("convert " + shot + " -crop 740x680+10+10 -format '%[fx:maxima]' info:"));
      mean = std::stod(capture("convert " + shot + " -crop 740x680+10+10 -format '%[fx:mean]' info:"));
    }
    EXPECT_LT(mean, 0.5);
    if (std::string(key) == "Q") {
      EXPECT_GT(bright, 0.35) << "points drawn (a Lorenz search practically always succeeds)";
      if (const char* keep = std::getenv("KIVREL_KEEP_SHOT"))
        fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
    }
    // "A" does nothing; the key then ends the program with status 0.
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + p.window + " mousemove --window " + p.window +
                           " 300 300 click 1 key a A")
                              .c_str()),
              0);
    EXPECT_EQ(wait_for(p.pid, 0.5), -1) << "still running after a";
    ASSERT_EQ(std::system(("xdotool key " + std::string(key)).c_str()), 0);
    EXPECT_EQ(wait_for(p.pid, 10), 0) << key;
  }
}

// Showing the render settings' file chooser, the toolkit writes its settings under $XDG_CONFIG_HOME, nothing
// in ~/.fltk.
TEST(Program, KeepsTheFileChoosersSettingsUnderTheConfigFolder) {
  const figures::test::TempDir home("kivrel-home");
  {
    Program p(home.path().string());
    ASSERT_FALSE(p.window.empty()) << "no window named kivrel";
    // the panel is laid out once the window has its full size
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (capture("xdotool getwindowgeometry --shell " + p.window + " | grep -E '^(WIDTH|HEIGHT)=' | tr '\\n' ' '") !=
               "WIDTH=1000 HEIGHT=700" &&
           std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // "Render view..." on the Attractor tab, then "..." beside "Save as:"
    ASSERT_EQ(std::system(("xdotool mousemove --window " + p.window + " 910 382 click 1").c_str()), 0);
    const std::string settings =
        capture("timeout 20 xdotool search --sync --onlyvisible --name '^Render settings$' | head -1");
    ASSERT_FALSE(settings.empty()) << "no render settings window";
    ASSERT_EQ(
        std::system(("xdotool windowfocus --sync " + settings + " mousemove --window " + settings + " 287 132 click 1")
                        .c_str()),
        0);
    const std::string chooser =
        capture("timeout 20 xdotool search --sync --onlyvisible --name '^Save as png$' | head -1");
    ASSERT_FALSE(chooser.empty()) << "no file chooser";
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + chooser + " key Escape").c_str()), 0);
    ASSERT_EQ(std::system("timeout 20 sh -c 'while xdotool search --onlyvisible --name \"^Save as png$\" "
                          ">/dev/null; do sleep 0.05; done'"),
              0)
        << "the chooser stays open";
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + p.window + " mousemove --window " + p.window +
                           " 300 300 click 1 key Q")
                              .c_str()),
              0);
    EXPECT_EQ(wait_for(p.pid, 10), 0);
  }
  EXPECT_FALSE(fs::exists(home.path() / ".fltk"));
  EXPECT_TRUE(fs::is_regular_file(home.path() / "config/kivrel/filechooser.prefs"));
}
