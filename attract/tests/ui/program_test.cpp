// The real program under Xvfb, driven as a person would: xdotool clicks at the screen rectangles of
// toolbar buttons, tree items and dialog controls, and typed keys; effects are awaited by polling.
// Files written are read back independently (ghostscript for the printed page, pugixml-free text
// checks for the .atr file).
// Sections, in order:
//   helpers: the frame and the document, clicks, keys and menus, drawn pixels, tree items
//   fixture: every test starts from the program as start-up leaves it
//   start-up, panels, status panes: the first picture, the client area's switches, pane widths
//   commands: new cases, Next and Previous through History, typed codes, the sequence, switches
//   Saved and its tree items: adding, deleting, items that outlive their list entry
//   settings: the sheet driven for real, refused numbers, what a change recomputes
//   files: save, open and join, damaged files, Save and Save As
//   long computations: Escape held or tapped, the sheet's layout, a large cloud drawn in two steps
//   large point counts: the memory questions and the sheet closed before its computation
//   saving and printing: a failed save, Save Picture, the printed page, the preview
//   popups and the clipboard: the toolbars' and the box's popups, the About box, clipboard keys
//   main: the temporary configuration and the dialogs answered by the tests
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "attract/attract_doc.h"
#include "attract/res/resources.h"
#include "attract/ui/attract_app.h"
#include "attract/ui/attract_document.h"
#include "attract/ui/attract_view.h"
#include "attract/ui/main_frame.h"
#include "attract/ui/panels.h"
#include "attract/ui/settings_pages.h"
#include "docview/frames.h"
#include "docview/sdi.h"
#include "docview/services.h"
#include "picturesave/picturesave.h"
#include "testing/files.h"
#include "testing/pictures.h"
#include "testing/shell.h"
#include "wxglue/test_env.h"
#include "wxglue/test_input.h"

namespace fs = std::filesystem;
using namespace attract;
using namespace attract::ui;
using namespace attract::res;
using wxglue::test::waitUntil;

// ---------------------------------------------------------------- helpers

namespace {

fs::path g_tmp;
std::vector<std::string> g_messages;
wxString g_nextFile;    // what the file dialog answers ("" cancels)
wxColour g_nextColour;  // what the colour dialog answers
wxString g_printTo;     // where a print job goes

CMainFrame* frame() { return theApp().mainFrame(); }
CAttractDocument* doc() { return theApp().document(); }
CAttractDoc& core() { return doc()->Core(); }

std::string sh(const std::string& cmd) { return figures::test::runCommand(cmd).output; }

// Raises the frame over whatever another test may have put on the display, and focuses it. The frame
// is found by its own X window, not by its title: another program's window may bear the same title
// (the second instance a test starts), or be vanishing while xdotool searches.
void focusFrame() {
  const unsigned long xid = wxglue::test::xWindowOf(frame());
  ASSERT_NE(xid, 0u);
  const std::string id = std::to_string(xid);
  ASSERT_TRUE(frame()->IsShownOnScreen());
  ASSERT_EQ(std::system(("xdotool windowraise " + id + " windowfocus --sync " + id + " 2>/dev/null").c_str()), 0);
  wxglue::test::pumpEvents();
}

void clickScreen(wxPoint p, int button = 1) { EXPECT_TRUE(wxglue::test::clickAt(p, button)); }

void doubleClickScreen(wxPoint p) {
  std::system(
      ("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " click --repeat 2 --delay 60 1")
          .c_str());
}

wxPoint centreOf(wxWindow* w, const wxRect& r) { return w->ClientToScreen(r.GetPosition() + r.GetSize() / 2); }
wxPoint centreOf(wxWindow* w) { return centreOf(w, wxRect(w->GetClientSize())); }

// A click in the middle of r (client coordinates of w), once w is laid out on the screen around it.
void clickIn(wxWindow* w, const wxRect& r, int button = 1) {
  EXPECT_TRUE(wxglue::test::clickIn(w, r.GetPosition() + r.GetSize() / 2, button));
}

// A button's left part: a button with a drop-down arrow opens its menu from the right part.
void clickTool(docview::ToolBar* tb, int command) {
  focusFrame();
  ASSERT_TRUE(waitUntil([&] { return !wxglue::test::toolScreenRect(tb, command).IsEmpty(); })) << command;
  const wxRect r = tb->GetToolRect(command);
  clickIn(tb, wxRect(r.x + 4, r.y, 12, r.height));
}

void keys(const std::string& k) {
  focusFrame();
  std::system(("xdotool key --clearmodifiers " + k).c_str());
}

void typeText(const std::string& t) { std::system(("xdotool type --delay 5 -- '" + t + "'").c_str()); }

bool wait(const std::function<bool()>& done) { return waitUntil(done, std::chrono::seconds(20)); }

// Opens a menu of the menu bar with its Alt key and, once it is open, presses `then` in it.
void menuKeys(const std::string& alt, const std::string& then) {
  bool open = false;
  auto onOpen = [&open](wxMenuEvent& e) {
    open = true;
    e.Skip();
  };
  frame()->Bind(wxEVT_MENU_OPEN, onOpen);
  focusFrame();
  std::system(("xdotool key --clearmodifiers " + alt).c_str());
  const bool opened = waitUntil([&open] { return open; }, std::chrono::seconds(20));
  frame()->Unbind(wxEVT_MENU_OPEN, onOpen);
  ASSERT_TRUE(opened) << alt;
  std::system(("xdotool key " + then).c_str());
}

wxString pane(int i) { return frame()->GetStatusBar()->GetStatusText(i); }

// Pixels of the screen inside a window that are not the white background, read back from a
// screenshot.
int drawnPixels(wxWindow* w) {
  wxglue::test::pumpEvents();
  w->Update();
  const wxImage img = wxglue::test::screenImage(wxRect(w->GetScreenPosition(), w->GetClientSize()));
  if (!img.IsOk()) return -1;
  int n = 0;
  for (int y = 0; y + 1 < img.GetHeight(); ++y)  // the last row and column left out
    for (int x = 0; x + 1 < img.GetWidth(); ++x) n += img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y) < 600;
  return n;
}

void shot(const std::string& name) {
  if (const char* dir = std::getenv("VODIZOV_TEST_SHOTS")) {
    wxglue::test::pumpEvents();
    std::system(("import -window root " + (fs::path(dir) / (name + ".png")).string() + " 2>/dev/null").c_str());
  }
}

wxTreeItemId findItem(wxTreeCtrl* t, wxTreeItemId from, const wxString& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = t->GetFirstChild(from, cookie); c.IsOk(); c = t->GetNextChild(from, cookie)) {
    if (t->GetItemText(c) == text) return c;
    if (wxTreeItemId f = findItem(t, c, text); f.IsOk()) return f;
  }
  return {};
}

wxPoint itemPoint(wxTreeCtrl* t, wxTreeItemId item) {
  t->EnsureVisible(item);
  wxglue::test::pumpEvents();
  wxRect r;
  t->GetBoundingRect(item, r, true);
  return centreOf(t, r);
}

std::size_t rootCount(wxTreeCtrl* t) { return t->GetChildrenCount(t->GetRootItem(), false); }

// ---------------------------------------------------------------- fixture

// Back to the state after start-up: plain view, nothing saved, one History entry.
void resetProgram() {
  docview::setMessageHook([](const wxString& text, long) {
    g_messages.push_back(std::string(text.utf8_str()));
    return wxNO;
  });
  wxglue::test::dialogs().clear();
  frame()->ShowPanel(kPanelNone);
  if (!frame()->isBandShown(frame()->m_wndConfigBand)) frame()->ToggleConfiguration();
  doc()->Modify(false);
  CAttractDoc& d = core();
  d.Saved().RemoveAll();
  d.Favorites().RemoveAll();
  d.SetViewBox(false), d.SetViewCross(false), d.SetViewBlackWhite(false), d.SetViewDefaultColors(false);
  d.SetViewAdaptive(true);
  d.SetPrefix('H');
  d.ShowStartupAttractor();
  d.ClearHistory();
  doc()->UpdateAllViews(0);
  doc()->Modify(false);
  g_messages.clear();
  wxglue::test::pumpEvents();
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override { resetProgram(); }
};

}  // namespace

// ---------------------------------------------------------------- start-up, panels, status panes

TEST_F(Program, StartsWithTheHenonAttractorDrawnAndOneHistoryEntry) {
  EXPECT_EQ(frame()->GetTitle(), "Untitled - Velmundo");
  EXPECT_EQ(frame()->m_wndConfigCombo->GetValue(), kStartupCode);
  EXPECT_EQ(core().History().GetCount(), 1u);
  EXPECT_EQ(core().Attractor()->Code(), kStartupCode);
  EXPECT_EQ(pane(1), "Case E (D:2 O:2 M:12)");
  EXPECT_EQ(pane(2), " 50000 points");
  EXPECT_EQ(frame()->GetStatusBar()->GetFieldsCount(), 5);
  // the file type is the install's: a program started from the build tree leaves nothing in the
  // user's desktop ($XDG_DATA_HOME)
  for (const char* folder : {"applications", "mime", "icons"}) {
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(g_tmp / "data" / folder, ec)) << folder;
  }
  EXPECT_EQ(frame()->m_nPanel, kPanelNone);
  // the attractor is on the screen
  EXPECT_GT(drawnPixels(frame()->viewOf(kPanelNone)->Canvas()), 500);
  shot("startup");
}

