// The layer's own behaviour under Xvfb: resource texts, dialog units, toolbar state calls,
// greying of commands nothing handles, atomic writes and PDF pages read back by ghostscript.
//
// Sections, in order:
//   Resources, Frames    string table, dialog units, toolbar state calls, greying
//   Services             atomic writes, PDF pages and print files, the message hook, help
//   Screen (blit)        the buffer shown in a window
//   Input                InputFrame: toolbar clicks and prompts, recent files, refused documents
//   Files, Printing      file filters, the printed page's size
//   Saving               Save and Save As by menu and key, replace questions, failed writes
//   Preview, Texts       the print preview driven by clicks and keys, the layer's English texts
//   Screen (damage)      BandView: what a paint sends to the window
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <dlfcn.h>
#include <sys/stat.h>
#include <fstream>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/docmdi.h>
#include <wx/image.h>
#include <wx/prntbase.h>
#include <wx/timer.h>

#include <memory>

#include <wx/uilocale.h>
#include "docview/view.h"

#include "docview/docmanager.h"
#include "docview/document.h"
#include "docview/frames.h"
#include "docview/preview.h"
#include "docview/screen.h"
#include "docview/sdi.h"
#include "docview/services.h"
#include "docview/texts.h"
#include "errors/error.h"
#include "paint/dc.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "wxglue/image.h"
#include "wxglue/test_env.h"
#include "wxglue/test_input.h"

namespace {

// One folder for the binary's files, removed at its end (and made again after a test removed it).
const std::filesystem::path& tempDir() {
  static const figures::test::TempDir dir("docview-test");
  std::filesystem::create_directories(dir.path());
  return dir.path();
}

// The idle pass that greys commands nothing handles (and shows what the windows' update rules say),
// run now rather than waited for.
void runIdleUpdates() {
  for (int i = 0; i < 2; ++i) {
    wxTheApp->ProcessIdle();
    wxglue::test::pumpEvents();
  }
}

}  // namespace

TEST(Resources, PromptAndTooltipAreSplitAtTheLineBreak) {
  docview::StringTable t({{1, "Načtení bitmapy\nNačtení"}, {2, "Jen výzva"}});
  EXPECT_EQ(t.prompt(1), wxString::FromUTF8("Načtení bitmapy"));
  EXPECT_EQ(t.tooltip(1), wxString::FromUTF8("Načtení"));
  EXPECT_EQ(t.prompt(2), wxString::FromUTF8("Jen výzva"));
  EXPECT_EQ(t.tooltip(2), wxString());
  EXPECT_EQ(t.text(3), wxString());
  // base units 6 x 13: the panel template of 110 x 201 units
  EXPECT_EQ(docview::duToPxX(110), 165);
  EXPECT_EQ(docview::duToPxY(201), 327);
  EXPECT_EQ(docview::duToPxY(89 + 14), 167);  // below the name field, above the picture at 170
}

TEST(Frames, ToolbarStateCallsAndGreyingOfUnhandledCommands) {
  static const docview::StringTable strings({{100, "Sto\nSto"}, {101, "Sto jedna\nSto jedna"}});
  auto* manager = new wxDocManager;
  auto* frame = new docview::MdiParentFrame(manager, "test", strings);
  frame->onCommand(100, [] {});
  frame->onCommand(101, [] {});
  auto images = [](int) {
    wxImage i(16, 15);
    return wxBitmap(i);
  };
  docview::ToolBar* tb = frame->addToolBar(
      1,
      {{100, docview::ButtonStyle::Group}, {101, docview::ButtonStyle::Group}, {0}, {102, docview::ButtonStyle::Check}},
      images);
  frame->layout();
  frame->Show();
  EXPECT_TRUE(tb->check(101, true));
  EXPECT_TRUE(tb->isChecked(101));
  EXPECT_FALSE(tb->isChecked(100));
  EXPECT_FALSE(tb->check(999, true));
  EXPECT_EQ(tb->commandAt(0), 100);
  EXPECT_EQ(tb->commandAt(2), 0);  // separator
  EXPECT_EQ(tb->commandAt(9), -1);
  EXPECT_TRUE(frame->isCommandEnabled(100));
  EXPECT_FALSE(frame->isCommandEnabled(102));  // no handler anywhere: greyed
  tb->setCommandAt(0, 102);
  EXPECT_EQ(tb->commandAt(0), 102);
  EXPECT_FALSE(tb->check(100, true));  // the old command is gone from the bar
  tb->setCommandAt(0, 100);
  EXPECT_EQ(tb->slotOf(100), 0);
  frame->Destroy();
  wxTheApp->ProcessIdle();
  delete manager;
}

