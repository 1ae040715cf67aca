// The Zrbproject form under Xvfb: render, the form-size rule, save and load through the menu.
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include <wx/display.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "forms/testing.h"
#include "imageio/bmp.h"
#include "testing/files.h"
#include "testing/pictures.h"
#include "wxglue/test_env.h"
#include "wxglue/test_input.h"
#include "zrbproject/ui/zorbica.h"

namespace fs = std::filesystem;

namespace zrbproject {
namespace {

using figures::test::readFile;

using forms::testing::pumpFor;

// The save dialog's entries, 1-based as the scripted answers give them.
enum class SaveFormat { Bmp = 1, Png, Data };

struct ZrbForm : ::testing::Test {
  void SetUp() override {
    form = new TZorbica_FI;
    form->Show();
    pumpFor(50);
  }
  void TearDown() override {
    form->Destroy();
    pumpFor(20);
  }
  int menuItem(const char* name) { return form->GetMenuBar()->FindMenuItem("File", name); }
  // File > Load from the keyboard as a person chooses it: F10 opens the menu, Down lights Load,
  // Enter takes it; each key once the menu shows what the one before did.
  void loadByKeys() {
    form->Raise();
    form->Va->SetFocus();
    ASSERT_TRUE(wxglue::test::waitUntil([&] { return wxWindow::FindFocus() == form->Va; }));
    bool open = false;
    int lit = wxID_NONE;
    const auto opened = [&](wxMenuEvent& e) {
      open = true;
      e.Skip();
    };
    const auto highlighted = [&](wxMenuEvent& e) {
      lit = e.GetMenuId();
      e.Skip();
    };
    form->Bind(wxEVT_MENU_OPEN, opened);
    form->Bind(wxEVT_MENU_HIGHLIGHT, highlighted);
    forms::testing::xdotoolKey("F10");
    EXPECT_TRUE(wxglue::test::waitUntil([&] { return open; })) << "F10 opened no menu";
    forms::testing::xdotoolKey("Down");
    EXPECT_TRUE(wxglue::test::waitUntil([&] { return lit == menuItem("Load"); })) << "Down lit item " << lit;
    forms::testing::xdotoolKey("Return");
    form->Unbind(wxEVT_MENU_OPEN, opened);
    form->Unbind(wxEVT_MENU_HIGHLIGHT, highlighted);
  }
  TZorbica_FI* form;
  forms::testing::ScriptedDialogs dialogs;
  figures::test::TempDir tmp{"zrb-gui"};
  const fs::path dir = tmp.path();
};

TEST_F(ZrbForm, RendersTheDefaultPictureWithTheEnterKeyOrTheButton) {
  EXPECT_EQ(forms::str(form->GetTitle()), "Zorbica Generator");
  EXPECT_EQ(form->Vc->Text(), "2,1");
  form->Render->Click();
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
  const paint::Bitmap& pic = form->Img->Picture();
  ASSERT_EQ(pic.width(), 800);
  EXPECT_EQ(pic.pixel(280, 347), paint::kBlack);
  EXPECT_EQ(form->GetSize(), wxSize(1000, 870));
  EXPECT_EQ(form->Prog->Position(), 0);
  // The same picture as the model's, and the same again: no jitter means no change.
  RenderSettings s;
  JitterRandom r;
  RenderProgress none;
  paint::Bitmap ref(800, 800);
  ref.fill(paint::kWhite);
  render(s, r, ref, none);
  EXPECT_TRUE(pic == ref);
  pumpFor(50);
}

TEST_F(ZrbForm, EnterInAFieldPressesTheDefaultButton) {
  form->PictureSize->SetValue(300);
  form->Iter->SetValue(1000);
  form->Raise();
  form->Va->SetFocus();
  pumpFor(100);
  ASSERT_EQ(wxWindow::FindFocus(), form->Va);
  wxUIActionSimulator sim;
  sim.Char(WXK_RETURN);
  pumpFor(300);
  EXPECT_EQ(form->Img->Picture().width(), 300);
  EXPECT_EQ(form->GetSize(), wxSize(500, 500));
}

TEST_F(ZrbForm, EnterInCanvasSizeAppliesItsRangeBeforeTheRender) {
  form->Iter->SetValue(1000);
  forms::testing::typeInto(form->PictureSize->TextControl(), "30000");
  ASSERT_TRUE(wxglue::test::waitUntil([&] { return form->PictureSize->Text() == "30000"; }));
  wxUIActionSimulator sim;
  sim.Char(WXK_RETURN);
  ASSERT_TRUE(wxglue::test::waitUntil([&] { return form->Img->Picture().width() == 10000; }, std::chrono::seconds(60)));
  EXPECT_EQ(form->PictureSize->Text(), "10000");
  EXPECT_TRUE(wxDisplay(0u).GetClientArea().Contains(form->GetRect()));
  // The huge control repaints only what the screen shows, and shows the picture there.
  pumpFor(200);
  const wxRect vis = form->Img->VisibleArea();
  const wxSize screen = wxGetDisplaySize();
  EXPECT_FALSE(vis.IsEmpty());
  EXPECT_LE(vis.width, screen.x);
  EXPECT_LE(vis.height, screen.y);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ZrbForm, ProgressBarStaysLiveWhileTheRestIsBlocked) {
  form->Iter->SetValue(10000000);
  pumpFor(100);
  const wxImage idle = forms::testing::grabClient(form->Prog);
  // Whether the left quarter of the bar (where the filled part begins) shows other pixels than idle.
  auto filled = [&](const wxImage& now) {
    for (int y = 0; y < now.GetHeight(); ++y)
      for (int x = 0; x < now.GetWidth() / 4; ++x)
        if (now.GetRed(x, y) != idle.GetRed(x, y) || now.GetGreen(x, y) != idle.GetGreen(x, y) ||
            now.GetBlue(x, y) != idle.GetBlue(x, y))
          return true;
    return false;
  };
  bool sampled = false, painted = false, barEnabled = false, renderEnabled = true, fieldEnabled = true,
       menuEnabled = true;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!form->Rendering() || form->Prog->Position() < form->Prog->Max() / 3) return;
    if (!sampled) {
      sampled = true;
      barEnabled = form->Prog->IsEnabled();
      renderEnabled = form->Render->IsEnabled();
      fieldEnabled = form->Va->IsEnabled();
      menuEnabled = form->GetMenuBar()->IsEnabledTop(0);
    }
    painted = painted || filled(forms::testing::grabClient(form->Prog));
  });
  timer.Start(5);
  form->Render->Click();
  timer.Stop();
  ASSERT_TRUE(sampled) << "the render ended before a third of it could be seen";
  EXPECT_TRUE(barEnabled);
  EXPECT_TRUE(painted) << "the screen never showed the bar filled";
  EXPECT_FALSE(renderEnabled);
  EXPECT_FALSE(fieldEnabled);
  EXPECT_FALSE(menuEnabled);
  EXPECT_TRUE(form->Render->IsEnabled());
  EXPECT_TRUE(form->Va->IsEnabled());
  EXPECT_TRUE(form->GetMenuBar()->IsEnabledTop(0));
}

