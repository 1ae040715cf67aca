// The installed program as a user meets it: started alone under the X server, looked at, ended.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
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

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool inside(const Rect& r) const { return x >= r.x && y >= r.y && x + w <= r.x + r.w && y + h <= r.y + r.h; }
};

Rect geometry(const std::string& window) {
  Rect r;
  const std::string shell = capture("xdotool getwindowgeometry --shell " + window);
  std::sscanf(shell.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &r.x, &r.y, &r.w, &r.h);
  return r;
}

std::vector<std::string> windows_named(const std::string& pattern) {
  std::vector<std::string> ids;
  const std::string out = capture("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null");
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = std::min(out.find('\n', at), out.size());
    if (end > at) ids.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  return ids;
}

// The first window of that name (xdotool matches names regardless of case) that is not among `known`,
// once it is shown; empty after 20 s.
std::string new_window(const std::string& pattern, const std::vector<std::string>& known) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    for (const std::string& id : windows_named(pattern))
      if (std::find(known.begin(), known.end(), id) == known.end()) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < give_up);
  return {};
}

// The panel is laid out once the window has its full size.
void wait_for_full_size(const std::string& window) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (capture("xdotool getwindowgeometry --shell " + window + " | grep -E '^(WIDTH|HEIGHT)=' | tr '\\n' ' '") !=
             "WIDTH=1000 HEIGHT=700" &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

bool window_manager_running() {
  return capture("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos;
}

// Closes a window as the user does: Alt+F4 to the window manager, or without one the message a window
// manager sends for it.
void close_window(const std::string& window) {
  if (window_manager_running()) {
    ASSERT_EQ(std::system(("xdotool windowactivate --sync " + window + " key alt+F4").c_str()), 0);
    return;
  }
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = std::stoul(window);
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, e.xclient.window, False, NoEventMask, &e);
  XCloseDisplay(display);
}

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
    wait_for_full_size(p.window);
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

// The render settings and their alerts open over the main window, every window carries the class the
// desktop entry names, and closing the main window ends the program though the settings are open.
TEST(Program, ItsWindowsOpenOverTheMainWindowAndEndWithIt) {
  Program p;
  ASSERT_FALSE(p.window.empty()) << "no window named kivrel";
  wait_for_full_size(p.window);
  const std::string kClass = "WM_CLASS(STRING) = \"kivrel\", \"kivrel\"";
  EXPECT_EQ(capture("xprop -id " + p.window + " WM_CLASS"), kClass);
  const Rect main = geometry(p.window);

  ASSERT_EQ(std::system(("xdotool mousemove --window " + p.window + " 910 382 click 1").c_str()), 0);
  const std::string settings = new_window("^Render settings$", {});
  ASSERT_FALSE(settings.empty()) << "no render settings window";
  EXPECT_TRUE(geometry(settings).inside(main));
  EXPECT_EQ(capture("xprop -id " + settings + " WM_CLASS"), kClass);

  // an emptied "Width:" refused by an alert
  const std::vector<std::string> before = windows_named("^Kivrel$");
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + settings + " mousemove --window " + settings +
                         " 200 42 click 1 key ctrl+a BackSpace mousemove --window " + settings + " 195 192 click 1")
                            .c_str()),
            0);
  const std::string alert = new_window("^Kivrel$", before);
  ASSERT_FALSE(alert.empty()) << "no alert";
  EXPECT_TRUE(geometry(alert).inside(main));
  EXPECT_EQ(capture("xprop -id " + alert + " WM_CLASS"), kClass);
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + alert + " key Escape").c_str()), 0);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (windows_named("^Kivrel$").size() > before.size() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(windows_named("^Kivrel$").size(), before.size()) << "the alert stays open";
  ASSERT_EQ(windows_named("^Render settings$"), std::vector<std::string>{settings});

  close_window(p.window);
  EXPECT_EQ(wait_for(p.pid, 10), 0) << "still running with the render settings open";
}
