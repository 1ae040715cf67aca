// The real program under Xvfb, driven through its commands, its panel controls and mouse events on
// the view's window; drawings checked on pixels, files read back (ghostscript for the PDF page).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "docview/services.h"
#include "imageio/bmp.h"
#include "imageio/dib.h"
#include "kalmetra/res/resources.h"
#include "kalmetra/ui/core/state.h"
#include "kalmetra/ui/kalmetra_app.h"
#include "kalmetra/ui/kalmetra_view.h"
#include "testing/files.h"
#include "testing/pixels.h"

namespace fs = std::filesystem;
using namespace kalmetra;

namespace {

fs::path g_tmp;
wxString g_lastMessage;

class ProgramEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    tmp_ = std::make_unique<figures::test::TempDir>("kalmetra-program");
    g_tmp = tmp_->path();
    setenv("XDG_CONFIG_HOME", (g_tmp / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_tmp / "data").c_str(), 1);
    static int argc = 1;
    static char name[] = "kalmetra";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new CKalmetraApp);
    // wx asserts fail the running test (figures::wxtest's guard)
    ASSERT_TRUE(wxEntryStart(argc, argv));
    docview::setMessageHook([](const wxString& text, long) {
      g_lastMessage = text;
      return wxOK;
    });
    ASSERT_TRUE(wxTheApp->CallOnInit());
  }
  void TearDown() override {
    tmp_.reset();
    // the process ends here; tearing the toolkit down adds nothing to the checks
    std::fflush(stdout);
  }

 private:
  std::unique_ptr<figures::test::TempDir> tmp_;
};

void pump() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

CMainFrame* frame() { return theApp().mainFrame(); }
CKalmetraView* view() { return frame()->m_pActiveView; }
CGrid& grid() { return *view()->m_pGrid; }

void command(int id) {
  wxCommandEvent e(wxEVT_MENU, id);
  e.SetEventObject(frame());
  frame()->ProcessWindowEvent(e);
  pump();
}

// A toolbar check button toggles itself before its command arrives.
void pressToggle(docview::ToolBar* tb, int id) {
  tb->check(id, !tb->isChecked(id));
  command(id);
}
void pressGroup(docview::ToolBar* tb, int id, std::initializer_list<int> group) {
  for (int g : group) tb->check(g, g == id);
  command(id);
}
void pressLattice(int id) { pressGroup(frame()->m_wndLatticeBar, id, {32772, 32773, 32774}); }

void clickBox(CSymmetryPanel* p, Op op, int edge) {
  const int id = p->boxId(panelLayout(p->type()).bit(op, edge));
  auto* box = dynamic_cast<wxCheckBox*>(p->FindWindow(id));
  ASSERT_TRUE(box);
  ASSERT_TRUE(box->IsEnabled());
  box->SetValue(!box->GetValue());
  wxCommandEvent e(wxEVT_CHECKBOX, id);
  e.SetEventObject(box);
  box->ProcessWindowEvent(e);
  pump();
}

void mouse(wxEventType type, int x, int y) {
  wxMouseEvent e(type);
  e.SetPosition({x, y});
  e.SetEventObject(view()->canvas());
  view()->canvas()->ProcessWindowEvent(e);
}

wxString groupField(CSymmetryPanel* p) {
  return static_cast<wxTextCtrl*>(p->FindWindow(res::kIdGroupName))->GetValue();
}

using figures::test::countColour;

const paint::Color kRed = paint::rgb(255, 0, 0), kBlue = paint::rgb(0, 0, 255);

std::string motifFile() {
  paint::Bitmap m(40, 40);
  m.fill(kRed);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) m.setPixel(x, y, kBlue);
  const std::string path = (g_tmp / "motif.bmp").string();
  imageio::writeBmp(path, m, 24);
  return path;
}

}  // namespace