TEST_F(ZrbForm, CloseDuringARenderWaitsForItsEnd) {
  form->Iter->SetValue(3000000);
  wxWeakRef<TZorbica_FI> ref(form);
  bool vetoed = false;
  form->CallAfter([&] {
    form->Close();
    vetoed = ref.get() && form->Rendering();
  });
  form->Render->Click();
  EXPECT_TRUE(vetoed);
  pumpFor(200);
  EXPECT_FALSE(ref.get());
  form = new TZorbica_FI;  // for TearDown
}

TEST_F(ZrbForm, CanvasSizeSetsTheFormAndGreyStepsAreClamped) {
  form->PictureSize->SetValue(300);
  form->Iter->SetValue(2000);
  form->Steps->SetText("300");  // typed, the field not yet left
  form->Render->Click();
  EXPECT_EQ(form->GetSize(), wxSize(500, 500));
  EXPECT_EQ(form->Img->Picture().width(), 300);
  EXPECT_EQ(form->Steps->Text(), "255");
  bool grey = false;
  for (auto px : form->Img->Picture().rgbPixels()) grey |= px != paint::kWhite && px != paint::kBlack;
  EXPECT_TRUE(grey);

  form->Vd->SetText("abc");
  form->Render->Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].find("'abc'"), std::string::npos);
  form->Vd->SetText("-3,7");
  form->Iter->SetText("-5");
  form->Render->Click();
  EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(ZrbForm, SavesAndLoadsTheDataFileAndThePicture) {
  form->Proces->SetItemIndex(2);
  form->Iter->SetValue(5000);
  form->Render->Click();
  std::string base = (dir / "data").string();
  dialogs.saves = {forms::FileChoice{base, int(SaveFormat::Data)}, forms::FileChoice{base, int(SaveFormat::Bmp)}};
  form->Menu->Choose(menuItem("Save"));
  form->Menu->Choose(menuItem("Save"));
  EXPECT_EQ(readFile(base + ".txt"), "2\r\n-4\r\n2,1\r\n-3,7\r\n5000\r\n100\r\n0\r\n0\r\nPower\r\n800\r\n");
  paint::Bitmap back = imageio::readBmp(base + ".bmp");
  EXPECT_TRUE(back.toRgb32() == form->Img->Picture());

  std::ofstream(base + "2.txt", std::ios::binary)
      << "1,5\r\n-1\r\n0.5\r\n2\r\n20000000\r\n120\r\n10\r\n300\r\nPaul Bourke\r\n500\r\n";
  std::ofstream(base + "3.txt", std::ios::binary) << "9\r\n9\r\n9\r\n9\r\nx\r\n";
  std::ofstream(base + "4.txt", std::ios::binary) << "1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\npower\r\n1\r\n";
  dialogs.opens = {forms::FileChoice{base + "2.txt", 1}, forms::FileChoice{base + "3.txt", 1},
                   forms::FileChoice{base + "4.txt", 1}};
  paint::Bitmap before = form->Img->Picture();
  form->Menu->Choose(menuItem("Load"));
  EXPECT_EQ(form->Va->Text(), "1,5");
  EXPECT_EQ(form->Iter->Value(), 10000000);  // clamped to the range
  EXPECT_EQ(form->Steps->Value(), 255);
  EXPECT_EQ(form->Proces->ItemIndex(), 1);
  EXPECT_EQ(form->PictureSize->Value(), 500);
  EXPECT_TRUE(form->Img->Picture() == before);  // loading does not render

  form->Menu->Choose(menuItem("Load"));  // a bad line: the error box, the lines before it taken
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].find("Line 5"), std::string::npos);
  EXPECT_EQ(form->Va->Text(), "9");
  EXPECT_EQ(form->Iter->Value(), 10000000);
  form->Menu->Choose(menuItem("Load"));  // other letter case: the process stays
  EXPECT_EQ(form->Proces->ItemIndex(), 1);
  EXPECT_EQ(form->Va->Text(), "1");
}