TEST_F(Program, PanelButtonsAndKeysSwitchTheClientArea) {
  clickTool(frame()->m_wndToolBar, kCmdPanelAttractors);
  ASSERT_TRUE(wait([] { return frame()->m_nPanel == kPanelAttractors; }));
  EXPECT_TRUE(frame()->m_wndToolBar->isChecked(kCmdPanelAttractors) ||
              wait([] { return frame()->m_wndToolBar->isChecked(kCmdPanelAttractors); }));
  const wxRect place = frame()->windowOf(kPanelAttractors)->GetRect();
  shot("panel-attractors");
  keys("ctrl+l");  // Saved replaces Attractors in the same place
  ASSERT_TRUE(wait([] { return frame()->m_nPanel == kPanelSaved; }));
  EXPECT_EQ(frame()->windowOf(kPanelSaved)->GetRect(), place);
  EXPECT_FALSE(frame()->windowOf(kPanelAttractors)->IsShown());
  // the check buttons follow the panel shown
  EXPECT_TRUE(wait([] {
    return frame()->m_wndToolBar->isChecked(kCmdPanelSaved) && !frame()->m_wndToolBar->isChecked(kCmdPanelAttractors);
  }));
  keys("ctrl+b");
  ASSERT_TRUE(wait([] { return frame()->m_nPanel == kPanelFavorites; }));
  keys("ctrl+h");
  ASSERT_TRUE(wait([] { return frame()->m_nPanel == kPanelHistory; }));
  EXPECT_EQ(frame()->windowOf(kPanelHistory)->GetRect(), place);
  shot("panel-history");
  clickTool(frame()->m_wndToolBar, kCmdPanelHistory);
  ASSERT_TRUE(wait([] { return frame()->m_nPanel == kPanelNone; }));
  keys("ctrl+t");
  ASSERT_TRUE(wait([] { return frame()->m_nPanel == kPanelAttractors; }));
  keys("ctrl+t");
  ASSERT_TRUE(wait([] { return frame()->m_nPanel == kPanelNone; }));
  for (int id : {kCmdPanelSaved, kCmdPanelFavorites}) {
    clickTool(frame()->m_wndToolBar, id);
    const int want = id == kCmdPanelSaved ? kPanelSaved : kPanelFavorites;
    ASSERT_TRUE(wait([want] { return frame()->m_nPanel == want; })) << id;
  }
  shot("panel-favorites");
  // the panel's close button
  clickTool(frame()->panelOf(kPanelFavorites)->CloseBar(), kCmdPanelClose);
  ASSERT_TRUE(wait([] { return frame()->m_nPanel == kPanelNone; }));
}

TEST_F(Program, StatusPanesShowTheirWidestFiguresAtTheDefaultSize) {
  EXPECT_EQ(frame()->GetSize().y, 720);
  keys("KP_Add");  // a computation writes every pane
  ASSERT_TRUE(wait([] { return pane(2) == " 60000 points"; }));
  wxStatusBar* sb = frame()->GetStatusBar();
  CDisplaySettings start;
  start.x0 = start.y0 = start.z0 = start.w0 = -1.25f;
  // what the computation wrote, and the widest figures of each pane
  const std::vector<std::pair<int, std::string>> texts = {
      {1, std::string(pane(1).utf8_str())},
      {2, std::string(pane(2).utf8_str())},
      {3, std::string(pane(3).utf8_str())},
      {4, std::string(pane(4).utf8_str())},
      {1, CaseStatusText('X')},
      {1, CaseStatusText('\\')},
      {2, PointsStatusText(1756467000)},
      {3, QualityStatusText(-1.234f, 1.987f)},
      {4, StartStatusText(start)},
      {0, "Computing 100% press ESC to cancel"},
      {0, "Searching... press ESC to cancel"},
  };
  auto fits = [&](const std::vector<std::pair<int, std::string>>& which) {
    for (const auto& [i, text] : which) {
      wxRect r;
      ASSERT_TRUE(sb->GetFieldRect(i, r));
      EXPECT_LE(sb->GetTextExtent(wxString::FromUTF8(text)).x + 6, r.width) << i << " '" << text << "'";
      EXPECT_LE(r.GetRight(), sb->GetClientSize().x) << i << " '" << text << "'";  // inside the bar
    }
  };
  fits(texts);
  frame()->setPaneText(2, wxString::FromUTF8(PointsStatusText(1756467000)));
  shot("status-panes");
  // narrowed by the user, the window keeps the progress whole and cuts the start point at its edge
  const wxSize size = frame()->GetSize();
  const std::string id = std::to_string(wxglue::test::xWindowOf(frame()));
  ASSERT_EQ(wxglue::test::runPumping("xdotool windowsize " + id + " 800 " + std::to_string(size.y)), 0);
  ASSERT_TRUE(wait([sb] { return sb->GetClientSize().x <= 800; }));
  wxglue::test::pumpEvents();
  wxRect r;
  ASSERT_TRUE(sb->GetFieldRect(0, r));
  EXPECT_LE(sb->GetTextExtent("Computing 100% press ESC to cancel").x + 6, r.width);
  ASSERT_EQ(wxglue::test::runPumping("xdotool windowsize " + id + " " + std::to_string(size.x) + " " +
                                     std::to_string(size.y)),
            0);
  ASSERT_TRUE(wait([&] { return frame()->GetSize() == size; }));
}

// ---------------------------------------------------------------- commands

TEST_F(Program, NewCaseChecksItsMenuItemAndNextPreviousWalkHistory) {
  // the Attractors panel: double-click a case searches an attractor of that case
  keys("ctrl+t");
  ASSERT_TRUE(wait([] { return frame()->m_nPanel == kPanelAttractors; }));
  wxTreeCtrl* cases = frame()->panelOf(kPanelAttractors)->Tree();
  const wxTreeItemId g = findItem(cases, cases->GetRootItem(), "Case G (D:2 O:4 M:30)");
  ASSERT_TRUE(g.IsOk());
  doubleClickScreen(itemPoint(cases, g));
  ASSERT_TRUE(wait([] { return core().History().GetCount() == 2; }));
  EXPECT_EQ(core().Attractor()->CaseLetter(), 'G');
  EXPECT_EQ(core().Prefix(), 'G');
  EXPECT_TRUE(frame()->isCommandChecked(caseCommand('G')));
  EXPECT_FALSE(frame()->isCommandChecked(caseCommand('H')));
  // a folder does nothing
  doubleClickScreen(itemPoint(cases, findItem(cases, cases->GetRootItem(), "Special")));
  wxglue::test::pumpEvents();
  EXPECT_EQ(core().History().GetCount(), 2u);
  // the panel's own Prev and Next
  clickTool(frame()->panelOf(kPanelAttractors)->CommandBar(), kCmdPrevious);
  ASSERT_TRUE(wait([] { return core().HistoryPos() == 1; }));
  clickTool(frame()->panelOf(kPanelAttractors)->CommandBar(), kCmdNext);
  ASSERT_TRUE(wait([] { return core().HistoryPos() == 0; }));

  // Next at the head searches a new one of the same case; the toolbar's Next and F10
  clickTool(frame()->m_wndToolBar, kCmdNext);
  ASSERT_TRUE(wait([] { return core().History().GetCount() == 3; }));
  EXPECT_EQ(core().Attractor()->CaseLetter(), 'G');
  keys("ctrl+h");
  ASSERT_TRUE(wait([] { return frame()->m_nPanel == kPanelHistory; }));
  wxTreeCtrl* history = frame()->panelOf(kPanelHistory)->Tree();
  EXPECT_EQ(rootCount(history), 3u);
  const std::string newest = core().Attractor()->Code();
  // Previous (toolbar, then F9 and Alt+Left) moves down History; hint 128 selects the item
  clickTool(frame()->m_wndToolBar, kCmdPrevious);
  ASSERT_TRUE(wait([] { return core().HistoryPos() == 1; }));
  EXPECT_EQ(history->GetItemText(history->GetSelection()), wxString(core().History().GetAt(1)->Code()));
  keys("F9");
  ASSERT_TRUE(wait([] { return core().HistoryPos() == 2; }));
  EXPECT_EQ(core().Attractor()->Code(), kStartupCode);
  keys("alt+Left");  // at the last entry: nothing
  wxglue::test::pumpEvents();
  EXPECT_EQ(core().HistoryPos(), 2);
  keys("alt+Right");
  ASSERT_TRUE(wait([] { return core().HistoryPos() == 1; }));
  keys("F10");
  ASSERT_TRUE(wait([] { return core().HistoryPos() == 0; }));
  EXPECT_EQ(core().Attractor()->Code(), newest);
  EXPECT_EQ(history->GetItemText(history->GetSelection()), wxString(newest));
  // the History panel's own buttons
  clickTool(frame()->panelOf(kPanelHistory)->CommandBar(), kCmdPrevious);
  ASSERT_TRUE(wait([] { return core().HistoryPos() == 1; }));
  clickTool(frame()->panelOf(kPanelHistory)->CommandBar(), kCmdNext);
  ASSERT_TRUE(wait([] { return core().HistoryPos() == 0; }));
  // Enter on a History item shows it again at the head without a search
  history->SetFocus();
  history->SelectItem(findItem(history, history->GetRootItem(), kStartupCode));
  keys("Return");
  ASSERT_TRUE(wait([] { return core().History().GetCount() == 4; }));
  EXPECT_EQ(core().Attractor()->Code(), kStartupCode);
  EXPECT_EQ(rootCount(history), 4u);
  // Clear History leaves the current attractor, selected
  clickTool(frame()->panelOf(kPanelHistory)->CommandBar(), kCmdClearHistory);
  ASSERT_TRUE(wait([&] { return rootCount(history) == 1; }));
  EXPECT_EQ(history->GetItemText(history->GetSelection()), kStartupCode);
}