TEST(Services, AtomicWriteReplacesAndLeavesNoTemporary) {
  const auto dir = tempDir();
  const std::string path = (dir / "a.bin").string();
  ASSERT_NO_THROW(docview::atomicWrite(path, {1, 2, 3}));
  ASSERT_NO_THROW(docview::atomicWrite(path, {4, 5}));
  std::ifstream in(path, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(s, std::string("\x04\x05"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  try {
    docview::atomicWrite((dir / "missing" / "x").string(), {1});
    ADD_FAILURE() << "a write into a missing folder was reported as success";
  } catch (const figures::Error& e) {
    EXPECT_FALSE(e.userMessage().empty());
  }
  std::filesystem::remove_all(dir);
}

// A saved document keeps its file's mode and the file its link points at; a save that fails on a
// full disk leaves the old bytes and no temporary file.
TEST(Services, AtomicWriteKeepsModeAndLinkAndSurvivesAFullDisk) {
  namespace fs = std::filesystem;
  const auto dir = tempDir() / "keep";
  fs::create_directories(dir);
  const std::string real = (dir / "real.kmt").string(), link = (dir / "link.kmt").string();
  ASSERT_NO_THROW(docview::atomicWrite(real, {1}));
  fs::permissions(real, fs::perms(0604));
  fs::create_symlink(real, link);
  ASSERT_NO_THROW(docview::atomicWrite(link, {2, 3}));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::status(real).permissions(), fs::perms(0604));
  EXPECT_EQ(fs::file_size(real), 2u);

  bool wrote = true;
  try {
    const figures::test::FileSizeLimit full(4096);
    docview::atomicWrite(real, std::vector<std::uint8_t>(100000, 7));
  } catch (const figures::Error&) {
    wrote = false;
  }
  EXPECT_FALSE(wrote) << "a full disk was reported as success";
  EXPECT_EQ(fs::file_size(real), 2u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 2);  // the file and the link
  fs::remove_all(dir);
}

namespace {

// The first page of a PDF file as ghostscript renders it at 20 dpi (not OK when it cannot).
wxImage pdfPage(const std::string& pdf) {
  const std::string png = pdf + ".png";
  const std::string cmd = "gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r20 -sOutputFile=" + png + " " + pdf;
  if (std::system(cmd.c_str()) != 0) return {};
  return wxImage(png);
}

}  // namespace

TEST(Services, PdfPageRendersWithGhostscript) {
  const auto dir = tempDir();
  paint::Bitmap page(docview::kPdfPageWidthPx / 4, docview::kPdfPageHeightPx / 4);
  page.fill(paint::kWhite);
  paint::DC dc(page);
  dc.fillRect({0, 0, page.width() / 2, page.height() / 2}, paint::Brush::solid(paint::rgb(255, 0, 0)));
  const std::string pdf = (dir / "p.pdf").string();
  ASSERT_NO_THROW(docview::writePdf(pdf, {&page}));
  const wxImage img = pdfPage(pdf);
  ASSERT_TRUE(img.IsOk());
  const int w = img.GetWidth(), h = img.GetHeight();
  EXPECT_EQ(img.GetRed(w / 4, h / 4), 255);
  EXPECT_EQ(img.GetGreen(w / 4, h / 4), 0);
  EXPECT_EQ(img.GetGreen(3 * w / 4, 3 * h / 4), 255);  // white quarter

  // A write that fails on a full disk is reported and leaves the earlier PDF whole, with no leftovers.
  const auto before = std::filesystem::file_size(pdf);
  paint::Bitmap noisy(page.width(), page.height());
  for (std::uint32_t& px : noisy.rgbPixels()) px = std::uint32_t(std::rand()) & 0xFFFFFF;
  bool wrote = true;
  try {
    const figures::test::FileSizeLimit full(before + 4096);
    docview::writePdf(pdf, {&noisy});
  } catch (const figures::Error&) {
    wrote = false;
  }
  EXPECT_FALSE(wrote) << "a full disk was reported as success";
  EXPECT_EQ(std::filesystem::file_size(pdf), before);
  EXPECT_EQ(pdfPage(pdf).GetRed(w / 4, h / 4), 255);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);  // the PDF and its rendering
  std::filesystem::remove_all(dir);
}

TEST(Services, PrintingToAFileDrawsOneWhiteA4PageAndAFailedDrawingWritesNothing) {
  const auto dir = tempDir();
  const std::string pdf = (dir / "p.pdf").string();
  paint::Rect given{};
  docview::printPageToPdf(pdf, [&](paint::DC& dc, paint::Rect page) {
    given = page;
    dc.fillRect({0, 0, page.width() / 2, page.height() / 2}, paint::Brush::solid(paint::rgb(255, 0, 0)));
  });
  EXPECT_EQ(given, (paint::Rect{0, 0, docview::kPdfPageWidthPx, docview::kPdfPageHeightPx}));
  const wxImage img = pdfPage(pdf);
  ASSERT_TRUE(img.IsOk());
  const int w = img.GetWidth(), h = img.GetHeight();
  EXPECT_EQ(img.GetRed(w / 4, h / 4), 255);
  EXPECT_EQ(img.GetGreen(w / 4, h / 4), 0);
  EXPECT_EQ(img.GetGreen(3 * w / 4, 3 * h / 4), 255);  // the rest of the page is white
  const std::string refused = (dir / "refused.pdf").string();
  EXPECT_THROW(docview::printPageToPdf(refused, [](paint::DC&, paint::Rect) { throw figures::Error("too large"); }),
               figures::Error);
  EXPECT_FALSE(std::filesystem::exists(refused));
  std::filesystem::remove_all(dir);
}

TEST(Services, MessageHookAnswersInsteadOfADialogAndHelpReportsAMissingFile) {
  wxString seen;
  docview::setMessageHook([&](const wxString& text, long) {
    seen = text;
    return wxOK;
  });
  docview::setHelpPath("/nonexistent/help.html");
  docview::openHelp(nullptr);
  EXPECT_EQ(seen, "Failed to launch help.\nThe help file /nonexistent/help.html does not exist.");
  // a help file but no browser to show it: the program's words, not wx's report
  const auto dir = tempDir();
  std::ofstream(dir / "help.html") << "<html></html>";
  docview::setHelpPath(wxString((dir / "help.html").string()));
  struct Recorder : wxLog {
    std::vector<wxString> said;
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { said.push_back(msg); }
  };
  auto* recorder = new Recorder;
  wxLog* old = wxLog::SetActiveTarget(recorder);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const std::string browser = std::getenv("BROWSER") ? std::getenv("BROWSER") : "";
  ::setenv("PATH", dir.c_str(), 1);
  ::unsetenv("BROWSER");
  seen.clear();
  docview::openHelp(nullptr, wxString::FromUTF8("Nápověda chybí."));
  ::setenv("PATH", path.c_str(), 1);
  if (!browser.empty()) ::setenv("BROWSER", browser.c_str(), 1);
  wxLog::FlushActive();
  wxLog::SetActiveTarget(old);
  EXPECT_EQ(seen, wxString::FromUTF8("Nápověda chybí.\nThe help file " + (dir / "help.html").string() +
                                     " cannot be shown: xdg-open, which starts the browser, is missing."));
  EXPECT_TRUE(recorder->said.empty()) << recorder->said.front();
  delete recorder;
  docview::setHelpPath(wxString());
  docview::setMessageHook({});
  std::filesystem::remove_all(dir);
}

TEST(Screen, BlitShowsTheBufferAndReusesItsNativeBitmap) {
  paint::Bitmap b(3, 2);
  b.fill(paint::kWhite);
  b.setPixel(0, 0, paint::rgb(1, 2, 3));
  b.setPixel(2, 1, paint::rgb(250, 128, 7));
  wxBitmap target(3, 2, 24), cache;
  {
    wxMemoryDC dc(target);
    docview::blit(dc, b, cache);
  }
  ASSERT_TRUE(cache.IsOk());
  EXPECT_EQ(wxglue::fromWxBitmap(target), b);
  // same size: the same native bitmap, new pixels
  const wxBitmap first = cache;
  b.setPixel(1, 0, paint::rgb(0, 200, 0));
  {
    wxMemoryDC dc(target);
    docview::blit(dc, b, cache);
  }
  EXPECT_TRUE(cache.IsSameAs(first));
  EXPECT_EQ(wxglue::fromWxBitmap(target), b);
  // an indexed buffer goes through its colour table
  paint::Bitmap mono = paint::Bitmap::mono(3, 2);
  mono.fill(paint::kWhite);
  mono.setPixel(1, 1, paint::kBlack);
  {
    wxMemoryDC dc(target);
    docview::blit(dc, mono, cache);
  }
  EXPECT_EQ(wxglue::fromWxBitmap(target), mono.toRgb32());
}

// ---------------------------------------------------------------- real input

namespace {

using wxglue::test::waitUntil;

class TextDoc : public docview::Document {
 public:
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> storeFile() const override { return bytes; }
  std::uintmax_t maxFileBytes() const override { return 64; }
  void loadFile(const std::vector<std::uint8_t>& b) override { bytes = b; }
  wxDECLARE_DYNAMIC_CLASS(TextDoc);
};
wxIMPLEMENT_DYNAMIC_CLASS(TextDoc, wxDocument);

// Two pages, so that the preview's page buttons have somewhere to go.
class TwoPages : public wxPrintout {
 public:
  bool HasPage(int page) override { return page == 1 || page == 2; }
  void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override {
    *minPage = *from = 1;
    *maxPage = *to = 2;
  }
  bool OnPrintPage(int) override { return true; }
};

class TextView : public wxView {
 public:
  bool OnCreate(wxDocument*, long) override { return true; }
  void OnDraw(wxDC*) override {}
  wxPrintout* OnCreatePrintout() override { return new TwoPages; }
  wxDECLARE_DYNAMIC_CLASS(TextView);
};
wxIMPLEMENT_DYNAMIC_CLASS(TextView, wxView);

// A document that refuses every file with a reason of its own, and a view in a tab of its own.
class RefusingDoc : public docview::Document {
 public:
  std::vector<std::uint8_t> storeFile() const override { return {}; }
  void loadFile(const std::vector<std::uint8_t>&) override { throw figures::Error("Soubor není dokument."); }
  wxDECLARE_DYNAMIC_CLASS(RefusingDoc);
};
wxIMPLEMENT_DYNAMIC_CLASS(RefusingDoc, wxDocument);

class TabView : public wxView {
 public:
  bool OnCreate(wxDocument* doc, long) override {
    auto* parent = static_cast<wxMDIParentFrame*>(wxTheApp->GetTopWindow());
    (new docview::MdiChildFrame(doc, this, parent, doc->GetUserReadableName()))->Show();
    return true;
  }
  void OnDraw(wxDC*) override {}
  wxDECLARE_DYNAMIC_CLASS(TabView);
};
wxIMPLEMENT_DYNAMIC_CLASS(TabView, wxView);

const docview::StringTable& inputStrings() {
  static const docview::StringTable t({{100, "Sto dělá sto\nSto"}, {101, "Sto jedna\nSto jedna"}, {102, "Dvě\nDvě"}});
  return t;
}

// A main frame placed away from the screen's corner, with a toolbar carrying the identifier 128
// and a File menu holding the recent-file placeholder above its last item.
struct InputFrame {
  docview::DocManager* manager = new docview::DocManager;
  docview::MdiParentFrame* frame = nullptr;
  docview::ToolBar* bar = nullptr;
  wxMenuBar* menus = nullptr;
  std::vector<int> fired;

  InputFrame() {
    new wxDocTemplate(manager, "Text Files (*.txt)", "*.txt", "", "txt", "Text.Document", "Text", wxCLASSINFO(TextDoc),
                      wxCLASSINFO(TextView));
    frame = new docview::MdiParentFrame(manager, "input", inputStrings());
    frame->SetPosition({40, 40});
    for (int id : {100, 101}) frame->onCommand(id, [this, id] { fired.push_back(id); });
    auto images = [](int) {
      wxImage i(16, 15);
      i.SetRGB(wxRect(0, 0, 16, 15), 0, 90, 200);
      return wxBitmap(i);
    };
    bar = frame->addToolBar(128, {{100}, {0}, {101, docview::ButtonStyle::Check}, {102}}, images);
    frame->createStatusBar("idle");
    const docview::MenuDef def{{"&Soubor",
                                {{docview::kCmdFileOpen, "&Otevřít"},
                                 {},
                                 {docview::kCmdMruFirst, "Recent File"},
                                 {},
                                 {docview::kCmdAppExit, "&Konec"}}},
                               {"&Dokument",
                                {{docview::kCmdFileSave, "&Uložit\tCtrl+S"},
                                 {docview::kCmdFileSaveAs, "Uložit &jako..."},
                                 {docview::kCmdPrintPreview, "&Náhled"}}}};
    menus = docview::buildMenuBar(def, inputStrings());
    frame->setAccelerators({{wxACCEL_CTRL, 'S', docview::kCmdFileSave}});
    manager->FileHistoryUseMenu(menus->GetMenu(0));
    frame->setMenus(menus, menus);
    frame->layout();
    frame->Show();
    waitUntil([&] { return frame->IsShownOnScreen() && bar->IsShownOnScreen(); });
  }
  ~InputFrame() {
    manager->CloseDocuments(true);
    frame->Destroy();
    wxglue::test::pumpEvents();
    delete manager;
  }
};

}  // namespace

TEST(Input, ToolbarButtonsAnswerClicksAndHoverAtTheirRectangles) {
  InputFrame f;
  // idle updates have run: the bar must still take input
  runIdleUpdates();
  EXPECT_TRUE(f.bar->IsEnabled());
  ASSERT_TRUE(wxglue::test::clickTool(f.bar, 100));
  EXPECT_TRUE(waitUntil([&] { return f.fired == std::vector<int>{100}; })) << f.fired.size();
  ASSERT_TRUE(wxglue::test::clickTool(f.bar, 101));
  EXPECT_TRUE(waitUntil([&] { return f.fired.size() == 2 && f.fired[1] == 101; }));
  EXPECT_TRUE(f.bar->isChecked(101));  // the check button toggled before its command
  // no handler: the button stays greyed and its click does nothing
  EXPECT_FALSE(f.frame->isCommandEnabled(102));
  ASSERT_TRUE(wxglue::test::clickTool(f.bar, 102));
  EXPECT_EQ(f.fired.size(), 2u);
  // hovering shows the button's prompt in the status bar
  const wxRect r = wxglue::test::toolScreenRect(f.bar, 100);
  ASSERT_TRUE(wxglue::test::moveTo({r.x + 3, r.y + 3}));
  ASSERT_TRUE(wxglue::test::moveTo({r.x + 5, r.y + 5}));
  EXPECT_TRUE(waitUntil([&] {
    return f.frame->GetStatusBar()->GetStatusText(0) == wxString::FromUTF8("Sto dělá sto");
  })) << f.frame->GetStatusBar()->GetStatusText(0);
  wxglue::test::moveTo({1270, 1010});
}

// A button whose command holds a modal dialog (Print) while the pointer leaves the bar: the bar never
// hears the pointer go, so the prompt must not outlive the command.
// At a screen scale of 2 (GDK_SCALE=2: the figures_docview_toolbar_2x case) a button shows the image
// drawn for 2x at the screen's own pixels: a checkerboard of single pixels, where the 1x image
// enlarged would give blocks of four, and a smoothed one greys.
TEST(Input, AtTwiceTheScaleAButtonShowsTheImageDrawnForIt) {
  const char* scale = std::getenv("GDK_SCALE");
  if (!scale || std::string(scale) != "2") GTEST_SKIP() << "run at GDK_SCALE=2 by figures_docview_toolbar_2x";
  auto* manager = new wxDocManager;
  auto* frame = new docview::MdiParentFrame(manager, "scale", inputStrings());
  frame->SetPosition({40, 40});
  frame->onCommand(100, [] {});
  const auto checker = [](int k) {
    wxImage i(16 * k, 15 * k);
    for (int y = 0; y < i.GetHeight(); ++y)
      for (int x = 0; x < i.GetWidth(); ++x) {
        const unsigned char v = (x + y) % 2 ? 0 : 255;
        i.SetRGB(x, y, v, v, v);
      }
    return wxBitmap(i);
  };
  docview::ToolBar* bar =
      frame->addToolBar(128, {{100}}, [&](int) { return docview::drawnImage(wxSize(16, 15), checker); });
  frame->layout();
  frame->Show();
  ASSERT_TRUE(waitUntil([&] { return !wxglue::test::toolScreenRect(bar, 100).IsEmpty(); }));
  ASSERT_EQ(frame->GetContentScaleFactor(), 2.0);
  // the X server's pixels are twice the toolkit's units
  const wxRect r = wxglue::test::toolScreenRect(bar, 100);
  const wxRect pixels(r.x * 2, r.y * 2, r.width * 2, r.height * 2);
  const auto showsChecker = [&] {
    const wxImage shown = wxglue::test::screenImage(pixels);
    if (!shown.IsOk()) return false;
    for (int oy = 0; oy + 30 <= shown.GetHeight(); ++oy)
      for (int ox = 0; ox + 32 <= shown.GetWidth(); ++ox) {
        bool all = true;
        for (int y = 0; all && y < 30; ++y)
          for (int x = 0; all && x < 32; ++x)
            all = shown.GetRed(ox + x, oy + y) == ((x + y) % 2 ? 0 : 255) &&
                  shown.GetGreen(ox + x, oy + y) == shown.GetRed(ox + x, oy + y);
        if (all) return true;
      }
    return false;
  };
  EXPECT_TRUE(waitUntil(showsChecker));
  frame->Destroy();
  wxglue::test::pumpEvents();
  delete manager;
}

TEST(Input, AButtonsPromptGoesWhenItsModalCommandEndsWithThePointerElsewhere) {
  InputFrame f;
  wxDialog* open = nullptr;
  f.frame->onCommand(102, [&] {
    wxDialog d(f.frame, wxID_ANY, "modal", {600, 500}, {200, 100});
    (new wxButton(&d, wxID_CANCEL, "Storno"))->SetFocus();
    open = &d;
    d.ShowModal();
    open = nullptr;
  });
  wxStatusBar* status = f.frame->GetStatusBar();
  const wxString before = status->GetStatusText(0);
  const wxRect r = wxglue::test::toolScreenRect(f.bar, 102);
  ASSERT_TRUE(wxglue::test::moveTo({r.x + 3, r.y + 3}));
  ASSERT_TRUE(wxglue::test::moveTo({r.x + 5, r.y + 5}));
  ASSERT_TRUE(waitUntil([&] { return status->GetStatusText(0) == wxString::FromUTF8("Dvě"); }))
      << status->GetStatusText(0);
  // The modal loop runs inside the test's own event pumping, where wx holds back idle work (CallAfter):
  // the person's part comes from a thread that only runs xdotool, each step waiting for the dialog.
  const std::string find = "timeout 20 xdotool search --sync --onlyvisible --name '^modal$'";
  const std::string off = std::to_string(r.x + 5) + " " + std::to_string(r.GetBottom() + 200);
  std::atomic<int> driven{-1};
  std::thread person;
  wxTimer watch;  // should the person's part fail, the dialog still ends
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (open && driven > 0) open->EndModal(wxID_CANCEL);
  });
  watch.Start(50);
  wxglue::test::dialogs().push([&](wxDialog*) {
    person = std::thread([&] {
      driven = std::system((find + " >/dev/null && xdotool mousemove --sync " + off +
                            " mousemove --sync 1270 1010 && " + find + " windowfocus --sync && xdotool key Escape")
                               .c_str());
    });
    return wxID_NONE;  // shown for real
  });
  ASSERT_TRUE(wxglue::test::clickTool(f.bar, 102));
  ASSERT_TRUE(waitUntil([&] { return driven >= 0 && !open; }, std::chrono::seconds(60)));
  person.join();
  ASSERT_EQ(driven, 0);
  EXPECT_TRUE(waitUntil([&] { return status->GetStatusText(0) == before; })) << status->GetStatusText(0);
}