TEST(Program, StartsWithMenusToolbarsStatusBarAndTheQuadPanel) {
  pump();
  ASSERT_TRUE(view());
  EXPECT_EQ(static_cast<wxMDIChildFrame*>(view()->GetFrame())->GetTitle(), "Kalme1");
  EXPECT_EQ(frame()->GetMenuBar()->GetMenuCount(), 6u);
  EXPECT_TRUE(frame()->GetStatusBar());
  EXPECT_EQ(frame()->GetStatusBar()->GetFieldsCount(), 4);
  EXPECT_TRUE(frame()->isPanelShown(frame()->panel(kQuad)));
  EXPECT_FALSE(frame()->isPanelShown(frame()->panel(kTriangle)));
  EXPECT_FALSE(frame()->isPanelShown(frame()->panel(kHexagon)));
  EXPECT_FALSE(frame()->isPanelFloating(frame()->panel(kQuad)));
  EXPECT_EQ(frame()->aui().GetPane(frame()->panel(kQuad)).dock_direction, wxAUI_DOCK_RIGHT);
  EXPECT_EQ(frame()->aui().GetPane(frame()->panel(kQuad)).caption, wxString::FromUTF8("Transformace"));
  EXPECT_EQ(view()->doc()->m_nToolState, 82u);
  for (int id : {32775, 32773}) EXPECT_TRUE(frame()->m_wndLatticeBar->isChecked(id)) << id;
  for (int id : {32771, 32783, 32772, 32774}) EXPECT_FALSE(frame()->m_wndLatticeBar->isChecked(id)) << id;
  EXPECT_TRUE(frame()->m_wndModeBar->isChecked(32776));
  EXPECT_FALSE(frame()->isCommandEnabled(docview::kCmdEditUndo));  // no handler anywhere
  EXPECT_FALSE(frame()->isCommandEnabled(docview::kCmdEditCut));
  EXPECT_FALSE(frame()->isCommandEnabled(docview::kCmdEditCopy));  // no motif yet
  EXPECT_FALSE(frame()->isCommandEnabled(docview::kCmdWindowCascade));
  EXPECT_TRUE(frame()->isCommandEnabled(docview::kCmdFileSave));
  EXPECT_EQ(groupField(frame()->panel(kQuad)), "p1");
}

// At 1x and at 2x, where the picture is drawn for the screen's pixels, not enlarged.
TEST(Program, DrawnButtonImagesShowTheToolbarThroughTheirBackground) {
  for (int id : {32771, 32775, 32783, 32772, 32773, 32774, 32776, 32777, 32778, 32780, 32779}) {
    const wxBitmapBundle images = kalmetra::res::toolbarImage(id);
    const wxImage small = images.GetBitmap(wxSize(16, 15)).ConvertToImage();
    for (int scale : {1, 2}) {
      const wxImage img = images.GetBitmap(wxSize(16 * scale, 15 * scale)).ConvertToImage();
      ASSERT_EQ(img.GetSize(), wxSize(16 * scale, 15 * scale)) << id;
      ASSERT_TRUE(img.HasMask()) << id;
      EXPECT_TRUE(img.IsTransparent(0, 0)) << id;  // the corner is background
      int inked = 0;
      for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x) inked += !img.IsTransparent(x, y);
      EXPECT_GT(inked, 20 * scale * scale) << id;  // and the picture is there
    }
    const wxImage big = images.GetBitmap(wxSize(32, 30)).ConvertToImage();
    int apart = 0;  // pixels where the 2x picture differs from the 1x one doubled
    const wxImage doubled = small.Scale(32, 30, wxIMAGE_QUALITY_NEAREST);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 32; ++x)
        apart += big.GetRed(x, y) != doubled.GetRed(x, y) || big.GetGreen(x, y) != doubled.GetGreen(x, y) ||
                 big.GetBlue(x, y) != doubled.GetBlue(x, y);
    // every image with lines; the colour bars are fills alone, which doubling draws exactly
    if (id != 32783) EXPECT_GT(apart, 0) << id;
  }
}

// The images of lines alone are drawn in the theme's ink: black on a light theme, light on a dark one
// (GTK_THEME=Adwaita:dark, kalmetra_program_tests_dark), where black lines vanish on pressed buttons.
TEST(Program, LineImagesStayReadableOnTheTheme) {
  const bool dark = wxSystemSettings::GetAppearance().IsDark();
  const char* theme = std::getenv("GTK_THEME");
  ASSERT_EQ(dark, theme != nullptr && std::string(theme).find(":dark") != std::string::npos);
  for (int id : {32775, 32776, 32779}) {
    const wxImage img = kalmetra::res::toolbarImage(id).GetBitmap(wxSize(16, 15)).ConvertToImage();
    int black = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
      for (int x = 0; x < img.GetWidth(); ++x)
        black += !img.IsTransparent(x, y) && img.GetRed(x, y) == 0 && img.GetGreen(x, y) == 0 && img.GetBlue(x, y) == 0;
    if (dark) EXPECT_EQ(black, 0) << id;
    else EXPECT_GT(black, 10) << id;
  }
}