TEST_F(Program, TypedCodeGoesThroughGoAndEnter) {
  wxBitmapComboBox* box = frame()->m_wndConfigCombo;
  focusFrame();
  clickIn(box, wxRect(4, 2, 40, box->GetClientSize().y - 4));
  ASSERT_TRUE(wait([box] { return box->HasFocus() || wxWindow::FindFocus() != nullptr; }));
  keys("ctrl+a");
  typeText("FAMMMMMMMMMMMMMMMMMMM");  // case F, 20 letters: a fixed point, shown without a search
  ASSERT_TRUE(wait([box] { return box->GetValue() == "FAMMMMMMMMMMMMMMMMMMM"; }));
  clickTool(frame()->m_wndSequenceBar, kCmdGo);
  ASSERT_TRUE(wait([] { return core().History().GetCount() == 2; }));
  EXPECT_EQ(core().History().GetAt(0)->Code(), "FAMMMMMMMMMMMMMMMMMMM");
  EXPECT_EQ(core().Prefix(), 'F');
  EXPECT_EQ(box->GetString(0), "FAMMMMMMMMMMMMMMMMMMM");
  const unsigned items = box->GetCount();
  // the same code again: no new item in the box; Enter is the default command
  keys("Return");
  ASSERT_TRUE(wait([] { return core().History().GetCount() == 3; }));
  EXPECT_EQ(box->GetCount(), items);
  // a wrong code: the message, nothing else changes
  keys("ctrl+a");
  typeText("EWM");
  keys("Return");
  ASSERT_TRUE(wait([] { return !g_messages.empty(); }));
  EXPECT_EQ(g_messages.back(), "Wrong attractor configuration!");
  EXPECT_EQ(core().History().GetCount(), 3u);
}

TEST_F(Program, SequenceButtonsAndKeysStepTheCode) {
  docview::ToolBar* seq = frame()->m_wndSequenceBar;
  clickTool(seq, kCmdIncrementPosition);
  ASSERT_TRUE(wait([] { return core().Attractor()->SequencePosition() == 2; }));
  EXPECT_EQ(pane(0), "Position: 2");
  long from = 0, to = 0;
  frame()->m_wndConfigCombo->GetSelection(&from, &to);
  EXPECT_EQ(from, 2);
  EXPECT_EQ(to, 3);
  keys("ctrl+F12");
  ASSERT_TRUE(wait([] { return core().Attractor()->SequencePosition() == 3; }));
  keys("ctrl+F11");
  ASSERT_TRUE(wait([] { return core().Attractor()->SequencePosition() == 2; }));
  clickTool(seq, kCmdDecrementPosition);
  ASSERT_TRUE(wait([] { return core().Attractor()->SequencePosition() == 1; }));
  // Next and Previous in sequence step a clone; the stored entries stay as they were
  const std::size_t before = core().History().GetCount();
  keys("F12");
  ASSERT_TRUE(wait([before] { return core().History().GetCount() == before + 1; }));
  EXPECT_EQ(core().History().GetAt(1)->Code(), kStartupCode);
  clickTool(seq, kCmdNextInSequence);
  ASSERT_TRUE(wait([before] { return core().History().GetCount() == before + 2; }));
  clickTool(seq, kCmdPreviousInSequence);
  ASSERT_TRUE(wait([before] { return core().History().GetCount() == before + 3; }));
  keys("F11");
  ASSERT_TRUE(wait([before] { return core().History().GetCount() == before + 4; }));
}

TEST_F(Program, SwitchesFromButtonsAndKeysAndPointCounts) {
  focusFrame();
  clickTool(frame()->m_wndToolBar, kCmdViewCross);
  ASSERT_TRUE(wait([] { return core().ViewCross(); }));
  keys("ctrl+r");
  ASSERT_TRUE(wait([] { return !core().ViewCross(); }));
  clickTool(frame()->m_wndToolBar, kCmdViewBox);
  ASSERT_TRUE(wait([] { return core().ViewBox(); }));
  keys("ctrl+u");
  ASSERT_TRUE(wait([] { return !core().ViewBox(); }));
  EXPECT_FALSE(frame()->isCommandChecked(kCmdViewBox));
  clickTool(frame()->m_wndToolBar, kCmdDefaultColors);
  ASSERT_TRUE(wait([] { return core().ViewDefaultColors(); }));
  clickTool(frame()->m_wndToolBar, kCmdBlackWhite);
  ASSERT_TRUE(wait([] { return core().ViewBlackWhite(); }));
  EXPECT_TRUE(frame()->isCommandChecked(kCmdBlackWhite));
  // the antialiased picture replaces the plain one until the next repaint
  const std::string before = (g_tmp / "before.png").string(), after = (g_tmp / "after.png").string();
  wxglue::test::pumpEvents();
  std::system(("import -window root " + before + " 2>/dev/null").c_str());
  clickTool(frame()->m_wndToolBar, kCmdAntialias);
  wxglue::test::pumpEvents();
  std::system(("import -window root " + after + " 2>/dev/null").c_str());
  {
    wxImage a(before), b(after);
    ASSERT_TRUE(a.IsOk() && b.IsOk());
    const wxRect r(frame()->viewOf(kPanelNone)->Canvas()->GetScreenPosition(),
                   frame()->viewOf(kPanelNone)->Canvas()->GetClientSize());
    int changed = 0;
    for (int y = r.y; y < r.GetBottom(); ++y)
      for (int x = r.x; x < r.GetRight(); ++x) changed += a.GetRed(x, y) != b.GetRed(x, y);
    EXPECT_GT(changed, 100);
  }
  // Num + adds a fifth of the capacity, Num - takes it away again, never below 10 000
  keys("KP_Add");
  ASSERT_TRUE(wait([] { return core().Attractor()->m_nPoints == 60000; }));
  keys("KP_Subtract");
  ASSERT_TRUE(wait([] { return core().Attractor()->m_nPoints == 48000; }));
}

// ---------------------------------------------------------------- Saved and its tree items

TEST_F(Program, AddToSavedThenDeleteMarksTheDocumentModified) {
  keys("ctrl+l");
  ASSERT_TRUE(wait([] { return frame()->m_nPanel == kPanelSaved; }));
  CPanel* saved = frame()->panelOf(kPanelSaved);
  clickTool(saved->CommandBar(), kCmdAddToSaved);
  ASSERT_TRUE(wait([] { return core().Saved().GetCount() == 1; }));
  EXPECT_TRUE(doc()->IsModified());
  const wxTreeItemId item = findItem(saved->Tree(), saved->Tree()->GetRootItem(), kStartupCode);
  ASSERT_TRUE(item.IsOk());
  EXPECT_EQ(saved->Tree()->GetItemText(saved->Tree()->GetItemParent(item)), "Case E");
  // each item has its own thumbnail as its image
  EXPECT_GE(saved->Tree()->GetItemImage(item), 28);
  shot("panel-saved");
  doc()->Modify(false);
  clickScreen(itemPoint(saved->Tree(), item));
  ASSERT_TRUE(wait([&] { return saved->Tree()->GetSelection() == item; }));
  keys("Delete");
  ASSERT_TRUE(wait([] { return core().Saved().IsEmpty(); }));
  EXPECT_TRUE(doc()->IsModified());
  EXPECT_FALSE(findItem(saved->Tree(), saved->Tree()->GetRootItem(), kStartupCode).IsOk());
  // the Remove button
  clickTool(saved->CommandBar(), kCmdAddToSaved);
  ASSERT_TRUE(wait([] { return core().Saved().GetCount() == 1; }));
  const wxTreeItemId again = findItem(saved->Tree(), saved->Tree()->GetRootItem(), kStartupCode);
  clickScreen(itemPoint(saved->Tree(), again));
  ASSERT_TRUE(wait([&] { return saved->Tree()->GetSelection() == again; }));
  clickTool(saved->CommandBar(), kCmdRemoveSaved);
  ASSERT_TRUE(wait([] { return core().Saved().IsEmpty(); }));
  // the Save button asks for a name; Clear Saved then empties the saved document at once
  clickTool(saved->CommandBar(), kCmdAddToSaved);
  ASSERT_TRUE(wait([] { return core().Saved().GetCount() == 1; }));
  const fs::path file = g_tmp / "panel.atr";
  g_nextFile = wxString::FromUTF8(file.string());
  clickTool(saved->CommandBar(), docview::kCmdFileSave);
  ASSERT_TRUE(wait([&] { return fs::exists(file); }));
  EXPECT_FALSE(doc()->IsModified());
  g_messages.clear();
  clickTool(saved->CommandBar(), kCmdClearSaved);
  ASSERT_TRUE(wait([] { return core().Saved().IsEmpty(); }));
  EXPECT_TRUE(g_messages.empty());          // nothing to ask: it was saved
  EXPECT_EQ(rootCount(saved->Tree()), 5u);  // the folders stay
  // the Remove button does the same for Favorites, without touching the modified flag
  keys("ctrl+b");
  ASSERT_TRUE(wait([] { return frame()->m_nPanel == kPanelFavorites; }));
  CPanel* fav = frame()->panelOf(kPanelFavorites);
  doc()->Modify(false);
  clickTool(fav->CommandBar(), kCmdAddToFavorites);
  ASSERT_TRUE(wait([] { return core().Favorites().GetCount() == 1; }));
  const wxTreeItemId f = findItem(fav->Tree(), fav->Tree()->GetRootItem(), kStartupCode);
  ASSERT_TRUE(f.IsOk());
  clickScreen(itemPoint(fav->Tree(), f));
  ASSERT_TRUE(wait([&] { return fav->Tree()->GetSelection() == f; }));
  clickTool(fav->CommandBar(), kCmdRemoveFavorite);
  ASSERT_TRUE(wait([] { return core().Favorites().IsEmpty(); }));
  EXPECT_FALSE(doc()->IsModified());
  clickTool(fav->CommandBar(), kCmdAddToFavorites);
  ASSERT_TRUE(wait([] { return core().Favorites().GetCount() == 1; }));
  clickTool(fav->CommandBar(), kCmdClearFavorites);
  ASSERT_TRUE(wait([] { return core().Favorites().IsEmpty(); }));
}

