// A render's picture save killed by SIGKILL inside its fsync or its rename, as the real program
// makes it from Render view... > Render: the old picture stays, and the folder holds nothing a user
// must clean up once the program has started again (the preset picture's folder). The save is held there by the
// save_hold shim.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "killed_save.h"
#include "testing/files.h"
#include "testing/shell.h"

namespace {

namespace fs = std::filesystem;
using figures::test::leftovers;
using figures::test::runCommand;
using figures::test::SaveHold;
using figures::test::windowOf;

// Clicks at a point of a window (its own coordinates, where the panel's code puts the control).
void click(const std::string& window, int x, int y) {
  runCommand("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
             " click 1 2>/dev/null");
}

// Render view... on the panel, then Render in the settings, until done() (a click before the
// first search has drawn the view is dropped).
template <class Done>
bool renderByClicks(pid_t pid, Done done) {
  const std::string main = windowOf(pid, "^kivrel$", 60);
  const auto renderClicked = [&] {
    std::string settings;
    for (int i = 0; i < 20 && settings.empty(); ++i) {
      click(main, 910, 382);  // Render view...
      settings = windowOf(pid, "^Render settings$", 3);
    }
    if (!settings.empty()) click(settings, 195, 192);  // Render
    return !settings.empty();
  };
  return !main.empty() && figures::test::inputUntil(renderClicked, done, 4, std::chrono::seconds(120));
}

class KilledRender : public testing::TestWithParam<SaveHold> {};

TEST_P(KilledRender, LeavesTheOldPictureAndNothingAfterTheNextRender) {
  const SaveHold hold = GetParam();
  const figures::test::TempDir tmp("kivrel-killed");
  const fs::path folder = tmp.path() / "vykreslené obrázky";
  fs::create_directories(folder);
  const fs::path picture = folder / "attractor.png";  // the preset name, in the current folder
  figures::test::writeFile(picture, std::string("OLD PICTURE"));

  const pid_t killed = figures::test::spawnProgram(
      {KIVREL_EXE}, figures::test::holdEnvironment(folder, hold, tmp.path() / "held"), folder);
  ASSERT_GT(killed, 0);
  const bool held = renderByClicks(killed, [&] { return fs::exists(tmp.path() / "held"); });
  figures::test::killNow(killed);
  ASSERT_TRUE(held) << "the save never reached " << hold.at;
  EXPECT_EQ(figures::test::readFile(picture), "OLD PICTURE");
  if (hold.unnamedFiles && std::string(hold.at) == "fsync") {
    EXPECT_EQ(leftovers(folder, {"attractor.png"}), std::vector<std::string>{});
  }

  const pid_t next =
      figures::test::spawnProgram({KIVREL_EXE},
                                  {"FIGURES_SAVE_IN=" + folder.string(),
                                   hold.unnamedFiles ? "FIGURES_SAVE_NO_TMPFILE=0" : "FIGURES_SAVE_NO_TMPFILE=1"},
                                  folder);
  ASSERT_GT(next, 0);
  const bool swept = figures::test::inputUntil(
      [] { return true; }, [&] { return leftovers(folder, {"attractor.png"}).empty(); }, 1, std::chrono::seconds(60));
  EXPECT_TRUE(swept) << "left: " << testing::PrintToString(leftovers(folder, {"attractor.png"}));
  EXPECT_EQ(figures::test::readFile(picture), "OLD PICTURE");
  // done once the settings window has closed after a successful render
  const bool done = renderByClicks(next, [&] {
    return figures::test::readFile(picture).rfind("\x89PNG", 0) == 0 && windowOf(next, "^Render settings$", 0).empty();
  });
  figures::test::killNow(next);
  EXPECT_TRUE(done) << "the next render did not save its picture";
  EXPECT_EQ(runCommand("pngcheck -q '" + picture.string() + "'").status, 0);
  EXPECT_EQ(leftovers(folder, {"attractor.png"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledRender,
                         testing::Values(SaveHold{"fsync", true}, SaveHold{"rename", true}, SaveHold{"rename", false}),
                         [](const auto& info) {
                           return std::string(info.param.at) + (info.param.unnamedFiles ? "Unnamed" : "Named");
                         });

}  // namespace