TEST(Program, MotifGroupAndPatternFillTheWindow) {
  // a damaged file is refused with a message and changes nothing
  const std::string bad = (g_tmp / "bad.bmp").string();
  std::ofstream(bad) << "BM this is no bitmap";
  CKalmetraView::s_chooseMotifFile = [&](std::string& p) {
    p = bad;
    return true;
  };
  g_lastMessage.clear();
  pressToggle(frame()->m_wndLatticeBar, 32771);
  EXPECT_FALSE(grid().Motif().HasMotif());
  EXPECT_FALSE(frame()->m_wndLatticeBar->isChecked(32771));
  EXPECT_FALSE(g_lastMessage.empty());
  EXPECT_EQ(g_lastMessage.utf8_string(), "Bitmapu „" + bad + "“ nelze načíst: Soubor není obrázek BMP.");
  EXPECT_EQ(view()->doc()->m_nToolState & 1u, 0u);

  const std::string good = motifFile();
  CKalmetraView::s_chooseMotifFile = [&](std::string& p) {
    p = good;
    return true;
  };
  pressToggle(frame()->m_wndLatticeBar, 32771);
  ASSERT_TRUE(grid().Motif().HasMotif());
  EXPECT_TRUE(frame()->m_wndLatticeBar->isChecked(32771));
  EXPECT_EQ(view()->doc()->m_nToolState & 1u, 1u);
  EXPECT_TRUE(view()->doc()->IsModified());

  // M T M T: "pm"
  CSymmetryPanel* q = frame()->panel(kQuad);
  clickBox(q, Op::T, 0);
  clickBox(q, Op::T, 2);
  EXPECT_EQ(groupField(q), "");
  EXPECT_FALSE(q->FindWindow(res::kIdUpdate)->IsEnabled());
  clickBox(q, Op::M, 0);
  clickBox(q, Op::M, 2);
  EXPECT_EQ(groupField(q), "pm");
  EXPECT_TRUE(q->FindWindow(res::kIdUpdate)->IsEnabled());
  wxCommandEvent press(wxEVT_BUTTON, res::kIdUpdate);
  q->FindWindow(res::kIdUpdate)->ProcessWindowEvent(press);
  pump();
  EXPECT_EQ(grid().AppliedGroup(), 3);
  EXPECT_EQ(grid().EdgeOps()[0], 5);
  EXPECT_EQ(grid().EdgeOps()[1], 1);
  // "pm" allows zoom and rotation only; free move moved to zoom
  EXPECT_EQ(frame()->m_wndModeBar->commandAt(0), kCmdModeOff);
  EXPECT_EQ(view()->m_nEditMode, 1);
  EXPECT_FALSE(frame()->isCommandEnabled(kCmdModeOff));
  // the window is covered with the motif's two colours
  const paint::Bitmap& shown = view()->canvas()->render();
  const int area = shown.width() * shown.height();
  EXPECT_GT(countColour(shown, kRed), area / 5);
  EXPECT_GT(countColour(shown, kBlue), area / 5);
  // KALMETRA_TEST_SHOTS=dir keeps a screenshot of the screen to look at
  if (const char* shots = std::getenv("KALMETRA_TEST_SHOTS")) {
    wxYield();
    std::system(("import -window root " + (fs::path(shots) / "pattern.png").string() + " 2>/dev/null").c_str());
  }
}