TEST(TreeItems, HoldTheirAttractorAfterTheListLetsGo) {
  resetProgram();
  CAttractDoc& d = core();
  d.AddToSaved();
  CAttractorRef entry = d.Saved().GetAt(0);
  CAttractor* raw = entry.get();
  const int before = entry.UseCount();  // the list, the tree item and this handle
  EXPECT_EQ(before, 3);
  // the list lets go without telling the panel (no hint): the item still holds the attractor
  d.Saved().RemoveAll();
  entry.Release();
  auto* saved = static_cast<CPanelEx*>(frame()->panelOf(kPanelSaved));
  const wxTreeItemId item = findItem(saved->Tree(), saved->Tree()->GetRootItem(), kStartupCode);
  ASSERT_TRUE(item.IsOk());
  auto* data = dynamic_cast<AttractorItemData*>(saved->Tree()->GetItemData(item));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->ref.get(), raw);
  EXPECT_EQ(data->ref->Code(), kStartupCode);
  EXPECT_EQ(data->ref.UseCount(), 1);
  doc()->UpdateAllViews(kHintSavedReloaded);
  EXPECT_FALSE(findItem(saved->Tree(), saved->Tree()->GetRootItem(), kStartupCode).IsOk());
}

// ---------------------------------------------------------------- settings

namespace {

// A modal dialog shown for real (not modal, so the test goes on) while `drive` works it with the
// mouse and keys; returns what its buttons left as the result.
void answerShown(std::function<void(wxDialog*)> drive) {
  wxglue::test::dialogs().push([drive](wxDialog* dlg) {
    dlg->Show();
    dlg->Raise();
    wxglue::test::pumpEvents();
    drive(dlg);
    EXPECT_TRUE(wait([dlg] { return !dlg->IsShown(); })) << "the dialog is still open";
    return dlg->GetReturnCode() ? dlg->GetReturnCode() : int(wxID_CANCEL);
  });
}

void clickWindow(wxWindow* w) { EXPECT_TRUE(wxglue::test::clickWindow(w)); }

void typeInto(wxWindow* page, int id, const std::string& text) {
  auto* t = dynamic_cast<wxTextCtrl*>(page->FindWindow(id));
  ASSERT_TRUE(t);
  doubleClickScreen(centreOf(t));
  ASSERT_TRUE(wait([t] { return t->HasFocus(); }));
  std::system("xdotool key --clearmodifiers ctrl+a");
  typeText(text);
  ASSERT_TRUE(wait([t, text] { return t->GetValue() == wxString(text); }));
}

wxWindow* pageControl(wxDialog* sheet, int page, int id) {
  auto* book = static_cast<wxPropertySheetDialog*>(sheet)->GetBookCtrl();
  return book->GetPage(std::size_t(page))->FindWindow(id);
}

}  // namespace

TEST_F(Program, SettingsRefuseOutOfRangeAndRecomputeOnlyForPointsOrStart) {
  g_nextColour = wxColour(255, 0, 0);
  bool sawPages = false;
  answerShown([&](wxDialog* dlg) {
    auto* sheet = static_cast<wxPropertySheetDialog*>(dlg);
    EXPECT_EQ(dlg->GetTitle(), "Settings");
    ASSERT_EQ(sheet->GetBookCtrl()->GetPageCount(), 4u);
    EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(1), "Defaults 2D");
    sawPages = true;
    wxWindow* page = sheet->GetBookCtrl()->GetPage(0);
    wxWindow* apply = dlg->FindWindow(wxID_APPLY);
    EXPECT_FALSE(apply->IsEnabled());
    shot("settings");
    // 181 degrees: refused with the range, the focus back in the field, the sheet stays
    typeInto(page, kIdFov, "181");
    clickWindow(dlg->FindWindow(wxID_OK));
    ASSERT_TRUE(wait([] { return !g_messages.empty(); }));
    EXPECT_EQ(g_messages.back(), "Please enter a number between 0 and 180.");
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_EQ(wxWindow::FindFocus(), page->FindWindow(kIdFov));
    typeInto(page, kIdFov, "60");
    typeInto(page, kIdPoints, "-5");
    clickWindow(apply);
    ASSERT_TRUE(wait([] { return g_messages.size() == 2; }));
    EXPECT_EQ(g_messages.back(), "Please enter an integer between 0 and 2147483647.");
    typeInto(page, kIdPoints, "50000");
    // a colour only: applied without a new computation
    frame()->setPaneText(0, "marker");
    clickWindow(page->FindWindow(kIdFgPick));
    ASSERT_TRUE(wait([apply] { return apply->IsEnabled(); }));
    clickWindow(apply);
    ASSERT_TRUE(wait([] { return core().Attractor()->m_display.fgColor[1] == 0.0f; }));
    EXPECT_EQ(core().Attractor()->m_display.fgColor[0], 1.0f);
    EXPECT_EQ(pane(0), "marker");
    EXPECT_FALSE(apply->IsEnabled());
    // the number of points: computed again
    typeInto(page, kIdPoints, "60000");
    clickWindow(dlg->FindWindow(wxID_OK));
  });
  clickTool(frame()->m_wndToolBar, kCmdSettings);
  ASSERT_TRUE(wait([] { return wxglue::test::dialogs().pending() == 0; }));
  EXPECT_TRUE(sawPages);
  wxglue::test::pumpEvents();
  EXPECT_EQ(core().Attractor()->m_nPoints, 60000);
  EXPECT_EQ(core().Capacity(), 60000);
  EXPECT_EQ(pane(0), "Done");
  EXPECT_EQ(pane(2), " 60000 points");

  // a colour picked on "Defaults 2D" stays even when the sheet is cancelled
  const CDisplaySettings saved2D = g_defaults2D;
  g_nextColour = wxColour(0, 0, 255);
  answerShown([&](wxDialog* dlg) {
    auto* sheet = static_cast<wxPropertySheetDialog*>(dlg);
    sheet->GetBookCtrl()->SetSelection(1);
    wxglue::test::pumpEvents();
    clickWindow(pageControl(dlg, 1, kIdBgSwatch));
    ASSERT_TRUE(wait([] { return g_defaults2D.bgColor[0] == 0.0f; }));
    shot("settings-defaults");
    clickWindow(dlg->FindWindow(wxID_CANCEL));
  });
  clickTool(frame()->m_wndToolBar, kCmdSettings);
  ASSERT_TRUE(wait([] { return wxglue::test::dialogs().pending() == 0; }));
  EXPECT_EQ(g_defaults2D.bgColor[2], 1.0f);
  EXPECT_EQ(g_defaults2D.bgColor[0], 0.0f);
  g_defaults2D = saved2D;
}

// ---------------------------------------------------------------- files

