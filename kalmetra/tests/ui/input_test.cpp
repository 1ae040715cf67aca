// The program as a person meets it: every toolbar button clicked at its place on the screen, every
// top-level menu opened from its title, every accelerator typed, each with its effect checked; the
// recent-file list reached through the File menu.
//
// Sections, in order:
//   helpers: the program instance, clicks at a control's place, waits for states
//   toolbars and mode buttons
//   picture export
//   menus, prompts, accelerators and recent files
//   panels and the About box
//   file dialogs, refusals and saving
//   print preview and help
//   documents that are reset or refused
//   help pages that cannot be shown
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "docview/docmanager.h"
#include "docview/services.h"
#include "imageio/bmp.h"
#include "kalmetra/res/resources.h"
#include "kalmetra/ui/core/document_file.h"
#include "kalmetra/ui/core/state.h"
#include "kalmetra/ui/kalmetra_app.h"
#include "kalmetra/ui/kalmetra_view.h"
#include "picturesave/picturesave.h"
#include "testing/files.h"
#include "testing/pictures.h"
#include "wxglue/test_env.h"
#include "wxglue/test_input.h"

namespace fs = std::filesystem;
using namespace kalmetra;
using wxglue::test::dialogs;
using wxglue::test::waitUntil;

namespace {

// ---------------------------------------------------------------- helpers

fs::path g_tmp;
std::vector<wxString> g_messages;
std::atomic<int> g_gtkComplaints{0};  // GTK's warnings and criticals so far

CMainFrame* frame() { return theApp().mainFrame(); }
CKalmetraView* view() { return frame()->m_pActiveView; }
wxDocManager* manager() { return theApp().docManager(); }

std::string motifFile() {
  paint::Bitmap m(40, 40);
  m.fill(paint::rgb(255, 0, 0));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) m.setPixel(x, y, paint::rgb(0, 0, 255));
  const std::string path = (g_tmp / "motif.bmp").string();
  imageio::writeBmp(path, m, 24);
  return path;
}

// Every text, check box and radio button of a window has at least the size GTK and its text ask
// for, and lies inside the window.
void expectBestSizes(wxWindow* parent, const std::string& where) {
  const wxSize area = parent->GetClientSize();
  int seen = 0;
  for (wxWindow* w : parent->GetChildren()) {
    if (!dynamic_cast<wxStaticText*>(w) && !dynamic_cast<wxCheckBox*>(w) && !dynamic_cast<wxRadioButton*>(w)) continue;
    ++seen;
    const std::string name = where + " \"" + std::string(w->GetLabel().utf8_str()) + "\"";
    const wxSize best = w->GetBestSize();
    const wxRect r = w->GetRect();
    EXPECT_GE(r.width, best.x) << name;
    EXPECT_GE(r.height, best.y) << name;
    EXPECT_LE(r.GetRight(), area.x - 1) << name;
    EXPECT_GE(r.x, 0) << name;
  }
  EXPECT_GT(seen, 0) << where;
}

// The names of the filters a GTK file dialog offers (read from the dialog itself).
std::vector<std::string> gtkFilterNames(wxDialog* d) {
  struct List {
    void* data;
    List* next;
  };
  auto list = reinterpret_cast<List* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_list_filters"));
  auto name = reinterpret_cast<const char* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_file_filter_get_name"));
  auto release = reinterpret_cast<void (*)(List*)>(dlsym(RTLD_DEFAULT, "g_slist_free"));
  std::vector<std::string> names;
  if (!list || !name || !release || !d) return names;
  List* filters = list(d->GetHandle());
  for (List* f = filters; f; f = f->next) names.emplace_back(name(f->data) ? name(f->data) : "");
  release(filters);
  return names;
}

// Whether GTK shows a window (an MDI child stands as a tab while its widget is visible, whatever
// wx's own flag says).
bool gtkVisible(wxWindow* w) {
  auto visible = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
  return visible && w && visible(w->GetHandle());
}

// The mean brightness of a 4 x 4 square at a point of a picture.
double brightness(const wxImage& img, wxPoint p) {
  double sum = 0;
  for (int y = p.y - 2; y < p.y + 2; ++y)
    for (int x = p.x - 2; x < p.x + 2; ++x) sum += img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y);
  return sum / (16 * 3);
}

// The program's sentence, then the help file and the reason, in Czech; the tests' help file is
// missing unless a test gives one.
wxString helpFailure(const std::string& reason = {}) {
  const std::string why =
      reason.empty() ? "Soubor nápovědy " + (g_tmp / "missing.html").string() + " neexistuje." : reason;
  return wxString::FromUTF8("Nápovědu se nepodařilo otevřít.\n" + why);
}

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each case starts with one fresh unmodified document, no dialog pending, no message.
class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    complaints_ = g_gtkComplaints;
    for (wxObject* o : manager()->GetDocuments()) static_cast<wxDocument*>(o)->Modify(false);
    manager()->CloseDocuments(true);
    wxglue::test::pumpEvents();
    manager()->CreateNewDocument();
    ASSERT_TRUE(waitUntil([] { return view() && frame()->IsShownOnScreen(); }));
    view()->canvas()->SetFocus();  // where a person's click into the window leaves it
    g_messages.clear();
    dialogs().clear();
    CKalmetraView::s_chooseMotifFile = [](std::string& p) {
      p = motifFile();
      return true;
    };
  }
  void TearDown() override {
    // what a person does draws no widget before GTK has laid it out, at no size or below its own
    EXPECT_EQ(g_gtkComplaints - complaints_, 0) << "GTK warned (standard error has it)";
    EXPECT_EQ(dialogs().pending(), 0u) << "a dialog the test expected did not come";
    dialogs().clear();
    // nothing asks to be saved when the program closes after the last case
    for (wxObject* o : manager()->GetDocuments()) static_cast<wxDocument*>(o)->Modify(false);
  }
  int complaints_ = 0;
  // A person clicks a button once it shows enabled.
  static bool clickTool(docview::ToolBar* bar, int id) {
    if (!waitUntil([&] { return bar->GetToolEnabled(id); }, std::chrono::seconds(2))) {
      ADD_FAILURE() << "button " << id << " stays greyed";
      return false;
    }
    return wxglue::test::clickTool(bar, id);
  }
  static bool keys(const std::string& k) { return wxglue::test::pressKeys(frame(), k); }
  static std::size_t docs() { return manager()->GetDocuments().size(); }
  // Queues a cancel for the next dialog and returns how many were seen before.
  static std::size_t expectDialog() {
    dialogs().push(wxID_CANCEL);
    return dialogs().seen().size();
  }
};

// ---------------------------------------------------------------- toolbars and mode buttons

