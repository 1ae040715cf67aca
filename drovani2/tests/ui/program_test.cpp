// The real program under Xvfb, driven as a person would: xdotool clicks at the controls' places on
// the screen, typed keys and drags; effects waited for by polling; pictures compared on their
// pixels and exported files read back by libpng, libjpeg, libtiff and ghostscript.
//
// Sections, in order:
//   input                        keys, waits for mapped windows, clicks and drags
//   the program                  the frame, the view, its pictures, fresh documents, deflation,
//                                the environment that starts the program once for all tests
//   start-up and menus           the first document, the menus from the keyboard, check marks
//   the tiling                   deflation generation by generation, the Penrose sets
//   zooming                      dragged rectangles, zoom out, cancelling, the limits
//   commands and their states    disabled switches, every accelerator, every toolbar button
//   colour settings              the colour dialog and its stripe width
//   exports                      PNG, JPEG, TIFF, SVG, PostScript, the clipboard, printing
//   files and windows            save and open, closing and keys during a deflation, scrolling
//   About box and help           the link, the help page; then main
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include <wx/clipbrd.h>
#include <wx/docview.h>
#include <wx/filename.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/prntbase.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include "docview/color_button.h"
#include "docview/services.h"
#include "drovani2/dvx_file.h"
#include "drovani2/res/resources.h"
#include "drovani2/tiling_painter.h"
#include "drovani2/ui/background_paint.h"
#include "drovani2/ui/color_settings_dlg.h"
#include "drovani2/ui/drovani2_app.h"
#include "drovani2/ui/drovani2_view.h"
#include "drovani2/ui/main_frame.h"
#include "picturesave/picturesave.h"
#include "testing/files.h"
#include "testing/pictures.h"
#include "testing/pixels.h"
#include "wxglue/image.h"
#include "wxglue/test_env.h"
#include "wxglue/test_input.h"

namespace fs = std::filesystem;
using namespace drovani2;
using namespace drovani2::res;
using wxglue::test::dialogs;
using wxglue::test::waitUntil;

namespace {

fs::path g_tmp;
std::vector<std::string> g_messages;
const auto kLong = std::chrono::seconds(30);
using wxglue::test::runPumping;  // a shell command (xdotool, xclip, gs) while this process answers its windows

// ------------------------------------------------------------------ input

// Types keys (xdotool key names) into the top-level window whose title matches.
void keys(const std::string& names, const std::string& window = "^Drovani 2$") {
  const std::string cmd = "w=$(xdotool search --onlyvisible --name '" + window +
                          "' | head -n 1); [ -n \"$w\" ] && xdotool windowfocus --sync $w && xdotool key --delay 40 " +
                          names;
  ASSERT_EQ(runPumping(cmd), 0) << cmd;
}

// The window with that title is mapped on the X server (not only shown for the toolkit) where the
// toolkit placed it.
bool mapped(const std::string& title, wxWindow* w = nullptr) {
  const std::string file = (g_tmp / "geometry.txt").string();
  if (runPumping("xdotool search --onlyvisible --name '" + title + "' getwindowgeometry --shell > " + file) != 0)
    return false;
  if (!w) return true;
  std::ifstream in(file);
  std::string line;
  int x = -1, y = -1;
  while (std::getline(in, line)) {
    if (line.rfind("X=", 0) == 0) x = std::stoi(line.substr(2));
    if (line.rfind("Y=", 0) == 0) y = std::stoi(line.substr(2));
  }
  const wxPoint p = w->GetScreenPosition();
  return std::abs(x - p.x) <= 1 && std::abs(y - p.y) <= 1 && x > 0;
}

void moveTo(wxPoint screen) { ASSERT_TRUE(wxglue::test::moveTo(screen)); }
void clickIn(wxWindow* w, wxPoint client, int button = 1) { ASSERT_TRUE(wxglue::test::clickIn(w, client, button)); }
void clickCentre(wxWindow* w) { ASSERT_TRUE(wxglue::test::clickWindow(w)); }

// A button release delivered to the window itself. Used for the About box's link only: under this
// test's nested event loop a real click there does not arrive (by hand, with the program's own
// loop, it does).
void releaseOn(wxWindow* w) {
  wxMouseEvent e(wxEVT_LEFT_UP);
  e.SetPosition(wxPoint(w->GetClientSize().x / 2, w->GetClientSize().y / 2));
  e.SetEventObject(w);
  w->ProcessWindowEvent(e);
  wxglue::test::pumpEvents();
}

// ------------------------------------------------------------------ the program

CMainFrame* frame() { return theApp().mainFrame(); }
wxDocManager* manager() { return theApp().docManager(); }
CDrovani2View* view() { return dynamic_cast<CDrovani2View*>(manager()->GetCurrentView()); }
drovani2::CDrovani2Doc& doc() { return view()->doc(); }
wxWindow* canvas() { return view()->canvas(); }
docview::ToolBar* tb() { return frame()->m_wndToolBar; }

void clickTool(int id) { ASSERT_TRUE(wxglue::test::clickTool(tb(), id)) << "no button for " << id; }

// The view's picture as the screen shows it: a grab of the canvas's rectangle.
paint::Bitmap screenOfView() { return wxglue::fromWxImage(wxglue::test::screenImage(canvas()->GetScreenRect())); }

bool samePixels(const paint::Bitmap& a, const paint::Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height() || a.empty()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) return false;
  return true;
}

// The view's state drawn here and now, as the painting thread would draw it.
paint::Bitmap directPaint() {
  const wxSize client = canvas()->GetClientSize();
  paint::Bitmap direct(client.x, client.y);
  direct.fill(paint::kWhite);
  paint::DC dc(direct);
  view()->OnPrepareDC(dc);
  drovani2::TilingPainter(doc()).OnDraw(dc, view()->clientRect());
  return direct;
}

double meanDifference(const paint::Bitmap& a, const paint::Bitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const paint::Color p = a.pixel(x, y), q = b.pixel(x, y);
      for (int s = 0; s < 24; s += 8) sum += std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF));
    }
  return sum / (3.0 * a.width() * a.height());
}

int countDark(const paint::Bitmap& b) {
  int n = 0;
  for (std::uint32_t px : b.rgbPixels()) n += ((px & 0xFF) + ((px >> 8) & 0xFF) + ((px >> 16) & 0xFF)) < 384;
  return n;
}

// The picture is drawn on the view's painting thread: waits until the window shows the present
// state.
bool pictureCurrent() {
  return waitUntil(
      [] {
        canvas()->Update();
        return view()->pictureCurrent();
      },
      kLong);
}

// The view as last painted, once its picture shows the present state.
const paint::Bitmap& shown() {
  wxglue::test::pumpEvents();
  EXPECT_TRUE(pictureCurrent());
  canvas()->Update();
  wxglue::test::pumpEvents();
  return view()->canvas()->backBuffer();
}

// What another program finds on the clipboard (xclip asks this process for it).
bool clipboardOffersPng() {
  const std::string file = (g_tmp / "targets.txt").string();
  if (runPumping("xclip -selection clipboard -t TARGETS -o > " + file + " 2>/dev/null") != 0) return false;
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str().find("image/png") != std::string::npos;
}
void clearClipboard() { runPumping("printf x | xclip -selection clipboard -i"); }

bool enabled(int id) { return frame()->isCommandEnabled(id); }
// A menu item's check mark (GTK's own state of the item).
bool menuChecked(const wxMenuItem* item) { return item && item->IsCheckable() && item->IsChecked(); }

// A fresh window holding a kite (the generator's first value 0 draws the dart; the kite is put
// in by its command so that each test starts from the same tiling).
void freshDocument() {
  dialogs().clear();
  manager()->CloseDocuments(true);
  wxglue::test::pumpEvents();
  CDrovani2Document::s_firstPatchDraw = 0;
  manager()->CreateNewDocument();
  ASSERT_TRUE(waitUntil([] { return view() && view()->canvas()->backBuffer().width() > 0; }, kLong));
  g_messages.clear();
}

void waitDeflated(std::size_t count) {
  ASSERT_TRUE(waitUntil([&] { return doc().IsDeflateEnabled() && doc().CurrentCount() == count; }, kLong))
      << "count " << doc().CurrentCount() << ", expected " << count;
}

// Deflates n times through Ctrl+D, each time waiting for the worker's result.
void deflate(int n) {
  for (int i = 0; i < n; ++i) {
    const std::size_t before = doc().CurrentCount();
    keys("ctrl+d");
    ASSERT_TRUE(waitUntil([&] { return doc().IsDeflateEnabled() && doc().CurrentCount() != before; }, kLong));
  }
}

std::string lastMessage() { return g_messages.empty() ? std::string() : g_messages.back(); }

// The exports' chooser answers what `answer` gives (nothing: cancelled); the title and the filter
// it was shown with are kept.
std::string g_exportTitle, g_exportFilter;
void answerExport(std::function<std::optional<picturesave::Choice>()> answer) {
  picturesave::setChooser(
      [answer](wxWindow*, const std::string& title, const std::string& filter, const std::string&, bool) {
        g_exportTitle = title;
        g_exportFilter = filter;
        return answer();
      });
}

void screenshot(const std::string& name) {
  if (const char* dir = std::getenv("DROVANI2_TEST_SHOTS")) {
    wxglue::test::pumpEvents();
    if (view()) pictureCurrent();
    runPumping("import -window root " + (fs::path(dir) / (name + ".png")).string());
  }
}

const char* const kFormerProfileText = "[drovani2]\n[drovani2/Recent File List]\nfile1=/home/someone/a.dvx\n";
fs::path formerProfile() {
  return g_tmp / "config" / "Local AppWizard-Generated Applications" / "Local AppWizard-Generated Applications.conf";
}

class ProgramEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    tmp_ = std::make_unique<figures::test::TempDir>("drovani2-program");
    g_tmp = tmp_->path();
    setenv("XDG_CONFIG_HOME", (g_tmp / "config").c_str(), 1);
    // the settings of an earlier version, under the class library's default key
    fs::create_directories(formerProfile().parent_path());
    std::ofstream(formerProfile()) << kFormerProfileText;
    docview::setMessageHook([](const wxString& text, long) {
      g_messages.push_back(text.utf8_string());
      return wxOK;
    });
    CDrovani2Document::s_firstPatchDraw = 0;
  }
  void TearDown() override { tmp_.reset(); }

 private:
  std::unique_ptr<figures::test::TempDir> tmp_;
};

}  // namespace