TEST_F(Program, SavingOpeningAndJoiningKeepSavedWhenAFileIsDamaged) {
  core().AddToSaved();
  const fs::path good = g_tmp / "one.atr";
  g_nextFile = wxString::FromUTF8(good.string());
  keys("ctrl+s");  // untitled: Save As asks for the name
  ASSERT_TRUE(wait([&] { return fs::exists(good); }));
  EXPECT_FALSE(doc()->IsModified());
  EXPECT_EQ(frame()->GetTitle(), "one.atr - Velmundo");
  {
    std::ifstream in(good);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<attractSaved>"), std::string::npos);
    EXPECT_NE(text.str().find(std::string("config=\"") + kStartupCode + "\""), std::string::npos);
  }
  // the program started with the file's name opens it (its window and this one bear the name)
  const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "vodizov";
  if (fs::exists(exe)) {
    const fs::path pid = g_tmp / "child.pid";
    std::system(("(cd " + g_tmp.string() + " && exec env XDG_CONFIG_HOME=" + (g_tmp / "child").string() + " " +
                 exe.string() + " one.atr) >/dev/null 2>&1 & echo $! > " + pid.string())
                    .c_str());
    auto windows = [] {
      return std::atoi(sh("xdotool search --onlyvisible --name '^one.atr - Velmundo$' 2>/dev/null | wc -l").c_str());
    };
    EXPECT_TRUE(wait([&] { return windows() >= 2; }));
    std::system(("kill -9 $(cat " + pid.string() + ")").c_str());
    EXPECT_TRUE(wait([&] { return windows() == 1; }));  // the next keys find only this program
  }
  // a damaged document: the message, and Saved as it was
  const fs::path bad = g_tmp / "bad.atr";
  std::ofstream(bad) << "<?xml version='1.0'?><attractSaved><attractor config=\"EAAAAAAAAAAAA\"";
  g_nextFile = wxString::FromUTF8(bad.string());
  g_messages.clear();
  keys("ctrl+o");
  ASSERT_TRUE(wait([] { return !g_messages.empty(); }));
  EXPECT_EQ(g_messages.back().rfind("The file \"bad.atr\" is damaged or is not an attractor file.\n", 0), 0u)
      << g_messages.back();
  EXPECT_EQ(core().Saved().GetCount(), 1u);
  EXPECT_EQ(frame()->GetTitle(), "one.atr - Velmundo");
  // Join of a damaged file: its message, Saved as it was, not modified
  const fs::path commented = g_tmp / "comment.atr";
  std::ofstream(commented) << "<?xml version='1.0'?><attractSaved><attractor config=\"EAAAAAAAAAAAA\"/>"
                              "<!-- note --></attractSaved>";
  g_nextFile = wxString::FromUTF8(commented.string());
  g_messages.clear();
  menuKeys("alt+f", "j");
  ASSERT_TRUE(wait([] { return !g_messages.empty(); }));
  EXPECT_EQ(g_messages.back().rfind(
                "The file \"comment.atr\" is damaged or is not an attractor file. Nothing was joined.\n", 0),
            0u)
      << g_messages.back();
  EXPECT_EQ(core().Saved().GetCount(), 1u);
  EXPECT_FALSE(doc()->IsModified());
  // the Saved panel's open button opens a good file into the one document
  keys("ctrl+l");
  ASSERT_TRUE(wait([] { return frame()->m_nPanel == kPanelSaved; }));
  core().Saved().RemoveAll();
  doc()->UpdateAllViews(kHintSavedReloaded);
  g_nextFile = wxString::FromUTF8(good.string());
  clickTool(frame()->panelOf(kPanelSaved)->CommandBar(), kCmdPanelFileOpen);
  ASSERT_TRUE(wait([] { return core().Saved().GetCount() == 1; }));
  wxTreeCtrl* tree = frame()->panelOf(kPanelSaved)->Tree();
  EXPECT_TRUE(findItem(tree, tree->GetRootItem(), kStartupCode).IsOk());
  EXPECT_EQ(frame()->GetTitle(), "one.atr - Velmundo");
  // File New (Ctrl+N) asks to save a modified document; "No" drops the changes
  core().AddToSaved();
  g_messages.clear();
  keys("ctrl+n");
  ASSERT_TRUE(wait([] { return core().Saved().IsEmpty(); }));
  ASSERT_FALSE(g_messages.empty());
  EXPECT_EQ(g_messages.back(), "Save changes to one.atr?");
  EXPECT_EQ(frame()->GetTitle(), "Untitled - Velmundo");
  EXPECT_EQ(core().History().GetCount(), 1u);  // History belongs to the program, not the file
}

// Every damaged document kept as a regression, and files that are not there or are no file, opened
// through File Open: a message that names the file and says why, and the open document as it was.
TEST_F(Program, DamagedDocumentsAreRefusedWithTheFileAndTheReason) {
  std::vector<fs::path> inputs;
  for (const auto& e : fs::directory_iterator(fs::path(ATTRACT_REGRESSIONS) / "atr")) inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_GE(inputs.size(), 6u);
  fs::create_directories(g_tmp / "folder.atr");
  figures::test::writeFile(g_tmp / "empty.atr", "");
  for (const char* name : {"missing.atr", "folder.atr", "empty.atr"}) inputs.push_back(g_tmp / name);
  core().AddToSaved();
  core().AddToSaved();
  doc()->Modify(false);  // no question to save first
  const wxString title = frame()->GetTitle();
  auto codes = [] {
    std::vector<std::string> out;
    for (const CAttractorRef& a : core().Saved()) out.push_back(a->Code());
    return out;
  };
  const std::vector<std::string> before = codes();
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.string());
    std::error_code ec;
    const std::string bytes = fs::is_regular_file(input, ec) ? figures::test::readFile(input) : std::string();
    g_nextFile = wxString::FromUTF8(input.string());
    g_messages.clear();
    keys("ctrl+o");
    ASSERT_TRUE(wait([] { return !g_messages.empty(); }));
    ASSERT_EQ(g_messages.size(), 1u);
    const std::string& said = g_messages[0];
    EXPECT_NE(said.find(input.filename().string()), std::string::npos) << said;
    const std::size_t second = said.find('\n');
    ASSERT_NE(second, std::string::npos) << "no reason: " << said;
    EXPECT_GT(said.size() - second, 5u) << "no reason: " << said;
    EXPECT_EQ(codes(), before);
    EXPECT_FALSE(doc()->IsModified());
    EXPECT_EQ(frame()->GetTitle(), title);
    if (!bytes.empty()) {
      EXPECT_EQ(figures::test::readFile(input), bytes);
    }
  }
}

TEST_F(Program, SaveWritesTheNamedDocumentEveryTimeAndSaveAsAddsTheExtension) {
  core().AddToSaved();
  const fs::path bare = g_tmp / "plain";
  const fs::path file = g_tmp / "plain.atr";
  auto text = [&] {
    std::ifstream in(file);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  };
  // a name typed without the extension gets it
  g_nextFile = wxString::FromUTF8(bare.string());
  menuKeys("alt+f", "a");
  ASSERT_TRUE(wait([&] { return fs::exists(file); }));
  EXPECT_FALSE(fs::exists(bare));
  const std::string written = text();
  ASSERT_NE(written.find("<attractSaved>"), std::string::npos);
  // Save writes the unmodified named document every time: from the menu, then from its key
  ASSERT_FALSE(doc()->IsModified());
  std::ofstream(file, std::ios::trunc) << "x";
  menuKeys("alt+f", "s");
  EXPECT_TRUE(wait([&] { return text() == written; }));
  std::ofstream(file, std::ios::trunc) << "y";
  keys("ctrl+s");
  EXPECT_TRUE(wait([&] { return text() == written; }));
  // the bare name again: replacing plain.atr is asked first, and No keeps it
  std::ofstream(file, std::ios::trunc) << "z";
  docview::setMessageHook([](const wxString& t, long) {
    g_messages.push_back(std::string(t.utf8_str()));
    g_nextFile.clear();  // back in the dialog, the person cancels
    return wxNO;
  });
  g_messages.clear();
  menuKeys("alt+f", "a");
  ASSERT_TRUE(wait([] { return !g_messages.empty(); }));
  EXPECT_NE(g_messages.back().find("plain.atr"), std::string::npos) << g_messages.back();
  wxglue::test::pumpEvents();
  EXPECT_EQ(text(), "z");
}

// The recent files stand where the framework's File menu has them, between Print Setup and Exit, each
// as its whole path, and open from there by their number.
TEST_F(Program, RecentFilesStandBeforeExitAsWholePathsAndOpenByTheirNumber) {
  core().AddToSaved();
  const fs::path first = g_tmp / "recent" / "first.atr", second = g_tmp / "recent" / "other" / "second.atr";
  fs::create_directories(second.parent_path());
  ASSERT_TRUE(core().OnSaveDocument(first));
  ASSERT_TRUE(core().OnSaveDocument(second));
  for (const fs::path& p : {first, second}) {
    g_nextFile = wxString::FromUTF8(p.string());
    keys("ctrl+o");
    ASSERT_TRUE(wait([&] { return frame()->GetTitle() == wxString::FromUTF8(p.filename().string()) + " - Velmundo"; }));
  }
  wxMenu* file = frame()->GetMenuBar()->GetMenu(kMenuFile);
  std::vector<wxString> labels;
  for (wxMenuItem* item : file->GetMenuItems()) labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabel());
  ASSERT_GE(labels.size(), 5u);
  EXPECT_EQ(labels.back(), "E&xit");
  EXPECT_EQ(labels[labels.size() - 2], "-");
  const auto setup = std::find(labels.begin(), labels.end(), "P&rint Setup...");
  ASSERT_NE(setup, labels.end());
  ASSERT_EQ(*(setup + 1), "-");
  std::vector<wxString> entries(setup + 2, labels.end() - 2);
  ASSERT_GE(entries.size(), 2u);
  EXPECT_LE(entries.size(), 4u);
  EXPECT_EQ(entries[0], "&1 " + wxString::FromUTF8(second.string()));
  EXPECT_EQ(entries[1], "&2 " + wxString::FromUTF8(first.string()));
  for (std::size_t i = 0; i < entries.size(); ++i)
    EXPECT_TRUE(entries[i].StartsWith(wxString::Format("&%d /", int(i) + 1))) << entries[i];
  menuKeys("alt+f", "2");
  EXPECT_TRUE(wait([] { return frame()->GetTitle() == "first.atr - Velmundo"; })) << frame()->GetTitle();
}

// ---------------------------------------------------------------- long computations

TEST_F(Program, EscapeHeldDownCancelsALongComputation) {
  // a four-dimensional equation of 504 coefficients: slow steps, so the computation lasts
  std::string code = "X" + std::string(504, 'M');
  code[2] = 'L';
  core().Generate(CAttractor::FromCode(code), kGenShow, 0);
  ASSERT_EQ(core().Attractor()->Code(), code);
  core().Attractor()->m_nPoints = 3000000;
  focusFrame();
  // the key goes down once the computation runs and stays down until it has seen it
  std::system("(sleep 1; xdotool keydown Escape; sleep 4; xdotool keyup Escape) >/dev/null 2>&1 &");
  std::system("xdotool key --clearmodifiers KP_Add");
  ASSERT_TRUE(wait([] { return pane(0) == "Canceled by user"; }));
  wxglue::test::pumpEvents();
  EXPECT_LT(core().Attractor()->m_nPoints, 3000000);
  std::system("xdotool keyup Escape");
}