TEST(Program, LatticeButtonsSwapPanelsAndLoadDefaults) {
  pressLattice(32774);
  EXPECT_TRUE(frame()->isPanelShown(frame()->panel(kHexagon)));
  EXPECT_FALSE(frame()->isPanelShown(frame()->panel(kQuad)));
  EXPECT_EQ(grid().Group(), 23);
  EXPECT_EQ(grid().AppliedGroup(), 23);
  EXPECT_EQ(groupField(frame()->panel(kHexagon)), "p1");
  EXPECT_EQ(grid().CellModel().pt[3], (paint::PointD{140, 60}));
  const auto word = view()->doc()->m_nToolState;
  EXPECT_TRUE(word & 0x20);
  EXPECT_FALSE(word & 0x10);
  pressLattice(32772);
  EXPECT_TRUE(frame()->isPanelShown(frame()->panel(kTriangle)));
  EXPECT_EQ(groupField(frame()->panel(kTriangle)), "p3ml");
  EXPECT_EQ(grid().EdgeOps()[0], 4);
  pressLattice(32773);
  EXPECT_TRUE(frame()->isPanelShown(frame()->panel(kQuad)));
  EXPECT_EQ(grid().Group(), 1);
  EXPECT_EQ(frame()->m_wndModeBar->commandAt(0), kCmdFreeMove);  // p1 gives every mode back
}

TEST(Program, DraggingAVertexEditsTheModelCell) {
  pressGroup(frame()->m_wndModeBar, 32776, {32776, 32777, 32778, 32780, 32779});
  ASSERT_EQ(view()->m_nEditMode, 0);
  view()->canvas()->render();
  const CGridCell before = grid().CellModel();
  ASSERT_EQ(before.pt[0], (paint::PointD{10, 10}));
  mouse(wxEVT_LEFT_DOWN, 11, 9);
  EXPECT_TRUE(view()->m_bDragging);
  mouse(wxEVT_MOTION, 31, 24);
  mouse(wxEVT_LEFT_UP, 31, 24);
  EXPECT_FALSE(view()->m_bDragging);
  EXPECT_EQ(grid().CellModel().pt[0], (paint::PointD{30, 25}));
  EXPECT_EQ(grid().CellModel().pt[3], (paint::PointD{60, 65}));
  EXPECT_TRUE(view()->doc()->IsModified());
  // a click far from every vertex starts no drag
  mouse(wxEVT_LEFT_DOWN, 45, 45);
  EXPECT_FALSE(view()->m_bDragging);
  mouse(wxEVT_LEFT_UP, 45, 45);
}

TEST(Program, SaveAndReopenRestoreEverythingAndDamagedFilesAreRefused) {
  CKalmetraDoc* d = view()->doc();
  d->m_nToolState |= 0x4000;  // bits above 0x400 survive
  const std::string path = (g_tmp / "pattern.kmt").string();
  ASSERT_TRUE(d->OnSaveDocument(path));
  const CGridCell cell = grid().CellModel();
  const std::uint32_t word = d->m_nToolState;
  const int group = grid().Group(), mask = grid().EnableMask();
  // the tool-state word is the file's last four bytes
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(imageio::loadU32(bytes.data() + bytes.size() - 4), word);

  const std::string broken = (g_tmp / "broken.kmt").string();
  std::ofstream(broken, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size() - 7));
  g_lastMessage.clear();
  EXPECT_EQ(theApp().docManager()->CreateDocument(broken, wxDOC_SILENT), nullptr);
  pump();
  EXPECT_FALSE(g_lastMessage.empty());
  EXPECT_EQ(view()->doc(), d);

  theApp().docManager()->CloseDocuments(true);
  pump();
  EXPECT_EQ(frame()->m_pActiveView, nullptr);
  ASSERT_TRUE(theApp().docManager()->CreateDocument(path, wxDOC_SILENT));
  pump();
  ASSERT_TRUE(view());
  EXPECT_EQ(view()->doc()->m_nToolState, word);
  EXPECT_EQ(grid().Group(), group);
  EXPECT_EQ(grid().EnableMask(), mask);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(grid().CellModel().pt[k], cell.pt[k]);
  EXPECT_TRUE(grid().Motif().HasMotif());
  EXPECT_TRUE(frame()->m_wndLatticeBar->isChecked(32771));
}