TEST(Input, RecentFilesKeepFourAbsolutePathsInThePlaceholdersPlaceAndOpenWhenClicked) {
  const auto dir = tempDir();
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  InputFrame f;
  wxMenu* file = f.menus->GetMenu(0);
  const int base = docview::menuId(docview::kCmdMruFirst, false);
  // empty: the placeholder stands greyed before the separator and "Konec"
  ASSERT_EQ(file->GetMenuItemCount(), 5u);
  EXPECT_EQ(file->FindItemByPosition(2)->GetId(), base);
  for (int i = 1; i <= 5; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    std::ofstream(name) << "file " << i;
    ASSERT_TRUE(f.manager->CreateDocument(name, wxDOC_SILENT)) << name;  // typed as a relative name
  }
  f.manager->CloseDocuments(true);
  ASSERT_EQ(f.manager->GetHistoryFilesCount(), 4u);
  EXPECT_EQ(f.manager->GetHistoryFile(0), wxString((dir / "f5.txt").string()));
  EXPECT_EQ(f.manager->GetHistoryFile(3), wxString((dir / "f2.txt").string()));
  ASSERT_EQ(file->GetMenuItemCount(), 8u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(file->FindItemByPosition(2 + i)->GetId(), base + i);
  EXPECT_TRUE(file->FindItemByPosition(6)->IsSeparator());
  EXPECT_EQ(file->FindItemByPosition(7)->GetId(), docview::menuId(docview::kCmdAppExit));
  EXPECT_EQ(file->FindItemByPosition(4)->GetItemLabelText(), wxString("3 " + (dir / "f3.txt").string()));
  std::filesystem::current_path(old);  // the entries hold whole paths: opening needs no working folder

  // a person opens the File menu and clicks the third entry
  ASSERT_TRUE(wxglue::test::clickMenuTitle(file));
  wxMenuItem* third = file->FindItemByPosition(4);
  ASSERT_TRUE(waitUntil([&] { return wxglue::test::isMenuItemShown(third); }));
  EXPECT_TRUE(third->IsEnabled());
  wxglue::test::waitOutMenuOpeningClick();
  ASSERT_TRUE(wxglue::test::clickMenuItem(third));
  ASSERT_TRUE(waitUntil([&] { return f.manager->GetDocuments().size() == 1; }));
  auto* doc = dynamic_cast<TextDoc*>(f.manager->GetCurrentDocument());
  ASSERT_TRUE(doc);
  EXPECT_EQ(std::string(doc->bytes.begin(), doc->bytes.end()), "file 3");
  EXPECT_EQ(f.manager->GetHistoryFile(0), wxString((dir / "f3.txt").string()));
  std::filesystem::remove_all(dir);
}

TEST(Input, TheLoaderRefusesPipesAndOversizedFilesWithAMessage) {
  const auto dir = tempDir();
  InputFrame f;
  std::vector<wxString> said;
  docview::setMessageHook([&](const wxString& text, long) {
    said.push_back(text);
    return wxOK;
  });
  const std::string fifo = (dir / "pipe.txt").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(f.manager->CreateDocument(fifo, wxDOC_SILENT));  // returns at once: nothing waits for a writer
  ASSERT_FALSE(said.empty());
  EXPECT_TRUE(said.back().Contains("Not a regular file.")) << said.back();
  const std::string big = (dir / "big.txt").string();
  std::ofstream(big) << std::string(65, 'x');
  EXPECT_FALSE(f.manager->CreateDocument(big, wxDOC_SILENT));
  EXPECT_TRUE(said.back().Contains("larger than")) << said.back();
  const std::string fits = (dir / "fits.txt").string();
  std::ofstream(fits) << std::string(64, 'y');
  auto* doc = dynamic_cast<TextDoc*>(f.manager->CreateDocument(fits, wxDOC_SILENT));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->bytes.size(), 64u);
  docview::setMessageHook({});
  std::filesystem::remove_all(dir);
}