TEST_F(Program, SettingsPagesSpreadAcrossTheSheet) {
  int pagesSeen = 0;
  answerShown([&](wxDialog* dlg) {
    wxBookCtrlBase* book = static_cast<wxPropertySheetDialog*>(dlg)->GetBookCtrl();
    for (std::size_t i = 0; i < book->GetPageCount(); ++i) {
      book->SetSelection(i);
      wxglue::test::pumpEvents();
      wxWindow* page = book->GetPage(i);
      const int width = page->GetClientSize().x;
      int left = width, right = 0;
      for (wxWindow* c : page->GetChildren()) {
        left = std::min(left, c->GetRect().GetLeft());
        right = std::max(right, c->GetRect().GetRight());
      }
      // the controls use the page's width, with a margin each side like the one at the left
      EXPECT_GT(right, width * 9 / 10) << i << ": " << right << " of " << width;
      EXPECT_LT(right, width - left / 2) << i;
      ++pagesSeen;
      if (i == 0) shot("settings-across");
    }
    clickWindow(dlg->FindWindow(wxID_CANCEL));
  });
  clickTool(frame()->m_wndToolBar, kCmdSettings);
  ASSERT_TRUE(wait([] { return wxglue::test::dialogs().pending() == 0; }));
  EXPECT_EQ(pagesSeen, 4);
}

TEST_F(Program, AShortEscapeTapCancelsALongComputation) {
  std::string code = "X" + std::string(504, 'M');
  code[2] = 'L';
  core().Generate(CAttractor::FromCode(code), kGenShow, 0);
  core().Attractor()->m_nPoints = 3000000;
  focusFrame();
  // pressed and released at once: between two looks at the key's state it is up again
  std::system("(sleep 1; xdotool key --delay 0 Escape) >/dev/null 2>&1 &");
  std::system("xdotool key --clearmodifiers KP_Add");
  ASSERT_TRUE(wait([] { return pane(0) == "Canceled by user" || pane(0) == "Done"; }));
  EXPECT_EQ(pane(0), "Canceled by user");
  EXPECT_LT(core().Attractor()->m_nPoints, 3000000);
  // a tap the program has read before the next computation is not held against it
  bool seen = false;
  auto hook = [&seen](wxKeyEvent& e) {
    seen = seen || e.GetKeyCode() == WXK_ESCAPE;
    e.Skip();
  };
  frame()->Bind(wxEVT_CHAR_HOOK, hook);
  keys("--delay 0 Escape");
  EXPECT_TRUE(wait([&seen] { return seen; }));
  frame()->Unbind(wxEVT_CHAR_HOOK, hook);
  core().Attractor()->m_nPoints = core().Capacity() + 1000;  // more than the buffer holds: computed again
  frame()->setPaneText(0, "marker");
  keys("KP_Add");
  ASSERT_TRUE(wait([] { return pane(0) == "Canceled by user" || pane(0) == "Done"; }));
  EXPECT_EQ(pane(0), "Done");
}

TEST_F(Program, ALargeNewCloudIsDrawnReducedFirstThenWhole) {
  CAttractView* view = frame()->viewOf(kPanelNone);
  std::vector<int> frames;
  bool recording = false;
  auto record = [&](wxPaintEvent& e) {
    e.Skip();
    if (recording) wxTheApp->CallAfter([&] { frames.push_back(view->DrawnPoints()); });
  };
  view->Canvas()->Bind(wxEVT_PAINT, record);
  core().Attractor()->m_nPoints = 2000000;
  recording = true;
  keys("KP_Add");  // 2,010,000 points
  ASSERT_TRUE(wait([] { return pane(2) == " 2010000 points"; }));
  const int whole = 2010000 - 100;
  ASSERT_TRUE(wait([&] { return !frames.empty() && frames.back() == whole; }));
  recording = false;
  view->Canvas()->Unbind(wxEVT_PAINT, record);
  // the first frame after the computation: the dragging path's points only
  EXPECT_LE(frames.front(), 10000 - 100);
  EXPECT_GT(frames.front(), 0);
  EXPECT_GT(drawnPixels(view->Canvas()), 500);
}

// ---------------------------------------------------------------- large point counts

TEST_F(Program, SettingsAskBeforeACountThatTakesAQuarterOfTheMemory) {
  // the smallest count whose memory is more than a quarter of this machine's
  const long long quarter = (long long)sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGESIZE) / 4;
  const long long large = quarter / (long long)kBytesPerPoint + 1;
  if (large > 2147483647) GTEST_SKIP() << "no count of points is that large here";
  const int before = g_pointsCount;
  int answer = wxNO;
  docview::setMessageHook([&answer](const wxString& text, long) {
    g_messages.push_back(std::string(text.utf8_str()));
    return answer;
  });
  answerShown([&](wxDialog* dlg) {
    wxWindow* page = static_cast<wxPropertySheetDialog*>(dlg)->GetBookCtrl()->GetPage(0);
    typeInto(page, kIdDefaultPoints, std::to_string(large));
    clickWindow(dlg->FindWindow(wxID_OK));
    ASSERT_TRUE(wait([] { return !g_messages.empty(); }));
    EXPECT_NE(g_messages.back().find(std::to_string(large) + " points need "), std::string::npos) << g_messages.back();
    EXPECT_NE(g_messages.back().find(" GB of memory"), std::string::npos) << g_messages.back();
    // "No": the sheet stays, the focus back in the field, nothing taken
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_EQ(wxWindow::FindFocus(), page->FindWindow(kIdDefaultPoints));
    EXPECT_EQ(g_pointsCount, before);
    // "Yes": taken, asked once
    answer = wxYES;
    g_messages.clear();
    clickWindow(dlg->FindWindow(wxID_OK));
  });
  clickTool(frame()->m_wndToolBar, kCmdSettings);
  ASSERT_TRUE(wait([] { return wxglue::test::dialogs().pending() == 0; }));
  EXPECT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_pointsCount, large);
  g_pointsCount = before;
}

namespace {

// The document's host seen through: the program's own, with a look at what the document tells it.
class WatchingHost : public IAttractHost {
 public:
  explicit WatchingHost(IAttractHost& real) : real_(real) { core().SetHost(*this); }
  ~WatchingHost() override { core().SetHost(real_); }
  void SetStatusText(int pane, const std::string& text) override {
    if (onStatus) onStatus(pane, text);
    real_.SetStatusText(pane, text);
  }
  void ShowCode(const CAttractor& a) override { real_.ShowCode(a); }
  void ShowSavedPanel() override { real_.ShowSavedPanel(); }
  void UpdateAllViews(int hint) override { real_.UpdateAllViews(hint); }
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon, bool owned) override {
    real_.ShowMessage(text, title, icon, owned);
  }
  bool CancelRequested() override { return real_.CancelRequested(); }
  void SetBusy(bool busy) override {
    if (busy && onBusy) onBusy();
    real_.SetBusy(busy);
  }
  void ModifiedChanged(bool modified) override { real_.ModifiedChanged(modified); }
  std::function<void(int, const std::string&)> onStatus;
  std::function<void()> onBusy;

 private:
  IAttractHost& real_;
};

long long addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0;
  statm >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

}  // namespace

TEST_F(Program, SettingsCloseBeforeTheirComputationRuns) {
  WatchingHost watch(*doc());
  wxDialog* sheet = nullptr;
  int busy = 0, shownWhileBusy = 0;
  watch.onBusy = [&] {
    ++busy;
    shownWhileBusy += sheet && sheet->IsShownOnScreen();
  };
  bool shotTaken = false;
  watch.onStatus = [&](int pane, const std::string& text) {
    if (pane != 0 || shotTaken || text.rfind("Computing 4", 0) != 0) return;
    shotTaken = true;
    frame()->setPaneText(0, wxString::FromUTF8(text));
    shot("settings-closed-while-computing");
  };
  answerShown([&](wxDialog* dlg) {
    sheet = dlg;
    typeInto(static_cast<wxPropertySheetDialog*>(dlg)->GetBookCtrl()->GetPage(0), kIdPoints, "3000000");
    clickWindow(dlg->FindWindow(wxID_OK));
  });
  clickTool(frame()->m_wndToolBar, kCmdSettings);
  ASSERT_TRUE(wait([] { return pane(2) == " 3000000 points"; }));
  EXPECT_EQ(busy, 1);
  EXPECT_EQ(shownWhileBusy, 0);
  EXPECT_EQ(pane(0), "Done");
}

// Under an address-space limit (as `ulimit -v` sets it) a count whose buffer alone would fit but whose
// drawing would not is asked for, with what it needs and what is free, and then refused in the status
// bar: the program, its document and the cloud shown stay.
TEST_F(Program, ACountBeyondTheFreeMemoryIsAskedForAndRefusedWithTheDocumentKept) {
  core().AddToSaved();
  doc()->Modify(false);
  const int drawn = drawnPixels(frame()->m_pPlainView->Canvas());
  ASSERT_GT(drawn, 1000);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  struct Restore {
    rlimit r;
    ~Restore() { setrlimit(RLIMIT_AS, &r); }
  } restore{old};
  rlimit low = old;
  low.rlim_cur = rlim_t(addressSpaceInUse() + (1ll << 30));
  ASSERT_EQ(setrlimit(RLIMIT_AS, &low), 0);
  docview::setMessageHook([](const wxString& text, long) {
    g_messages.push_back(std::string(text.utf8_str()));
    return wxYES;
  });
  answerShown([&](wxDialog* dlg) {
    // 40 million points: 1.6 GB in all, of which the 640 MB buffer alone would fit
    typeInto(static_cast<wxPropertySheetDialog*>(dlg)->GetBookCtrl()->GetPage(0), kIdPoints, "40000000");
    clickWindow(dlg->FindWindow(wxID_OK));
  });
  clickTool(frame()->m_wndToolBar, kCmdSettings);
  ASSERT_TRUE(wait([] { return pane(0).StartsWith("Not enought memory! 40000000 points need 1.6 GB, "); })) << pane(0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].rfind("40000000 points need 1.6 GB of memory, more than this computer has free (", 0), 0u)
      << g_messages[0];
  EXPECT_NE(g_messages[0].find("). Use this number of points?"), std::string::npos) << g_messages[0];
  EXPECT_EQ(core().Capacity(), 50000);
  EXPECT_EQ(core().Attractor()->m_nPoints, 50000);
  EXPECT_EQ(pane(2), " 50000 points");
  EXPECT_EQ(drawnPixels(frame()->m_pPlainView->Canvas()), drawn);
  EXPECT_EQ(core().Saved().GetCount(), 1u);
  EXPECT_TRUE(frame()->IsShownOnScreen());
  // with the limit lifted the program goes on
  setrlimit(RLIMIT_AS, &old);
  answerShown([&](wxDialog* dlg) {
    typeInto(static_cast<wxPropertySheetDialog*>(dlg)->GetBookCtrl()->GetPage(0), kIdPoints, "60000");
    clickWindow(dlg->FindWindow(wxID_OK));
  });
  clickTool(frame()->m_wndToolBar, kCmdSettings);
  ASSERT_TRUE(wait([] { return pane(0) == "Done"; }));
  EXPECT_EQ(core().Capacity(), 60000);
}