TEST(Program, CopyGivesA500SquarePictureAndPasteTakesOne) {
  ASSERT_TRUE(view());
  command(docview::kCmdEditCopy);
  auto dib = docview::clipboardGetDib();
  ASSERT_TRUE(dib);
  const paint::Bitmap copied = imageio::decodeDib(*dib);
  EXPECT_EQ(copied.width(), 500);
  EXPECT_EQ(copied.height(), 500);
  EXPECT_GT(countColour(copied, kRed), 1000);
  // the screen's cells are the screen's again after the copy
  EXPECT_EQ(grid().DrawArea(), view()->clientRect());

  paint::Bitmap small(30, 20);
  small.fill(paint::rgb(0, 200, 0));
  ASSERT_TRUE(docview::clipboardSetDib(imageio::encodeDib(small, 24)));
  command(docview::kCmdEditPaste);
  EXPECT_EQ(grid().Motif().m_hMotif.width(), 30);
  EXPECT_EQ(grid().Motif().m_hMotif.height(), 20);

  // nothing usable on the clipboard: the motif stays
  {
    wxClipboardLocker lock;
    wxTheClipboard->Clear();
  }
  g_lastMessage.clear();
  command(docview::kCmdEditPaste);
  EXPECT_EQ(grid().Motif().m_hMotif.width(), 30);
  EXPECT_EQ(g_lastMessage.utf8_string(), "Obrázek nelze vložit: ve schránce není obrázek");
}

TEST(Program, TransparentColourMarksModifiedAndSecondWindowsStayCurrent) {
  ASSERT_TRUE(view());
  CKalmetraDoc* d = view()->doc();
  d->Modify(false);
  CKalmetraView::s_chooseColour = [](paint::Color& c) {
    c = paint::rgb(1, 2, 3);
    return true;
  };
  command(kCmdTransparentColour);
  EXPECT_EQ(grid().Motif().m_crTransparent, paint::rgb(1, 2, 3));
  EXPECT_TRUE(d->IsModified());  // closing now offers to save the colour

  CKalmetraView* first = view();
  command(docview::kCmdWindowNew);
  ASSERT_EQ(d->GetViews().size(), 2u);
  auto* second = dynamic_cast<CKalmetraView*>(d->GetViews().back());
  ASSERT_TRUE(second && second != first);
  EXPECT_EQ(second->m_pGrid, first->m_pGrid);
  // a change through one view shows in the other: the lattice disappears from both
  pressToggle(frame()->m_wndLatticeBar, kCmdToggleLattice);
  const paint::Bitmap& a = first->canvas()->render();
  const paint::Bitmap b = second->canvas()->render();
  EXPECT_EQ(countColour(a, paint::kBlack), 0);
  EXPECT_EQ(countColour(b, paint::kBlack), 0);
  pressToggle(frame()->m_wndLatticeBar, kCmdToggleLattice);
  // each view hit-tests its own cells: the model cell's P0 is found from either window
  second->canvas()->render();
  first->onLButtonDown({int(grid().CellModel().pt[0].x), int(grid().CellModel().pt[0].y)});
  EXPECT_TRUE(first->m_bDragging);
  first->onLButtonUp({int(grid().CellModel().pt[0].x), int(grid().CellModel().pt[0].y)});
  second->GetFrame()->Close();
  pump();
  EXPECT_EQ(d->GetViews().size(), 1u);
}

TEST(Program, PrintingToAFileGivesAPageWithTheHeader) {
  ASSERT_TRUE(view());
  const std::string pdf = (g_tmp / "page.pdf").string();
  ASSERT_NO_THROW(view()->printToFile(pdf));
  if (const char* shots = std::getenv("KALMETRA_TEST_SHOTS"))
    fs::copy_file(pdf, fs::path(shots) / "page.pdf", fs::copy_options::overwrite_existing);
  const std::string png = (g_tmp / "page.png").string();
  ASSERT_EQ(std::system(("gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r100 -sOutputFile=" + png + " " + pdf).c_str()), 0);
  wxImage page(png);
  ASSERT_TRUE(page.IsOk());
  const int w = page.GetWidth();
  // header text in the top band, the rules below it, the pattern (green motif) below them
  auto darkInRows = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < w; ++x) n += page.GetRed(x, y) < 160 && page.GetGreen(x, y) < 160;
    return n;
  };
  const double unit = w / 700.0;
  EXPECT_GT(darkInRows(int(20 * unit), int(40 * unit)), 20);     // header
  EXPECT_GT(darkInRows(int(45 * unit), int(50 * unit)), w / 2);  // the two rules
  int green = 0;
  for (int y = int(62 * unit); y < page.GetHeight(); ++y)
    for (int x = 0; x < w; ++x) green += page.GetGreen(x, y) > 150 && page.GetRed(x, y) < 80;
  EXPECT_GT(green, 1000);
  EXPECT_EQ(darkInRows(int(52 * unit), int(58 * unit)), 0);  // nothing overlaps between rules and picture
}