// ------------------------------------------------------------------ start-up and menus

// The settings live under the program's name; an earlier version's recent files are taken over, and
// its file is left as it was.
TEST(Program, KeepsItsSettingsUnderItsOwnNameWithTheFormerRecentFiles) {
  const auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read(g_tmp / "config" / "drovani2" / "drovani2.conf"), kFormerProfileText);
  EXPECT_EQ(read(formerProfile()), kFormerProfileText);
  ASSERT_GE(manager()->GetHistoryFilesCount(), 1u);
  EXPECT_EQ(manager()->GetHistoryFile(0), "/home/someone/a.dvx");
}

TEST(Program, StartsWithADocumentFittedAndCentredInZoomInMode) {
  ASSERT_TRUE(waitUntil([] { return view() && view()->canvas()->backBuffer().width() > 0; }, kLong));
  wxMenuBar* bar = frame()->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 5u);  // menu 129
  EXPECT_EQ(bar->GetMenuLabel(0), "&File");
  EXPECT_EQ(bar->GetMenuLabel(3), "&Window");
  // one status pane, "Ready"
  ASSERT_EQ(frame()->GetStatusBar()->GetFieldsCount(), 1);
  EXPECT_EQ(frame()->GetStatusBar()->GetStatusText(0), "Ready");
  // the page fills the tighter direction of the client area, in the middle of it
  const wxSize client = canvas()->GetClientSize();
  const int side = std::min(client.x, client.y);
  EXPECT_EQ(view()->deviceTotal().cx, side);
  EXPECT_EQ(view()->deviceTotal().cy, side);
  EXPECT_FLOAT_EQ(view()->scale(), float(side) / 28000.0f);
  EXPECT_EQ(view()->PageToDevice({0, 0}).x, (client.x - side) / 2);
  EXPECT_EQ(view()->PageToDevice({0, 0}).y, (client.y - side) / 2);
  EXPECT_FALSE(view()->horizontalBar()->IsShown());
  EXPECT_FALSE(view()->verticalBar()->IsShown());
  EXPECT_EQ(doc().m_nMouseMode, 2);
  EXPECT_EQ(view()->zoomMode(), 1);
  EXPECT_EQ(view()->cursorId(), kCurZoomIn);
  EXPECT_TRUE(tb()->isChecked(kCmdZoomInMode) || waitUntil([] { return tb()->isChecked(kCmdZoomInMode); }));
  EXPECT_FALSE(enabled(docview::kCmdEditUndo));
  // the menus show the toolbar's images beside the matching commands; a command with a state shows
  // its check mark instead
  for (int id : {int(kCmdDeflate), int(kCmdColorSettings), int(docview::kCmdEditCopy)}) {
    wxMenuItem* item = bar->FindItem(docview::menuId(id, false));
    ASSERT_TRUE(item) << id;
    EXPECT_TRUE(item->GetBitmap().IsOk()) << id;
  }
  EXPECT_FALSE(bar->FindItem(docview::menuId(kCmdClear, false))->GetBitmap().IsOk());
  screenshot("startup");
}

TEST(Program, EveryTopLevelMenuOpensFromTheKeyboard) {
  freshDocument();
  std::vector<wxString> opened;
  auto record = [&](wxMenuEvent& e) {
    e.Skip();
    if (e.GetMenu())
      for (size_t i = 0; i < frame()->GetMenuBar()->GetMenuCount(); ++i)
        if (frame()->GetMenuBar()->GetMenu(i) == e.GetMenu())
          opened.push_back(frame()->GetMenuBar()->GetMenuLabelText(i));
  };
  frame()->Bind(wxEVT_MENU_OPEN, record);
  for (const char* k : {"alt+f", "alt+e", "alt+v", "alt+w", "alt+h"}) {
    const std::size_t before = opened.size();
    keys(k);
    EXPECT_TRUE(waitUntil([&] { return opened.size() > before; })) << k;
    keys("Escape");
  }
  frame()->Unbind(wxEVT_MENU_OPEN, record);
  EXPECT_EQ(opened, (std::vector<wxString>{"File", "Edit", "View", "Window", "Help"}));
  // an item chosen in a submenu: File, Clear and Insert Tile, Kite
  keys("alt+f t k");
  EXPECT_TRUE(waitUntil([] { return doc().CurrentCount() == 2 && doc().Current()[0].m_nKind == 0; }));
}

TEST(Program, WithoutADocumentTheMenuIsTheShortOne) {
  freshDocument();
  keys("alt+f c");  // File, Close
  ASSERT_TRUE(waitUntil([] { return manager()->GetDocuments().empty(); }));
  ASSERT_TRUE(waitUntil([] { return frame()->GetMenuBar()->GetMenuCount() == 3; }));
  EXPECT_EQ(frame()->GetMenuBar()->GetMenuLabel(2), "&Help");
  EXPECT_TRUE(frame()->GetMenuBar()->FindItem(docview::menuId(docview::kCmdFileNew, false))->GetBitmap().IsOk());
  keys("ctrl+n");
  ASSERT_TRUE(waitUntil([] { return view() != nullptr && frame()->GetMenuBar()->GetMenuCount() == 5; }));
}

// The View menu as GTK shows it: each switch of the toolbar is a check item whose mark follows
// the state, read from the open menu's own widgets.
TEST(Program, TheViewMenuShowsEachSwitchWithItsCheckMark) {
  using GetType = unsigned long (*)();
  auto checkType = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_check_menu_item_get_type"));
  auto isA = reinterpret_cast<int (*)(void*, unsigned long)>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
  auto active = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_check_menu_item_get_active"));
  auto mappedWidget = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
  ASSERT_TRUE(checkType && isA && active && mappedWidget);
  freshDocument();
  keys("ctrl+3");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  const int ids[] = {kCmdZoomInMode,  kCmdZoomOutMode, kCmdSetP1,       kCmdSetP2,         kCmdSetP3,
                     kCmdBorderLines, kCmdMiddleLines, kCmdRedConwayP2, kCmdGreenConwayP2, kCmdGreenConwayP3};
  // the marks of the open View menu, or an empty string while it is not open or an item is no check item
  auto marks = [&] {
    std::string out;
    wxMenuBar* bar = frame()->GetMenuBar();
    for (int id : ids) {
      wxMenuItem* item = bar->FindItem(docview::menuId(id, false));
      void* w = item ? item->GetMenuItem() : nullptr;
      if (!w || !isA(w, checkType()) || !mappedWidget(w)) return std::string();
      out += active(w) ? '1' : '0';
    }
    return out;
  };
  struct Case {
    const char* keys;
    const char* want;  // in the order of ids
  } cases[] = {
      // a new document: zoom-in mode, P2, border lines
      {"", "1001010000"},
      {"3 o ctrl+b ctrl+m ctrl+r", "0100101100"},
      {"1 i ctrl+b ctrl+g", "1010011110"},
  };
  int n = 0;
  for (const Case& c : cases) {
    if (*c.keys) keys(c.keys);
    keys("alt+v");
    EXPECT_TRUE(waitUntil([&] { return marks() == c.want; })) << c.keys << ": " << marks();
    screenshot("view-menu-" + std::to_string(n++));
    keys("Escape");
    ASSERT_TRUE(waitUntil([&] { return marks().empty(); }));
  }
}

// ------------------------------------------------------------------ the tiling

TEST(Program, TheSunDeflatesFiveTimesGenerationByGeneration) {
  freshDocument();
  keys("ctrl+3");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  // a generation of x kind-0 and y kind-1 halves becomes 2x + y and x + y
  std::size_t x = 10, y = 0;
  for (int g = 1; g <= 5; ++g) {
    const std::size_t nx = 2 * x + y, ny = x + y;
    x = nx, y = ny;
    keys("ctrl+d");
    waitDeflated(x + y);
    std::size_t kind0 = 0;
    {
      auto lock = doc().Lock();
      for (const auto& t : doc().Current()) kind0 += t.m_nKind == 0;
    }
    EXPECT_EQ(kind0, x) << "generation " << g;
  }
  EXPECT_EQ(x + y, 1440u);
  // the view shows the new generation: more ink than the sun had
  EXPECT_GT(countDark(shown()), 2000);
}

TEST(Program, TheSetKeysSwitchTheDrawingAndTheButtons) {
  freshDocument();
  keys("ctrl+3");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  deflate(2);
  ASSERT_EQ(doc().CurrentCount(), 80u);
  const paint::Bitmap p2 = shown();
  keys("1");
  ASSERT_TRUE(waitUntil([] { return doc().m_nSet == 1; }));
  const paint::Bitmap p1 = shown();
  screenshot("P1");
  keys("3");
  ASSERT_TRUE(waitUntil([] { return doc().m_nSet == 3; }));
  const paint::Bitmap p3 = shown();
  screenshot("P3");
  keys("2");
  ASSERT_TRUE(waitUntil([] { return doc().m_nSet == 2; }));
  screenshot("P2");
  EXPECT_FALSE(samePixels(p1, p2));
  EXPECT_FALSE(samePixels(p3, p2));
  EXPECT_FALSE(samePixels(p1, p3));
  EXPECT_TRUE(samePixels(shown(), p2));  // the list is untouched
  EXPECT_EQ(doc().CurrentCount(), 80u);
  EXPECT_TRUE(waitUntil([] { return tb()->isChecked(kCmdSetP2) && !tb()->isChecked(kCmdSetP1); }));
}

// ------------------------------------------------------------------ zooming