// A refused allocation that leaves a command (made to happen where the view is clicked) is said where
// the computation's refusals are, and the program goes on.
TEST_F(Program, ARefusedAllocationLeavingACommandIsSaidAndTheProgramGoesOn) {
  wxWindow* canvas = frame()->m_pPlainView->Canvas();
  for (const bool length : {false, true}) {
    SCOPED_TRACE(length ? "length_error" : "bad_alloc");
    int thrown = 0;
    auto refuse = [&](wxMouseEvent&) {
      ++thrown;
      if (length) throw std::length_error("vector");
      throw std::bad_alloc();
    };
    canvas->Bind(wxEVT_LEFT_DOWN, refuse);
    frame()->setPaneText(0, "");
    focusFrame();
    // a spot of its own each time: two presses at one spot pair as a double click
    const wxSize size = canvas->GetClientSize();
    clickIn(canvas, wxRect(length ? size.x * 2 / 3 : size.x / 3, size.y / 2, 1, 1));
    EXPECT_TRUE(wait([] { return pane(0).StartsWith("Not enought memory! ") && pane(0).EndsWith(" is free."); }))
        << pane(0);
    canvas->Unbind(wxEVT_LEFT_DOWN, refuse);
    EXPECT_EQ(thrown, 1);
  }
  EXPECT_TRUE(frame()->IsShownOnScreen());
  keys("F10");  // and still answers
  EXPECT_TRUE(wait([] { return core().History().GetCount() == 2; }));
}

// A failed save keeps the prescribed words and names the file and the reason on the next line.
// ---------------------------------------------------------------- saving and printing

TEST_F(Program, AFailedSaveNamesTheFileAndTheReason) {
  core().AddToSaved();
  const fs::path folder = g_tmp / "a folder.atr";  // a folder where the file would go
  fs::create_directories(folder);
  const fs::path locked = g_tmp / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  struct Case {
    fs::path target;
    const char* reason;
  };
  std::vector<Case> cases = {{folder, "Is a directory"}, {g_tmp / "missing" / "x.atr", "No such file or directory"}};
  if (geteuid() != 0) cases.push_back({locked / "x.atr", "Permission denied"});  // root writes anywhere
  const wxString title = frame()->GetTitle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    g_nextFile = wxString::FromUTF8(c.target.string());
    g_messages.clear();
    menuKeys("alt+f", "a");  // Save As
    ASSERT_TRUE(wait([] { return !g_messages.empty(); }));
    EXPECT_EQ(g_messages.back(), "Exception occurred in OnSaveDocument\n" + c.target.string() + ": " + c.reason);
    EXPECT_TRUE(doc()->IsModified());
    EXPECT_EQ(frame()->GetTitle(), title);
  }
  fs::permissions(locked, fs::perms::owner_all);
}

using figures::test::readPngRgb;  // libpng itself: RGB rows top down