TEST_F(Input, EveryToolbarButtonAnswersItsClick) {
  CMainFrame* f = frame();
  docview::ToolBar* main = f->m_wndToolBar;
  docview::ToolBar* lattice = f->m_wndLatticeBar;
  docview::ToolBar* modes = f->m_wndModeBar;
  for (auto* bar : {main, lattice, modes}) EXPECT_TRUE(bar->IsEnabled());

  // lattice bar: motif, lattice lines, coloured copies, the three lattice types
  ASSERT_TRUE(clickTool(lattice, kCmdLoadMotif));
  EXPECT_TRUE(waitUntil([] { return view()->m_pGrid->Motif().HasMotif(); }));
  EXPECT_TRUE(lattice->isChecked(kCmdLoadMotif));
  ASSERT_TRUE(clickTool(lattice, kCmdToggleLattice));
  EXPECT_TRUE(waitUntil([] { return !view()->m_pGrid->ShowLattice(); }));
  ASSERT_TRUE(clickTool(lattice, kCmdToggleLattice));
  EXPECT_TRUE(waitUntil([] { return view()->m_pGrid->ShowLattice(); }));
  ASSERT_TRUE(clickTool(lattice, kCmdColourCopies));
  EXPECT_TRUE(waitUntil([] { return view()->m_pGrid->ColourCopies(); }));
  for (auto [id, type] :
       {std::pair{kCmdTriangleLattice, kTriangle}, {kCmdHexagonLattice, kHexagon}, {kCmdQuadLattice, kQuad}}) {
    ASSERT_TRUE(clickTool(lattice, id));
    EXPECT_TRUE(waitUntil([t = type] { return view()->m_pGrid->Type() == t && frame()->m_nPanelType == t; })) << id;
    EXPECT_TRUE(f->isPanelShown(f->panel(type)));
  }

  // mode bar: each of the five modes the default group offers
  for (int i : {1, 2, 3, 4, 0}) {
    const int id = modes->commandAt(i);
    ASSERT_NE(id, kCmdModeOff);
    ASSERT_TRUE(clickTool(modes, id));
    EXPECT_TRUE(waitUntil([i] { return view()->m_nEditMode == i; })) << "mode " << i;
    EXPECT_TRUE(modes->isChecked(id));
  }

  // main bar
  const std::size_t before = docs();
  ASSERT_TRUE(clickTool(main, docview::kCmdFileNew));
  EXPECT_TRUE(waitUntil([&] { return docs() == before + 1; }));
  std::size_t seen = expectDialog();
  ASSERT_TRUE(clickTool(main, docview::kCmdFileOpen));
  EXPECT_TRUE(waitUntil([&] { return dialogs().seen().size() == seen + 1; }));
  seen = expectDialog();  // an untitled document is saved under a name asked for
  ASSERT_TRUE(clickTool(main, docview::kCmdFileSave));
  EXPECT_TRUE(waitUntil([&] { return dialogs().seen().size() == seen + 1; }));
  // the new document has no motif: give it one, then copy and paste
  ASSERT_TRUE(clickTool(lattice, kCmdLoadMotif));
  ASSERT_TRUE(waitUntil([] { return view()->m_pGrid->Motif().HasMotif(); }));
  if (wxTheClipboard->Open()) {
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
  }
  ASSERT_TRUE(clickTool(main, docview::kCmdEditCopy));
  EXPECT_TRUE(waitUntil([] { return docview::clipboardHasImage(); }));
  view()->m_pGrid->ClearMotif();
  ASSERT_TRUE(clickTool(main, docview::kCmdEditPaste));
  EXPECT_TRUE(waitUntil([] { return view()->m_pGrid->Motif().HasMotif(); }));
  EXPECT_EQ(view()->m_pGrid->Motif().m_hMotif.width(), 500);  // the copied picture came back
  // cut has no handler: greyed, its click does nothing
  EXPECT_FALSE(f->isCommandEnabled(docview::kCmdEditCut));
  seen = dialogs().seen().size();
  ASSERT_TRUE(wxglue::test::clickTool(main, docview::kCmdEditCut));
  EXPECT_TRUE(g_messages.empty());
  seen = expectDialog();
  ASSERT_TRUE(clickTool(main, docview::kCmdPrint));
  EXPECT_TRUE(waitUntil([&] { return dialogs().seen().size() == seen + 1; }));
  seen = dialogs().seen().size();
  dialogs().push(wxID_OK);
  ASSERT_TRUE(clickTool(main, docview::kCmdAppAbout));
  EXPECT_TRUE(waitUntil([&] { return dialogs().seen().size() == seen + 1; }));
  EXPECT_EQ(dialogs().seen().back(), "About Kalmetra");
  // the help button, then a click into the picture: the help for it
  ASSERT_TRUE(clickTool(main, docview::kCmdContextHelp));
  ASSERT_TRUE(waitUntil([] { return docview::inContextHelp(); }));
  ASSERT_TRUE(wxglue::test::clickWindow(view()->canvas()));
  EXPECT_TRUE(waitUntil([] { return !g_messages.empty() && g_messages.back() == helpFailure(); }));
}

// The positions of the mode bar that show pressed.
std::vector<int> pressedModes() {
  std::vector<int> on;
  for (int i = 0; i < 5; ++i)
    if (frame()->m_wndModeBar->FindToolByIndex(i)->GetState() & wxAUI_BUTTON_STATE_CHECKED) on.push_back(i);
  return on;
}

TEST_F(Input, OneModeButtonShowsPressedAfterEveryLatticeSwitchAndLoad) {
  docview::ToolBar* lattice = frame()->m_wndLatticeBar;
  const std::vector<int> lattices{kCmdTriangleLattice, kCmdHexagonLattice, kCmdTriangleLattice,
                                  kCmdQuadLattice,     kCmdHexagonLattice, kCmdQuadLattice};
  for (int id : lattices) {
    ASSERT_TRUE(clickTool(lattice, id));
    ASSERT_TRUE(waitUntil([&] { return lattice->isChecked(id); })) << id;
    wxglue::test::pumpEvents();
    EXPECT_EQ(pressedModes(), std::vector<int>{view()->m_nEditMode}) << "after lattice " << id;
  }
  // the documents' words and groups give their own modes (zoom for the triangle's p3ml)
  for (const char* name : {"triangle.kmt", "hexagon.kmt"}) {
    ASSERT_TRUE(manager()->CreateDocument(KALMETRA_UI_FIXTURES "/" + std::string(name), wxDOC_SILENT)) << name;
    ASSERT_TRUE(waitUntil([&] { return view() && view()->doc()->GetFilename().EndsWith(name); })) << name;
    wxglue::test::pumpEvents();
    EXPECT_EQ(pressedModes(), std::vector<int>{view()->m_nEditMode}) << "after opening " << name;
  }
}

// The screen's pixels of a window's area, read back from the X server.
wxImage screenOf(wxWindow* w) { return wxglue::test::screenImage(wxglue::test::screenRect(w)); }

// Types keys into a dialog: its X window gets the focus first; xdotool is given a time limit.
bool typeInto(wxDialog* d, const std::string& xdotoolArgs) {
  const unsigned long xid = wxglue::test::xWindowOf(d);
  if (!xid) return false;
  return wxglue::test::runPumping("timeout 20 xdotool windowfocus " + std::to_string(xid) + " sleep 0.3 " +
                                  xdotoolArgs) == 0;
}

// A dialog the typed keys did not close within a few seconds is cancelled: the case fails, the
// binary goes on.
void closeIfOpen(wxDialog* d) {
  if (!waitUntil([d] { return !d->IsModal(); }, std::chrono::seconds(8))) {
    ADD_FAILURE() << "the keys left the dialog open";
    d->EndModal(wxID_CANCEL);
  }
}

// ---------------------------------------------------------------- picture export