TEST(Input, ARefusedDocumentSaysTheProgramsReasonAloneWithItsTabHidden) {
  const auto dir = tempDir();
  InputFrame f;
  wxTheApp->SetTopWindow(f.frame);
  new wxDocTemplate(f.manager, "Refused", "*.bad", "", "bad", "Refusing.Document", "Refusing", wxCLASSINFO(RefusingDoc),
                    wxCLASSINFO(TabView));
  const std::string path = (dir / "x.bad").string();
  std::ofstream(path) << "anything";
  auto visible = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
  ASSERT_TRUE(visible);
  std::vector<wxString> said;
  int tabsShown = -1;
  docview::setMessageHook([&](const wxString& text, long) {
    said.push_back(text);
    tabsShown = 0;
    for (wxWindow* w : f.frame->GetClientWindow()->GetChildren())
      if (dynamic_cast<wxMDIChildFrame*>(w) && visible(w->GetHandle())) ++tabsShown;
    return wxOK;
  });
  EXPECT_FALSE(f.manager->CreateDocument(path, wxDOC_SILENT));
  docview::setMessageHook({});
  EXPECT_EQ(said, std::vector<wxString>{wxString::FromUTF8("Soubor není dokument.")});
  EXPECT_EQ(tabsShown, 0);  // the refused document's tab was made, but out of sight
  EXPECT_TRUE(waitUntil([&] { return f.manager->GetDocuments().empty(); }));
  std::filesystem::remove_all(dir);
}