TEST(Program, ADraggedRectangleFillsTheWindowInItsTighterDirection) {
  freshDocument();
  const wxSize client = canvas()->GetClientSize();
  const wxPoint a(client.x / 2 - 120, client.y / 2 - 40), b(client.x / 2 + 80, client.y / 2 + 60);
  const paint::Point la = view()->DeviceToPage({a.x, a.y}), lb = view()->DeviceToPage({b.x, b.y});
  moveTo(canvas()->ClientToScreen(a));
  ASSERT_EQ(runPumping("xdotool mousedown 1"), 0);
  // each step once the view has seen the one before: its band then ends where the pointer is
  for (int k = 1; k <= 4; ++k) {
    const wxPoint step(a.x + (b.x - a.x) * k / 4, a.y + (b.y - a.y) * k / 4);
    const paint::Point corner = view()->DeviceToPage({step.x, step.y});
    moveTo(canvas()->ClientToScreen(step));
    ASSERT_TRUE(waitUntil([&] {
      const paint::Rect& band = view()->dragRect();
      return view()->dragging() && band.right == corner.x && band.bottom == corner.y;
    })) << "step "
        << k << ": the band ends at " << view()->dragRect().right << "," << view()->dragRect().bottom << ", not at "
        << corner.x << "," << corner.y;
  }
  // the rubber band is drawn over the tiling while the button is held
  const paint::Bitmap during = shown();
  EXPECT_NE(during.pixel(b.x, (a.y + b.y) / 2) & 0xFFFFFF, paint::kWhite);
  ASSERT_EQ(runPumping("xdotool mouseup 1"), 0);
  ASSERT_TRUE(waitUntil([] { return !view()->dragging(); }));
  const wxSize zoomedClient = canvas()->GetClientSize();  // the scroll bars take their share now
  const float want = std::min(float(client.x + 1) / float(lb.x - la.x), float(client.y + 1) / float(lb.y - la.y));
  EXPECT_FLOAT_EQ(view()->scale(), want);
  // the rectangle's centre is in the middle of the window
  const paint::Point c = view()->PageToDevice({(la.x + lb.x) / 2, (la.y + lb.y) / 2});
  EXPECT_NEAR(c.x, zoomedClient.x / 2, 2);
  EXPECT_NEAR(c.y, zoomedClient.y / 2, 2);
  // the page is larger than the window now: real scroll bars follow the zoom
  EXPECT_TRUE(view()->horizontalBar()->IsShown());
  EXPECT_TRUE(view()->verticalBar()->IsShown());
  EXPECT_EQ(view()->horizontalBar()->GetRange(), view()->deviceTotal().cx);
  EXPECT_EQ(view()->horizontalBar()->GetThumbPosition(), view()->scrollPosition().x);
  // a click on the scroll bar's arrow end moves the view by one line
  const paint::Point before = view()->scrollPosition();
  wxScrollBar* v = view()->verticalBar();
  clickIn(v, wxPoint(v->GetClientSize().x / 2, v->GetClientSize().y - 4));
  EXPECT_TRUE(waitUntil([&] { return view()->scrollPosition().y != before.y; }));
  EXPECT_EQ(v->GetThumbPosition(), view()->scrollPosition().y);
}

TEST(Program, AClickInZoomOutModeDividesTheScaleAndCentresOnThePoint) {
  freshDocument();
  const float fitted = view()->scale();
  keys("plus plus plus plus");
  const float zoomed = fitted * 1.25f * 1.25f * 1.25f * 1.25f;
  ASSERT_TRUE(waitUntil([&] { return std::abs(view()->scale() - zoomed) < 1e-6f; }))
      << view()->scale() << " " << zoomed;
  keys("o");
  ASSERT_TRUE(waitUntil([] { return view()->zoomMode() == 2 && doc().m_nMouseMode == 3; }));
  EXPECT_EQ(view()->cursorId(), kCurZoomOut);
  const wxSize client = canvas()->GetClientSize();
  const wxPoint at(client.x / 2 + 60, client.y / 2 + 30);
  const paint::Point page = view()->DeviceToPage({at.x, at.y});
  const float before = view()->scale();
  clickIn(canvas(), at);
  ASSERT_TRUE(waitUntil([&] { return view()->scale() < before; }));
  EXPECT_FLOAT_EQ(view()->scale(), before / 1.25f);
  const paint::Point c = view()->PageToDevice(page);
  EXPECT_NEAR(c.x, client.x / 2, 2);
  EXPECT_NEAR(c.y, client.y / 2, 2);
  keys("minus");
  EXPECT_TRUE(waitUntil([&] { return std::abs(view()->scale() - before / 1.25f / 1.25f) < 1e-7f; }));
  keys("space");
  const wxSize whole = canvas()->GetParent()->GetClientSize();  // without the scroll bars
  EXPECT_TRUE(waitUntil([&] { return view()->deviceTotal().cy == std::min(whole.x, whole.y); }));
  keys("i");
  EXPECT_TRUE(waitUntil([] { return view()->zoomMode() == 1 && view()->cursorId() == kCurZoomIn; }));
}

TEST(Program, ARightClickCancelsADragThenTurnsZoomingOff) {
  freshDocument();
  const float scale = view()->scale();
  const wxSize client = canvas()->GetClientSize();
  moveTo(canvas()->ClientToScreen(wxPoint(client.x / 3, client.y / 3)));
  ASSERT_EQ(runPumping("xdotool mousedown 1"), 0);
  moveTo(canvas()->ClientToScreen(wxPoint(client.x / 2, client.y / 2)));
  ASSERT_TRUE(waitUntil([] { return view()->dragging(); }));
  ASSERT_EQ(runPumping("xdotool click 3"), 0);
  ASSERT_TRUE(waitUntil([] { return !view()->dragging(); }));
  ASSERT_EQ(runPumping("xdotool mouseup 1"), 0);
  EXPECT_EQ(view()->scale(), scale);
  EXPECT_EQ(view()->zoomMode(), 1);  // the first right-click only ended the drag
  clickIn(canvas(), wxPoint(client.x / 2, client.y / 2), 3);
  ASSERT_TRUE(waitUntil([] { return view()->zoomMode() == 0; }));
  // the mode command still shows checked, while clicks no longer zoom
  EXPECT_EQ(doc().m_nMouseMode, 2);
  EXPECT_TRUE(waitUntil([] { return tb()->isChecked(kCmdZoomInMode); }));
  clickIn(canvas(), wxPoint(client.x / 2, client.y / 2));
  EXPECT_EQ(view()->scale(), scale);
  clickTool(kCmdZoomInMode);
  EXPECT_TRUE(waitUntil([] { return view()->zoomMode() == 1; }));
  clickIn(canvas(), wxPoint(client.x / 2, client.y / 2));
  EXPECT_TRUE(waitUntil([&] { return std::abs(view()->scale() - scale * 1.25f) < 1e-7f; }));
}

TEST(Program, ZoomStopsAtItsLimits) {
  freshDocument();
  for (int i = 0; i < 60; ++i) view()->ZoomIn(nullptr, 1.25f);
  EXPECT_EQ(view()->scale(), CZoomView::kMaxScale);
  EXPECT_EQ(view()->deviceTotal().cx, 28000 * 3000);
  for (int i = 0; i < 140; ++i) view()->ZoomOut(nullptr, 1.25f);
  EXPECT_EQ(view()->scale(), CZoomView::kMinScale);
  const paint::Bitmap& b = shown();  // a page below one pixel still paints
  EXPECT_EQ(b.width(), canvas()->GetClientSize().x);
}

TEST(Program, FittingAnEmptyClientAreaKeepsTheScale) {
  freshDocument();
  keys("plus");
  const float scale = view()->scale();
  // a collapsed window: no client area at all
  wxWindow* host = canvas()->GetParent();
  const wxSize old = host->GetSize();
  host->SetSize(wxSize(old.x, 0));
  ASSERT_TRUE(view()->ZoomToFit());
  EXPECT_EQ(view()->scale(), scale);
  const paint::Point p = view()->DeviceToPage({10, 10});  // conversions still work
  EXPECT_EQ(view()->PageToDevice(p).x, 10);
  host->SetSize(old);
  keys("space");
  EXPECT_TRUE(waitUntil([&] { return view()->scale() != scale; }));
}

// ------------------------------------------------------------------ commands and their states

TEST(Program, WithAnEmptyTilingTheDisplaySwitchesAreDisabled) {
  freshDocument();
  keys("ctrl+l");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 0; }));
  for (int id : {kCmdBorderLines, kCmdMiddleLines, kCmdFill, kCmdRhombs, kCmdRedConwayP2, kCmdGreenConwayP2,
                 kCmdGreenConwayP3, kCmdRedConwayP3, kCmdDeflate})
    EXPECT_FALSE(enabled(id)) << id;
  for (int id : {kCmdSetP1, kCmdSetP2, kCmdSetP3, kCmdZoomIn, kCmdZoomOut, kCmdZoomToFit, kCmdColorSettings,
                 kCmdZoomInMode, kCmdZoomOutMode})
    EXPECT_TRUE(enabled(id)) << id;
  EXPECT_TRUE(waitUntil([] { return !tb()->GetToolEnabled(kCmdBorderLines); }));
  EXPECT_TRUE(tb()->GetToolEnabled(kCmdSetP1));
  // an empty paint does not block the next insert and deflation
  keys("ctrl+2");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 2; }));
  deflate(1);
  EXPECT_EQ(doc().CurrentCount(), 6u);
  keys("1");
  ASSERT_TRUE(waitUntil([] { return doc().m_nSet == 1; }));
  EXPECT_FALSE(enabled(kCmdMiddleLines));  // no middle lines in P1
  EXPECT_TRUE(enabled(kCmdBorderLines));
}

