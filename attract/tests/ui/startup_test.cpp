// The real program started with a configuration, found where it looks for it ($XDG_CONFIG_HOME), that
// asks for more points than a quarter of the machine's memory holds: it starts with the default count
// and says so, naming the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/statusbr.h>

#include "attract/attract_doc.h"
#include "attract/attractor.h"
#include "attract/point_buffer.h"
#include "attract/ui/attract_app.h"
#include "attract/ui/attract_document.h"
#include "attract/ui/main_frame.h"
#include "docview/services.h"
#include "testing/files.h"
#include "wxglue/test_env.h"
#include "wxglue/test_input.h"

namespace fs = std::filesystem;
using namespace attract;
using namespace attract::ui;

namespace {

constexpr int kAsked = 2147483647;  // 86 GB of points: more than a quarter of any test machine
std::vector<std::string> g_messages;

wxString pane(int i) { return theApp().mainFrame()->GetStatusBar()->GetStatusText(i); }

TEST(StartUp, AConfiguredCountTooLargeForTheMachineGivesWayToTheDefault) {
  ASSERT_TRUE(IsLargePointCount(kAsked));
  CAttractDocument* doc = theApp().document();
  ASSERT_TRUE(doc);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "The configuration file \"" + CAttractDocument::ConfigPath().string() +
                               "\" holds values that cannot be used:\nsettings: pointsCount \"2147483647\" is not a "
                               "count that fits in a quarter of the memory (it needs 85.9 GB), 50000 is used instead.");
  // the attractor shown was computed with the default count, and the count pane says so. The pointer,
  // left anywhere on the shared display by earlier tests, must not rest on a button whose help text
  // takes the first pane while it is there.
  const wxSize screen = wxGetDisplaySize();
  ASSERT_TRUE(wxglue::test::moveTo(wxPoint(screen.x - 1, screen.y - 1)));
  EXPECT_TRUE(wxglue::test::waitUntil([&] { return pane(0) == "Done"; }, std::chrono::seconds(20))) << pane(0);
  EXPECT_EQ(g_pointsCount, kDefaultPointsCount);
  ASSERT_TRUE(doc->Core().Attractor());
  EXPECT_EQ(doc->Core().Attractor()->m_nPoints, kDefaultPointsCount);
  EXPECT_EQ(pane(2), wxString::FromUTF8(PointsStatusText(kDefaultPointsCount)));
}

}  // namespace

int main(int argc, char** argv) {
  const figures::test::TempDir home("vodizov-startup");
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  // where the program looks: $XDG_CONFIG_HOME/<program>/<program>.xml, named after the executable
  const std::string stem = fs::read_symlink("/proc/self/exe").stem().string();
  fs::create_directories(home.path() / "config" / stem);
  figures::test::writeFile(home.path() / "config" / stem / (stem + ".xml"),
                           "<?xml version='1.0'?><attract><settings pointsCount='" + std::to_string(kAsked) +
                               "'/><favorites/><history/></attract>");
  docview::setMessageHook([](const wxString& text, long) {
    g_messages.push_back(text.utf8_string());
    return wxOK;
  });
  return wxglue::test::runAllTests(argc, argv, [] { return new CAttractApp; });
}