namespace {

void activate(CKalmetraView* v) {
  static_cast<wxMDIChildFrame*>(v->GetFrame())->Activate();
  pump();
}

void pressUpdate(CSymmetryPanel* p) {
  wxCommandEvent press(wxEVT_BUTTON, res::kIdUpdate);
  p->FindWindow(res::kIdUpdate)->ProcessWindowEvent(press);
  pump();
}

CKalmetraView* newDocument() {
  theApp().docManager()->CreateNewDocument();
  pump();
  return view();
}

// Float the panel shown and close it, as its caption's close button does.
void hideFloating(CSymmetryPanel* p) {
  frame()->aui().GetPane(p).Float();
  frame()->layout();
  pump();
  frame()->aui().GetPane(p).Hide();
  frame()->layout();
  pump();
  ASSERT_FALSE(frame()->isPanelShown(p));
}

}  // namespace

TEST(Program, ModeButtonsFollowTheAppliedGroupOfEveryActivatedDocument) {
  CKalmetraView* a = newDocument();
  ASSERT_TRUE(a);
  CKalmetraView* b = newDocument();
  ASSERT_TRUE(b && b != a);
  CSymmetryPanel* q = frame()->panel(kQuad);
  // b: "pm" applied, which allows no free move
  clickBox(q, Op::T, 0);
  clickBox(q, Op::T, 2);
  clickBox(q, Op::M, 0);
  clickBox(q, Op::M, 2);
  pressUpdate(q);
  ASSERT_EQ(b->m_pGrid->AppliedGroup(), 3);
  EXPECT_EQ(frame()->m_wndModeBar->commandAt(0), kCmdModeOff);

  // two documents of one lattice: the buttons follow each in turn
  activate(a);
  ASSERT_EQ(view(), a);
  EXPECT_EQ(frame()->m_wndModeBar->commandAt(0), kCmdFreeMove);
  EXPECT_EQ(frame()->m_wndModeBar->commandAt(2), kCmdSkewSides);
  activate(b);
  ASSERT_EQ(view(), b);
  EXPECT_EQ(frame()->m_wndModeBar->commandAt(0), kCmdModeOff);
  EXPECT_EQ(frame()->m_wndModeBar->commandAt(2), kCmdModeOff);

  // b's ticks now name "p1" without being applied: they do not count
  clickBox(q, Op::M, 0);
  clickBox(q, Op::M, 2);
  clickBox(q, Op::T, 0);
  clickBox(q, Op::T, 2);
  ASSERT_EQ(groupField(q), "p1");
  ASSERT_EQ(b->m_pGrid->Group(), 1);
  // a hexagon document in between swaps the panel; coming back swaps it again
  CKalmetraView* c = newDocument();
  ASSERT_TRUE(c);
  pressLattice(kCmdHexagonLattice);
  ASSERT_TRUE(frame()->isPanelShown(frame()->panel(kHexagon)));
  EXPECT_EQ(frame()->m_wndModeBar->commandAt(0), kCmdFreeMove);  // hexagon p1
  activate(b);
  ASSERT_EQ(view(), b);
  EXPECT_TRUE(frame()->isPanelShown(q));
  EXPECT_EQ(b->m_pGrid->Group(), 3);
  EXPECT_EQ(groupField(q), "pm");
  EXPECT_EQ(frame()->m_wndModeBar->commandAt(0), kCmdModeOff);
  EXPECT_EQ(frame()->m_wndModeBar->commandAt(2), kCmdModeOff);
  EXPECT_FALSE(frame()->isCommandEnabled(kCmdModeOff));
  for (CKalmetraView* v : {a, c}) {
    v->doc()->Modify(false);
    v->doc()->DeleteAllViews();
  }
  pump();
  EXPECT_EQ(view(), b);
}