TEST(Program, EveryAcceleratorDoesItsCommand) {
  freshDocument();
  const struct {
    const char* key;
    std::size_t count;
    int firstKind;
  } inserts[] = {{"ctrl+1", 2, 1},  {"ctrl+2", 2, 0},   {"ctrl+3", 10, 0},  {"ctrl+4", 10, 1}, {"ctrl+5", 6, -1},
                 {"ctrl+6", 8, -1}, {"ctrl+7", 10, -1}, {"ctrl+8", 10, -1}, {"ctrl+9", 10, -1}};
  for (const auto& i : inserts) {
    keys("ctrl+l");
    ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 0; }));
    keys(i.key);
    EXPECT_TRUE(waitUntil([&] { return doc().CurrentCount() == i.count; })) << i.key << " " << doc().CurrentCount();
    if (i.firstKind >= 0) {
      EXPECT_EQ(doc().Current()[0].m_nKind, i.firstKind) << i.key;
    }
    // each insert fits the page to the window again
    EXPECT_EQ(view()->deviceTotal().cy, std::min(canvas()->GetClientSize().x, canvas()->GetClientSize().y));
  }
  // Ctrl+1 the dart, Ctrl+2 the kite: the dart's halves are of kind 1
  keys("ctrl+1");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 2 && doc().Current()[0].m_nKind == 1; }));
  keys("ctrl+2");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 2 && doc().Current()[0].m_nKind == 0; }));
  // the switches toggle once per press
  const struct {
    const char* key;
    int drovani2::DocumentSettings::*member;
  } switches[] = {{"ctrl+b", &drovani2::DocumentSettings::m_bBorderLines},
                  {"ctrl+m", &drovani2::DocumentSettings::m_bMiddleLines},
                  {"ctrl+r", &drovani2::DocumentSettings::m_bRedConwayP2},
                  {"ctrl+g", &drovani2::DocumentSettings::m_bGreenConwayP2}};
  for (const auto& s : switches) {
    const int before = doc().*s.member;
    keys(s.key);
    EXPECT_TRUE(waitUntil([&] { return doc().*s.member == 1 - before; })) << s.key;
    wxglue::test::pumpEvents();
    EXPECT_EQ(doc().*s.member, 1 - before) << s.key;
  }
  // Ctrl+Insert copies like Ctrl+C (with the view focused by a click, as a person would)
  clickCentre(canvas());
  clearClipboard();
  ASSERT_TRUE(waitUntil([] { return !clipboardOffersPng(); }));
  keys("ctrl+Insert");
  EXPECT_TRUE(waitUntil([] { return clipboardOffersPng(); })) << lastMessage() << " " << enabled(docview::kCmdEditCopy);
  // the keys that have no command do nothing, and the program goes on
  keys("ctrl+v ctrl+x ctrl+z alt+BackSpace shift+Delete shift+Insert F6 shift+F6");
  EXPECT_EQ(doc().CurrentCount(), 2u);
}

// The toolbar: every button clicked at its place on the screen, each effect checked.
TEST(Program, EveryToolbarButtonDoesItsCommand) {
  freshDocument();
  keys("ctrl+3");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  const struct {
    int id;
    int drovani2::DocumentSettings::*member;
  } switches[] = {{kCmdBorderLines, &drovani2::DocumentSettings::m_bBorderLines},
                  {kCmdMiddleLines, &drovani2::DocumentSettings::m_bMiddleLines},
                  {kCmdFill, &drovani2::DocumentSettings::m_bFill},
                  {kCmdRedConwayP2, &drovani2::DocumentSettings::m_bRedConwayP2},
                  {kCmdGreenConwayP2, &drovani2::DocumentSettings::m_bGreenConwayP2},
                  {kCmdGreenConwayP3, &drovani2::DocumentSettings::m_bGreenConwayP3},
                  {kCmdRedConwayP3, &drovani2::DocumentSettings::m_bRedConwayP3}};
  for (const auto& s : switches) {
    const int before = doc().*s.member;
    const paint::Bitmap was = shown();
    clickTool(s.id);
    EXPECT_TRUE(waitUntil([&] { return doc().*s.member == 1 - before; })) << s.id;
    EXPECT_TRUE(waitUntil([&] { return tb()->isChecked(s.id) == (before == 0); })) << s.id;
    EXPECT_FALSE(samePixels(shown(), was)) << s.id;
  }
  for (int id : {kCmdSetP1, kCmdSetP3, kCmdSetP2}) {
    clickTool(id);
    EXPECT_TRUE(waitUntil([&] { return doc().m_nSet == (id == kCmdSetP1 ? 1 : id == kCmdSetP2 ? 2 : 3); })) << id;
  }
  clickTool(kCmdZoomOutMode);
  EXPECT_TRUE(waitUntil([] { return doc().m_nMouseMode == 3 && view()->zoomMode() == 2; }));
  clickTool(kCmdZoomInMode);
  EXPECT_TRUE(waitUntil([] { return doc().m_nMouseMode == 2 && view()->zoomMode() == 1; }));
  view()->ZoomIn(nullptr, 2.0f);
  clickTool(kCmdZoomToFit);
  EXPECT_TRUE(waitUntil([] { return !view()->horizontalBar()->IsShown(); }));
  clickTool(kCmdDeflate);
  waitDeflated(30);
  EXPECT_TRUE(waitUntil([] { return tb()->GetToolEnabled(kCmdDeflate); }));
  // Copy, Print, colour settings, About, New, Open, Save
  clearClipboard();
  ASSERT_TRUE(waitUntil([] { return !clipboardOffersPng(); }));
  clickTool(docview::kCmdEditCopy);
  EXPECT_TRUE(waitUntil([] { return clipboardOffersPng(); }));
  const std::string pdf = (g_tmp / "button.pdf").string();
  CDrovani2View::s_printToFile = [&](std::string& p) {
    p = pdf;
    return true;
  };
  clickTool(docview::kCmdPrint);
  EXPECT_TRUE(waitUntil([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }));
  // a page that cannot be written says why
  const std::string nowhere = (g_tmp / "missing" / "button.pdf").string();
  CDrovani2View::s_printToFile = [&](std::string& p) {
    p = nowhere;
    return true;
  };
  g_messages.clear();
  clickTool(docview::kCmdPrint);
  EXPECT_TRUE(waitUntil([] { return !g_messages.empty(); }));
  EXPECT_EQ(g_messages,
            std::vector<std::string>{"The page could not be printed to " + nowhere + ": cannot create " + nowhere});
  CDrovani2View::s_printToFile = nullptr;
  dialogs().push(wxID_CANCEL);
  clickTool(kCmdColorSettings);
  EXPECT_TRUE(waitUntil([] { return dialogs().pending() == 0; }));
  dialogs().push(wxID_OK);
  clickTool(docview::kCmdAppAbout);
  EXPECT_TRUE(waitUntil([] { return dialogs().pending() == 0; }));
  EXPECT_EQ(dialogs().seen().back(), "About Drovani 2");
  const std::size_t docs = manager()->GetDocuments().size();
  clickTool(docview::kCmdFileNew);
  EXPECT_TRUE(waitUntil([&] { return manager()->GetDocuments().size() == docs + 1; }));
  dialogs().push(wxID_CANCEL);  // the open dialog
  clickTool(docview::kCmdFileOpen);
  EXPECT_TRUE(waitUntil([] { return dialogs().pending() == 0; }));
  dialogs().push(wxID_CANCEL);  // a new document's save asks for a name
  clickTool(docview::kCmdFileSave);
  EXPECT_TRUE(waitUntil([] { return dialogs().pending() == 0; }));
  EXPECT_EQ(manager()->GetDocuments().size(), docs + 1);
}

// ------------------------------------------------------------------ colour settings

TEST(Program, TheColourDialogShowsTheTruncatedStripeWidthAndMovesItsNumberWithTheSlider) {
  freshDocument();
  ASSERT_TRUE(pictureCurrent());  // nothing reads the settings while this one is set
  doc().m_dStripeWidth = 4.7;
  const drovani2::DocumentSettings before = doc();
  bool checked = false;
  // the dialog really shows; while it runs, it is driven through the screen
  dialogs().push([&](wxDialog* d) {
    d->CallAfter([&, d] {
      auto* dlg = static_cast<CColorSettingsDlg*>(d);
      ASSERT_TRUE(waitUntil([&] { return dlg->IsShownOnScreen() && mapped("^Dialog$", dlg); }));
      EXPECT_EQ(dlg->GetTitle(), "Dialog");
      EXPECT_EQ(dlg->m_wndWidthLabel->GetLabel(), "4");
      EXPECT_EQ(dlg->m_sliderWidth->GetValue(), 4);
      EXPECT_EQ(dlg->m_sliderWidth->GetMin(), 1);
      EXPECT_EQ(dlg->m_sliderWidth->GetMax(), 30);
      EXPECT_EQ(dlg->m_btnBorder->colorRef(), before.m_crBorder);
      EXPECT_EQ(dlg->m_btnFill2->colorRef(), before.m_crFill2);
      screenshot("colour-dialog");
      // the slider moves with the keyboard; its number follows at once
      clickIn(dlg->m_sliderWidth, wxPoint(2, dlg->m_sliderWidth->GetClientSize().y / 2));
      keys("End", "^Dialog$");
      EXPECT_TRUE(waitUntil([&] { return dlg->m_wndWidthLabel->GetLabel() == "30"; }));
      keys("Home Right Right Right Right", "^Dialog$");
      EXPECT_TRUE(waitUntil([&] { return dlg->m_wndWidthLabel->GetLabel() == "5"; }));
      // the border colour from the popup: red
      clickCentre(dlg->m_btnBorder);
      ASSERT_TRUE(waitUntil([&] { return dlg->m_btnBorder->popup() && dlg->m_btnBorder->popup()->IsShownOnScreen(); }));
      screenshot("colour-popup");
      wxWindow* swatch = dlg->m_btnBorder->popup()->GetChildren()[0]->GetChildren()[13];  // (255, 0, 0)
      clickCentre(swatch);
      EXPECT_TRUE(waitUntil([&] { return dlg->m_btnBorder->colorRef() == drovani2::Rgb(255, 0, 0); }));
      // "Other..." leads to the colour dialog
      docview::ColorButton::s_chooseColour = [](wxWindow*, wxColour& c) {
        c = wxColour(1, 2, 3);
        return true;
      };
      clickCentre(dlg->m_btnFill1);
      ASSERT_TRUE(waitUntil([&] { return dlg->m_btnFill1->popup() && dlg->m_btnFill1->popup()->IsShownOnScreen(); }));
      wxWindow* other = dlg->m_btnFill1->popup()->GetChildren()[0]->GetChildren().back();
      clickCentre(other);
      EXPECT_TRUE(waitUntil([&] { return dlg->m_btnFill1->colorRef() == drovani2::Rgb(1, 2, 3); }));
      clickCentre(dlg->FindWindow(wxID_OK));
      checked = true;
    });
    return wxID_NONE;
  });
  keys("p");
  ASSERT_TRUE(waitUntil(
      [&] { return checked && !wxTheApp->GetTopWindow()->IsBeingDeleted() && dialogs().pending() == 0; }, kLong));
  ASSERT_TRUE(waitUntil([] { return doc().m_dStripeWidth == 5.0; }));
  EXPECT_EQ(doc().m_crBorder, drovani2::Rgb(255, 0, 0));
  EXPECT_EQ(doc().m_crFill1, drovani2::Rgb(1, 2, 3));
  EXPECT_EQ(doc().m_crFill2, before.m_crFill2);

  // "Cancel" changes nothing
  const drovani2::DocumentSettings after = doc();
  dialogs().push([](wxDialog* d) {
    auto* dlg = static_cast<CColorSettingsDlg*>(d);
    dlg->m_btnRedP3->setColorRef(drovani2::Rgb(9, 9, 9));
    return wxID_CANCEL;
  });
  keys("p");
  ASSERT_TRUE(waitUntil([] { return dialogs().pending() == 0; }));
  EXPECT_EQ(static_cast<const drovani2::DocumentSettings&>(doc()), after);
  docview::ColorButton::s_chooseColour = nullptr;
}