TEST_F(Input, ExportImageWritesTheViewsPatternAtTheSizeTypedInItsDialog) {
  ASSERT_TRUE(clickTool(frame()->m_wndLatticeBar, kCmdLoadMotif));
  ASSERT_TRUE(waitUntil([] { return view()->m_pGrid->Motif().HasMotif(); }));
  wxglue::test::pumpEvents();
  wxMenu* file = frame()->GetMenuBar()->GetMenu(0);
  wxMenuItem* item = file->FindItem(docview::menuId(kCmdExportImage));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetItemLabelText(), wxString::FromUTF8("Exportovat obrázek..."));
  const wxRect canvas = wxglue::test::screenRect(view()->canvas());
  const std::string shots = std::getenv("KALMETRA_TEST_SHOTS") ? std::getenv("KALMETRA_TEST_SHOTS") : "";
  // the chooser's answer (a name and a filter entry) and where it started
  std::string chosen, started, title;
  int filter = 0;
  picturesave::setChooser([&](wxWindow*, const std::string& t, const std::string&, const std::string& start,
                              bool) -> std::optional<picturesave::Choice> {
    title = t;
    started = start;
    if (chosen.empty()) return std::nullopt;
    return picturesave::Choice{chosen, filter};
  });
  // through the menu: the size dialog answered by keys, one list of key strokes a step; after each
  // step but the last a message must come and the dialog stay open
  // done: what ends the export (by default the PNG file written)
  auto exportThroughMenu = [&](const std::string& name, const std::vector<std::string>& sizeKeys,
                               std::function<bool()> done = {}) {
    chosen = (g_tmp / name).string();
    wxSize offered;
    bool typed = true;
    dialogs().push([&](wxDialog* d) {
      d->CallAfter([&, d] {
        offered = static_cast<wxWindow*>(d)->GetSize();
        if (!shots.empty()) screenOf(d).SaveFile(shots + "/export-dialog.png", wxBITMAP_TYPE_PNG);
        for (std::size_t k = 0; k < sizeKeys.size() && typed; ++k) {
          const std::size_t told = g_messages.size();
          typed = typeInto(d, "key --delay 30 " + sizeKeys[k] + " Return");
          if (k + 1 < sizeKeys.size())
            typed = typed && waitUntil([&] { return g_messages.size() == told + 1; }) && d->IsModal();
        }
        closeIfOpen(d);
      });
      return wxID_NONE;
    });
    const std::size_t seen = dialogs().seen().size();
    if (!wxglue::test::chooseMenuItem(item)) return false;
    if (!done) done = [&] { return fs::exists(g_tmp / (name + ".png")); };
    return waitUntil([&] { return dialogs().seen().size() == seen + 1 && done(); }, std::chrono::seconds(20)) && typed;
  };
  auto why = [] {
    std::string t;
    for (const auto& s : dialogs().seen()) t.append("[").append(s).append("] ");
    for (const auto& m : g_messages) t.append("{").append(m.utf8_string()).append("} ");
    return t;
  };
  ASSERT_TRUE(exportThroughMenu("pattern", {""})) << why();
  // the chooser starts from the document's name, under the command's title
  EXPECT_EQ(started, std::string(view()->doc()->GetUserReadableName().utf8_str()) + ".png");
  EXPECT_EQ(title, "Exportovat obrázek");
  const figures::test::RgbImage written = figures::test::readPngRgb(g_tmp / "pattern.png");
  const auto& px = written.rgb;
  const int w = written.width, h = written.height;
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(w, canvas.width);
  EXPECT_EQ(h, canvas.height);
  const wxImage screen = screenOf(view()->canvas());
  ASSERT_TRUE(screen.IsOk());
  ASSERT_EQ(screen.GetWidth(), w);
  ASSERT_EQ(screen.GetHeight(), h);
  // the window's pixels wherever it drew the pattern; the picture carries it on where it did not
  long differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = &px[std::size_t(y * w + x) * 3];
      const bool background = screen.GetRed(x, y) == 255 && screen.GetGreen(x, y) == 255 && screen.GetBlue(x, y) == 255;
      differ +=
          !background && (p[0] != screen.GetRed(x, y) || p[1] != screen.GetGreen(x, y) || p[2] != screen.GetBlue(x, y));
    }
  EXPECT_EQ(differ, 0) << "of " << w * h << " pixels";
  long ink = 0;  // the motif's red and blue are in it, not only the lattice
  for (std::size_t i = 0; i + 2 < px.size(); i += 3) ink += px[i] > 200 && px[i + 1] < 60 && px[i + 2] < 60;
  EXPECT_GT(ink, 1000);

  // a size typed into the dialog (tab to the height field); a word or a picture past the budget is
  // refused with a message and the dialog stays open for the correction
  g_messages.clear();
  ASSERT_TRUE(exportThroughMenu(
      "small", {"ctrl+a a b c", "ctrl+a 2 0 0 0 0 Tab ctrl+a 2 0 0 0 0", "ctrl+a 3 0 0 Tab ctrl+a 2 0 0"}))
      << why();
  EXPECT_EQ(g_messages, (std::vector<wxString>{
                            wxString::FromUTF8("Zadejte celé číslo od 1 do 1000000."),
                            wxString::FromUTF8("Obrázek 20000 × 20000 bodů je příliš velký: smí mít nejvýše "
                                               "67 milionů bodů."),
                        }));
  const figures::test::RgbImage small = figures::test::readPngRgb(g_tmp / "small.png");
  ASSERT_FALSE(small.empty());
  EXPECT_EQ(small.width, 300);
  EXPECT_EQ(small.height, 200);
  // the chosen filter's format for a name without an extension, read back by libjpeg
  filter = 1;
  ASSERT_TRUE(exportThroughMenu("shot", {"ctrl+a 3 0 Tab ctrl+a 2 0"}, [] { return fs::exists(g_tmp / "shot.jpg"); }))
      << why();
  EXPECT_EQ(figures::test::readJpegRgb(g_tmp / "shot.jpg").width, 30);
  filter = 0;
  // a name of a picture type the program does not write: the file and the reason, and no file
  g_messages.clear();
  ASSERT_TRUE(exportThroughMenu("pattern.bmp", {""}, [] { return !g_messages.empty(); }));
  EXPECT_EQ(g_messages, std::vector<wxString>{wxString::FromUTF8(
                            "Obrázek „" + (g_tmp / "pattern.bmp").string() +
                            "“ nebyl uložen: uložit lze jen jména končící .png, .jpg, .jpeg, .tif nebo .tiff.")});
  EXPECT_FALSE(fs::exists(g_tmp / "pattern.bmp"));
  picturesave::setChooser({});
}

// The screen rectangle of the popup window that shows a menu item.
wxRect popupScreenRect(wxMenuItem* item) {
  auto toplevel = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_toplevel"));
  auto window = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  auto origin = reinterpret_cast<int (*)(void*, int*, int*)>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
  auto width = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
  auto height = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
  if (!toplevel || !window || !origin || !width || !height || !item->GetMenuItem()) return {};
  void* top = toplevel(item->GetMenuItem());
  void* gw = top ? window(top) : nullptr;
  if (!gw) return {};
  int x = 0, y = 0;
  origin(gw, &x, &y);
  return {x, y, width(top), height(top)};
}

// ---------------------------------------------------------------- menus, prompts, accelerators and recent files

TEST_F(Input, TheWindowMenuOpensWholeWithItsWindowList) {
  wxMenu* menu = frame()->GetMenuBar()->GetMenu(4);
  ASSERT_EQ(frame()->GetMenuBar()->GetMenuLabelText(4), "Okno");
  ASSERT_TRUE(wxglue::test::clickMenuTitle(menu));
  wxMenuItem* first = menu->FindItemByPosition(0);
  ASSERT_TRUE(waitUntil([&] { return wxglue::test::isMenuItemShown(first); }));
  wxglue::test::pumpEvents();
  wxMenuItem* last = menu->FindItemByPosition(menu->GetMenuItemCount() - 1);
  EXPECT_EQ(last->GetItemLabelText(), "1 " + view()->doc()->GetUserReadableName());  // the window list
  const wxRect popup = popupScreenRect(first);
  const wxRect top = wxglue::test::menuItemScreenRect(first), bottom = wxglue::test::menuItemScreenRect(last);
  ASSERT_FALSE(popup.IsEmpty());
  // no scroll arrow above the first item or below the last: every item lies inside the popup
  EXPECT_LE(top.y - popup.y, 8) << "first item at " << top.y << ", popup at " << popup.y;
  EXPECT_LE(bottom.GetBottom(), popup.GetBottom()) << "popup " << popup.y << "+" << popup.height;
  EXPECT_LE(popup.GetBottom() - bottom.GetBottom(), 8);
  ASSERT_TRUE(keys("Escape"));
  EXPECT_TRUE(waitUntil([&] { return !wxglue::test::isMenuItemShown(first); }));
}

TEST_F(Input, HoveringAButtonShowsItsPrompt) {
  const wxRect r = wxglue::test::toolScreenRect(frame()->m_wndLatticeBar, kCmdLoadMotif);
  ASSERT_FALSE(r.IsEmpty());
  ASSERT_TRUE(wxglue::test::moveTo({r.x + 2, r.y + 2}));
  ASSERT_TRUE(wxglue::test::moveTo({r.x + 4, r.y + 4}));
  EXPECT_TRUE(waitUntil([] {
    return frame()->GetStatusBar()->GetStatusText(0) == wxString::FromUTF8("Načtení bitmapy");
  })) << frame()->GetStatusBar()->GetStatusText(0);
  wxglue::test::moveTo({1270, 1010});
}

TEST_F(Input, EveryTopLevelMenuOpensFromItsTitle) {
  wxMenuBar* bar = frame()->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 6u);
  for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) {
    wxMenu* menu = bar->GetMenu(i);
    wxMenuItem* first = menu->FindItemByPosition(0);
    ASSERT_TRUE(wxglue::test::clickMenuTitle(menu)) << i;
    EXPECT_TRUE(waitUntil([&] { return wxglue::test::isMenuItemShown(first); })) << bar->GetMenuLabelText(i);
    ASSERT_TRUE(keys("Escape"));
    EXPECT_TRUE(waitUntil([&] { return !wxglue::test::isMenuItemShown(first); }));
  }
  // the View items carry check marks that follow the bars
  wxMenu* viewMenu = bar->GetMenu(2);
  wxMenuItem* toolbar = viewMenu->FindItemByPosition(0);
  wxMenuItem* status = viewMenu->FindItemByPosition(1);
  ASSERT_TRUE(toolbar->IsCheckable());
  ASSERT_TRUE(status->IsCheckable());
  ASSERT_TRUE(wxglue::test::openMenuOf(toolbar));
  EXPECT_TRUE(toolbar->IsChecked());
  EXPECT_TRUE(status->IsChecked());
  ASSERT_TRUE(wxglue::test::clickMenuItem(status));
  EXPECT_TRUE(waitUntil([] { return !frame()->GetStatusBar()->IsShown(); }));
  ASSERT_TRUE(wxglue::test::openMenuOf(toolbar));
  EXPECT_FALSE(status->IsChecked());
  ASSERT_TRUE(wxglue::test::clickMenuItem(toolbar));
  EXPECT_TRUE(waitUntil([] { return !frame()->m_wndToolBar->IsShown(); }));
  // and back, through the menus again
  ASSERT_TRUE(wxglue::test::openMenuOf(toolbar));
  EXPECT_FALSE(toolbar->IsChecked());
  ASSERT_TRUE(wxglue::test::clickMenuItem(toolbar));
  EXPECT_TRUE(waitUntil([] { return frame()->m_wndToolBar->IsShown(); }));
  ASSERT_TRUE(wxglue::test::chooseMenuItem(status));
  EXPECT_TRUE(waitUntil([] { return frame()->GetStatusBar()->IsShown(); }));
}

