// The configuration file as instances of the real program leave it when they end through File > Exit:
// each instance is this binary started again as the program (its messages and the opening of its
// menus written to a file the test reads), driven through xdotool.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <pugixml.hpp>

#include "attract/attract_doc.h"
#include "attract/ui/attract_app.h"
#include "docview/services.h"
#include "testing/files.h"
#include "testing/shell.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogVariable = "VODIZOV_TEST_LOG";

// ---- the program's side

void logLine(const std::string& line) { std::ofstream(std::getenv(kLogVariable), std::ios::app) << line << "\n"; }

class LoggingApp : public attract::ui::CAttractApp {
 public:
  bool OnInit() override {
    docview::setMessageHook([](const wxString& text, long) {
      logLine("message: " + text.utf8_string());
      return wxOK;
    });
    if (!CAttractApp::OnInit()) return false;
    GetTopWindow()->Bind(wxEVT_MENU_OPEN, [](wxMenuEvent& e) {
      logLine("menu open");
      e.Skip();
    });
    logLine("started");
    return true;
  }
};

// ---- the test's side

std::string sh(const std::string& cmd) { return figures::test::runCommand(cmd).output; }

bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 600; ++i) {
    if (done()) return true;
    usleep(50000);
  }
  return done();
}

std::string readText(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One instance of the program with its own log, under the given $XDG_CONFIG_HOME.
class Instance {
 public:
  Instance(const fs::path& configHome, const fs::path& log) : log_(log) {
    pid_ = fork();
    if (pid_ == 0) {
      setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
      setenv(kLogVariable, log.c_str(), 1);
      const std::string self = fs::read_symlink("/proc/self/exe").string();
      execl(self.c_str(), self.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Instance() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() {
    return waitFor([&] { return countOf(readText(log_), "started") == 1 && !Window().empty(); });
  }
  std::string Window() const {
    const std::string out = sh("xdotool search --all --onlyvisible --pid " + std::to_string(pid_) +
                               " --name 'Velmundo$' 2>/dev/null | head -1");
    return out.substr(0, out.find('\n'));
  }
  void Keys(const std::string& keys) {
    const std::string w = Window();
    ASSERT_FALSE(w.empty());
    ASSERT_EQ(std::system(
                  ("xdotool windowraise " + w + " windowfocus --sync " + w + " key --clearmodifiers " + keys).c_str()),
              0);
  }
  // Next (a new attractor at the head of History), then File > Exit once the menu has opened.
  void AddToHistoryAndExit() {
    Keys("alt+Right");
    const int opened = countOf(readText(log_), "menu open");
    Keys("alt+f");
    ASSERT_TRUE(waitFor([&] { return countOf(readText(log_), "menu open") > opened; }));
    ASSERT_EQ(std::system("xdotool key x"), 0);
    ASSERT_TRUE(Ended());
  }
  void Exit() {
    Keys("alt+f");
    ASSERT_TRUE(waitFor([&] { return countOf(readText(log_), "menu open") > 0; }));
    ASSERT_EQ(std::system("xdotool key x"), 0);
    ASSERT_TRUE(Ended());
  }
  bool Ended() {
    ended_ = waitFor([&] { return waitpid(pid_, &status_, WNOHANG) == pid_; });
    return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
  }
  std::string Log() const { return readText(log_); }

 private:
  fs::path log_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

std::string ProgramStem() { return fs::read_symlink("/proc/self/exe").stem().string(); }

std::vector<std::string> HistoryCodes(const fs::path& config) {
  pugi::xml_document doc;
  std::vector<std::string> codes;
  if (!doc.load_file(config.c_str())) return codes;
  for (pugi::xml_node a : doc.child("attract").child("history").children("attractor"))
    codes.push_back(a.attribute("config").value());
  return codes;
}

TEST(Instances, TwoThatBothAddToHistoryAndExitKeepBothAdditions) {
  const figures::test::TempDir tmp("vodizov-instances");
  const fs::path home = tmp.path() / "config";
  const fs::path config = home / ProgramStem() / (ProgramStem() + ".xml");
  fs::create_directories(config.parent_path());
  // what both find at their start: one History entry
  figures::test::writeFile(config,
                           "<?xml version='1.0'?><attract><settings/><favorites/><history>"
                           "<attractor config='FAAAAAAAAAAAAAAAAAAAA'/></history></attract>");
  Instance a(home, tmp.path() / "a.log");
  ASSERT_TRUE(a.Started());
  Instance b(home, tmp.path() / "b.log");
  ASSERT_TRUE(b.Started());
  // each adds its start-up attractor and one more, then ends; the first one's file is on disk when
  // the second ends
  a.AddToHistoryAndExit();
  EXPECT_EQ(HistoryCodes(config).size(), 3u);
  b.AddToHistoryAndExit();
  const std::vector<std::string> codes = HistoryCodes(config);
  ASSERT_EQ(codes.size(), 5u) << readText(config);
  // newest first: the second's two, the first's two, then the entry both read
  EXPECT_EQ(codes[1], attract::kStartupCode);
  EXPECT_EQ(codes[3], attract::kStartupCode);
  EXPECT_EQ(codes[4], "FAAAAAAAAAAAAAAAAAAAA");
  EXPECT_EQ(countOf(a.Log() + b.Log(), "message:"), 0) << a.Log() << b.Log();
}

TEST(Instances, AnUnwritableSettingsFolderIsNamedWithTheReason) {
  const figures::test::TempDir tmp("vodizov-unwritable");
  const fs::path home = tmp.path() / "config";
  fs::create_directories(home);
  figures::test::writeFile(home / ProgramStem(), "not a folder");  // where the settings folder would be
  Instance a(home, tmp.path() / "a.log");
  ASSERT_TRUE(a.Started());
  a.Exit();
  const fs::path config = home / ProgramStem() / (ProgramStem() + ".xml");
  EXPECT_NE(a.Log().find("message: Exception occurred in WriteCfg\n" + config.string() + ": Not a directory\n"),
            std::string::npos)
      << a.Log();
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv(kLogVariable)) {
    // started by a test as the program
    const figures::test::TempDir data("vodizov-instance-data");
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    wxApp::SetInstance(new LoggingApp);
    return wxEntry(argc, argv);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