// ------------------------------------------------------------------ exports

TEST(Program, SaveAsImageWritesTheViewAsPngJpegAndTiff) {
  freshDocument();
  keys("ctrl+3");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  deflate(2);
  ASSERT_EQ(doc().CurrentCount(), 80u);
  keys("ctrl+f");  // not an accelerator: nothing happens
  // the toolbar has the keyboard focus: the view is exported all the same
  tb()->SetFocus();
  const paint::Bitmap view = shown();
  const paint::Bitmap screen = screenOfView();
  ASSERT_TRUE(samePixels(view, screen));
  struct Case {
    const char* name;
    paint::Bitmap (*read)(const std::filesystem::path&);
    bool exact;
  };
  for (const Case& c :
       {Case{"tiling.png", figures::test::readPng, true}, Case{"tiling.JPEG", figures::test::readJpeg, false},
        Case{"tiling.tif", figures::test::readTiff, true}}) {
    const std::string path = (g_tmp / c.name).string();
    answerExport([&] { return picturesave::Choice{path, 0}; });
    keys("ctrl+e");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(path) && doc().m_bExportImage == 0; })) << c.name;
    EXPECT_EQ(g_exportTitle, "Save as Image");
    EXPECT_EQ(g_exportFilter,
              "PNG File (*.png)|*.png|JPEG File (*.jpg)|*.jpg|TIFF File (*.tif)|*.tif|SVG File (*.svg)|*.svg");
    const paint::Bitmap got = c.read(path);
    ASSERT_EQ(got.width(), view.width()) << c.name;
    ASSERT_EQ(got.height(), view.height()) << c.name;
    if (c.exact) EXPECT_TRUE(samePixels(got, screen)) << c.name;
    else EXPECT_LT(meanDifference(got, screen), 4.0) << c.name;
  }
  // a name the picture writers do not know is refused, with the reason
  const std::string bmp = (g_tmp / "tiling.bmp").string();
  answerExport([&] { return picturesave::Choice{bmp, 0}; });
  keys("ctrl+e");
  ASSERT_TRUE(waitUntil([] { return !g_messages.empty(); }));
  EXPECT_NE(lastMessage().find("not written"), std::string::npos) << lastMessage();
  EXPECT_NE(lastMessage().find(bmp), std::string::npos);
  EXPECT_FALSE(fs::exists(bmp));
  EXPECT_EQ(doc().m_bExportImage, 0);
  // a picture that cannot be written: told, and the program goes on
  const std::string nowhere = (g_tmp / "missing" / "tiling.png").string();
  answerExport([&] { return picturesave::Choice{nowhere, 0}; });
  g_messages.clear();
  keys("ctrl+e");
  ASSERT_TRUE(waitUntil([] { return !g_messages.empty(); }));
  EXPECT_NE(lastMessage().find("missing"), std::string::npos) << lastMessage();
  keys("ctrl+d");
  waitDeflated(210);
  // cancelling the dialog changes nothing
  answerExport([] { return std::optional<picturesave::Choice>(); });
  keys("ctrl+e");
  EXPECT_EQ(doc().m_bExportImage, 0);
}

// A name typed without an extension: the filter chosen in the dialog decides the format and the
// extension added; a file of the longer name is not replaced without asking.
TEST(Program, SaveAsImageTakesTheFormatOfTheChosenFilterForANameWithoutExtension) {
  freshDocument();
  keys("ctrl+3");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  const auto isSvg = [](const std::string& path) {
    return runPumping("xmllint --noout --xpath '/*[local-name()=\"svg\"]' " + path + " > /dev/null 2>&1") == 0;
  };
  const auto readable = [](paint::Bitmap (*read)(const std::filesystem::path&)) {
    return [read](const std::string& path) { return !read(path).empty(); };
  };
  struct Case {
    int filter;
    const char *typed, *written;
    std::function<bool(const std::string&)> read;
  };
  const std::vector<Case> cases{{0, "dpng", "dpng.png", readable(figures::test::readPng)},
                                {1, "djpg", "djpg.jpg", readable(figures::test::readJpeg)},
                                {2, "dtif", "dtif.tif", readable(figures::test::readTiff)},
                                {3, "dsvg2", "dsvg2.svg", isSvg},
                                // a name with an extension the writers know keeps it, and its format
                                {3, "named.png", "named.png", readable(figures::test::readPng)}};
  for (const Case& c : cases) {
    answerExport([&] { return picturesave::Choice{(g_tmp / c.typed).string(), c.filter}; });
    const std::string path = (g_tmp / c.written).string();
    keys("ctrl+e");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(path) && doc().m_bExportImage == 0; })) << c.written;
    EXPECT_TRUE(c.read(path)) << c.written;
    if (c.filter != 0) {
      EXPECT_FALSE(fs::exists(g_tmp / (std::string(c.typed) + ".png"))) << c.typed;
    }
  }
  EXPECT_EQ(lastMessage(), "");
  // "dpng.png" is there now: asked about, and No goes back to the dialog, which is cancelled
  int asked = 0;
  answerExport([&] {
    return ++asked == 1 ? std::optional(picturesave::Choice{(g_tmp / "dpng").string(), 0}) : std::nullopt;
  });
  { std::ofstream(g_tmp / "dpng.png") << "kept"; }
  keys("ctrl+e");
  ASSERT_TRUE(waitUntil([&] { return asked == 2; }));
  EXPECT_EQ(lastMessage(), "A file named \"dpng.png\" already exists. Do you want to replace it?");
  EXPECT_EQ(doc().m_bExportImage, 0);
  std::ifstream in(g_tmp / "dpng.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  picturesave::setChooser({});
}

TEST(Program, SaveAsPostScriptFromTheMenuWritesWhatGhostscriptDraws) {
  freshDocument();
  keys("ctrl+3");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  deflate(2);
  ASSERT_EQ(doc().CurrentCount(), 80u);
  const std::string ps = (g_tmp / "tiling.ps").string();
  answerExport([&] { return picturesave::Choice{ps, 0}; });
  keys("alt+f s s Return");  // File, the second item with the mnemonic S: Save as PostScript
  ASSERT_TRUE(waitUntil([&] { return fs::exists(ps) && doc().m_bExportPostScript == 0; }));
  EXPECT_EQ(g_exportFilter, "PostScript File (*.ps)|*.ps");
  EXPECT_EQ(g_exportTitle, "Save as PostScript");
  std::ifstream in(ps);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().rfind("%!PS-Adobe-2.0\n", 0), 0u);
  EXPECT_NE(text.str().find("showpage\n"), std::string::npos);
  const std::string png = (g_tmp / "ps.png").string();
  ASSERT_EQ(
      runPumping("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r72 -sPAPERSIZE=a4 -sOutputFile=" + png + " " + ps),
      0);
  const paint::Bitmap page = figures::test::readPng(png);
  ASSERT_EQ(page.width(), 595);
  // the tiling lies on the 560-point square at the top left
  int inside = 0, outside = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const paint::Color c = page.pixel(x, y);
      if ((c & 0xFF) > 128) continue;
      (x < 562 && y < 562 ? inside : outside)++;
    }
  EXPECT_GT(inside, 500);
  EXPECT_EQ(outside, 0);
  // a second repaint does not write it again
  const auto stamp = fs::last_write_time(ps);
  fs::remove(ps);
  view()->invalidate();
  shown();
  EXPECT_FALSE(fs::exists(ps));
  (void)stamp;

  // a file that cannot be created: told with its path, the lock released, the program going on
  const std::string nowhere = (g_tmp / "missing" / "tiling.ps").string();
  answerExport([&] { return picturesave::Choice{nowhere, 0}; });
  g_messages.clear();
  keys("alt+f s s Return");
  ASSERT_TRUE(waitUntil([] { return !g_messages.empty(); }));
  EXPECT_NE(lastMessage().find(nowhere), std::string::npos) << lastMessage();
  EXPECT_EQ(doc().m_bExportPostScript, 0);
  {
    std::unique_lock lock(*doc().Lock().release(), std::adopt_lock);  // the lock is free
  }
  keys("ctrl+d");
  waitDeflated(210);
  picturesave::setChooser({});
}

// Save as Image with an .svg name, from the menu: the figures of the view as the PostScript export
// of the same view has them, rendered alike by rsvg-convert and ghostscript.
TEST(Program, SaveAsImageWithAnSvgNameWritesTheFiguresOfThePostScriptFile) {
  freshDocument();
  keys("ctrl+3");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  deflate(3);
  // fills and wide arcs: a file's hairlines are drawn a pixel wide by one renderer only
  doc().m_bFill = 1;
  doc().m_dStripeWidth = 40;
  keys("3 ctrl+m ctrl+r ctrl+g");
  ASSERT_TRUE(waitUntil([] { return doc().m_nSet == 3 && doc().m_bGreenConwayP2 == 1; }));
  const std::string ps = (g_tmp / "view.ps").string(), svg = (g_tmp / "view.svg").string();
  std::string next = ps;
  answerExport([&] { return picturesave::Choice{next, 0}; });
  keys("alt+f s s Return");  // File, Save as PostScript
  ASSERT_TRUE(waitUntil([&] { return fs::exists(ps) && doc().m_bExportPostScript == 0; }));
  next = svg;
  keys("alt+f e");  // File, Save as Image
  ASSERT_TRUE(waitUntil([&] { return fs::exists(svg) && doc().m_bExportImage == 0; }));
  picturesave::setChooser({});
  EXPECT_EQ(lastMessage(), "");
  EXPECT_EQ(runPumping("xmllint --noout " + svg), 0);
  paint::Bitmap a, b;
  ASSERT_TRUE(figures::test::renderVectorPages(ps, svg, (g_tmp / "page").string(), runPumping, a, b));
  const auto [inked, far] = figures::test::inkedAndFar(a, b);
  EXPECT_GT(inked, 20000);
  EXPECT_LT(far, inked / 1000) << inked;
  // the view goes on as before: a picture, no pending export
  EXPECT_TRUE(pictureCurrent());
}