// Save through the keyboard: F10 opens "File", Down twice and Return take "Save".
TEST_F(ZrbForm, SavesThePictureAsAGreyPngEqualToTheBmp) {
  form->Iter->SetValue(20000);
  form->Steps->SetValue(8);
  forms::testing::xdotoolClick(form->Render);
  ASSERT_TRUE(wxglue::test::waitUntil([&] { return form->Img->Picture().pixel(280, 347) != paint::kWhite; }));
  const std::string base = (dir / "picture").string();
  dialogs.saves = {forms::FileChoice{base, int(SaveFormat::Png)}, forms::FileChoice{base, int(SaveFormat::Bmp)}};
  for (const char* ext : {".png", ".bmp"}) {
    forms::testing::xdotoolKey("F10");
    pumpFor(200);
    forms::testing::xdotoolKey("Down Down");
    pumpFor(100);
    forms::testing::xdotoolKey("Return");
    ASSERT_TRUE(wxglue::test::waitUntil([&] { return fs::exists(base + ext); })) << ext;
  }
  EXPECT_EQ(dialogs.filters[0], "Picture (BMP)|*.bmp|Picture (PNG)|*.png|Datafile (TXT)|*.txt");
  const figures::test::RgbImage stored = figures::test::readPngRgb(base + ".png");
  const paint::Bitmap png = figures::test::toBitmap(stored);
  EXPECT_TRUE(stored.grey());
  EXPECT_TRUE(png == form->Img->Picture());
  EXPECT_TRUE(png == imageio::readBmp(base + ".bmp").toRgb32());
  EXPECT_TRUE(dialogs.messages.empty());
  // a typed known extension decides over the entry; another one is refused, with the file and why
  const std::string typedPng = (dir / "typed.png").string(), jpeg = (dir / "picture.jpg").string();
  dialogs.saves = {forms::FileChoice{typedPng, int(SaveFormat::Bmp)}, forms::FileChoice{jpeg, int(SaveFormat::Bmp)}};
  for (const std::function<bool()>& done : std::vector<std::function<bool()>>{
           [&] { return fs::exists(typedPng); }, [&] { return !dialogs.messages.empty(); }}) {
    forms::testing::xdotoolKey("F10");
    pumpFor(200);
    forms::testing::xdotoolKey("Down Down");
    pumpFor(100);
    forms::testing::xdotoolKey("Return");
    ASSERT_TRUE(wxglue::test::waitUntil(done));
  }
  EXPECT_TRUE(figures::test::toBitmap(figures::test::readPngRgb(typedPng)) == form->Img->Picture());
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"The picture was not written to " + jpeg +
                                                       ": only names ending in .bmp, .png or .txt can be saved."});
  EXPECT_FALSE(fs::exists(jpeg));
  EXPECT_FALSE(fs::exists(jpeg + ".bmp"));
}