TEST(Files, TheFilterShowsItsPatternOnce) {
  wxDocManager manager(0, false);
  auto* named = new wxDocTemplate(&manager, "Text Files (*.txt)", "*.txt", "", "txt", "A", "A", wxCLASSINFO(TextDoc),
                                  wxCLASSINFO(TextView));
  auto* bare = new wxDocTemplate(&manager, "Text Files", "*.txt", "", "txt", "B", "B", wxCLASSINFO(TextDoc),
                                 wxCLASSINFO(TextView));
  EXPECT_EQ(docview::fileFilter(*named), "Text Files (*.txt)|*.txt");
  EXPECT_EQ(docview::fileFilter(*bare), "Text Files (*.txt)|*.txt");
}

namespace {
// Records the page it is asked to draw and fills its left half.
class RecordingView : public docview::PaintView {
 public:
  paint::Rect page{};
  void onDraw(paint::DC&) override {}
  void onPrint(paint::DC& dc, paint::Rect p) override {
    page = p;
    dc.fillRect({0, 0, p.width() / 2, p.height()}, paint::Brush::solid(paint::rgb(0, 0, 200)));
  }
};
}  // namespace

TEST(Printing, ThePageIsDrawnAtTheDevicesSizeNotThePrintersPixels) {
  auto* doc = new TextDoc;  // goes with its last view
  auto* view = new RecordingView;
  view->SetDocument(doc);
  std::unique_ptr<wxPrintout> printout(view->OnCreatePrintout());
  // a preview: a page of 600 dpi printer pixels shown in a bitmap of a few hundred
  wxBitmap shown(400, 566, 24);
  {
    wxMemoryDC dc(shown);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    printout->SetDC(&dc);
    printout->SetPageSizePixels(4960, 7016);
    ASSERT_TRUE(printout->OnPrintPage(1));
    printout->SetDC(nullptr);
  }
  EXPECT_EQ(view->page.width(), 400);
  EXPECT_EQ(view->page.height(), 566);
  const wxImage img = shown.ConvertToImage();
  EXPECT_EQ(img.GetBlue(50, 300), 200);  // the drawing fills the shown page
  EXPECT_EQ(img.GetRed(50, 300), 0);
  EXPECT_EQ(img.GetRed(350, 300), 255);
  // a printer's page as large as its pixels is drawn at those pixels
  wxBitmap full(800, 1130, 24);
  {
    wxMemoryDC dc(full);
    printout->SetDC(&dc);
    printout->SetPageSizePixels(800, 1130);
    ASSERT_TRUE(printout->OnPrintPage(1));
    printout->SetDC(nullptr);
  }
  EXPECT_EQ(view->page.width(), 800);
  EXPECT_EQ(view->page.height(), 1130);
  printout.reset();
  delete view;
}