TEST_F(Input, EveryAcceleratorFires) {
  ASSERT_TRUE(wxglue::test::clickTool(frame()->m_wndLatticeBar, kCmdLoadMotif));
  ASSERT_TRUE(waitUntil([] { return view()->m_pGrid->Motif().HasMotif(); }));
  const std::size_t before = docs();
  ASSERT_TRUE(keys("ctrl+n"));
  EXPECT_TRUE(waitUntil([&] { return docs() == before + 1; }));
  ASSERT_TRUE(wxglue::test::clickTool(frame()->m_wndLatticeBar, kCmdLoadMotif));
  ASSERT_TRUE(waitUntil([] { return view()->m_pGrid->Motif().HasMotif(); }));
  for (const char* k : {"ctrl+o", "ctrl+s", "ctrl+p"}) {
    const std::size_t seen = expectDialog();
    ASSERT_TRUE(keys(k));
    EXPECT_TRUE(waitUntil([&] { return dialogs().seen().size() == seen + 1; })) << k;
  }
  for (const char* k : {"ctrl+c", "ctrl+Insert"}) {
    if (wxTheClipboard->Open()) {
      wxTheClipboard->Clear();
      wxTheClipboard->Close();
    }
    ASSERT_TRUE(keys(k));
    EXPECT_TRUE(waitUntil([] { return docview::clipboardHasImage(); })) << k;
  }
  for (const char* k : {"ctrl+v", "shift+Insert"}) {
    view()->m_pGrid->ClearMotif();
    ASSERT_TRUE(keys(k));
    EXPECT_TRUE(waitUntil([] { return view()->m_pGrid->Motif().HasMotif(); })) << k;
  }
  // cut and undo have no handler; F6 switches no pane: nothing happens, nothing is said
  view()->doc()->Modify(false);
  const CGridCell cell = view()->m_pGrid->CellModel();
  for (const char* k : {"ctrl+x", "shift+Delete", "ctrl+z", "alt+BackSpace", "F6", "shift+F6"}) {
    ASSERT_TRUE(keys(k));
    wxglue::test::pumpEvents();
  }
  EXPECT_FALSE(view()->doc()->IsModified());
  EXPECT_TRUE(view()->m_pGrid->Motif().HasMotif());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(view()->m_pGrid->CellModel().pt[k].x, cell.pt[k].x);
  EXPECT_TRUE(g_messages.empty());
  ASSERT_TRUE(keys("F1"));
  EXPECT_TRUE(waitUntil([] { return !g_messages.empty() && g_messages.back() == helpFailure(); }));
}

// Another program that owns the clipboard and answers what it offers only when the test lets it.
class SlowClipboardOwner {
 public:
  explicit SlowClipboardOwner(bool image) : image_(image), thread_([this] { serve(); }) {}
  ~SlowClipboardOwner() {
    {
      std::lock_guard lock(m_);
      stop_ = release_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  bool asked() const { return asked_; }
  bool answeredOnlyForLack() const { return gaveUp_; }
  void answer() {
    {
      std::lock_guard lock(m_);
      release_ = true;
    }
    cv_.notify_all();
  }

 private:
  void serve() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False), targets = XInternAtom(d, "TARGETS", False);
    const Atom png = XInternAtom(d, "image/png", False), text = XInternAtom(d, "UTF8_STRING", False);
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    XFlush(d);
    while (!stop_) {
      if (!XPending(d)) {
        // the thread's own loop; the test waits for states, not for this
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != SelectionRequest) continue;
      const XSelectionRequestEvent& r = e.xselectionrequest;
      asked_ = true;
      {
        // a way out, once: a program that waits for the answer holds the test's thread, and then
        // every later question is answered at once
        std::unique_lock lock(m_);
        if (!cv_.wait_for(lock, std::chrono::seconds(15), [this] { return release_; })) gaveUp_ = release_ = true;
      }
      XSelectionEvent n{};
      n.type = SelectionNotify;
      n.requestor = r.requestor;
      n.selection = r.selection;
      n.target = r.target;
      n.time = r.time;
      n.property = None;
      if (r.target == targets) {
        const Atom offer[] = {targets, image_ ? png : text};
        XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offer), 2);
        n.property = r.property;
      }
      XSendEvent(d, r.requestor, False, 0, reinterpret_cast<XEvent*>(&n));
      XFlush(d);
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
  }
  const bool image_;
  std::atomic<bool> asked_{false}, gaveUp_{false};
  bool stop_ = false, release_ = false;
  std::mutex m_;
  std::condition_variable cv_;
  std::thread thread_;
};

TEST_F(Input, PastesStateFollowsTheClipboardWithoutWaitingForItsOwner) {
  docview::ToolBar* main = frame()->m_wndToolBar;
  long idle = 0;
  const auto count = [&](wxIdleEvent& e) {
    ++idle;
    e.Skip();
  };
  wxTheApp->Bind(wxEVT_IDLE, count);
  for (const bool image : {true, false}) {
    SCOPED_TRACE(image ? "an image" : "a text");
    auto owner = std::make_unique<SlowClipboardOwner>(image);
    ASSERT_TRUE(waitUntil([&] { return owner->asked(); }));
    // while the owner holds its answer the program goes on with its idle passes, Vložit among them
    const long before = idle;
    EXPECT_TRUE(waitUntil([&] { return idle > before + 5; }));
    EXPECT_FALSE(owner->answeredOnlyForLack());
    owner->answer();
    EXPECT_TRUE(waitUntil([&] { return main->GetToolEnabled(docview::kCmdEditPaste) == image; }));
    // the owner goes: nothing to paste
    owner.reset();
    EXPECT_TRUE(waitUntil([&] { return !main->GetToolEnabled(docview::kCmdEditPaste); }));
  }
  wxTheApp->Unbind(wxEVT_IDLE, count);
}

TEST_F(Input, ARecentFileIsReachedThroughTheFileMenu) {
  // a document opened by a relative name is listed by its whole path, above "Konec"
  ASSERT_TRUE(view()->doc()->OnSaveDocument(wxString((g_tmp / "saved.kmt").string())));
  manager()->CloseDocuments(true);
  const fs::path old = fs::current_path();
  fs::current_path(g_tmp);
  ASSERT_TRUE(manager()->CreateDocument("saved.kmt", wxDOC_SILENT));
  fs::current_path(old);
  wxMenu* file = frame()->GetMenuBar()->GetMenu(0);
  const int base = docview::menuId(docview::kCmdMruFirst, false);
  wxMenuItem* entry = file->FindItem(base);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->GetItemLabelText(), wxString("1 " + (g_tmp / "saved.kmt").string()));
  const auto& items = file->GetMenuItems();
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[items.size() - 1]->GetId(), docview::menuId(docview::kCmdAppExit));
  EXPECT_TRUE(items[items.size() - 2]->IsSeparator());
  EXPECT_LE(manager()->GetHistoryFilesCount(), 4u);

  manager()->CloseDocuments(true);
  ASSERT_TRUE(
      waitUntil([] { return manager()->GetDocuments().empty() && frame()->GetMenuBar()->GetMenuCount() == 3; }));
  file = frame()->GetMenuBar()->GetMenu(0);
  entry = file->FindItem(base);
  ASSERT_TRUE(entry);
  ASSERT_TRUE(wxglue::test::openMenuOf(entry));
  EXPECT_TRUE(entry->IsEnabled());
  ASSERT_TRUE(wxglue::test::clickMenuItem(entry));
  ASSERT_TRUE(waitUntil([] { return manager()->GetDocuments().size() == 1 && view(); }));
  EXPECT_EQ(manager()->GetCurrentDocument()->GetFilename(), wxString((g_tmp / "saved.kmt").string()));
}

// ---------------------------------------------------------------- panels and the About box