TEST(Program, AHiddenFloatingPanelStillLetsTheLatticeSwitch) {
  CKalmetraView* b = view();
  ASSERT_TRUE(b);
  ASSERT_EQ(b->m_pGrid->Type(), kalmetra::kQuad);
  CKalmetraView* c = newDocument();
  pressLattice(kCmdHexagonLattice);
  // activation: the hexagon panel, floating and closed, gives way to the quadrilateral one
  hideFloating(frame()->panel(kHexagon));
  activate(b);
  ASSERT_EQ(view(), b);
  EXPECT_TRUE(frame()->isPanelShown(frame()->panel(kQuad)));
  EXPECT_FALSE(frame()->isPanelShown(frame()->panel(kHexagon)));
  EXPECT_EQ(frame()->m_nPanelType, kQuad);

  // a lattice command: the closed quadrilateral panel does not hide the switch to hexagons
  hideFloating(frame()->panel(kQuad));
  pressLattice(kCmdHexagonLattice);
  const auto& def = latticeDefaults(kHexagon);
  EXPECT_TRUE(frame()->isPanelShown(frame()->panel(kHexagon)));
  EXPECT_EQ(b->m_pGrid->Type(), kalmetra::kHexagon);
  EXPECT_EQ(b->m_pGrid->Group(), def.group);
  EXPECT_EQ(b->m_pGrid->AppliedGroup(), def.group);
  EXPECT_EQ(unsigned(b->m_pGrid->EnableMask()), def.enableMask);
  EXPECT_EQ(groupField(frame()->panel(kHexagon)), "p1");
  EXPECT_EQ(frame()->m_wndModeBar->commandAt(0), kCmdFreeMove);
  c->doc()->Modify(false);
  c->doc()->DeleteAllViews();
  pump();
}

TEST(Program, ThePrintedPageKeepsItsLayoutAtEveryResolution) {
  ASSERT_TRUE(view());
  paint::Bitmap motif(30, 30);
  motif.fill(paint::rgb(0, 200, 0));
  ASSERT_TRUE(docview::clipboardSetDib(imageio::encodeDib(motif, 24)));
  command(docview::kCmdEditPaste);
  ASSERT_TRUE(grid().Motif().HasMotif());
  for (int w : {700, 2100}) {
    SCOPED_TRACE(w);
    const double k = w / 700.0;
    paint::Bitmap page(w, int(w * 1.41));
    page.fill(paint::kWhite);
    {
      paint::DC dc(page);
      view()->onPrint(dc, {0, 0, page.width(), page.height()});
    }
    auto inked = [&](int y0, int y1) {
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = 0; x < w; ++x) n += (page.pixel(x, y) & 0xFFFFFF) != paint::kWhite;
      return n;
    };
    EXPECT_GT(inked(int(20 * k), int(40 * k)), 20);                 // the header
    EXPECT_EQ(inked(int(46 * k), int(46 * k) + 1), w);              // the first rule, edge to edge
    EXPECT_EQ(inked(int(48 * k), int(48 * k) + 1), w);              // the second
    EXPECT_EQ(inked(int(50 * k), int(59 * k)), 0);                  // nothing between rules and picture
    EXPECT_GT(inked(int(61 * k), int(120 * k)), int(400 * k * k));  // the picture from 60 on
  }
  // the screen's cells are the screen's again afterwards
  EXPECT_EQ(grid().DrawArea(), view()->clientRect());
}

TEST(Program, ClosingAModifiedDocumentAsksToSaveIt) {
  ASSERT_TRUE(view());
  CKalmetraDoc* d = view()->doc();
  d->Modify(true);
  wxString asked;
  long answer = wxCANCEL;
  docview::setMessageHook([&](const wxString& text, long style) {
    asked = text;
    EXPECT_TRUE(style & wxCANCEL);
    return int(answer);
  });
  EXPECT_FALSE(d->Close());  // cancelled: the document stays, still modified
  EXPECT_EQ(asked, wxString::FromUTF8("Uložit změny do ") + d->GetUserReadableName() + "?");
  EXPECT_TRUE(d->IsModified());
  EXPECT_EQ(view()->doc(), d);
  asked.clear();
  answer = wxNO;
  EXPECT_TRUE(d->OnSaveModified());
  EXPECT_FALSE(asked.empty());
  EXPECT_FALSE(d->IsModified());
  docview::setMessageHook([](const wxString& text, long) {
    g_lastMessage = text;
    return wxOK;
  });
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);
  const int rc = RUN_ALL_TESTS();
  std::_Exit(rc);
}