TEST_F(ZrbForm, NegativeIterationsTypedAndEnteredAreRefusedBeforeAnyPoint) {
  forms::testing::typeInto(form->Iter->TextControl(), "-5");
  ASSERT_TRUE(wxglue::test::waitUntil([&] { return form->Iter->Text() == "-5"; }));
  forms::testing::xdotoolKey("Return");
  ASSERT_TRUE(wxglue::test::waitUntil([&] { return !dialogs.messages.empty(); }));
  EXPECT_NE(dialogs.messages[0].find("-5"), std::string::npos) << dialogs.messages[0];
  for (auto px : form->Img->Picture().rgbPixels()) ASSERT_EQ(px, paint::kWhite);
}

// Load through the keyboard (F10 opens "File", Down and Return take its first item, "Load").
TEST_F(ZrbForm, ABadDataFileLineKeepsTheFieldsReadBeforeIt) {
  const std::string bad = (dir / "bad.txt").string(), cut = (dir / "cut.txt").string();
  std::ofstream(bad, std::ios::binary) << "1\r\n2\r\n3\r\n4\r\nxyz\r\n120\r\n10\r\n5\r\nPower\r\n500\r\n";
  std::ofstream(cut, std::ios::binary) << "5\r\n6\r\n7\r\n8\r\n2000\r\n150\r\n20";
  dialogs.opens = {forms::FileChoice{bad, 1}, forms::FileChoice{cut, 1}};
  const std::string expected[2][10] = {{"1", "2", "3", "4", "100000", "100", "0", "0", "0", "800"},
                                       {"5", "6", "7", "8", "2000", "150", "20", "0", "0", "800"}};
  for (std::size_t k = 0; k < 2; ++k) {
    loadByKeys();
    ASSERT_TRUE(wxglue::test::waitUntil([&] { return dialogs.messages.size() == k + 1; })) << k;
    EXPECT_NE(dialogs.messages[k].find(k == 0 ? "Line 5" : "Line 8"), std::string::npos) << dialogs.messages[k];
    const std::string got[10] = {
        form->Va->Text(),         form->Vb->Text(),    form->Vc->Text(),
        form->Vd->Text(),         form->Iter->Text(),  form->Size->Text(),
        form->Randomizer->Text(), form->Steps->Text(), std::to_string(form->Proces->ItemIndex()),
        form->PictureSize->Text()};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], expected[k][i]) << "file " << k << " line " << i + 1;
  }
}