TEST_F(Input, PanelsAndTheAboutBoxGiveEveryTextAndBoxItsWholeSize) {
  CMainFrame* f = frame();
  for (auto [id, type] :
       {std::pair{kCmdTriangleLattice, kTriangle}, {kCmdHexagonLattice, kHexagon}, {kCmdQuadLattice, kQuad}}) {
    ASSERT_TRUE(clickTool(f->m_wndLatticeBar, id));
    ASSERT_TRUE(waitUntil([&, t = type] { return f->m_nPanelType == t && f->panel(t)->IsShownOnScreen(); })) << id;
    expectBestSizes(f->panel(type), "panel " + std::to_string(type));
  }
  const std::size_t seen = dialogs().seen().size();
  dialogs().push([](wxDialog* d) {
    expectBestSizes(d, "About");
    return wxID_OK;
  });
  ASSERT_TRUE(clickTool(f->m_wndToolBar, docview::kCmdAppAbout));
  EXPECT_TRUE(waitUntil([&] { return dialogs().seen().size() == seen + 1; }));
}

TEST_F(Input, DisabledPanelBoxesLookGreyed) {
  CSymmetryPanel* p = frame()->panel(kQuad);
  ASSERT_TRUE(waitUntil([&] { return p->IsShownOnScreen(); }));
  // a person unticks translation on edge a: it stays enabled, unticked, beside disabled boxes
  auto box = [&](int bit) { return static_cast<wxCheckBox*>(p->FindWindow(p->boxId(bit))); };
  ASSERT_TRUE(box(0)->IsChecked());
  ASSERT_TRUE(wxglue::test::clickWindow(box(0)));
  ASSERT_TRUE(waitUntil([&] { return !box(0)->IsChecked() && p->m_box[0] == 0; }));
  wxCheckBox* enabled = nullptr;
  wxCheckBox* disabled = nullptr;
  for (int b = 0; b < 24; ++b) {
    wxCheckBox* c = box(b);
    if (c->IsChecked()) continue;
    if (c->IsEnabled() && !enabled) enabled = c;
    if (!c->IsEnabled() && !disabled) disabled = c;
  }
  ASSERT_TRUE(enabled && disabled);
  wxglue::test::moveTo({1270, 1010});  // no hover highlight on the boxes
  wxglue::test::pumpEvents();
  const wxImage img = screenOf(p);
  ASSERT_TRUE(img.IsOk());
  auto centre = [&](wxWindow* w) {
    const wxRect r = w->GetRect();
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
  };
  const double on = brightness(img, centre(enabled)), off = brightness(img, centre(disabled));
  EXPECT_GT(on, 225.0);  // an enabled box is white inside
  EXPECT_GT(on - off, 25.0) << "enabled " << on << ", disabled " << off;
  EXPECT_GT(off, 150.0);  // greyed, not black
}

TEST_F(Input, WithoutADocumentThePanelIsGreyedAndComesBackWithTheNextOne) {
  CSymmetryPanel* p = frame()->panel(kQuad);
  ASSERT_TRUE(waitUntil([&] { return p->IsShownOnScreen(); }));
  // what GTK shows: a control a person can use is sensitive
  auto sensitive = [](wxWindow* w) {
    static const auto is = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_is_sensitive"));
    return is(w->GetHandle()) != 0;
  };
  wxWindow* update = p->FindWindow(res::kIdUpdate);
  std::vector<wxWindow*> controls{update};
  std::vector<bool> own;  // the boxes' states as the document left them
  for (int b = 0; b < panelLayout(kQuad).boxes(); ++b) {
    controls.push_back(p->FindWindow(p->boxId(b)));
    own.push_back(sensitive(controls.back()));
  }
  ASSERT_TRUE(sensitive(update));
  wxMenuItem* close = frame()->GetMenuBar()->GetMenu(0)->FindItem(docview::menuId(docview::kCmdFileClose));
  ASSERT_TRUE(close && wxglue::test::chooseMenuItem(close));
  ASSERT_TRUE(waitUntil([] { return docs() == 0; }));
  EXPECT_TRUE(waitUntil([&] { return std::none_of(controls.begin(), controls.end(), sensitive); }));
  // the next document brings them back as its ticks have them
  ASSERT_TRUE(keys("ctrl+n"));
  ASSERT_TRUE(waitUntil([] { return docs() == 1 && view(); }));
  EXPECT_TRUE(waitUntil([&] { return sensitive(update); }));
  for (std::size_t b = 0; b < own.size(); ++b) EXPECT_EQ(sensitive(controls[b + 1]), own[b]) << b;
}

TEST_F(Input, ATriangleCellKeepsTheShapeOfTheGroupTheLatticeButtonApplies) {
  CMainFrame* f = frame();
  docview::ToolBar* modes = f->m_wndModeBar;
  ASSERT_TRUE(clickTool(f->m_wndLatticeBar, kCmdTriangleLattice));
  CSymmetryPanel* p = f->panel(kTriangle);
  ASSERT_TRUE(waitUntil([&] { return view()->m_pGrid->Type() == kTriangle && p->IsShownOnScreen(); }));
  const PanelLayout& l = panelLayout(kTriangle);
  auto tick = [&](Op op, int edge) {
    auto* box = static_cast<wxCheckBox*>(p->FindWindow(p->boxId(l.bit(op, edge))));
    const bool was = box->IsChecked();
    return waitUntil([&] { return box->IsEnabled(); }) && wxglue::test::clickWindow(box) &&
           waitUntil([&] { return box->IsChecked() != was; });
  };
  // "pmg" (mirror a, half-turns b and c) applied: any triangle belongs to it, free move is offered
  ASSERT_TRUE(tick(Op::M, 1) && tick(Op::M, 2) && tick(Op::H, 1) && tick(Op::H, 2));
  ASSERT_TRUE(wxglue::test::clickWindow(p->FindWindow(res::kIdUpdate)));
  ASSERT_TRUE(waitUntil([] { return view()->m_pGrid->AppliedGroup() == 18; }));
  ASSERT_TRUE(clickTool(modes, kCmdFreeMove));
  ASSERT_TRUE(waitUntil([] { return view()->m_nEditMode == 0; }));
  // "cmm" (mirrors a and b, half-turn c) ticked and applied with the lattice button, not the panel's
  ASSERT_TRUE(tick(Op::H, 1) && tick(Op::M, 1));
  ASSERT_TRUE(clickTool(f->m_wndLatticeBar, kCmdTriangleLattice));
  CGrid& g = *view()->m_pGrid;
  ASSERT_TRUE(waitUntil([&] { return g.EdgeOps()[1] == 4 && g.EdgeOps()[2] == 1; }));
  // its cell is fixed up to size and turn: free move greys and zoom takes over
  EXPECT_TRUE(waitUntil([&] { return modes->commandAt(0) == kCmdModeOff && view()->m_nEditMode == 1; }));

  // a person drags P1 far out: the cell grows and keeps its right angle between the mirrors
  wxWindow* canvas = view()->canvas();
  const paint::PointD p0 = g.CellModel().pt[0], p1 = g.CellModel().pt[1];
  const wxPoint from = canvas->ClientToScreen(wxPoint(int(p1.x), int(p1.y)));
  const wxPoint to = canvas->ClientToScreen(wxPoint(int(p1.x) + 80, int(p1.y) + 110));
  auto grown = [&] {
    const kalmetra::Cell c = g.ModelCell();
    return std::hypot(c[1].x - p0.x, c[1].y - p0.y) > 1.5 * std::hypot(p1.x - p0.x, p1.y - p0.y);
  };
  // each step once the view has acted on the one before
  ASSERT_TRUE(wxglue::test::moveTo(from));
  ASSERT_EQ(wxglue::test::runPumping("xdotool mousedown 1"), 0);
  ASSERT_TRUE(waitUntil([] { return view()->m_bDragging; }));
  ASSERT_TRUE(wxglue::test::moveTo(to));
  EXPECT_TRUE(waitUntil(grown));
  ASSERT_EQ(wxglue::test::runPumping("xdotool mouseup 1"), 0);
  ASSERT_TRUE(waitUntil([] { return !view()->m_bDragging; }));
  const kalmetra::Cell cell = g.ModelCell();
  EXPECT_TRUE(grown());
  EXPECT_TRUE(triangleCellFits(g.Lattice().edgeOps, g.Group(), cell));
  // the pattern is drawn with as many cells as such a window holds, not filled up with them
  EXPECT_LT(g.Cells().activeCount(), 2000u);
  wxglue::test::moveTo({1270, 1010});
  wxglue::test::pumpEvents();
  const wxImage shot = screenOf(canvas);
  ASSERT_TRUE(shot.IsOk());
  auto isDark = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < shot.GetWidth() && y < shot.GetHeight() &&
           shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y) < 200;
  };
  int dark = 0, nearP1 = 0;
  for (int y = 0; y < shot.GetHeight(); ++y)
    for (int x = 0; x < shot.GetWidth(); ++x) dark += isDark(x, y);
  for (int y = -4; y <= 4; ++y)
    for (int x = -4; x <= 4; ++x) nearP1 += isDark(int(cell[1].x) + x, int(cell[1].y) + y);
  EXPECT_GT(dark, 2000) << "the lattice lines are drawn";
  EXPECT_GT(nearP1, 8) << "the vertex circle and lines at the moved P1";
}