TEST(Program, CopyImagePutsTheViewOnTheClipboard) {
  freshDocument();
  keys("ctrl+3");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  deflate(3);
  ASSERT_EQ(doc().CurrentCount(), 210u);
  keys("ctrl+g");
  ASSERT_TRUE(waitUntil([] { return doc().m_bGreenConwayP2 == 1; }));
  ASSERT_TRUE(pictureCurrent());
  const paint::Bitmap screen = screenOfView();
  ASSERT_TRUE(samePixels(screen, shown()));
  // the toolbar's own button: the toolbar is where the click went, the view is what is copied
  clickTool(docview::kCmdEditCopy);
  const std::string file = (g_tmp / "clip.png").string();
  ASSERT_TRUE(waitUntil([] { return clipboardOffersPng(); }));
  ASSERT_EQ(runPumping("xclip -selection clipboard -t image/png -o > " + file), 0);
  const paint::Bitmap pasted = figures::test::readPng(file);
  EXPECT_TRUE(samePixels(pasted, screen));
}

TEST(Program, PrintingWritesAPdfThatGhostscriptRendersAndRecordsThePrintFlag) {
  freshDocument();
  keys("ctrl+3");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  deflate(2);
  ASSERT_EQ(doc().CurrentCount(), 80u);
  EXPECT_EQ(doc().m_bPrintFlag, 0);
  const std::string pdf = (g_tmp / "page.pdf").string();
  CDrovani2View::s_printToFile = [&](std::string& p) {
    p = pdf;
    return true;
  };
  keys("ctrl+p");
  ASSERT_TRUE(waitUntil([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }));
  CDrovani2View::s_printToFile = nullptr;
  EXPECT_EQ(doc().m_bPrintFlag, 1);
  const std::string png = (g_tmp / "page.png").string();
  ASSERT_EQ(runPumping("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r100 -sOutputFile=" + png + " " + pdf), 0);
  const paint::Bitmap page = figures::test::readPng(png);
  ASSERT_GT(page.width(), 800);
  // The page shows what the window frames, scaled to the page and centred: the tiling's extent on
  // the screen, carried over by the fit worked out here, is its extent on the page.
  const paint::Bitmap& screen = shown();
  const auto extent = [](const paint::Bitmap& b) {
    paint::Rect r{b.width(), b.height(), -1, -1};
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x)
        if ((b.pixel(x, y) & 0xFF) <= 128)
          r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
    return r;
  };
  const paint::Rect shownExtent = extent(screen), printedExtent = extent(page);
  ASSERT_GT(shownExtent.width(), 100);
  const double s = std::min(double(page.width()) / screen.width(), double(page.height()) / screen.height());
  const double left = (page.width() - screen.width() * s) / 2, top = (page.height() - screen.height() * s) / 2;
  EXPECT_NEAR(printedExtent.left, left + shownExtent.left * s, 4);
  EXPECT_NEAR(printedExtent.right, left + shownExtent.right * s, 4);
  EXPECT_NEAR(printedExtent.top, top + shownExtent.top * s, 4);
  EXPECT_NEAR(printedExtent.bottom, top + shownExtent.bottom * s, 4);
  // the fitted tiling is centred on the page
  EXPECT_NEAR(printedExtent.left + printedExtent.right, page.width(), 8);
  // print preview at the view's zoom, then the file records the flag
  doc().m_bPrintFlag = 0;
  wxCommandEvent e(wxEVT_MENU, docview::kCmdPrintPreview);
  view()->ProcessEvent(e);
  wxFrame* preview = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* f = dynamic_cast<wxPreviewFrame*>(w)) preview = f;
    return preview && preview->IsShownOnScreen();
  }));
  screenshot("print-preview");
  preview->Close(true);
  wxglue::test::pumpEvents();
  EXPECT_EQ(doc().m_bPrintFlag, 1);
  const std::string dvx = (g_tmp / "printed.dvx").string();
  doc().SaveDvx(dvx);
  EXPECT_EQ(drovani2::DecodeDvx(drovani2::ReadDvxBytes(dvx)).settings.m_bPrintFlag, 1);
}

// The print dialog as GTK shows it (no answer of the test's): a person clicks its Preview button
// (GTK_RESPONSE_APPLY) once it shows, from a timer, since the dialog runs GTK's loop inside the key's
// handling. True when the button was clicked.
bool previewFromThePrintDialog() {
  bool clicked = false;
  wxTimer look;
  look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const wxRect r = wxglue::test::gtkDialogButtonScreenRect("GtkPrintUnixDialog", -10);
    if (clicked || r.IsEmpty()) return;
    clicked = true;
    screenshot("print-dialog");
    const wxPoint c(r.x + r.width / 2, r.y + r.height / 2);
    // not waited for: this process must go on handling the dialog's events meanwhile
    std::system(("xdotool mousemove --sync " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1 &").c_str());
  });
  look.Start(200);
  dialogs().push([](wxDialog*) { return wxID_NONE; });  // shown as it is
  keys("ctrl+p");
  waitUntil([&] { return clicked && dialogs().pending() == 0; }, kLong);
  return clicked;
}

// drovani2 has no preview command in its menus: the print dialog's Preview button is the way there
TEST(Program, ThePrintDialogsPreviewButtonOpensAPreviewThatAnswersClicks) {
  freshDocument();
  EXPECT_TRUE(wxglue::test::previewAnswersClicksAndCloses([] {
    const bool clicked = previewFromThePrintDialog();
    if (clicked) waitUntil([] { return wxglue::test::shownPreview() != nullptr; }, kLong);
    screenshot("print-dialog-preview");
    return clicked;
  }));
  EXPECT_EQ(dialogs().pending(), 0u);
}

// ------------------------------------------------------------------ files and windows

TEST(Program, SavedDocumentOpensAgainWithItsTilingAndSettings) {
  freshDocument();
  keys("ctrl+4");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  deflate(2);
  EXPECT_EQ(doc().CurrentCount(), 50u);  // ten dart halves: (0, 10), (10, 10), (30, 20)
  keys("3 ctrl+m");
  ASSERT_TRUE(waitUntil([] { return doc().m_nSet == 3 && doc().m_bMiddleLines == 1; }));
  const std::size_t count = doc().CurrentCount();
  const drovani2::DocumentSettings settings = doc();
  const std::string path = (g_tmp / "star.dvx").string();
  wxDocument* d = manager()->GetCurrentDocument();
  d->SetFilename(wxString::FromUTF8(path));
  d->SetDocumentSaved(true);
  d->Modify(true);
  keys("ctrl+s");
  ASSERT_TRUE(waitUntil([&] { return fs::exists(path); }));
  keys("alt+f c");
  ASSERT_TRUE(waitUntil([] { return manager()->GetDocuments().empty(); }));
  ASSERT_TRUE(manager()->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT));
  ASSERT_TRUE(waitUntil([] { return view() && view()->canvas()->backBuffer().width() > 0; }, kLong));
  EXPECT_EQ(doc().CurrentCount(), count);
  EXPECT_EQ(static_cast<const drovani2::DocumentSettings&>(doc()), settings);
  // the recent-file list holds it by its absolute path, and its entry opens it from the menu
  ASSERT_GE(manager()->GetHistoryFilesCount(), 1u);
  EXPECT_EQ(manager()->GetHistoryFile(0), wxString::FromUTF8(fs::absolute(path).string()));
  keys("alt+f c");
  ASSERT_TRUE(waitUntil([] { return manager()->GetDocuments().empty(); }));
  keys("alt+f 1");
  ASSERT_TRUE(waitUntil([] { return view() && view()->canvas()->backBuffer().width() > 0; }, kLong));
  EXPECT_EQ(doc().CurrentCount(), count);
  // a damaged file: the program's message, no document
  const std::string bad = (g_tmp / "bad.dvx").string();
  std::ofstream(bad, std::ios::binary) << "not a tiling";
  g_messages.clear();
  const std::size_t docs = manager()->GetDocuments().size();
  // while the message shows, no tab of the refused file stands behind it
  auto visible = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
  ASSERT_TRUE(visible);
  auto* client = dynamic_cast<wxMDIParentFrame*>(wxTheApp->GetTopWindow())->GetClientWindow();
  int tabsShown = -1;
  docview::setMessageHook([&](const wxString& text, long) {
    g_messages.push_back(text.utf8_string());
    tabsShown = 0;
    for (wxWindow* w : client->GetChildren())
      if (dynamic_cast<wxMDIChildFrame*>(w) && visible(w->GetHandle())) ++tabsShown;
    return wxOK;
  });
  EXPECT_FALSE(manager()->CreateDocument(wxString::FromUTF8(bad), wxDOC_SILENT));
  docview::setMessageHook([](const wxString& text, long) {
    g_messages.push_back(text.utf8_string());
    return wxOK;
  });
  EXPECT_FALSE(g_messages.empty());
  EXPECT_EQ(tabsShown, int(docs));
  EXPECT_EQ(manager()->GetDocuments().size(), docs);
}