// ---------------------------------------------------------------- saving and the preview

namespace {

std::string fileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Clicks a menu's title, then its item, as a person does.
bool chooseMenuItem(wxMenu* menu, int command) {
  wxMenuItem* item = menu->FindItem(docview::menuId(command));
  return item && wxglue::test::chooseMenuItem(item);
}

docview::PreviewFrame* shownPreview() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* p = dynamic_cast<docview::PreviewFrame*>(w); p && p->IsShownOnScreen() && !p->IsBeingDeleted()) return p;
  return nullptr;
}

}  // namespace

TEST(Saving, SaveWritesANamedDocumentEveryTimeFromTheMenuAndTheKey) {
  const auto dir = tempDir();
  const auto path = dir / "named.txt";
  std::ofstream(path) << "old";
  InputFrame f;
  auto* doc = dynamic_cast<TextDoc*>(f.manager->CreateDocument(path.string(), wxDOC_SILENT));
  ASSERT_TRUE(doc);
  // a change nothing marked: the document is not modified, and Save still writes it
  doc->bytes.assign({'m', 'e', 'n', 'u'});
  ASSERT_FALSE(doc->IsModified());
  ASSERT_TRUE(chooseMenuItem(f.menus->GetMenu(1), docview::kCmdFileSave));
  EXPECT_TRUE(waitUntil([&] { return fileText(path) == "menu"; })) << fileText(path);
  doc->bytes.assign({'k', 'e', 'y'});
  ASSERT_TRUE(wxglue::test::pressKeys(f.frame, "ctrl+s"));
  EXPECT_TRUE(waitUntil([&] { return fileText(path) == "key"; })) << fileText(path);
  std::filesystem::remove_all(dir);
}