// ---------------------------------------------------------------- file dialogs, refusals and saving

TEST_F(Input, TheFileDialogsNameTheFilterOnce) {
  std::vector<std::string> open, save;
  std::size_t seen = dialogs().seen().size();
  dialogs().push([&](wxDialog* d) {
    open = gtkFilterNames(d);
    return wxID_CANCEL;
  });
  ASSERT_TRUE(clickTool(frame()->m_wndToolBar, docview::kCmdFileOpen));
  ASSERT_TRUE(waitUntil([&] { return dialogs().seen().size() == seen + 1; }));
  EXPECT_EQ(open, std::vector<std::string>{"Kalmetra Files (*.kmt)"});
  // saving an untitled document asks for its name
  seen = dialogs().seen().size();
  dialogs().push([&](wxDialog* d) {
    save = gtkFilterNames(d);
    return wxID_CANCEL;
  });
  ASSERT_TRUE(keys("ctrl+s"));
  ASSERT_TRUE(waitUntil([&] { return dialogs().seen().size() == seen + 1; }));
  EXPECT_EQ(save, std::vector<std::string>{"Kalmetra Files (*.kmt)"});
}

TEST_F(Input, ARefusedFileSaysTheProgramsReasonAloneWithItsTabOutOfSight) {
  std::vector<wxMDIChildFrame*> children, shownAtMessage;
  wxString said;
  docview::setMessageHook([&](const wxString& text, long) {
    said = text;
    for (wxWindow* w : frame()->GetClientWindow()->GetChildren())
      if (auto* c = dynamic_cast<wxMDIChildFrame*>(w)) {
        children.push_back(c);
        if (gtkVisible(c)) shownAtMessage.push_back(c);
      }
    return wxOK;
  });
  wxDocument* before = manager()->GetCurrentDocument();
  EXPECT_FALSE(manager()->CreateDocument(KALMETRA_UI_FIXTURES "/damaged.kmt", wxDOC_SILENT));
  docview::setMessageHook([](const wxString& text, long) {
    g_messages.push_back(text);
    return wxOK;
  });
  EXPECT_EQ(said, wxString::FromUTF8("Soubor „" KALMETRA_UI_FIXTURES
                                     "/damaged.kmt“ nelze otevřít. Soubor je zkrácený nebo to není dokument programu "
                                     "Kalmetra."));
  // the refused document's window existed, out of sight; the open one stayed as it was
  EXPECT_EQ(children.size(), 2u);
  ASSERT_EQ(shownAtMessage.size(), 1u);
  EXPECT_EQ(shownAtMessage[0]->GetTitle(), before->GetUserReadableName());
  EXPECT_TRUE(waitUntil([] { return manager()->GetDocuments().size() == 1; }));
  EXPECT_EQ(manager()->GetCurrentDocument(), before);
}

TEST_F(Input, SaveWritesANamedDocumentEveryTimeFromTheMenuAndCtrlS) {
  const fs::path path = g_tmp / "named.kmt";
  fs::copy_file(KALMETRA_UI_FIXTURES "/triangle.kmt", path, fs::copy_options::overwrite_existing);
  auto* d = dynamic_cast<docview::Document*>(manager()->CreateDocument(path.string(), wxDOC_SILENT));
  ASSERT_TRUE(d);
  ASSERT_TRUE(waitUntil([&] { return view() && view()->GetDocument() == d; }));
  const std::vector<std::uint8_t> stored = d->storeFile();
  const std::string expected(stored.begin(), stored.end());
  ASSERT_FALSE(d->IsModified());
  wxMenu* file = frame()->GetMenuBar()->GetMenu(0);
  wxMenuItem* save = file->FindItem(docview::menuId(docview::kCmdFileSave));
  ASSERT_TRUE(save);
  // the file changed behind the unmodified document: Save writes the document again
  std::ofstream(path, std::ios::trunc) << "x";
  ASSERT_TRUE(wxglue::test::chooseMenuItem(save));
  EXPECT_TRUE(waitUntil([&] { return fileBytes(path) == expected; }));
  std::ofstream(path, std::ios::trunc) << "y";
  ASSERT_TRUE(keys("ctrl+s"));
  EXPECT_TRUE(waitUntil([&] { return fileBytes(path) == expected; }));
  EXPECT_TRUE(g_messages.empty());
}

// ---------------------------------------------------------------- print preview and help

TEST_F(Input, ThePrintPreviewFromTheFileMenuAnswersClicksAndCloses) {
  wxMenuItem* item = frame()->GetMenuBar()->GetMenu(0)->FindItem(docview::menuId(docview::kCmdPrintPreview));
  ASSERT_TRUE(item);
  EXPECT_TRUE(wxglue::test::previewAnswersClicksAndCloses([&] { return wxglue::test::chooseMenuItem(item); }));
}

TEST_F(Input, HelpWithoutABrowserSaysSoInCzechAndTheKeysStillWork) {
  // the toolbar's help button, then a click on a lattice button: the help, not the lattice
  const int lattice = view()->m_pGrid->Type();
  ASSERT_TRUE(clickTool(frame()->m_wndToolBar, docview::kCmdContextHelp));
  ASSERT_TRUE(waitUntil([] { return docview::inContextHelp(); }));
  ASSERT_TRUE(wxglue::test::clickTool(frame()->m_wndLatticeBar, kCmdTriangleLattice));
  EXPECT_TRUE(waitUntil([] { return g_messages.size() == 1 && g_messages.back() == helpFailure(); }));
  EXPECT_FALSE(docview::inContextHelp());
  EXPECT_EQ(view()->m_pGrid->Type(), lattice);
  ASSERT_TRUE(keys("F1"));
  EXPECT_TRUE(waitUntil([] { return g_messages.size() == 2 && g_messages.back() == helpFailure(); }));
  // the next accelerator works at once
  const std::size_t seen = expectDialog();
  ASSERT_TRUE(keys("ctrl+o"));
  EXPECT_TRUE(waitUntil([&] { return dialogs().seen().size() == seen + 1; }));
}

// File > Open as a person uses it: the menu item, the path typed into GTK's file chooser, Enter.
// True once the chooser has closed.
bool openThroughFileMenu(const fs::path& path) {
  wxMenuItem* item = frame()->GetMenuBar()->GetMenu(0)->FindItem(docview::menuId(docview::kCmdFileOpen));
  if (!item) return false;
  bool closed = false;
  dialogs().push([&closed, path](wxDialog* d) {
    d->CallAfter([&closed, d, path] {
      typeInto(d, "type --delay 20 '" + path.string() + "'");
      typeInto(d, "key Return");
      closeIfOpen(d);
      closed = true;
    });
    return wxID_NONE;
  });
  dialogs().push(wxID_NONE);  // the GTK file dialog passes the hook twice: as itself and as a dialog
  return wxglue::test::chooseMenuItem(item) && waitUntil([&] { return closed; }, std::chrono::seconds(20));
}

// The process's resident and peak memory in kB (VmRSS, VmHWM).
long memoryKb(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size() + 1));
  return -1;
}

// ---------------------------------------------------------------- documents that are reset or refused