// Damaged copies of a saved document, each opened from the recent-file list: the message names the
// file and what is wrong with it (or that no memory holds it), and the open document and the file
// stay as they were.
TEST(Program, ADamagedDocumentIsRefusedWithItsNameAndReasonAndTheOpenOneStays) {
  freshDocument();
  keys("ctrl+4");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  const std::string good = (g_tmp / "good.dvx").string();
  doc().SaveDvx(good);
  std::vector<std::uint8_t> saved;
  {
    std::ifstream in(good, std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_EQ(saved.size(), 922u);  // the header, a count of 10 and ten records
  deflate(1);
  keys("3");
  ASSERT_TRUE(waitUntil([] { return doc().m_nSet == 3; }));
  auto put = [](std::vector<std::uint8_t>& b, std::size_t at, const void* v, std::size_t n) {
    std::memcpy(b.data() + at, v, n);
  };
  auto u32 = [&](std::size_t at, std::uint32_t v) { return [=](std::vector<std::uint8_t>& b) { put(b, at, &v, 4); }; };
  auto f64 = [&](std::size_t at, double v) { return [=](std::vector<std::uint8_t>& b) { put(b, at, &v, 8); }; };
  const struct {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* reason;
  } cases[] = {
      {"empty", [](auto& b) { b.clear(); }, "it is shorter than a Drovani 2 document."},
      {"cut in the header", [](auto& b) { b.resize(100); }, "it is shorter than a Drovani 2 document."},
      {"text",
       [](auto& b) {
         b.assign({'n', 'o', 't', ' ', 'a', ' ', 't', 'i', 'l', 'i', 'n', 'g'});
       },
       "it is shorter than a Drovani 2 document."},
      {"set 4", u32(0, 4), "the Penrose set must be 1, 2 or 3."},
      {"list indices", u32(4, 7), "the list indices must be 0 and 1."},
      {"page width 0", u32(12, 0), "the page size is out of range."},
      {"NaN stripe width", f64(112, std::nan("")), "the stripe width is out of range."},
      {"a count past the records", [](auto& b) { b[120] = 11; }, "it holds fewer triangles than it says."},
      {"cut in the records", [](auto& b) { b.resize(b.size() - 40); }, "it holds fewer triangles than it says."},
      {"kind 2", u32(126, 2), "a triangle kind must be 0 or 1."},
      {"infinite corner", f64(138, HUGE_VAL), "a corner lies outside the page."},
      // four billion triangles, which the file (sparse) holds but no memory does
      {"a count beyond memory",
       [](auto& b) {
         b.resize(126);
         b[120] = b[121] = b[122] = b[123] = b[124] = b[125] = 0xFF;
       },
       nullptr},
  };
  wxDocument* open = manager()->GetCurrentDocument();
  const drovani2::DocumentSettings settings = doc();
  const TriangleList triangles = doc().Current();
  const std::size_t docs = manager()->GetDocuments().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (g_tmp / (std::string(c.what) + ".dvx")).string();
    std::vector<std::uint8_t> bytes = saved;
    c.damage(bytes);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!c.reason) fs::resize_file(path, 126 + std::uintmax_t(80) * 0xFFFFFFFFu);
    manager()->AddFileToHistory(wxString::FromUTF8(path));
    g_messages.clear();
    keys("alt+f 1");
    ASSERT_TRUE(waitUntil([] { return !g_messages.empty(); }, kLong));
    EXPECT_EQ(lastMessage(), c.reason ? "The file " + path + " is damaged or is not a Drovani 2 document: " + c.reason
                                      : "There is not enough memory to open the file " + path + ".");
    EXPECT_TRUE(waitUntil([&] { return manager()->GetDocuments().size() == docs; }));
    EXPECT_EQ(manager()->GetCurrentDocument(), open);
    EXPECT_EQ(static_cast<const drovani2::DocumentSettings&>(doc()), settings);
    EXPECT_EQ(doc().Current(), triangles);
    if (c.reason) {
      std::ifstream in(path, std::ios::binary);
      EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), bytes);
    }
    fs::remove(path);
  }
  EXPECT_EQ(g_messages.size(), 1u);
}

TEST(Program, SaveWritesTheNamedDocumentEveryTimeFromTheMenuAndCtrlS) {
  freshDocument();
  keys("ctrl+4");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  const std::string path = (g_tmp / "again.dvx").string();
  wxDocument* d = manager()->GetCurrentDocument();
  d->SetFilename(wxString::FromUTF8(path));
  d->SetDocumentSaved(true);
  auto savedCount = [&] {
    try {
      return drovani2::DecodeDvx(drovani2::ReadDvxBytes(path)).triangles.size();
    } catch (const std::exception&) {
      return std::size_t(0);
    }
  };
  // a deflation marks nothing: the named, unmodified document is written from the menu
  deflate(1);
  ASSERT_FALSE(d->IsModified());
  wxMenu* file = frame()->GetMenuBar()->GetMenu(0);
  wxMenuItem* save = file->FindItem(docview::menuId(docview::kCmdFileSave));
  ASSERT_TRUE(save);
  ASSERT_TRUE(wxglue::test::chooseMenuItem(save));
  EXPECT_TRUE(waitUntil([&] { return savedCount() == doc().CurrentCount(); })) << savedCount();
  // and again from its key, after another deflation
  deflate(1);
  ASSERT_FALSE(d->IsModified());
  keys("ctrl+s");
  EXPECT_TRUE(waitUntil([&] { return savedCount() == doc().CurrentCount(); })) << savedCount();
  EXPECT_TRUE(g_messages.empty()) << lastMessage();
}