// A number line whose bytes are not UTF-8 (FF FE before "12" on line 5), loaded through the keyboard:
// the toolkit's message box holds the line's message, those bytes shown as U+FFFD.
TEST_F(ZrbForm, ANumberLineThatIsNotUtf8IsNamedInTheMessageBox) {
  forms::testing::ToolkitDialogs boxes;
  const std::string file = ZRB_FIXTURES "/non-utf8-number-line.txt";
  boxes.opens = {forms::FileChoice{file, 1}};
  loadByKeys();
  ASSERT_TRUE(wxglue::test::waitUntil([&] { return boxes.shown.size() == 2; }));
  EXPECT_EQ(boxes.shown[1].text, "Line 5 of \"" + file +
                                     "\": '\xEF\xBF\xBD\xEF\xBF\xBD"
                                     "12' is not a valid integer value.");
  EXPECT_EQ(form->Vd->Text(), "-3,7");
}

// From the keyboard: every Tab stop shows that it has the focus (the arrows of a number field are
// none), and Up and Down in a number field step it by its increment within its range, with real keys.
TEST_F(ZrbForm, EveryTabStopShowsTheFocusAndUpAndDownStepANumberField) {
  // the four coefficients, the four numbers, the process, the canvas size, Render: and back
  EXPECT_TRUE(forms::testing::tabStopsShowTheFocus(form->Va, 11));
  struct Step {
    forms::SpinEdit* field;
    const char *from, *up, *down;
  };
  for (const Step& s : {Step{form->Iter, "100000", "101000", "100000"}, Step{form->Steps, "255", "255", "254"},
                        Step{form->Size, "-3", "2", "-3"}}) {
    s.field->SetText(s.from);
    EXPECT_TRUE(forms::testing::arrowKeysStep(
        s.field->TextControl(), [&] { return s.field->Text(); }, s.up, s.down))
        << s.from;
  }
}

// A canvas larger than the screen: the form stays inside the screen's work area and the canvas
// scrolls inside it, down and to the right with the real mouse wheel; the view then shows the part
// of the picture it has scrolled to.
TEST_F(ZrbForm, AHugeCanvasScrollsInsideAFormThatStaysOnTheScreen) {
  form->PictureSize->SetValue(10000);
  form->Size->SetValue(2000);
  form->Render->Click();
  ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
  ASSERT_EQ(form->Img->Picture().width(), 10000);
  const wxRect area = wxDisplay(0u).GetClientArea();
  EXPECT_TRUE(area.Contains(form->GetRect())) << form->GetRect().width << "x" << form->GetRect().height;
  ASSERT_TRUE(wxglue::test::waitUntil([&] {
    const wxRect r = wxglue::test::screenRect(form->View);
    return !r.IsEmpty() && area.Contains(r);
  }));
  const wxPoint middle = wxglue::test::screenRect(form->View).GetPosition() + form->View->GetClientSize() / 2;
  // shows the picture from its point `from` on, but for a margin where scroll bars may lie over it
  const auto showsPictureFrom = [&](wxPoint from) {
    const wxSize shown = form->View->GetClientSize() - wxSize(40, 40);
    const wxImage screen = wxglue::test::screenImage(wxRect(wxglue::test::screenRect(form->View).GetPosition(), shown));
    if (screen.GetSize() != shown) return false;
    for (int y = 0; y < shown.y; ++y)
      for (int x = 0; x < shown.x; ++x) {
        const paint::Color c = form->Img->Picture().pixel(from.x + x, from.y + y);
        if (screen.GetRed(x, y) != paint::red(c) || screen.GetGreen(x, y) != paint::green(c)) return false;
      }
    return true;
  };
  for (const char* wheel : {"5", "7"}) {  // down, right
    const wxPoint before = form->View->CalcUnscrolledPosition(wxPoint(0, 0));
    const std::string cmd = "xdotool mousemove " + std::to_string(middle.x) + " " + std::to_string(middle.y) +
                            " click --repeat 40 " + wheel;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(wxglue::test::waitUntil([&] {
      const wxPoint now = form->View->CalcUnscrolledPosition(wxPoint(0, 0));
      return *wheel == '5' ? now.y > before.y + 1000 : now.x > before.x + 1000;
    })) << "the wheel did not scroll the canvas";
    EXPECT_TRUE(wxglue::test::waitUntil([&] { return showsPictureFrom(form->View->CalcUnscrolledPosition({0, 0})); }));
  }
  // the part compared holds the figure, not white alone
  const wxPoint from = form->View->CalcUnscrolledPosition(wxPoint(0, 0));
  int black = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x) black += form->Img->Picture().pixel(from.x + x, from.y + y) == paint::kBlack;
  EXPECT_GT(black, 20);
}