TEST_F(Input, AFreeMovedTriangleCellOpensWithTheLatticesDefaultCellAndSaysSo) {
  // Older versions saved such cells by free moves: the motif and ticks are kept, the cell is reset.
  const fs::path path = g_tmp / "free-moved.kmt";  // typed: xdotool types letters beyond ASCII unreliably
  fs::copy_file(KALMETRA_UI_FIXTURES "/triangle-free-move-cell.kmt", path, fs::copy_options::overwrite_existing);
  ASSERT_TRUE(openThroughFileMenu(path));
  ASSERT_TRUE(waitUntil([] { return !g_messages.empty(); }));
  EXPECT_EQ(g_messages, std::vector<wxString>{wxString::FromUTF8(cellResetMessage(path.string()))});
  ASSERT_TRUE(waitUntil([&] { return view() && view()->doc()->GetFilename() == wxString(path.string()); }));
  CGrid& g = *view()->m_pGrid;
  EXPECT_TRUE(view()->doc()->IsModified());  // the file still holds the old cell
  ASSERT_TRUE(g.Motif().HasMotif());
  EXPECT_EQ(g.Motif().m_hMotif.width(), 40);
  EXPECT_EQ(g.Type(), kTriangle);
  EXPECT_EQ(g.AppliedGroup(), 14);
  EXPECT_EQ(g.EnableMask(), 0xE00);
  const Cell& def = latticeDefaults(kTriangle).cell;
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(g.CellModel().pt[k].x, def[std::size_t(k)].x, 1e-9) << k;
    EXPECT_NEAR(g.CellModel().pt[k].y, def[std::size_t(k)].y, 1e-9) << k;
  }
  // the panel shows the document's ticks and group; the window the pattern in the motif's colours
  CSymmetryPanel* p = frame()->panel(kTriangle);
  EXPECT_TRUE(waitUntil([&] { return p->IsShownOnScreen() && p->ticks() == 0xE00u; }));
  EXPECT_EQ(p->groupText(), "p3ml");
  EXPECT_LT(g.Cells().activeCount(), 2000u);
  wxglue::test::pumpEvents();
  const wxImage shot = screenOf(view()->canvas());
  ASSERT_TRUE(shot.IsOk());
  long coloured = 0;
  for (int y = 0; y < shot.GetHeight(); ++y)
    for (int x = 0; x < shot.GetWidth(); ++x) {
      const int r = shot.GetRed(x, y), gr = shot.GetGreen(x, y), b = shot.GetBlue(x, y);
      coloured += std::max({r, gr, b}) - std::min({r, gr, b}) > 80;
    }
  EXPECT_GT(coloured, shot.GetWidth() * shot.GetHeight() / 4);
  if (const char* shots = std::getenv("KALMETRA_TEST_SHOTS")) shot.SaveFile(std::string(shots) + "/reset-cell.png");
}

TEST_F(Input, EdgeOperationsThePanelCannotMakeAreRefusedAndTheOpenDocumentStays) {
  // p3 ticked, translations stored: the picture would not be p3's
  const fs::path path = g_tmp / "p3.kmt";
  fs::copy_file(KALMETRA_UI_FIXTURES "/hex-p3-translations-only.kmt", path, fs::copy_options::overwrite_existing);
  wxDocument* before = manager()->GetCurrentDocument();
  ASSERT_TRUE(openThroughFileMenu(path));
  ASSERT_TRUE(waitUntil([] { return !g_messages.empty(); }));
  EXPECT_EQ(g_messages, std::vector<wxString>{wxString::FromUTF8(
                            "Soubor „" + path.string() +
                            "“ nelze otevřít. Dokument obsahuje operace hran, které tento typ mřížky nemá.")});
  EXPECT_TRUE(waitUntil([] { return manager()->GetDocuments().size() == 1; }));
  EXPECT_EQ(manager()->GetCurrentDocument(), before);
  EXPECT_FALSE(before->IsModified());
}

// A document of about 200 MB, sparse on disk: a 7000 x 7000 32-bit motif whose header fits the
// file, then `tail` as the last bytes (the grid fields and the tool word).
fs::path largeDocument(const std::string& name, std::uint32_t bfSize, const std::vector<std::uint8_t>& tail) {
  const std::uint32_t rows = 7000u * 4 * 7000, image = 14 + 40 + rows;
  std::vector<std::uint8_t> head{'B', 'M'};
  PutLE32(head, bfSize);
  PutLE32(head, 0);
  PutLE32(head, 54);
  for (std::uint32_t v : {40u, 7000u, 7000u}) PutLE32(head, v);
  PutLE16(head, 1);
  PutLE16(head, 32);
  for (std::uint32_t v : {0u, rows, 0u, 0u, 0u, 0u}) PutLE32(head, v);
  const fs::path path = g_tmp / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
  out.seekp(image);
  out.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
  return path;
}

TEST_F(Input, ALargeFileIsRefusedWithoutBeingReadAndLeavesNoMemoryBehind) {
  // Fields of a new document with an unknown lattice; a header that does not count the fields.
  CGrid fields;
  std::vector<std::uint8_t> tail;
  fields.Store(tail);
  PutLE32(tail, 82);
  SetLE32(tail.data() + 88, 7);
  const std::uint32_t image = 14 + 40 + 7000u * 4 * 7000;
  std::vector<std::uint8_t> goodTail;
  fields.Store(goodTail);
  PutLE32(goodTail, 82);
  struct Case {
    fs::path path;
    const char* message;
  } const cases[] = {
      {largeDocument("large-lattice.kmt", image, tail), "Dokument obsahuje neznámý typ mřížky."},
      {largeDocument("large-header.kmt", image - 1000, goodTail),
       "Soubor je poškozený nebo to není dokument programu Kalmetra."},
  };
  wxDocument* before = manager()->GetCurrentDocument();
  for (const Case& c : cases) {
    ASSERT_GT(fs::file_size(c.path), 180u << 20);
    long atMessage = -1;
    docview::setMessageHook([&](const wxString& text, long) {
      g_messages.push_back(text);
      atMessage = memoryKb("VmRSS:");
      return wxOK;
    });
    g_messages.clear();
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long start = memoryKb("VmRSS:");
    ASSERT_GT(start, 0);
    ASSERT_TRUE(openThroughFileMenu(c.path));
    ASSERT_TRUE(waitUntil([] { return !g_messages.empty(); })) << c.path;
    docview::setMessageHook([](const wxString& text, long) {
      g_messages.push_back(text);
      return wxOK;
    });
    EXPECT_EQ(g_messages,
              std::vector<wxString>{wxString::FromUTF8("Soubor „" + c.path.string() + "“ nelze otevřít. " + c.message)})
        << c.path;
    // the file was never held: neither at its peak nor while the message is shown
    EXPECT_LT(memoryKb("VmHWM:") - start, 40 * 1024) << c.path;
    EXPECT_LT(atMessage - start, 40 * 1024) << c.path;
    EXPECT_TRUE(waitUntil([] { return manager()->GetDocuments().size() == 1; }));
    EXPECT_EQ(manager()->GetCurrentDocument(), before);
    EXPECT_FALSE(before->IsModified());
  }
}