// A save that cannot write says so with the layer's reason, and the file's folder stays as it was.
TEST(Saving, ASaveThatCannotWriteSaysWhy) {
  const figures::test::TempDir dir("docview-save");
  const auto folder = dir.path() / "gone";
  std::filesystem::create_directories(folder);
  const auto path = folder / "named.txt";
  std::ofstream(path) << "old";
  InputFrame f;
  auto* doc = dynamic_cast<TextDoc*>(f.manager->CreateDocument(path.string(), wxDOC_SILENT));
  ASSERT_TRUE(doc);
  std::filesystem::remove_all(folder);
  std::vector<wxString> said;
  docview::setMessageHook([&](const wxString& text, long) {
    said.push_back(text);
    return wxOK;
  });
  ASSERT_TRUE(wxglue::test::pressKeys(f.frame, "ctrl+s"));
  EXPECT_TRUE(waitUntil([&] { return !said.empty(); }));
  docview::setMessageHook({});
  // the file and the reason on the line below
  EXPECT_EQ(said, std::vector<wxString>{"Failed to save document.\n" + path.string() + ": No such file or directory"});
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(Saving, SaveAsAddsTheTypesExtensionAndAsksBeforeReplacingAFile) {
  const auto dir = tempDir();
  InputFrame f;
  auto* doc = dynamic_cast<TextDoc*>(f.manager->CreateDocument(wxString(), wxDOC_NEW));
  ASSERT_TRUE(doc);
  doc->bytes.assign({'o', 'n', 'e'});
  // the name typed, answered through the layer's dialog interface; then a cancel
  std::vector<wxString> typed;
  docview::setFileChooser([&](wxWindow*, bool save, const wxString&, wxString& p) {
    EXPECT_TRUE(save);
    if (typed.empty()) return false;
    p = typed.front();
    typed.erase(typed.begin());
    return true;
  });
  std::vector<wxString> asked;
  int answer = wxNO;
  docview::setMessageHook([&](const wxString& text, long) {
    asked.push_back(text);
    return answer;
  });
  const wxString bare = wxString((dir / "doc1").string());
  typed = {bare};
  ASSERT_TRUE(chooseMenuItem(f.menus->GetMenu(1), docview::kCmdFileSaveAs));
  EXPECT_TRUE(waitUntil([&] { return fileText(dir / "doc1.txt") == "one"; }));
  EXPECT_FALSE(std::filesystem::exists(dir / "doc1"));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(doc->GetFilename(), wxString((dir / "doc1.txt").string()));
  // the same name again for another text: asked first; No goes back to the dialog (cancelled here)
  doc->bytes.assign({'t', 'w', 'o'});
  typed = {bare};
  ASSERT_TRUE(chooseMenuItem(f.menus->GetMenu(1), docview::kCmdFileSaveAs));
  ASSERT_TRUE(waitUntil([&] { return asked.size() == 1 && typed.empty(); }));
  EXPECT_TRUE(asked[0].Contains("doc1.txt")) << asked[0];
  wxglue::test::pumpEvents();
  EXPECT_EQ(fileText(dir / "doc1.txt"), "one");
  // Yes replaces it; a name with an extension of its own is kept as typed
  answer = wxYES;
  typed = {bare};
  ASSERT_TRUE(chooseMenuItem(f.menus->GetMenu(1), docview::kCmdFileSaveAs));
  EXPECT_TRUE(waitUntil([&] { return fileText(dir / "doc1.txt") == "two"; }));
  typed = {wxString((dir / "notes.md").string())};
  ASSERT_TRUE(chooseMenuItem(f.menus->GetMenu(1), docview::kCmdFileSaveAs));
  EXPECT_TRUE(waitUntil([&] { return fileText(dir / "notes.md") == "two"; }));
  EXPECT_EQ(asked.size(), 2u);
  docview::setFileChooser({});
  docview::setMessageHook({});
  std::filesystem::remove_all(dir);
}

namespace {
// A document of f's opened from a file in dir, then its preview through the menu, as a person would.
testing::AssertionResult openPreviewOfADocument(InputFrame& f, const std::filesystem::path& dir) {
  const auto path = dir / "pages.txt";
  std::ofstream(path) << "pages";
  wxTheApp->SetTopWindow(f.frame);
  if (!f.manager->CreateDocument(path.string(), wxDOC_SILENT)) return testing::AssertionFailure() << "not opened";
  if (!chooseMenuItem(f.menus->GetMenu(1), docview::kCmdPrintPreview))
    return testing::AssertionFailure() << "no menu item";
  if (!waitUntil([] { return shownPreview() != nullptr; })) return testing::AssertionFailure() << "no preview";
  return testing::AssertionSuccess();
}
}  // namespace

TEST(Preview, ItsButtonsWorkByClicksItFitsTheScreenAndEscapeClosesIt) {
  const auto dir = tempDir();
  InputFrame f;
  ASSERT_TRUE(openPreviewOfADocument(f, dir));
  docview::PreviewFrame* p = shownPreview();
  const wxRect r = p->GetScreenRect();
  EXPECT_TRUE(wxRect(0, 0, 1280, 1024).Contains(r)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
  wxPrintPreviewBase* preview = p->GetControlBar()->GetPrintPreview();
  auto button = [&](int id) { return p->GetControlBar()->FindWindow(id); };
  // idle updates have run: the buttons keep the preview's own state
  runIdleUpdates();
  for (int id : {wxID_PREVIEW_CLOSE, wxID_PREVIEW_PRINT, wxID_PREVIEW_NEXT, wxID_PREVIEW_LAST, wxID_PREVIEW_ZOOM_IN})
    EXPECT_TRUE(button(id) && button(id)->IsEnabled()) << id;
  EXPECT_FALSE(button(wxID_PREVIEW_PREVIOUS)->IsEnabled());  // on the first page
  ASSERT_TRUE(wxglue::test::clickWindow(button(wxID_PREVIEW_NEXT)));
  EXPECT_TRUE(waitUntil([&] { return preview->GetCurrentPage() == 2; }));
  EXPECT_TRUE(waitUntil([&] { return button(wxID_PREVIEW_PREVIOUS)->IsEnabled(); }));
  ASSERT_TRUE(wxglue::test::clickWindow(button(wxID_PREVIEW_FIRST)));
  EXPECT_TRUE(waitUntil([&] { return preview->GetCurrentPage() == 1; }));
  const int zoom = preview->GetZoom();
  ASSERT_TRUE(wxglue::test::clickWindow(button(wxID_PREVIEW_ZOOM_IN)));
  EXPECT_TRUE(waitUntil([&] { return preview->GetZoom() > zoom; }));
  ASSERT_TRUE(wxglue::test::clickWindow(button(wxID_PREVIEW_ZOOM_OUT)));
  EXPECT_TRUE(waitUntil([&] { return preview->GetZoom() == zoom; }));
  // Print opens the print dialog (cancelled)
  const std::size_t seen = wxglue::test::dialogs().seen().size();
  wxglue::test::dialogs().push(wxID_CANCEL);
  ASSERT_TRUE(wxglue::test::clickWindow(button(wxID_PREVIEW_PRINT)));
  EXPECT_TRUE(waitUntil([&] { return wxglue::test::dialogs().seen().size() == seen + 1; }));
  // Escape closes it
  ASSERT_TRUE(wxglue::test::pressKeys(p, "Escape"));
  EXPECT_TRUE(waitUntil([] { return shownPreview() == nullptr; }));
  // and so does its Close button
  ASSERT_TRUE(chooseMenuItem(f.menus->GetMenu(1), docview::kCmdPrintPreview));
  ASSERT_TRUE(waitUntil([] { return shownPreview() != nullptr; }));
  p = shownPreview();
  runIdleUpdates();
  ASSERT_TRUE(wxglue::test::clickWindow(p->GetControlBar()->FindWindow(wxID_PREVIEW_CLOSE)));
  EXPECT_TRUE(waitUntil([] { return shownPreview() == nullptr; }));
  wxglue::test::pumpEvents();
  std::filesystem::remove_all(dir);
}

TEST(Texts, AnEnglishProgramShowsTheLayersTextsInEnglish) {
  auto ascii = [](const wxString& t) {
    for (wxUniChar c : t)
      if (c.GetValue() > 0x7F) return false;
    return true;
  };
  for (const char* t : docview::texts::all()) {
    EXPECT_EQ(docview::texts::tr(t), wxString::FromUTF8(t));
    EXPECT_TRUE(ascii(wxString::FromUTF8(t))) << t;
  }
  // the items the layer adds to a program's menus
  InputFrame f;
  f.frame->attachWindowMenu(f.menus->GetMenu(1));
  for (int id : {docview::kCmdWindowNext, docview::kCmdWindowPrevious}) {
    wxMenuItem* item = f.menus->FindItem(id);
    ASSERT_TRUE(item) << id;
    EXPECT_TRUE(ascii(item->GetItemLabel())) << item->GetItemLabel();
  }
}

// Run by its own ctest entry under a display with a window manager (scripts/display -w).
TEST(Preview, UnderAWindowManagerItTakesTheKeyboardAtOnce) {
  if (std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") != 0)
    GTEST_SKIP() << "no window manager on this display";
  const auto dir = tempDir();
  {
    InputFrame f;
    ASSERT_TRUE(openPreviewOfADocument(f, dir));
    // Escape typed with no click into the window first, where the keyboard's focus is
    EXPECT_TRUE(waitUntil(
        [] {
          return std::system("xdotool key Escape") == 0 &&
                 waitUntil([] { return shownPreview() == nullptr; }, std::chrono::milliseconds(500));
        },
        std::chrono::seconds(5)));
  }
  std::filesystem::remove_all(dir);
}

namespace {
// Fills the window white with a band of blue rows that a test moves.
class BandView : public docview::PaintView {
 public:
  int top = 10, rows = 10;
  void onDraw(paint::DC& dc) override {
    dc.fillRect({0, top, 200, top + rows}, paint::Brush::solid(paint::rgb(0, 0, 200)));
  }
};
}  // namespace

TEST(Screen, APaintSendsOnlyTheRowsTheDrawingChangedAndTheWindowShowsThePicture) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "band", wxPoint(60, 60), wxSize(200, 120));
  BandView view;
  view.createCanvas(frame);
  frame->Show();
  docview::PaintCanvas* canvas = view.canvas();
  ASSERT_TRUE(waitUntil([&] { return canvas->IsShownOnScreen() && !canvas->backBuffer().empty(); }));
  canvas->Refresh(false);
  canvas->Update();
  const int h = canvas->GetClientSize().y;
  // the same picture again: nothing to send
  canvas->Refresh(false);
  canvas->Update();
  EXPECT_EQ(canvas->rowsSentByLastPaint(), 0);
  // the band moves down by 5 rows: 5 rows leave it, 5 join it
  view.top = 15;
  canvas->Refresh(false);
  canvas->Update();
  EXPECT_EQ(canvas->rowsSentByLastPaint(), 10);
  EXPECT_GT(h, 40);
  // what the display shows is the picture
  const auto png = tempDir() / "band.png";
  ASSERT_EQ(wxglue::test::runPumping("import -window root " + png.string()), 0);
  wxImage shot(png.string());
  ASSERT_TRUE(shot.IsOk());
  const wxPoint at = canvas->GetScreenPosition();
  const paint::Bitmap& picture = canvas->backBuffer();
  int wrong = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const paint::Color c = picture.pixel(x, y);
      wrong += shot.GetRed(at.x + x, at.y + y) != paint::red(c) || shot.GetBlue(at.x + x, at.y + y) != paint::blue(c);
    }
  EXPECT_EQ(wrong, 0);
  view.OnClose(false);  // the canvas goes with its frame
  frame->Destroy();
  wxglue::test::pumpEvents();
  std::filesystem::remove_all(tempDir());
}