TEST_F(Program, SavePictureWritesTheViewAsAPngFile) {
  wxWindow* canvas = frame()->viewOf(kPanelNone)->Canvas();
  const wxSize client = canvas->GetClientSize();
  // the view's antialiased picture as the screen shows it
  clickTool(frame()->m_wndToolBar, kCmdAntialias);
  wxglue::test::pumpEvents();
  const wxImage screen = wxglue::test::screenImage(wxRect(canvas->GetScreenPosition(), client));
  ASSERT_TRUE(screen.IsOk());

  auto fields = [](wxDialog* dlg) {
    std::vector<wxTextCtrl*> out;
    for (wxWindow* c : dlg->GetChildren())
      if (auto* t = dynamic_cast<wxTextCtrl*>(c)) out.push_back(t);
    return out;
  };
  const fs::path file = g_tmp / "picture";  // typed without an extension
  g_nextFile = wxString::FromUTF8(file.string());
  answerShown([&](wxDialog* dlg) {
    EXPECT_EQ(dlg->GetTitle(), "Save Picture");
    const auto f = fields(dlg);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0]->GetValue(), wxString::Format("%d", client.x));  // the view's size by default
    EXPECT_EQ(f[1]->GetValue(), wxString::Format("%d", client.y));
    shot("save-picture");
    clickWindow(dlg->FindWindow(wxID_OK));
  });
  menuKeys("alt+f", "i");
  const fs::path png = g_tmp / "picture.png";
  ASSERT_TRUE(wait([&] { return fs::exists(png); })) << (g_messages.empty() ? "" : g_messages.back());
  const auto picture = readPngRgb(png);
  ASSERT_FALSE(picture.empty());
  ASSERT_EQ(picture.width, client.x);
  ASSERT_EQ(picture.height, client.y);
  // Within one level, but for the odd pixel where two points of the same depth meet: the
  // off-screen depth buffer breaks such a tie in one pass where the window's broke it the other way.
  int off = 0, drawn = 0;
  const unsigned char* bg = picture.at(0, 0);
  for (int y = 0; y < client.y; ++y)
    for (int x = 0; x < client.x; ++x) {
      const unsigned char* p = picture.at(x, y);
      const unsigned char s[] = {screen.GetRed(x, y), screen.GetGreen(x, y), screen.GetBlue(x, y)};
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(p[c]) - int(s[c])));
      off += worst > 1;
      drawn += p[0] != bg[0] || p[1] != bg[1] || p[2] != bg[2];
    }
  EXPECT_LE(off, 3);
  EXPECT_GT(drawn, 500);

  // a size past the limit is refused in the dialog; a large one is drawn in pieces that meet
  const fs::path big = g_tmp / "big.png";
  g_nextFile = wxString::FromUTF8(big.string());
  g_messages.clear();
  answerShown([&](wxDialog* dlg) {
    const auto f = fields(dlg);
    ASSERT_EQ(f.size(), 2u);
    doubleClickScreen(centreOf(f[0]));
    std::system("xdotool key --clearmodifiers ctrl+a");
    typeText("9000");
    clickWindow(dlg->FindWindow(wxID_OK));
    ASSERT_TRUE(wait([] { return !g_messages.empty(); }));
    EXPECT_EQ(g_messages.back(), "Please enter an integer between 1 and 8192.");
    EXPECT_TRUE(dlg->IsShown());
    for (auto [t, v] : {std::pair{f[0], "3000"}, std::pair{f[1], "2100"}}) {
      doubleClickScreen(centreOf(t));
      std::system("xdotool key --clearmodifiers ctrl+a");
      typeText(v);
      ASSERT_TRUE(wait([t = t, v = v] { return t->GetValue() == v; }));
    }
    clickWindow(dlg->FindWindow(wxID_OK));
  });
  menuKeys("alt+f", "i");
  ASSERT_TRUE(wait([&] { return fs::exists(big); }));
  const auto large = readPngRgb(big);
  ASSERT_FALSE(large.empty());
  EXPECT_EQ(large.width, 3000);
  EXPECT_EQ(large.height, 2100);
  // the figure runs on across the tiles' seams: drawn pixels on both sides of each
  int left = 0, right = 0, low = 0, high = 0;
  const unsigned char* lbg = large.at(0, 0);
  for (int y = 0; y < large.height; ++y)
    for (int x = 0; x < large.width; ++x) {
      const unsigned char* p = large.at(x, y);
      if (p[0] == lbg[0] && p[1] == lbg[1] && p[2] == lbg[2]) continue;
      (x < 1024 ? left : right)++;
      (y < 1024 ? low : high)++;
    }
  EXPECT_GT(left, 1000);
  EXPECT_GT(right, 1000);
  EXPECT_GT(low, 1000);
  EXPECT_GT(high, 1000);

  // a folder that is not there: the writer's reason, after the file's name; a name whose extension
  // is not the picture's: refused with the file and the reason, nothing written
  const fs::path nowhere = g_tmp / "missing" / "picture.png", jpeg = g_tmp / "pic.jpg";
  const std::pair<fs::path, std::string> refusals[] = {
      {nowhere, "The picture could not be saved to \"" + nowhere.string() + "\": No such file or directory."},
      {jpeg, "The picture was not written to " + jpeg.string() + ": only names ending in .png can be saved."},
  };
  for (const auto& [target, told] : refusals) {
    g_nextFile = wxString::FromUTF8(target.string());
    g_messages.clear();
    answerShown([&](wxDialog* dlg) { clickWindow(dlg->FindWindow(wxID_OK)); });
    menuKeys("alt+f", "i");
    ASSERT_TRUE(wait([] { return !g_messages.empty(); }));
    EXPECT_EQ(g_messages, std::vector<std::string>{told});
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST_F(Program, PrintGoesToAPdfPageThatGhostscriptRendersCentredAndFilled) {
  // a blue background shows where the picture lies on the page
  ASSERT_FALSE(core().ViewBlackWhite() || core().ViewDefaultColors());
  std::array<float, 3>& background = core().Attractor()->m_display.bgColor;
  const std::array<float, 3> saved = background;
  background = {0, 0, 1};
  auto* view = dynamic_cast<CAttractView*>(doc()->GetDocumentManager()->GetCurrentView());
  ASSERT_TRUE(view);
  const wxSize shown = view->Canvas()->GetClientSize();
  const fs::path pdf = g_tmp / "page.pdf";
  g_printTo = wxString::FromUTF8(pdf.string());
  keys("ctrl+p");
  ASSERT_TRUE(wait([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }));
  g_printTo.clear();
  background = saved;
  const fs::path png = g_tmp / "page.png";
  ASSERT_EQ(
      std::system(
          ("gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r50 -sOutputFile=" + png.string() + " " + pdf.string()).c_str()),
      0);
  wxImage page(png.string());
  ASSERT_TRUE(page.IsOk());
  const int W = page.GetWidth(), H = page.GetHeight();
  EXPECT_NEAR(double(H) / W, 297.0 / 210.0, 0.01);
  // the picture's extent (the blue background) and the attractor's points inside it
  int left = W, top = H, right = -1, bottom = -1, drawn = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (page.GetRed(x, y) + page.GetGreen(x, y) + page.GetBlue(x, y) < 600) {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      drawn += page.GetBlue(x, y) < 200 || page.GetRed(x, y) + page.GetGreen(x, y) > 100;
  // the window's proportions, scaled to fill the page's width or height, centred
  const double s = std::min(double(W) / shown.x, double(H) / shown.y);
  EXPECT_NEAR(right - left, shown.x * s, 2);
  EXPECT_NEAR(bottom - top, shown.y * s, 2);
  EXPECT_NEAR(left, W - right, 2);
  EXPECT_NEAR(top, H - bottom, 2);
  EXPECT_TRUE(std::abs(right - left - W) <= 2 || std::abs(bottom - top - H) <= 2);
  EXPECT_GT(drawn, 200);

  // a page that cannot be written says why
  const fs::path nowhere = g_tmp / "missing" / "page.pdf";
  g_printTo = wxString::FromUTF8(nowhere.string());
  g_messages.clear();
  keys("ctrl+p");
  ASSERT_TRUE(wait([] { return !g_messages.empty(); }));
  g_printTo.clear();
  EXPECT_EQ(g_messages, std::vector<std::string>{"Printing failed: cannot create " + nowhere.string()});
}

TEST_F(Program, ThePrintPreviewFromTheFileMenuAnswersClicksAndCloses) {
  wxMenuItem* item = frame()->GetMenuBar()->GetMenu(0)->FindItem(docview::menuId(docview::kCmdPrintPreview));
  ASSERT_TRUE(item);
  EXPECT_TRUE(wxglue::test::previewAnswersClicksAndCloses([&] { return wxglue::test::chooseMenuItem(item); }));
}

// ---------------------------------------------------------------- popups and the clipboard

TEST_F(Program, PopupsOfTheToolbarsAndTheBoxAndTheAboutBox) {
  // the arrow of "Next" opens the cases below the button
  int caseItems = 0;
  wxPoint menuAt;
  frame()->m_wndToolBar->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    if (e.GetMenu() && !caseItems) {
      for (wxMenuItem* i : e.GetMenu()->GetMenuItems())
        caseItems += i->GetId() >= kCmdCaseFirst && i->GetId() <= kCmdCaseLast;
      menuAt = wxGetMousePosition();
      wxTheApp->CallAfter([] { std::system("xdotool key Escape"); });
    }
  });
  focusFrame();
  ASSERT_TRUE(waitUntil([] { return !wxglue::test::toolScreenRect(frame()->m_wndToolBar, kCmdNext).IsEmpty(); }));
  const wxRect next = frame()->m_wndToolBar->GetToolRect(kCmdNext);
  clickIn(frame()->m_wndToolBar, wxRect(next.GetRight() - 4, next.y + next.height / 2, 1, 1));
  ASSERT_TRUE(wait([&] { return caseItems > 0; }));
  EXPECT_EQ(caseItems, 12);                    // E to P; the equations and the special maps in their sub-menus
  EXPECT_EQ(core().History().GetCount(), 1u);  // the arrow searches nothing

  // right-click on the box: the Toolbars popup; its one item hides the box and the sequence bar
  bool opened = false;
  auto chooseFirst = [&](wxMenuEvent& e) {
    if (opened) return;
    opened = true;
    wxTheApp->CallAfter([] { std::system("xdotool key Down Return"); });
  };
  frame()->m_wndConfigCombo->Bind(wxEVT_MENU_OPEN, chooseFirst);
  frame()->m_wndConfigBand->Bind(wxEVT_MENU_OPEN, chooseFirst);
  focusFrame();
  clickIn(frame()->m_wndConfigBand, wxRect(2, 2, 30, 10), 3);
  ASSERT_TRUE(wait([] { return !frame()->isBandShown(frame()->m_wndConfigBand); }));
  EXPECT_FALSE(frame()->m_wndSequenceBar->IsShownOnScreen());
  shot("configuration-hidden");
  opened = false;
  frame()->m_wndToolBar->Bind(wxEVT_MENU_OPEN, chooseFirst);
  clickIn(frame()->m_wndToolBar, wxRect(frame()->m_wndToolBar->GetClientSize().x - 20, 4, 10, 10), 3);
  ASSERT_TRUE(wait([] { return frame()->isBandShown(frame()->m_wndConfigBand); }));

  // About, from the Help menu's keys
  bool about = false;
  answerShown([&](wxDialog* dlg) {
    about = dlg->GetTitle() == "About Velmundo";
    shot("about");
    // the icon whole: its figure well inside the square, nothing cut off at the edges
    wxStaticBitmap* icon = nullptr;
    for (wxWindow* c : dlg->GetChildren())
      if (auto* b = dynamic_cast<wxStaticBitmap*>(c)) icon = b;
    ASSERT_TRUE(icon);
    wxglue::test::pumpEvents();
    icon->Update();
    const std::string png = (g_tmp / "about.png").string();
    std::system(("import -window root " + png + " 2>/dev/null").c_str());
    wxImage screen(png);
    ASSERT_TRUE(screen.IsOk());
    const wxRect r(icon->GetScreenPosition(), wxSize(32, 32));
    int edge = 0, inside = 0, top = r.GetBottom(), bottom = r.y;
    for (int y = r.y; y <= r.GetBottom(); ++y)
      for (int x = r.x; x <= r.GetRight(); ++x) {
        if (screen.GetRed(x, y) + screen.GetGreen(x, y) + screen.GetBlue(x, y) >= 600) continue;
        const bool border = x == r.x || y == r.y || x == r.GetRight() || y == r.GetBottom();
        (border ? edge : inside)++;
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    EXPECT_EQ(edge, 0);
    EXPECT_GT(inside, 100);
    EXPECT_GE(bottom - top, 20);  // the figure's height, not two arcs
    clickWindow(dlg->FindWindow(wxID_OK));
  });
  menuKeys("alt+h", "Return");
  ASSERT_TRUE(wait([] { return wxglue::test::dialogs().pending() == 0; }));
  EXPECT_TRUE(about);
}

TEST_F(Program, ClipboardKeysWorkOnTheBox) {
  wxBitmapComboBox* box = frame()->m_wndConfigCombo;
  focusFrame();
  clickIn(box, wxRect(4, 2, 40, box->GetClientSize().y - 4));
  keys("ctrl+a");
  keys("ctrl+x");
  ASSERT_TRUE(wait([box] { return box->GetValue().empty(); }));
  keys("ctrl+v");
  ASSERT_TRUE(wait([box] { return box->GetValue() == kStartupCode; }));
  keys("ctrl+a");
  keys("ctrl+c");
  keys("End");
  keys("ctrl+v");
  ASSERT_TRUE(wait([box] { return box->GetValue() == wxString(kStartupCode) + kStartupCode; }));
  keys("ctrl+z");  // undo: whatever the entry can undo, the code box keeps working
  wxglue::test::pumpEvents();
}

// ---------------------------------------------------------------- main

int main(int argc, char** argv) {
  const figures::test::TempDir tmp("vodizov-program");
  g_tmp = tmp.path();
  setenv("XDG_CONFIG_HOME", (g_tmp / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (g_tmp / "data").c_str(), 1);
  CAttractDocument::SetConfigPath(g_tmp / "vodizov.xml");
  docview::setFileChooser([](wxWindow*, bool, const wxString&, wxString& path) {
    path = g_nextFile;
    return !path.empty();
  });
  picturesave::setChooser([](wxWindow*, const std::string&, const std::string&, const std::string&,
                             bool) -> std::optional<picturesave::Choice> {
    if (g_nextFile.empty()) return std::nullopt;
    return picturesave::Choice{std::string(g_nextFile.utf8_str()), 0};
  });
  docview::setPrintDestination([] { return g_printTo; });
  setColourChooser([](wxWindow*, wxColour& c) {
    c = g_nextColour;
    return true;
  });
  return wxglue::test::runAllTests(argc, argv, [] { return new CAttractApp; });
}