TEST_F(Input, EveryDamagedFileIsRefusedNamingItAndTheReasonAndTheOpenDocumentStays) {
  // Documents through the File menu's chooser, a name the command line gives (a missing file, a
  // folder) as the command line opens it, motif pictures through the motif button.
  enum class Way { Menu, CommandLine, Motif };
  struct Case {
    fs::path file;
    Way way;
    const char* reason;  // what the message says after the file; null: it opens, its cell reset
  } const cases[] = {
      {KALMETRA_UI_FIXTURES "/damaged.kmt", Way::Menu, "Soubor je zkrácený nebo to není dokument programu Kalmetra."},
      {KALMETRA_UI_FIXTURES "/triangle-g21-60000-cells.kmt", Way::Menu,
       "Dokument má u jedné hrany zaškrtnuto více operací: panel dovoluje u každé hrany jen jednu."},
      {KALMETRA_UI_FIXTURES "/triangle-quadcell-60000-cells.kmt", Way::Menu,
       "Dokument má u jedné hrany zaškrtnuto více operací: panel dovoluje u každé hrany jen jednu."},
      {KALMETRA_FUZZ_REGRESSIONS "/kmt/triangle-cell-776mb.kmt", Way::Menu,
       "Dokument má u jedné hrany zaškrtnuto více operací: panel dovoluje u každé hrany jen jednu."},
      {KALMETRA_FUZZ_REGRESSIONS "/kmt/hex-cell-gigabytes.kmt", Way::Menu,
       "Dokument obsahuje skupinu symetrie, kterou tento typ mřížky nemá."},
      {KALMETRA_FUZZ_REGRESSIONS "/kmt/degenerate-cell-warp.kmt", Way::Menu,
       "Dokument obsahuje skupinu symetrie, kterou tento typ mřížky nemá."},
      {KALMETRA_FUZZ_REGRESSIONS "/kmt/slow-cell-fill.kmt", Way::Menu, nullptr},
      {KALMETRA_FUZZ_REGRESSIONS "/kmt/triangle-cmm-dense-cells.kmt", Way::Menu, nullptr},
      {KALMETRA_FUZZ_REGRESSIONS "/kmt/triangle-p6-dense-cells.kmt", Way::Menu, nullptr},
      {KALMETRA_UI_FIXTURES "/hex-p3-translations-only.kmt", Way::Menu,
       "Dokument obsahuje operace hran, které tento typ mřížky nemá."},
      {g_tmp / "nope.kmt", Way::CommandLine, "Soubor neexistuje."},
      {g_tmp / "folder.kmt", Way::CommandLine, "Je to složka, ne soubor."},
      {KALMETRA_FUZZ_REGRESSIONS "/motif/565-masks-in-a-larger-header.bmp", Way::Motif, nullptr},
      {g_tmp / "cut.bmp", Way::Motif, "Obrázek je poškozený nebo jeho formát není podporován."},
  };
  // the regression's picture cut short within its colour masks
  const std::string picture = fileBytes(KALMETRA_FUZZ_REGRESSIONS "/motif/565-masks-in-a-larger-header.bmp");
  std::ofstream(g_tmp / "cut.bmp", std::ios::binary) << picture.substr(0, 60);
  // the open document has a motif and unsaved changes, which no refusal may touch
  ASSERT_TRUE(clickTool(frame()->m_wndLatticeBar, kCmdLoadMotif));
  ASSERT_TRUE(waitUntil([] { return view()->m_pGrid->Motif().HasMotif(); }));
  auto* before = dynamic_cast<docview::Document*>(manager()->GetCurrentDocument());
  ASSERT_TRUE(before && before->IsModified());
  const std::vector<std::uint8_t> held = before->storeFile();
  fs::create_directories(g_tmp / "folder.kmt");
  // the motif button gave up or took another picture: the first motif comes back
  const auto restoreMotif = [] {
    CKalmetraView::s_chooseMotifFile = [](std::string& p) {
      p = motifFile();
      return true;
    };
    if (view()->m_pGrid->Motif().HasMotif()) {
      ASSERT_TRUE(clickTool(frame()->m_wndLatticeBar, kCmdLoadMotif));
    }
    ASSERT_TRUE(waitUntil([] { return !view()->m_pGrid->Motif().HasMotif(); }));
    ASSERT_TRUE(clickTool(frame()->m_wndLatticeBar, kCmdLoadMotif));
    ASSERT_TRUE(waitUntil([] { return view()->m_pGrid->Motif().HasMotif(); }));
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    // a short name types quickly into the chooser
    const fs::path file = c.way == Way::Menu ? g_tmp / fs::path(std::to_string(++n)).replace_extension(".kmt") : c.file;
    if (c.way == Way::Menu) fs::copy_file(c.file, file, fs::copy_options::overwrite_existing);
    g_messages.clear();
    std::vector<std::uint8_t> kept = held;  // the open document as the refusal must leave it
    if (c.way == Way::Menu) {
      ASSERT_TRUE(openThroughFileMenu(file));
    } else if (c.way == Way::CommandLine) {
      EXPECT_FALSE(manager()->CreateDocument(file.string(), wxDOC_SILENT));
    } else {
      CKalmetraView::s_chooseMotifFile = [&](std::string& p) {
        p = file.string();
        return true;
      };
      ASSERT_TRUE(clickTool(frame()->m_wndLatticeBar, kCmdLoadMotif));  // off: the motif goes
      ASSERT_TRUE(waitUntil([] { return !view()->m_pGrid->Motif().HasMotif(); }));
      kept = before->storeFile();
      ASSERT_TRUE(clickTool(frame()->m_wndLatticeBar, kCmdLoadMotif));
    }
    if (c.way == Way::Motif && !c.reason) {
      // a picture that loads is the motif, and nothing is said
      EXPECT_TRUE(waitUntil([] { return view()->m_pGrid->Motif().HasMotif(); }));
      EXPECT_TRUE(g_messages.empty());
      restoreMotif();
      continue;
    }
    ASSERT_TRUE(waitUntil([] { return !g_messages.empty(); }));
    const std::string said = g_messages.front().utf8_string();
    if (!c.reason) {
      EXPECT_EQ(said, cellResetMessage(file.string()));
      ASSERT_TRUE(waitUntil([] { return docs() == 2; }));
      manager()->GetCurrentDocument()->Modify(false);
      manager()->GetCurrentDocument()->DeleteAllViews();
    } else if (c.way == Way::Motif) {
      EXPECT_EQ(said, "Bitmapu „" + file.string() + "“ nelze načíst: " + c.reason);
    } else {
      EXPECT_EQ(said, "Soubor „" + file.string() + "“ nelze otevřít. " + c.reason);
    }
    EXPECT_EQ(g_messages.size(), 1u);
    ASSERT_TRUE(waitUntil([] { return docs() == 1; }));
    EXPECT_EQ(manager()->GetCurrentDocument(), before);
    EXPECT_TRUE(before->IsModified());
    EXPECT_TRUE(before->storeFile() == kept);
    if (c.way == Way::Motif) restoreMotif();
  }
}

// ---------------------------------------------------------------- help pages that cannot be shown

TEST_F(Input, AHelpPageThatCannotBeShownSaysSoWhateverTheLaunchMeets) {
  const fs::path page = g_tmp / "kalmetra.html", bin = g_tmp / "bin";
  std::ofstream(page) << "<html><body>Kalmetra</body></html>";
  fs::create_directories(bin);
  // the test's own input still works without the program's opener
  fs::create_symlink("/usr/bin/xdotool", bin / "xdotool");
  // a handler of web pages that needs a terminal, where there is none
  fs::create_directories(g_tmp / "data" / "applications");
  std::ofstream(g_tmp / "data" / "applications" / "termview.desktop")
      << "[Desktop Entry]\nType=Application\nName=Term viewer\nExec=termview %u\nTerminal=true\nMimeType=text/html;\n";
  std::ofstream(g_tmp / "config" / "mimeapps.list")
      << "[Default Applications]\ntext/html=termview.desktop\nx-scheme-handler/file=termview.desktop\n";
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  struct Case {
    const char* what;
    std::string path;    // the PATH the program searches for its opener
    const char* opener;  // a script standing in for xdg-open in bin/, or none
    std::string reason;  // after the help file's name (its start, where the opener's status varies)
  } cases[] = {
      {"no opener", bin.string(), nullptr, " nelze zobrazit: chybí program xdg-open, který spouští prohlížeč."},
      {"an opener that fails", bin.string() + ":" + path, "#!/bin/sh\nexit 3\n",
       " nelze zobrazit: program xdg-open nenašel prohlížeč, který by jej zobrazil (návratový kód 3)."},
      // xdg-open ends with 3 when it finds nothing else, with 4 when a browser it falls back to fails
      {"a handler that needs a terminal", path, nullptr,
       " nelze zobrazit: program xdg-open nenašel prohlížeč, který by jej zobrazil (návratový kód "},
  };
  docview::setHelpPath(page.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(bin / "xdg-open");
    if (c.opener) {
      std::ofstream(bin / "xdg-open") << c.opener;
      fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    }
    setenv("PATH", c.path.c_str(), 1);
    g_messages.clear();
    ASSERT_TRUE(keys("F1"));
    // xdg-open looks through every desktop entry before it gives up: seconds
    const wxString said = helpFailure("Soubor nápovědy " + page.string() + c.reason);
    EXPECT_TRUE(waitUntil([&] { return g_messages.size() == 1 && g_messages.back().StartsWith(said); },
                          std::chrono::seconds(60)))
        << (g_messages.empty() ? std::string() : std::string(g_messages.back().utf8_str()));
  }
  setenv("PATH", path.c_str(), 1);
  docview::setHelpPath((g_tmp / "missing.html").string());
}

}  // namespace

int main(int argc, char** argv) {
  // GTK's warnings and criticals are counted on their way to standard error
  using Writer = int (*)(int, const void*, std::size_t, void*);
  const auto setWriter = reinterpret_cast<void (*)(Writer, void*, void*)>(dlsym(RTLD_DEFAULT, "g_log_set_writer_func"));
  static const auto writeDefault = reinterpret_cast<Writer>(dlsym(RTLD_DEFAULT, "g_log_writer_default"));
  if (setWriter && writeDefault)
    setWriter(
        [](int level, const void* fields, std::size_t n, void* data) {
          if (level & (1 << 3 | 1 << 4)) ++g_gtkComplaints;  // G_LOG_LEVEL_CRITICAL, G_LOG_LEVEL_WARNING
          return writeDefault(level, fields, n, data);
        },
        nullptr, nullptr);
  const figures::test::TempDir tmp("kalmetra-input");
  g_tmp = tmp.path();
  setenv("XDG_CONFIG_HOME", (g_tmp / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (g_tmp / "data").c_str(), 1);
  docview::setMessageHook([](const wxString& text, long) {
    g_messages.push_back(text);
    return wxOK;
  });
  docview::setHelpPath((g_tmp / "missing.html").string());
  return wxglue::test::runAllTests(argc, argv, [] { return new CKalmetraApp; });
}