namespace {
// Rows [top, bottom) of the canvas on the screen that differ from blue rows [blueTop, blueBottom) on white.
int wrongScreenRows(docview::PaintCanvas* canvas, int top, int bottom, int blueTop, int blueBottom) {
  const wxImage shot = wxglue::test::screenImage(wxRect(canvas->GetScreenPosition(), canvas->GetClientSize()));
  if (!shot.IsOk()) return -1;
  int wrong = 0;
  for (int y = top; y < bottom; ++y) {
    const bool blue = y >= blueTop && y < blueBottom;
    bool rowWrong = false;
    for (int x = 0; x < shot.GetWidth(); ++x)
      rowWrong |= shot.GetRed(x, y) != (blue ? 0 : 255) || shot.GetBlue(x, y) != (blue ? 200 : 255);
    wrong += rowWrong;
  }
  return wrong;
}
}  // namespace

TEST(Screen, APaintCopiesOnlyTheDamageTheProgramOrTheDisplayMade) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "damage", wxPoint(60, 60), wxSize(200, 120));
  BandView view;
  view.createCanvas(frame);
  frame->Show();
  docview::PaintCanvas* canvas = view.canvas();
  ASSERT_TRUE(waitUntil([&] { return canvas->IsShownOnScreen() && !canvas->backBuffer().empty(); }));
  canvas->Refresh(false);
  canvas->Update();
  ASSERT_GT(canvas->GetClientSize().y, 80);
  ASSERT_EQ(wrongScreenRows(canvas, 0, 80, 10, 20), 0);
  // the band moves from rows 10-20 to 50-60, but only the top 30 rows are damaged: the band leaves
  // the screen there, and the rows below keep the old picture
  view.top = 50;
  const wxRect damage(0, 0, 200, 30);
  canvas->Refresh(false, &damage);
  canvas->Update();
  EXPECT_EQ(canvas->rowsSentByLastPaint(), 20);
  EXPECT_EQ(wrongScreenRows(canvas, 0, 30, -1, -1), 0);
  EXPECT_EQ(wrongScreenRows(canvas, 30, 80, -1, -1), 0);  // 50-60 not yet blue
  // a full paint sends nothing more and shows the moved band
  canvas->Refresh(false);
  canvas->Update();
  EXPECT_EQ(canvas->rowsSentByLastPaint(), 0);
  EXPECT_EQ(wrongScreenRows(canvas, 0, 80, 50, 60), 0);
  // a window over the canvas goes: the display's exposure is painted, with no Refresh
  int paints = 0;
  canvas->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
    ++paints;
    e.Skip();
  });
  auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", canvas->GetScreenPosition() + wxPoint(20, 40), wxSize(100, 40),
                            wxFRAME_NO_TASKBAR | wxBORDER_NONE);
  cover->SetBackgroundColour(*wxBLACK);
  cover->Show();
  ASSERT_TRUE(waitUntil([&] { return cover->IsShownOnScreen(); }));
  wxglue::test::pumpEvents();
  EXPECT_GT(wrongScreenRows(canvas, 0, 80, 50, 60), 0);  // the cover is on the screen
  cover->Destroy();
  EXPECT_TRUE(waitUntil([&] { return paints > 0; }));
  wxglue::test::pumpEvents();
  EXPECT_EQ(wrongScreenRows(canvas, 0, 80, 50, 60), 0);
  view.OnClose(false);
  frame->Destroy();
  wxglue::test::pumpEvents();
  std::filesystem::remove_all(tempDir());
}