// Damaged and impossible data files loaded through File > Load: each message names the file and
// the reason and quotes no more than a readable excerpt of a bad line; the fields from the bad line
// on and the picture stay as they were (the lines before it are taken, as loading fills the fields
// line by line). The fuzz regressions, the fixtures of damaged text and files made here.
TEST_F(ZrbForm, EveryDamagedDataFileIsRefusedNamingTheFileAndTheReason) {
  const std::string regressions = FUZZ_REGRESSIONS;
  const std::string tooLarge = (dir / "large.txt").string(), badEighth = (dir / "bad-eighth.txt").string();
  std::ofstream(tooLarge, std::ios::binary) << std::string(70000, '7');
  std::ofstream(badEighth, std::ios::binary) << "1\r\n2\r\n3\r\n4\r\n500\r\n120\r\n10\r\n"
                                             << std::string(3000, '\x01') << "\r\nPower\r\n500\r\n";
  struct Case {
    std::string path;
    const char* reason;
    int badLine;  // the first line not taken
  };
  const Case cases[] = {
      {ZRB_FIXTURES "/random-bytes.txt", "' is not a valid integer value.", 5},
      {ZRB_FIXTURES "/non-utf8-number-line.txt", "' is not a valid integer value.", 5},
      {regressions + "/zrb_fields/nul-inside-a-coefficient.txt", "'' is not a valid integer value.", 5},
      {regressions + "/textlines/first-line-starts-with-feff.txt", "'' is not a valid integer value.", 5},
      {regressions + "/numbers/leading-zeros-between-tabs.txt", "'' is not a valid integer value.", 5},
      {regressions + "/slc/two-byte-order-marks.slc", "'-60,512' is not a valid integer value.", 6},
      {badEighth, "…' is not a valid integer value.", 8},
      {tooLarge, "is too large", 1},
      {(dir / "missing.txt").string(), "No such file or directory", 1},
      {dir.string(), "Is a directory", 1},
  };
  form->Iter->SetValue(20000);
  form->Render->Click();
  const paint::Bitmap picture = form->Img->Picture();
  // what lines 5 to 10 set
  const auto fieldsOfLines5To10 = [&] {
    return std::array<std::string, 6>{form->Iter->Text(),
                                      form->Size->Text(),
                                      form->Randomizer->Text(),
                                      form->Steps->Text(),
                                      std::to_string(form->Proces->ItemIndex()),
                                      form->PictureSize->Text()};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::array<std::string, 6> numbers = fieldsOfLines5To10();
    const std::size_t messages = dialogs.messages.size();
    dialogs.opens = {forms::FileChoice{c.path, 1}};
    loadByKeys();
    ASSERT_TRUE(wxglue::test::waitUntil([&] { return dialogs.messages.size() == messages + 1; }));
    const std::string& m = dialogs.messages.back();
    EXPECT_NE(m.find("\"" + c.path + "\""), std::string::npos) << m;
    EXPECT_NE(m.find(c.reason), std::string::npos) << m;
    if (c.badLine > 1) {
      EXPECT_NE(m.find("Line " + std::to_string(c.badLine) + " of"), std::string::npos) << m;
    }
    // readable: UTF-8 without control characters, and short
    EXPECT_EQ(forms::str(forms::u8(m)), m);
    EXPECT_TRUE(std::none_of(m.begin(), m.end(), [](char ch) { return (unsigned char)ch < 0x20; })) << m;
    EXPECT_LT(m.size(), c.path.size() + 200) << m;
    const std::array<std::string, 6> now = fieldsOfLines5To10();
    for (int line = std::max(c.badLine, 5); line <= 10; ++line)
      EXPECT_EQ(now[std::size_t(line - 5)], numbers[std::size_t(line - 5)]) << "line " << line;
    EXPECT_TRUE(form->Img->Picture() == picture) << "loading renders nothing";
  }
}

}  // namespace
}  // namespace zrbproject
