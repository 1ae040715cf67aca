// What a save leaves in its folder: nothing named while an unnamed temporary is written, a named one
// where the file system offers none, and after a writer killed at any moment either nothing or a
// temporary that the next save of the same target removes, never one a live writer holds. The
// save_hold shim linked into this binary refuses unnamed files and holds a save at its fsync or
// rename when the environment says so; killed writers are forked children.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "archive/atomic_save.h"
#include "killed_save.h"
#include "testing/files.h"

namespace {

namespace fs = std::filesystem;
using figures::test::leftovers;

class AtomicSave : public testing::TestWithParam<bool> {  // true: unnamed files offered
 protected:
  void SetUp() override {
    ::setenv("FIGURES_SAVE_IN", dir_.c_str(), 1);
    ::setenv("FIGURES_SAVE_NO_TMPFILE", GetParam() ? "0" : "1", 1);
  }
  void TearDown() override {
    ::unsetenv("FIGURES_SAVE_IN");
    ::unsetenv("FIGURES_SAVE_NO_TMPFILE");
  }
  fs::path path(const std::string& name) const { return dir_ / name; }
  static std::string contents(const fs::path& p) { return figures::test::readFile(p); }
  // A temporary of target `name` written by process pid, as its writer names it.
  static bool tempOf(const std::string& entry, const std::string& name, pid_t pid) {
    return std::regex_match(entry, std::regex("\\." + std::regex_replace(name, std::regex("[.]"), "\\.") + "\\.tmp-" +
                                              std::to_string(pid) + "-[A-Za-z0-9]{6}"));
  }
  // A forked writer saving `bytes` to target, held at `at` and killed there (or left running when
  // kill is false). Returns its pid.
  pid_t heldWriter(const fs::path& target, const char* at, const std::string& bytes, bool kill = true) {
    const fs::path signal = signals_.path() / std::to_string(++writers_);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("FIGURES_SAVE_HOLD", at, 1);
      ::setenv("FIGURES_SAVE_SIGNAL", signal.c_str(), 1);
      try {
        archive::atomicSave(target, bytes);
      } catch (...) {}
      ::_exit(1);  // never reached when held
    }
    EXPECT_TRUE(figures::test::waitHeld(signal, pid)) << "the save was not held at " << at;
    if (kill) figures::test::killNow(pid);
    return pid;
  }
  figures::test::TempDir tmp_{"atomic save"};
  figures::test::TempDir signals_{"atomic-signals"};
  const fs::path dir_ = tmp_.path();
  int writers_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Files, AtomicSave, testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// While it is written the new file has no name where unnamed files are offered, else one that
// carries its writer's pid; either way the old file's mode is kept, a new one gets the umask's, odd
// names and links work, and a failed save leaves nothing.
TEST_P(AtomicSave, WhileWrittenTheTemporaryIsUnnamedOrCarriesTheWritersPid) {
  const std::string name = "Dlaždice č. 1.dvx";
  figures::test::writeFile(path(name), std::string("OLD"));
  fs::permissions(path(name), fs::perms(0604));
  fs::create_symlink(path(name), path("odkaz"));
  archive::atomicSave(path("odkaz"), [&](archive::Writer& w) {
    w.writeRaw("NEW", 3);
    const auto during = leftovers(dir_, {name, "odkaz"});
    if (GetParam()) {
      EXPECT_TRUE(during.empty()) << during.front();
    } else {
      ASSERT_EQ(during.size(), 1u);
      EXPECT_TRUE(tempOf(during[0], name, ::getpid())) << during[0];
    }
  });
  EXPECT_EQ(contents(path(name)), "NEW");
  EXPECT_TRUE(fs::is_symlink(path("odkaz")));
  EXPECT_EQ(fs::status(path(name)).permissions(), fs::perms(0604));

  // a name as long as a file system takes (250 bytes) is still replaced
  std::string longest;
  for (int i = 0; i < 125; ++i) longest += "ž";
  figures::test::writeFile(path(longest), std::string("OLD"));
  archive::atomicSave(path(longest), "NEW");
  EXPECT_EQ(contents(path(longest)), "NEW");
  fs::remove(path(longest));

  const mode_t mask = ::umask(027);
  archive::atomicSave(path("nový"), "NEW");
  ::umask(mask);
  EXPECT_EQ(fs::status(path("nový")).permissions(), fs::perms(0640));
  EXPECT_THROW(archive::atomicSave(path(name), [](archive::Writer&) { throw std::runtime_error("stop"); }),
               std::runtime_error);
  EXPECT_EQ(contents(path(name)), "NEW");
  EXPECT_EQ(leftovers(dir_, {name, "odkaz", "nový"}), std::vector<std::string>{});
}

// A writer killed inside fsync leaves nothing where the temporary is unnamed; one killed inside the
// rename, between linking the finished file in and renaming it (or anywhere with a named temporary),
// leaves a temporary, and whatever next touches its folder removes it: a save of any file there, an
// open of any file there (one that is missing too, or a link to one from elsewhere) or a program's
// start sweeping the folder. Another folder's temporary stays. A new target is linked in under its own name: no rename,
// nothing left.
TEST_P(AtomicSave, AKilledWritersTemporaryGoesWhenTheFolderIsNextTouched) {
  const fs::path elsewhere = signals_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  const struct {
    const char* touch;
    std::function<void()> act;
  } touches[] = {
      {"save of the same file", [&] { archive::atomicSave(path("doc"), "NEXT"); }},
      {"save of another file", [&] { archive::atomicSave(path("other"), "OTHER 2"); }},
      {"open of the file", [&] { archive::Reader(path("doc")).readUInt8(); }},
      {"open of a missing file", [&] { EXPECT_THROW(archive::Reader(path("missing")), archive::Error); }},
      {"open through a link", [&] { archive::removeStaleTemporariesBeside(elsewhere / "link"); }},
      {"start", [&] { archive::removeStaleTemporaries(dir_); }},
  };
  fs::create_symlink(path("doc"), elsewhere / "link");
  figures::test::writeFile(path("other"), std::string("OTHER"));
  for (const auto& t : touches)
    for (const char* at : {"fsync", "rename"}) {
      SCOPED_TRACE(std::string(t.touch) + ", killed at " + at);
      figures::test::writeFile(path("doc"), std::string("OLD"));
      const pid_t writer = heldWriter(path("doc"), at, std::string(100000, 'n'));
      EXPECT_EQ(contents(path("doc")), "OLD");
      const auto left = leftovers(dir_, {"doc", "other"});
      if (GetParam() && std::string(at) == "fsync") {
        EXPECT_EQ(left, std::vector<std::string>{});
        continue;
      }
      ASSERT_EQ(left.size(), 1u);
      EXPECT_TRUE(tempOf(left[0], "doc", writer)) << left[0];
      // the same name in another folder is no business of this one's, but for the link's own folder
      fs::copy_file(path(left[0]), elsewhere / left[0]);
      t.act();
      EXPECT_EQ(leftovers(dir_, {"doc", "other"}), std::vector<std::string>{});
      const bool linkTouched = std::string(t.touch) == "open through a link";
      EXPECT_EQ(leftovers(elsewhere, {"link"}), linkTouched ? std::vector<std::string>{} : left);
      fs::remove(elsewhere / left[0]);
    }
  heldWriter(path("new"), "fsync", "NEW");
  EXPECT_FALSE(fs::exists(path("new")));
  if (GetParam()) {
    EXPECT_EQ(leftovers(dir_, {"doc", "other"}), std::vector<std::string>{});
  }
  archive::atomicSave(path("new"), "NEW");
  EXPECT_EQ(leftovers(dir_, {"doc", "other", "new"}), std::vector<std::string>{});
}

// A temporary is removed only when the process its name gives is gone and no one holds its lock: a
// live writer's (held in its rename), one whose pid still runs (its writer between creating and
// locking it), one locked under a pid that means nothing here (a writer in another pid namespace)
// and names that are not a writer's own all stay.
TEST_P(AtomicSave, ALiveWritersTemporaryIsLeftAlone) {
  figures::test::writeFile(path("doc"), std::string("OLD"));
  const pid_t live = heldWriter(path("doc"), "rename", "LIVE", false);
  const std::vector<std::string> held = leftovers(dir_, {"doc"});
  ASSERT_EQ(held.size(), 1u);

  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  const std::string self = ".doc.tmp-" + std::to_string(::getpid()) + "-AAAAAA";
  const std::string locked = ".doc.tmp-" + std::to_string(dead) + "-BBBBBB";
  const std::string stale = ".doc.tmp-" + std::to_string(dead) + "-CCCCCC";
  for (const std::string& n : {self, locked, stale, std::string(".doc.tmp-x1Yz9Q"), std::string(".doc.tmp-12-ab")})
    figures::test::writeFile(path(n), std::string("T"));
  const int lock = ::open(path(locked).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);

  archive::atomicSave(path("doc"), "MINE");
  EXPECT_EQ(contents(path("doc")), "MINE");
  std::vector<std::string> kept = {held[0], self, locked, ".doc.tmp-x1Yz9Q", ".doc.tmp-12-ab"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(leftovers(dir_, {"doc"}), kept);

  figures::test::killNow(live);
  ::close(lock);
  archive::atomicSave(path("doc"), "LAST");
  kept = {self, ".doc.tmp-x1Yz9Q", ".doc.tmp-12-ab"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(leftovers(dir_, {"doc"}), kept);
  EXPECT_EQ(contents(path("doc")), "LAST");
}

}  // namespace
