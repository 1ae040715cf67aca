// A save killed by SIGKILL inside its fsync or its rename, as the real program makes it from File >
// Save (Ctrl+S): the document is the old file afterwards, and the folder holds nothing a user must
// clean up once the program has opened the document again (named on its command line), nor the
// settings folder once it has started. The save is held there by the save_hold shim, with and
// without the file system's unnamed files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "drovani2/document.h"
#include "drovani2/dvx_file.h"
#include "killed_save.h"
#include "testing/files.h"

namespace {

namespace fs = std::filesystem;
using figures::test::leftovers;
using figures::test::SaveHold;

// Types "1" (the P1 set: the document changes) and Ctrl+S into the program's window until done().
template <class Done>
bool saveByKeys(pid_t pid, Done done) {
  const std::string window = figures::test::windowOf(pid, "^Drovani 2$", 60);
  return !window.empty() && figures::test::inputUntil(
                                [&] {
                                  figures::test::runCommand("xdotool windowfocus --sync " + window +
                                                            " key --delay 40 1 ctrl+s 2>/dev/null");
                                  return true;
                                },
                                done, 4, std::chrono::seconds(20));
}

class KilledSave : public testing::TestWithParam<SaveHold> {};

TEST_P(KilledSave, LeavesTheOldFileAndNothingAfterTheNextSave) {
  const SaveHold hold = GetParam();
  const figures::test::TempDir tmp("drovani2-killed");
  const fs::path folder = tmp.path() / "uložené výkresy";
  fs::create_directories(folder);
  const std::string name = "Dlaždice č. 1.dvx";
  const fs::path doc = folder / name;
  {
    drovani2::CDrovani2Doc sun(nullptr);
    ASSERT_TRUE(sun.OnNewDocument(32767));
    sun.SaveDvx(doc.string());
  }
  const std::string old = figures::test::readFile(doc);
  drovani2::DvxContent content = drovani2::DecodeDvx(std::vector<std::uint8_t>(old.begin(), old.end()));
  ASSERT_NE(content.settings.m_nSet, 1);
  content.settings.m_nSet = 1;
  const std::vector<std::uint8_t> encoded = drovani2::EncodeDvx(content.settings, content.current, content.triangles);
  const std::string saved(encoded.begin(), encoded.end());
  const std::vector<std::string> home = {"XDG_CONFIG_HOME=" + (tmp.path() / "home").string(),
                                         "XDG_DATA_HOME=" + (tmp.path() / "home").string()};

  std::vector<std::string> env = figures::test::holdEnvironment(folder, hold, tmp.path() / "held");
  env.insert(env.end(), home.begin(), home.end());
  const pid_t killed = figures::test::spawnProgram({DROVANI2_EXE, doc.string()}, env, tmp.path());
  ASSERT_GT(killed, 0);
  const bool held = saveByKeys(killed, [&] { return fs::exists(tmp.path() / "held"); });
  figures::test::killNow(killed);
  ASSERT_TRUE(held) << "the save never reached " << hold.at;
  EXPECT_EQ(figures::test::readFile(doc), old);
  // Only the moment between linking the finished file in and renaming it leaves a name behind.
  if (hold.unnamedFiles && std::string(hold.at) == "fsync") {
    EXPECT_EQ(leftovers(folder, {name}), std::vector<std::string>{});
  }

  // what a killed save of the settings left, in the folder the program reads them from at start
  const fs::path settings = tmp.path() / "home" / "drovani2";
  fs::create_directories(settings);
  const fs::path stale = figures::test::leaveTemporaryOf(settings / "drovani2.conf");

  env = {"FIGURES_SAVE_IN=" + folder.string(),
         hold.unnamedFiles ? "FIGURES_SAVE_NO_TMPFILE=0" : "FIGURES_SAVE_NO_TMPFILE=1"};
  env.insert(env.end(), home.begin(), home.end());
  const pid_t next = figures::test::spawnProgram({DROVANI2_EXE, doc.string()}, env, tmp.path());
  ASSERT_GT(next, 0);
  // starting and opening the document named on the command line clear both folders before any save
  const bool swept = figures::test::inputUntil([] { return true; },
                                               [&] { return leftovers(folder, {name}).empty() && !fs::exists(stale); },
                                               1, std::chrono::seconds(60));
  EXPECT_TRUE(swept) << "left: " << testing::PrintToString(leftovers(folder, {name}))
                     << testing::PrintToString(leftovers(settings, {}));
  EXPECT_EQ(figures::test::readFile(doc), old);
  const bool done = saveByKeys(next, [&] { return figures::test::readFile(doc) == saved; });
  figures::test::killNow(next);
  EXPECT_TRUE(done) << "the next save did not put the new file in place";
  EXPECT_EQ(leftovers(folder, {name}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledSave,
                         testing::Values(SaveHold{"fsync", true}, SaveHold{"rename", true}, SaveHold{"fsync", false},
                                         SaveHold{"rename", false}),
                         [](const auto& info) {
                           return std::string(info.param.at) + (info.param.unnamedFiles ? "Unnamed" : "Named");
                         });

}  // namespace