TEST(Program, ClosingAWindowDuringADeflationReturnsAtOnceAndLosesNothing) {
  freshDocument();
  wxDocument* other = manager()->GetCurrentDocument();
  keys("ctrl+2");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 2; }));
  deflate(1);
  manager()->CreateNewDocument();
  ASSERT_TRUE(waitUntil(
      [&] { return manager()->GetCurrentDocument() != other && view() && view()->canvas()->backBuffer().width() > 0; },
      kLong));
  keys("ctrl+3");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  for (int g = 0; g < 11; ++g) {  // generation 11: 463 680 triangles
    ASSERT_TRUE(doc().OnDeflate());
    ASSERT_TRUE(waitUntil([] { return doc().IsDeflateEnabled(); }, kLong));
  }
  const std::string path = (g_tmp / "big.dvx").string();
  doc().SaveDvx(path);
  const auto bytes = fs::file_size(path);
  // The worker is held once its list is made until it is asked to stop, so the deflation is still in
  // flight when Close comes, however fast the machine. A Close that waited for the worker instead of
  // stopping it would wait for ever: then the worker is let go after 10 s, and the time below fails.
  static std::atomic<bool> held{false}, stopSeen{false}, release{false};
  held = stopSeen = release = false;
  drovani2::CDrovani2Doc::s_beforePublish = [](const std::function<bool()>& stopAsked) {
    held = true;
    while (!release && !(stopSeen = stopAsked())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  keys("ctrl+d");
  ASSERT_TRUE(waitUntil([] { return held.load(); }, kLong));
  std::jthread watchdog([](std::stop_token done) {  // lets the worker go on every way out of the test too
    for (int i = 0; i < 1000 && !done.stop_requested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    release = true;
  });
  // timed from the File menu's opening: xdotool's own start is no part of it on a loaded machine
  std::chrono::steady_clock::time_point start{};
  auto opened = [&](wxMenuEvent& e) {
    e.Skip();
    if (start == std::chrono::steady_clock::time_point{}) start = std::chrono::steady_clock::now();
  };
  frame()->Bind(wxEVT_MENU_OPEN, opened);
  keys("alt+f c");  // File, Close, while the worker runs
  ASSERT_TRUE(waitUntil([&] { return manager()->GetDocuments().size() == 1; }, kLong));
  frame()->Unbind(wxEVT_MENU_OPEN, opened);
  watchdog.request_stop();
  watchdog.join();
  drovani2::CDrovani2Doc::s_beforePublish = nullptr;  // the worker has ended with the document
  ASSERT_NE(start, std::chrono::steady_clock::time_point{});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.0);  // choosing and closing, not the deflation's seconds
  EXPECT_TRUE(stopSeen) << "Close did not ask the worker to stop";
  EXPECT_EQ(fs::file_size(path), bytes);
  ASSERT_EQ(manager()->GetCurrentDocument(), other);
  EXPECT_EQ(static_cast<CDrovani2Document*>(other)->tiling().CurrentCount(), 6u);
  deflate(1);
  EXPECT_EQ(doc().CurrentCount(), 16u);
}

// The picture is drawn off the UI thread: typed keys are acted on while a deflation runs and
// while the picture of the previous key is still being drawn; the picture that follows equals a
// paint of the new state done at once, and closing stops the picture in flight.
TEST(Program, KeysAreActedOnWhileAPictureAndADeflationAreInFlight) {
  freshDocument();
  keys("ctrl+3");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  for (int g = 0; g < 12; ++g) {  // generation 12: 1.2 million triangles
    ASSERT_TRUE(doc().OnDeflate());
    ASSERT_TRUE(waitUntil([] { return doc().IsDeflateEnabled(); }, kLong));
  }
  keys("3");
  ASSERT_TRUE(waitUntil([] { return doc().m_nSet == 3; }));
  ASSERT_TRUE(pictureCurrent());
  const std::uint64_t p3 = view()->pictureSerial();
  // The painting thread is held before each picture, and the worker before it publishes, until the
  // keys are in, so that a picture and a deflation are in flight whatever the machine's speed;
  // released on every way out of the test.
  static std::atomic<bool> held{false}, release{false};
  held = release = false;
  BackgroundPaint::s_beforePicture = [] {
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  drovani2::CDrovani2Doc::s_beforePublish = [](const std::function<bool()>&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  struct Release {
    ~Release() { release = true; }
  } releaseOnExit;
  keys("ctrl+d");  // the worker deflates to generation 13 meanwhile
  ASSERT_TRUE(waitUntil([] { return !doc().IsDeflateEnabled(); }));
  // "1" asks for a picture of P1, "2" comes before it is finished, then the zoom-out mode
  keys("1 2 o");
  ASSERT_TRUE(waitUntil([] { return doc().m_nSet == 2 && view()->zoomMode() == 2; }));
  EXPECT_TRUE(held) << "no picture was in flight";
  EXPECT_EQ(view()->pictureSerial(), p3) << "a key waited for a picture";
  EXPECT_FALSE(doc().IsDeflateEnabled()) << "a key waited for the worker";
  release = true;
  EXPECT_EQ(doc().m_nMouseMode, 3);
  EXPECT_EQ(view()->cursorId(), kCurZoomOut);
  if (std::getenv("DROVANI2_TEST_SHOTS"))  // the P3 picture while P2 is drawn
    runPumping("import -window root " + (fs::path(std::getenv("DROVANI2_TEST_SHOTS")) / "in-flight.png").string());
  // the toolbar and the menu show the new state while the worker still runs
  EXPECT_TRUE(waitUntil([] { return tb()->isChecked(kCmdSetP2) && tb()->isChecked(kCmdZoomOutMode); }));
  EXPECT_FALSE(tb()->isChecked(kCmdSetP3));
  wxMenuBar* bar = frame()->GetMenuBar();
  int opens = 0;
  auto record = [&](wxMenuEvent& e) {
    e.Skip();
    ++opens;
  };
  frame()->Bind(wxEVT_MENU_OPEN, record);
  keys("alt+v");
  ASSERT_TRUE(waitUntil([&] { return opens > 0; }));
  frame()->Unbind(wxEVT_MENU_OPEN, record);
  EXPECT_TRUE(waitUntil([&] {
    return menuChecked(bar->FindItem(docview::menuId(kCmdSetP2, false))) &&
           menuChecked(bar->FindItem(docview::menuId(kCmdZoomOutMode, false)));
  }));
  EXPECT_FALSE(menuChecked(bar->FindItem(docview::menuId(kCmdSetP3, false))));
  EXPECT_FALSE(menuChecked(bar->FindItem(docview::menuId(kCmdZoomInMode, false))));
  keys("Escape");
  // the picture that follows: generation 13 in P2, as a paint on this thread draws it
  waitDeflated(3178110);
  ASSERT_TRUE(pictureCurrent());
  const paint::Bitmap direct = directPaint();
  EXPECT_TRUE(samePixels(shown(), direct));
  EXPECT_TRUE(samePixels(screenOfView(), direct));
  // a mode key asks for no new picture
  const std::uint64_t serial = view()->wantSerial();
  keys("i");
  ASSERT_TRUE(waitUntil([] { return view()->zoomMode() == 1 && tb()->isChecked(kCmdZoomInMode); }));
  EXPECT_EQ(view()->wantSerial(), serial);
  EXPECT_TRUE(view()->pictureCurrent());
  // closing the window while a picture is drawn stops it: no painting thread is left
  keys("1");
  ASSERT_TRUE(waitUntil([] { return doc().m_nSet == 1 && !view()->paintingIdle(); }));
  ASSERT_GE(BackgroundPaint::liveThreads(), 1);
  keys("alt+f c");
  ASSERT_TRUE(waitUntil([] { return manager()->GetDocuments().empty(); }, kLong));
  EXPECT_EQ(BackgroundPaint::liveThreads(), 0);
  BackgroundPaint::s_beforePicture = nullptr;  // no painting thread or worker is left to read them
  drovani2::CDrovani2Doc::s_beforePublish = nullptr;
}

// A picture that cannot be finished (its thread is held back): the window goes on showing the
// last one, moved by the scrolling, and keys are still acted on; the picture follows once the
// thread goes on.
TEST(Program, WhileAPictureIsDrawnTheWindowShowsTheLastOneMovedByTheScrolling) {
  freshDocument();
  keys("ctrl+3");
  ASSERT_TRUE(waitUntil([] { return doc().CurrentCount() == 10; }));
  deflate(3);
  keys("plus plus plus");
  ASSERT_TRUE(waitUntil([] { return view()->verticalBar()->IsShown(); }));
  const paint::Bitmap before = shown();
  const paint::Point from = view()->scrollPosition();
  std::atomic<bool> held{false}, release{false};
  BackgroundPaint::s_beforePicture = [&] {
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  wxScrollBar* v = view()->verticalBar();
  clickIn(v, wxPoint(v->GetClientSize().x / 2, v->GetClientSize().y - 4));
  const bool scrolled = waitUntil([&] { return view()->scrollPosition().y > from.y; });
  const bool holding = waitUntil([&] { return held.load(); });
  keys("o");
  const bool acted = waitUntil([] { return view()->zoomMode() == 2; });
  canvas()->Update();
  const bool stale = !view()->pictureCurrent();
  const paint::Bitmap during = view()->canvas()->backBuffer();
  release = true;
  ASSERT_TRUE(waitUntil([] { return view()->paintingIdle(); }));
  BackgroundPaint::s_beforePicture = nullptr;
  ASSERT_TRUE(scrolled);
  ASSERT_TRUE(holding);
  EXPECT_TRUE(acted);
  EXPECT_TRUE(stale);
  const int dy = view()->scrollPosition().y - from.y;
  ASSERT_EQ(during.width(), before.width());
  int moved = 0, wrong = 0;
  for (int y = 0; y < during.height(); ++y)
    for (int x = 0; x < during.width(); ++x) {
      const paint::Color want = y + dy < before.height() ? before.pixel(x, y + dy) : paint::kWhite;
      ++((during.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF) ? moved : wrong);
    }
  EXPECT_EQ(wrong, 0) << "moved by " << dy;
  EXPECT_FALSE(samePixels(during, before));
  // the new picture: as a paint on this thread draws the scrolled view
  ASSERT_TRUE(pictureCurrent());
  const paint::Bitmap direct = directPaint();
  EXPECT_TRUE(samePixels(shown(), direct));
}

// ------------------------------------------------------------------ About box and help

TEST(Program, TheAboutBoxLinkOpensTheHelpPageAndTurnsPurple) {
  freshDocument();
  std::vector<wxString> opened;
  bool openWorks = true;
  CMainFrame::s_openUrl = [&](const wxString& url) {
    opened.push_back(url);
    return openWorks;
  };
  bool done = false;
  dialogs().push([&](wxDialog* d) {
    d->CallAfter([&, d] {
      auto* about = static_cast<CAboutDlg*>(d);
      // placed in the middle of the frame once the server has mapped it
      ASSERT_TRUE(waitUntil([&] { return about->IsShownOnScreen() && mapped("^About Drovani 2$", about); }));
      screenshot("about");
      CHyperlinkStatic* link = about->m_wndLink;
      EXPECT_TRUE(link->GetLabel().StartsWith("file://"));
      EXPECT_TRUE(link->GetLabel().EndsWith("drovani2.html"));
      // a failing open only beeps: the link stays blue
      openWorks = false;
      releaseOn(link);
      EXPECT_TRUE(waitUntil([&] { return opened.size() == 1; }));
      EXPECT_EQ(link->m_bVisited, 0);
      openWorks = true;
      releaseOn(link);
      EXPECT_TRUE(waitUntil([&] { return link->m_bVisited == 1; }));
      EXPECT_EQ(opened.back(), link->GetLabel());
      screenshot("about-visited");
      clickCentre(about->FindWindow(wxID_OK));
      done = true;
    });
    return wxID_NONE;
  });
  // Opened from the event loop: a box opened inside the toolbar's or the menu's own click keeps
  // GTK's pointer grab of that click under this test's nested loop (the toolbar and the menu
  // open it in the tests above).
  wxTheApp->CallAfter([] {
    wxCommandEvent e(wxEVT_MENU, docview::kCmdAppAbout);
    frame()->ProcessWindowEvent(e);
  });
  ASSERT_TRUE(waitUntil([&] { return done && dialogs().pending() == 0; }, kLong));
  // the menu's About item shows the same box
  dialogs().push(wxID_OK);
  keys("alt+h a");
  ASSERT_TRUE(waitUntil([] { return dialogs().pending() == 0; }));
  EXPECT_EQ(dialogs().seen().back(), "About Drovani 2");
  CMainFrame::s_openUrl = [](const wxString&) { return false; };
}

// Help > Contents from the keyboard: the page in the browser that xdg-open starts, or the
// framework's sentence with the help file and the reason why it cannot be shown.
TEST(Program, HelpContentsShowsThePageOrSaysWhyNotWithTheFile) {
  freshDocument();
  const fs::path page = g_tmp / "help" / "drovani2.html", bin = g_tmp / "bin", asked = g_tmp / "asked.txt";
  fs::create_directories(page.parent_path());
  fs::create_directories(bin);
  // the test's own typing still works without the program's opener
  for (const char* tool : {"xdotool", "head"}) fs::create_symlink(fs::path("/usr/bin") / tool, bin / tool);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  const std::string file = "The help file " + page.string();
  const struct {
    const char* what;
    bool page;
    std::string opener;  // a script standing in for xdg-open; empty: none on the PATH
    std::string message;
  } cases[] = {
      {"no help file", false, "#!/bin/sh\nexit 0\n", file + " does not exist."},
      {"no opener", true, "", file + " cannot be shown: xdg-open, which starts the browser, is missing."},
      {"an opener that finds no browser", true, "#!/bin/sh\nexit 3\n",
       file + " cannot be shown: xdg-open found no browser that could show it (exit status 3)."},
      {"an opener that shows it", true,
       "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" '" + asked.string() + "'\n",
       ""},
  };
  docview::setHelpPath(wxString::FromUTF8(page.string()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(page);
    if (c.page) std::ofstream(page) << "<html></html>";
    fs::remove(bin / "xdg-open");
    if (!c.opener.empty()) {
      std::ofstream(bin / "xdg-open") << c.opener;
      fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    }
    fs::remove(asked);
    setenv("PATH", bin.c_str(), 1);
    g_messages.clear();
    keys("alt+h Return");  // the first item, "Contents"
    if (c.message.empty()) {
      EXPECT_TRUE(waitUntil([&] { return fs::exists(asked); }, kLong));
      std::ifstream in(asked);
      const std::string url((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(wxString::FromUTF8(url), wxFileName::FileNameToURL(wxString::FromUTF8(page.string())));
    } else {
      EXPECT_TRUE(waitUntil([] { return !g_messages.empty(); }, kLong));
      EXPECT_EQ(lastMessage(), "Failed to launch help.\n" + c.message);
    }
    setenv("PATH", path.c_str(), 1);
  }
  EXPECT_TRUE(g_messages.empty()) << lastMessage();
  docview::setHelpPath(wxString());
}

int main(int argc, char** argv) {
  testing::AddGlobalTestEnvironment(new ProgramEnvironment);
  return wxglue::test::runAllTests(argc, argv, [] { return new CDrovani2App; });
}
