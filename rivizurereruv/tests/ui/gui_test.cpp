// The main form under Xvfb, driven through its buttons, edits, menu and dialogs.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <pugixml.hpp>

#include "forms/testing.h"
#include "imageio/bmp.h"
#include "picturesave/picturesave.h"
#include "rivizurereruv/ui/frm_hlavni.h"
#include "rivizurereruv/ui/frm_oprog.h"
#include "testing/files.h"
#include "testing/pictures.h"
#include "wxglue/test_env.h"

namespace fs = std::filesystem;

namespace rivizurereruv {
namespace {

using figures::test::readFile;

using forms::testing::pumpFor;

// The save dialog's entries, 1-based as the scripted answers give them.
enum class SaveFormat { Bmp = 1, Png, Jpeg, Hpgl, Svg, Slc };
constexpr const char* kSaveFilter =
    "Rastr BMP (*.bmp)|*.bmp|Rastr PNG (*.png)|*.png|Rastr JPEG (*.jpg)|*.jpg|Hewlett-Packard Graphics Language "
    "(*.plt)|*.plt|Scalable Vector Graphics (*.svg)|*.svg|Spirolaterální křivka (*.slc)|*.slc";

struct MainForm : ::testing::Test {
  void SetUp() override {
    form = new TFrmHlavni;
    form->Show();
    pumpFor(100);
  }
  void TearDown() override {
    if (form) form->Destroy();
    pumpFor(20);
  }
  // The picture the model draws for the form's current inputs into a picture of the same size.
  paint::Bitmap reference(int style = 0, bool inner = false, int lastSegment = -1) {
    SpiroState s;
    SpiroInputs in{form->EdtSegment->Text(),
                   form->EdtOpak->Text(),
                   form->EdtUhel->Text(),
                   form->EdtOpacKrok->Text(),
                   form->EdtSilaCary->Text(),
                   form->EdtSilaVnitrCary->Text(),
                   inner,
                   form->Panel3->Color(),
                   form->Panel4->Color(),
                   form->Panel1->Color()};
    ComputeProgress none;
    EXPECT_FALSE(ActSpocitejBody(s, in, none));
    if (lastSegment >= 0) s.EndIndex = lastSegment;
    paint::Bitmap b(form->Image1->Picture().width(), form->Image1->Picture().height());
    b.fill(paint::kWhite);
    paint::DC dc(b);
    PaintCanvas c(dc);
    ActVykresli(s, c, {0, style, inner});
    return b;
  }
  static void pressEnter(wxWindow* w) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = WXK_RETURN;
    e.SetEventObject(w);
    w->ProcessWindowEvent(e);
  }
  TFrmHlavni* form = nullptr;
  forms::testing::ScriptedDialogs dialogs;
  figures::test::TempDir tmp{"rivi-gui"};
  const fs::path dir = tmp.path();
};

// The half-circle figure (7070 segments, 7 repetitions) loaded, zoomed in and its style chosen, the
// focus in the form; then stop() is done once the drawing shows progress.
struct SlowDrawing {
  bool seen = false;
  std::int64_t position = 0, maximum = 0;
};

SlowDrawing drawAndStop(MainForm& t, const std::function<void()>& stop) {
  TFrmHlavni* form = t.form;
  t.dialogs.opens = {forms::FileChoice{RIVI_FIXTURES "/half-circles-slow.slc", 1}};
  form->MainMenu1->Choose(form->GetMenuBar()->FindMenuItem("Soubor", "Otevřít…"));
  EXPECT_EQ(form->EdtSegment->Text(), "7070");
  form->EdtZoom->SetText("50");  // half circles 100 pixels wide: a drawing of many seconds
  form->CBCara->Choose(kVnejsiObloucky);
  form->Raise();
  form->EdtSegment->SetFocus();
  wxglue::test::waitUntil([&] { return wxWindow::FindFocus() == form->EdtSegment; });
  SlowDrawing d;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (d.seen || !form->Drawing() || form->ProgressBar1->Position() == 0) return;
    d.seen = true;
    d.position = form->ProgressBar1->Position();
    d.maximum = form->ProgressBar1->Max();
    stop();
  });
  timer.Start(20);
  forms::testing::xdotoolClick(form->BtnVykresli);
  wxWeakRef<TFrmHlavni> alive(form);
  EXPECT_TRUE(
      forms::testing::runLoopUntil([&] { return d.seen && (!alive || !alive->Computing()); }, std::chrono::seconds(90)))
      << "the drawing showed no progress";
  timer.Stop();
  return d;
}

TEST_F(MainForm, DrawingShowsProgressAndStopsAtPrerusitOrEscape) {
  for (int way = 0; way < 2; ++way) {
    SlowDrawing d = drawAndStop(*this, [&] {
      if (way == 0) forms::testing::xdotoolClick(form->BtnPrerus);
      else forms::testing::xdotoolKey("Escape");
    });
    EXPECT_FALSE(form->State.DrawingComplete) << way;
    // 7070 segments of 1..7070 small arcs, 7 times over
    EXPECT_EQ(d.maximum, 7 * (7070LL * 7071 / 2)) << way;
    EXPECT_LT(d.position, d.maximum);
    EXPECT_EQ(form->ProgressBar1->Position(), 0);
    EXPECT_TRUE(form->BtnVykresli->IsEnabled());
    EXPECT_FALSE(form->State.Interrupted);
  }
  // A stopped drawing leaves the form as usual: the next one runs.
  form->EdtSegment->SetText("3");
  form->EdtOpak->SetText("4");
  form->EdtZoom->SetText("0");
  form->CBCara->Choose(kUsecky);
  form->BtnVykresli->Click();
  EXPECT_TRUE(form->State.DrawingComplete);
  EXPECT_TRUE(form->Image1->Picture() == reference());
}

TEST_F(MainForm, ClosingDuringADrawingStopsItAndCloses) {
  wxWeakRef<TFrmHlavni> alive(form);
  drawAndStop(*this, [&] { form->Close(); });
  EXPECT_TRUE(forms::testing::runLoopUntil([&] { return !alive; }, std::chrono::seconds(10)));
  form = nullptr;
}

TEST_F(MainForm, NewReleasesThePointsOfALargeFigure) {
  form->EdtSegment->SetText("3000");
  form->EdtOpak->SetText("100");
  form->BtnVykresli->Click();
  ASSERT_EQ(form->State.Points.size(), 300001u);
  dialogs.answers = {forms::Answer::No};
  form->Raise();
  form->EdtUhel->SetFocus();
  ASSERT_TRUE(wxglue::test::waitUntil([&] { return wxWindow::FindFocus() == form->EdtUhel; }));
  forms::testing::xdotoolKey("ctrl+n");
  ASSERT_TRUE(wxglue::test::waitUntil([&] { return form->EdtSegment->Text() == "3"; }));
  EXPECT_TRUE(form->State.Points.empty());
  EXPECT_EQ(form->State.Points.capacity(), 0u);
}

TEST_F(MainForm, TheStyleListLeavesRoomForTheRowsBelowIt) {
  const wxRect combo = form->CBCara->GetRect();
  for (wxWindow* below :
       std::initializer_list<wxWindow*>{form->Label13, form->Panel1, form->Label11, form->EdtZoom, form->BtnVykresli})
    EXPECT_GE(below->GetRect().GetTop(), combo.GetBottom() + 3) << forms::str(below->GetLabel());
  // The rows keep their order and spacing, and the last one can still be scrolled to.
  EXPECT_EQ(form->Panel1->GetRect().GetTop() - form->Label13->GetRect().GetTop(), -1);
  EXPECT_EQ(form->ProgressBar1->GetRect().GetTop() - form->BtnVykresli->GetRect().GetTop(), 80);
  EXPECT_GE(form->ScrollBox1->GetVirtualSize().y, form->ProgressBar1->GetRect().GetBottom());
}

TEST_F(MainForm, StartsWithTheDesignedControlsAndAWhitePicture) {
  EXPECT_EQ(forms::str(form->GetTitle()), "Generátor spirolaterál");
  EXPECT_EQ(form->EdtOpacKrok->Text(), "0;0;0");
  EXPECT_EQ(form->CBCara->ItemIndex(), 0);
  EXPECT_EQ(form->CBCara->GetCount(), 8u);
  EXPECT_EQ(forms::str(form->CBCara->GetString(7)), "Kubické křivky");
  const paint::Bitmap& pic = form->Image1->Picture();
  EXPECT_GT(pic.width(), 500);
  EXPECT_EQ(pic.pixel(pic.width() / 2, pic.height() / 2), paint::kWhite);
}

TEST_F(MainForm, VykreslitAndEnterDrawTheFigure) {
  form->BtnVykresli->Click();
  EXPECT_TRUE(form->State.DrawingComplete);
  EXPECT_EQ(form->State.Points.size(), 13u);
  EXPECT_TRUE(form->Image1->Picture() == reference());
  const paint::Bitmap& pic = form->Image1->Picture();
  EXPECT_EQ(pic.pixel(form->State.OffsetX, form->State.OffsetY + 30), paint::kBlack);
  pumpFor(50);

  form->EdtUhel->SetText("60");
  form->CBCara->Choose(kKvadratickeKrivky);
  pressEnter(form->EdtUhel);
  EXPECT_TRUE(form->Image1->Picture() == reference(kKvadratickeKrivky));
  EXPECT_FALSE(form->BtnKresliSegmenty->IsEnabled());
  form->CBCara->Choose(kUsecky);
  EXPECT_TRUE(form->BtnKresliSegmenty->IsEnabled());
}

TEST_F(MainForm, RealEnterKeyInAnEditDraws) {
  form->Raise();
  form->EdtOpacKrok->SetFocus();
  pumpFor(100);
  ASSERT_EQ(wxWindow::FindFocus(), form->EdtOpacKrok);
  wxUIActionSimulator sim;
  sim.Char(WXK_END);
  sim.Text(";2");
  sim.Char(WXK_RETURN);
  pumpFor(300);
  EXPECT_EQ(form->EdtOpacKrok->Text(), "0;0;0;2");
  EXPECT_TRUE(form->State.DrawingComplete);
  EXPECT_TRUE(form->Image1->Picture() == reference());
}

TEST_F(MainForm, BadInputShowsTheMessageAndFocusesTheField) {
  form->BtnVykresli->Click();
  paint::Bitmap before = form->Image1->Picture();
  form->EdtUhel->SetText("400");
  form->BtnVykresli->Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "Chybně zadaný úhel otočení.\n\rZadejte číslo v rozsahu od -360 do 360.");
  pumpFor(50);
  EXPECT_EQ(wxWindow::FindFocus(), form->EdtUhel);
  EXPECT_TRUE(form->Image1->Picture() == before);  // the old picture stays
  EXPECT_TRUE(form->ActKresli.Enabled());

  form->EdtUhel->SetText("180");  // flat figure: the fitting's error box, the program goes on
  form->BtnVykresli->Click();
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_NE(dialogs.messages[1].find("nulovou"), std::string::npos);
  EXPECT_TRUE(form->ActKresli.Enabled());
}

TEST_F(MainForm, InterruptKeepsTheOldPicture) {
  form->BtnVykresli->Click();
  paint::Bitmap before = form->Image1->Picture();
  form->EdtSegment->SetText("3000");
  form->EdtOpak->SetText("3000");
  form->CallAfter([this] { form->BtnPrerus->Click(); });
  form->BtnVykresli->Click();
  EXPECT_LT(form->State.Points.size(), 9000001u);
  EXPECT_FALSE(form->State.Interrupted);  // cleared by the drawing command
  EXPECT_TRUE(form->Image1->Picture() == before);
  EXPECT_EQ(form->ProgressBar1->Position(), 0);
  EXPECT_TRUE(form->ActKresli.Enabled());
}

TEST_F(MainForm, CommandsDuringAComputationAreHeldOff) {
  form->EdtSegment->SetText("3000");
  form->EdtOpak->SetText("3000");
  bool sawDisabled = false;
  form->CallAfter([&] {
    sawDisabled =
        form->Computing() && !form->ActKresli.Enabled() && !form->ActUloz.Enabled() && !form->BtnVykresli->IsEnabled();
    form->BtnVykresli->Click();
    pressEnter(form->EdtOpak);
    form->BtnKresliSegmenty->Click();
    form->Nov1Click();
    form->ActUloz.Execute();
    form->SetSize(form->GetSize() + wxSize(20, 10));
  });
  form->BtnVykresli->Click();
  pumpFor(200);
  EXPECT_TRUE(sawDisabled);
  EXPECT_EQ(form->State.Points.size(), 9000001u);
  EXPECT_FALSE(form->State.SegmentMode);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(dialogs.filters.empty());
  // The deferred resize redrew the whole curve in the new size.
  EXPECT_EQ(form->Image1->Picture().width(), form->Image1->GetClientSize().x);
  EXPECT_TRUE(form->State.DrawingComplete);
}

TEST_F(MainForm, SegmentClickComputationHoldsOffVykreslitAndEnter) {
  form->EdtSegment->SetText("3000");
  form->EdtOpak->SetText("3000");
  bool sawDisabled = false;
  form->CallAfter([&] {
    sawDisabled = form->Computing() && !form->ActKresli.Enabled() && !form->BtnVykresli->IsEnabled();
    form->BtnVykresli->Click();
    pressEnter(form->EdtUhel);
    form->BtnKresliSegmenty->Click();
  });
  form->BtnKresliSegmenty->Click();
  pumpFor(100);
  EXPECT_TRUE(sawDisabled);
  // Only the first segment was drawn: no nested "Vykreslit" left segment mode or drew the curve.
  EXPECT_TRUE(form->State.SegmentMode);
  EXPECT_FALSE(form->State.DrawingComplete);
  EXPECT_EQ(form->State.StartIndex, 1);
  EXPECT_EQ(form->State.Points.size(), 9000001u);
  EXPECT_TRUE(form->ActKresli.Enabled());
}

TEST_F(MainForm, CloseDuringAComputationClosesWhenItHasEnded) {
  form->EdtSegment->SetText("3000");
  form->EdtOpak->SetText("3000");
  wxWeakRef<TFrmHlavni> ref(form);
  form->CallAfter([this] { form->Close(); });
  form->BtnVykresli->Click();
  pumpFor(200);
  EXPECT_FALSE(ref.get());
  form = nullptr;
}

TEST_F(MainForm, SegmentBySegmentResizeAndRestart) {
  for (int click = 1; click <= 5; ++click) form->BtnKresliSegmenty->Click();
  EXPECT_EQ(form->State.StartIndex, 5);
  EXPECT_TRUE(form->Image1->Picture() == reference(0, false, 5));
  form->SetSize(form->GetSize() + wxSize(40, 30));
  pumpFor(100);
  EXPECT_TRUE(form->Image1->Picture() == reference(0, false, 5));  // redrawn in the new size
  EXPECT_EQ(form->State.StartIndex, 5);
  EXPECT_EQ(form->State.EndIndex, 6);
  for (int click = 6; click <= 12; ++click) form->BtnKresliSegmenty->Click();
  EXPECT_TRUE(form->State.DrawingComplete);
  EXPECT_TRUE(form->Image1->Picture() == reference());
  // Thirteenth click: cleared, recomputed, the first segment again.
  form->BtnKresliSegmenty->Click();
  EXPECT_EQ(form->State.StartIndex, 1);
  EXPECT_TRUE(form->Image1->Picture() == reference(0, false, 1));
}

TEST_F(MainForm, FailedRestartDoesNotStickSegmentMode) {
  for (int click = 1; click <= 12; ++click) form->BtnKresliSegmenty->Click();
  ASSERT_TRUE(form->State.DrawingComplete);
  form->EdtSegment->SetText("x");
  form->BtnKresliSegmenty->Click();
  EXPECT_EQ(dialogs.messages.size(), 1u);
  form->EdtSegment->SetText("3");
  form->BtnKresliSegmenty->Click();
  EXPECT_EQ(form->State.StartIndex, 1);
  EXPECT_TRUE(form->Image1->Picture() == reference(0, false, 1));
}

TEST_F(MainForm, SaveOpenAndNew) {
  form->BtnVykresli->Click();
  std::string base = (dir / "kresba").string();
  dialogs.saves = {forms::FileChoice{base, int(SaveFormat::Hpgl)}, forms::FileChoice{base, int(SaveFormat::Slc)},
                   forms::FileChoice{base, int(SaveFormat::Bmp)}};
  form->ActUloz.Execute();
  form->ActUloz.Execute();
  form->ActUloz.Execute();
  EXPECT_EQ(dialogs.filters[0], kSaveFilter);
  EXPECT_NE(readFile(base + ".plt").find("PU-"), std::string::npos);
  EXPECT_EQ(readFile(base + ".slc"), "3\r\n4\r\n90\r\n0;0;0\r\n");
  EXPECT_EQ(readFile(base + ".bmp").substr(0, 2), "BM");

  std::ofstream(base + "2.slc", std::ios::binary) << "5\r\n3\r\n144\r\n0\r\n";
  paint::Bitmap before = form->Image1->Picture();
  dialogs.opens = {forms::FileChoice{base + "2.slc", 1}, forms::FileChoice{(dir / "none.slc").string(), 1}};
  form->MainMenu1->Choose(form->GetMenuBar()->FindMenuItem(forms::u8("Soubor"), forms::u8("Otevřít…")));
  EXPECT_EQ(form->EdtSegment->Text(), "5");
  EXPECT_EQ(form->EdtUhel->Text(), "144");
  EXPECT_TRUE(form->Image1->Picture() == before);
  forms::guarded(form, [this] { form->Otevrit1Click(); });  // a missing file: the error box, the fields stay
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(form->EdtSegment->Text(), "5");

  // New answered Yes only opens the save dialog; No restores the defaults but the background.
  form->Panel1->SetColor(paint::rgb(0, 0, 255));
  form->ChBVnitrCara->SetChecked(true);
  dialogs.answers = {forms::Answer::Yes, forms::Answer::No};
  std::size_t filters = dialogs.filters.size();
  form->Nov1Click();
  EXPECT_EQ(dialogs.filters.size(), filters + 1);
  EXPECT_EQ(form->EdtSegment->Text(), "5");
  form->Nov1Click();
  EXPECT_EQ(form->EdtSegment->Text(), "3");
  EXPECT_EQ(form->EdtUhel->Text(), "90");
  EXPECT_FALSE(form->ChBVnitrCara->Checked());
  EXPECT_EQ(form->Panel1->Color(), paint::rgb(0, 0, 255));
  EXPECT_TRUE(form->State.Points.empty());
  EXPECT_EQ(form->Image1->Picture().pixel(10, 10), paint::kWhite);
}

// Saving with Ctrl+S: the picture as PNG beside BMP, and a long figure as SVG.
struct Saved : MainForm {
  std::string save(SaveFormat format, const char* name, const char* ext) {
    const std::string base = (dir / name).string();
    dialogs.saves = {forms::FileChoice{base, int(format)}};
    form->Raise();
    form->EdtUhel->SetFocus();
    EXPECT_TRUE(wxglue::test::waitUntil([&] { return wxWindow::FindFocus() == form->EdtUhel; }));
    forms::testing::xdotoolKey("ctrl+s");
    EXPECT_TRUE(wxglue::test::waitUntil([&] { return fs::exists(base + ext); })) << name;
    return base + ext;
  }
  void draw() {
    form->State.DrawingComplete = false;  // set again by the drawing the click starts
    forms::testing::xdotoolClick(form->BtnVykresli);
    ASSERT_TRUE(wxglue::test::waitUntil([&] { return form->State.DrawingComplete; }, std::chrono::seconds(30)));
  }
};

// A typed known extension decides, else the chosen entry's is added; another one is refused with the
// file and the reason, and so is a picture that cannot be written.
TEST_F(Saved, TheNameDecidesTheFormatAndAnUnknownOneIsRefused) {
  draw();
  const figures::test::RgbImage png = figures::test::readPngRgb(save(SaveFormat::Jpeg, "obrazek.png", ""));
  EXPECT_TRUE(figures::test::toBitmap(png) == form->Image1->Picture()) << "a PNG, not a JPEG";
  EXPECT_NE(readFile(save(SaveFormat::Svg, "kresba.plt", "")).find("PU"), std::string::npos);
  EXPECT_EQ(readFile(save(SaveFormat::Bmp, "kresba", ".bmp")).substr(0, 2), "BM");
  EXPECT_TRUE(dialogs.messages.empty());
  const struct {
    const char* typed;
    SaveFormat entry;
    std::string told;
  } refused[] = {
      {"kresba.gif", SaveFormat::Bmp,
       "Obrázek „" + (dir / "kresba.gif").string() +
           "“ nebyl uložen: uložit lze jen jména končící .bmp, .png, .jpg, .jpeg, .plt, .svg nebo .slc."},
      {"chybi/kresba", SaveFormat::Png,
       "Obrázek „" + (dir / "chybi/kresba.png").string() +
           "“ nelze uložit: " + picturesave::systemReason(wxglue::Language::Czech, ENOENT) + "."},
  };
  for (const auto& r : refused) {
    dialogs.messages.clear();
    dialogs.saves = {forms::FileChoice{(dir / r.typed).string(), int(r.entry)}};
    forms::testing::xdotoolKey("ctrl+s");
    ASSERT_TRUE(wxglue::test::waitUntil([&] { return !dialogs.messages.empty(); })) << r.typed;
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{r.told});
    EXPECT_FALSE(fs::exists(dir / r.typed));
  }
}

TEST_F(Saved, PngBesideBmpHoldsThePicturesPixels) {
  form->Panel1->SetColor(paint::rgb(0, 0, 200));
  draw();
  const std::string png = save(SaveFormat::Png, "kresba", ".png"), bmp = save(SaveFormat::Bmp, "kresba", ".bmp");
  EXPECT_EQ(dialogs.filters[0], kSaveFilter);
  EXPECT_NE(std::string_view(kSaveFilter).find("Rastr BMP (*.bmp)|*.bmp|Rastr PNG (*.png)|*.png|"),
            std::string_view::npos);
  const figures::test::RgbImage stored = figures::test::readPngRgb(png);
  const paint::Bitmap back = figures::test::toBitmap(stored);
  EXPECT_FALSE(stored.grey());
  EXPECT_TRUE(back == form->Image1->Picture());
  EXPECT_TRUE(back == imageio::readBmp(bmp).toRgb32());
  // A black-and-white figure is stored as grey.
  form->Panel1->SetColor(paint::kWhite);
  draw();
  const figures::test::RgbImage storedBw = figures::test::readPngRgb(save(SaveFormat::Png, "bw", ".png"));
  const paint::Bitmap bw = figures::test::toBitmap(storedBw);
  EXPECT_TRUE(storedBw.grey());
  EXPECT_TRUE(bw == form->Image1->Picture());
  EXPECT_TRUE(dialogs.messages.empty());
}

// A long figure goes out as short polylines of one stroke, each segment once but, for a pen wider
// than a pixel, the one on either side of a joint, which both polylines hold so that the corner there
// is mitred: without the points that round to the pixel of the one before, and without the segments
// a closing figure retraces. rsvg-convert draws them as it draws the one polyline of all points. Four
// figures: one of 20,001 points (two spirals), one of 12,001 points that closes after three
// repetitions and retraces itself, with a pen of two pixels and of one, and one of 100 points with
// wide pens, outer and inner, whose sharp corners fall on joints.
TEST_F(Saved, LongSvgIsShortPolylinesOfEachSegmentOnceDrawnLikeOne) {
  struct Figure {
    const char *segments, *repetitions, *angle, *width;
    bool retraces, inner;
  };
  for (const Figure& f : {Figure{"10000", "2", "178.5", "2", false, false}, Figure{"3000", "4", "91", "2", true, false},
                          Figure{"3000", "4", "91", "1", true, false}, Figure{"11", "9", "77.5", "6", false, true}}) {
    SCOPED_TRACE(std::string(f.angle) + " " + f.width);
    form->EdtSegment->SetText(f.segments);
    form->EdtOpak->SetText(f.repetitions);
    form->EdtUhel->SetText(f.angle);
    form->EdtSilaCary->SetText(f.width);
    form->ChBVnitrCara->SetChecked(f.inner);
    draw();
    const std::string file = save(SaveFormat::Svg, "dlouha", ".svg");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str()));
    using Px = std::pair<long, long>;
    using Segment = std::pair<Px, Px>;
    const auto segment = [](Px a, Px b) { return a < b ? std::pair{a, b} : std::pair{b, a}; };
    // per stroke (outer, inner): its attributes, and how often each segment is written inside a
    // polyline and at one of its ends
    struct Stroke {
      std::string attrs;
      std::map<Segment, int> inside, atEnds;
    };
    std::vector<Stroke> strokes;
    for (pugi::xml_node pl : doc.child("svg").children("polyline")) {
      const std::string attrs =
          std::string(pl.attribute("stroke").value()) + "|" + pl.attribute("stroke-width").value();
      if (strokes.empty() || strokes.back().attrs != attrs) strokes.push_back({attrs, {}, {}});
      std::vector<long> v;
      for (const char* p = pl.attribute("points").value(); *p;) {
        char* end;
        v.push_back(std::strtol(p, &end, 10));
        p = *end == ',' ? end + 1 : end;
      }
      ASSERT_EQ(v.size() % 2, 0u);
      EXPECT_LE(v.size() / 2, std::size_t(kSvgPolylinePoints));
      for (std::size_t i = 2; i < v.size(); i += 2) {
        const bool end = i == 2 || i + 2 == v.size();
        ++(end ? strokes.back().atEnds : strokes.back().inside)[segment({v[i - 2], v[i - 1]}, {v[i], v[i + 1]})];
      }
    }
    ASSERT_EQ(strokes.size(), f.inner ? 2u : 1u) << "the outer polylines, then the inner ones";
    std::vector<Px> all;
    std::set<Segment> distinct;
    std::size_t segments = 0;
    for (const TBod& p : form->State.Points) {
      const paint::Point px = mapOffsetThenRound(p.X, p.Y, form->State.Scale, form->State.OffsetX, form->State.OffsetY);
      if (!all.empty() && all.back() != Px(px.x, px.y)) {
        distinct.insert(segment(all.back(), {px.x, px.y}));
        ++segments;
      }
      all.emplace_back(px.x, px.y);
    }
    if (f.retraces) {
      ASSERT_LT(distinct.size() + 1000, segments);
    } else if (!f.inner) {
      ASSERT_LT(segments + 1000, all.size());  // the short first sides share pixels
    }
    for (const Stroke& st : strokes) {
      std::set<Segment> written;
      for (const auto* m : {&st.inside, &st.atEnds})
        for (const auto& [seg, n] : *m) written.insert(seg);
      EXPECT_TRUE(written == distinct) << st.attrs;
      // inside a polyline, a segment is written once; only the first and last ones are written again
      std::size_t total = 0, lines = 0;
      for (const auto& [seg, n] : st.inside) {
        EXPECT_EQ(n, 1);
        total += std::size_t(n);
      }
      std::size_t again = 0;  // segments at an end written more than once
      for (const auto& [seg, n] : st.atEnds) {
        total += std::size_t(n);
        again += std::size_t(n) + st.inside.count(seg) > 1;
      }
      if (std::string(f.width) == "1") {
        EXPECT_EQ(again, 0u) << "thin segments written twice";
      }
      for (pugi::xml_node pl : doc.child("svg").children("polyline"))
        lines += std::string(pl.attribute("stroke").value()) + "|" + pl.attribute("stroke-width").value() == st.attrs;
      EXPECT_LE(total, distinct.size() + 2 * lines);
    }
    // The same drawing as one polyline of every point for each stroke.
    std::string text = readFile(file);
    const std::size_t from = text.find("<polyline"), to = text.rfind("</svg>");
    std::string one;
    for (const Stroke& st : strokes) {
      const std::size_t bar = st.attrs.find('|');
      one.append("<polyline fill=\"none\" stroke=\"")
          .append(st.attrs, 0, bar)
          .append("\" stroke-width=\"")
          .append(st.attrs, bar + 1)
          .append("\"\r\npoints=\"");
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (i) one += ',';
        one += std::to_string(all[i].first);
        one += ',';
        one += std::to_string(all[i].second);
      }
      one += "\" />\r\n";
    }
    std::ofstream((dir / "one.svg").string(), std::ios::binary) << text.substr(0, from) << one << text.substr(to);
    const std::string a = (dir / "chain.png").string(), b = (dir / "one.png").string();
    for (const auto& [svg, png] : {std::pair{file, a}, std::pair{(dir / "one.svg").string(), b}})
      ASSERT_EQ(std::system(("rsvg-convert -z 0.5 -o " + png + " " + svg).c_str()), 0);
    const paint::Bitmap pa = figures::test::readPng(a), pb = figures::test::readPng(b);
    ASSERT_EQ(pa.width(), (form->Image1->Picture().width() + 1) / 2);
    ASSERT_TRUE(pa.width() == pb.width() && pa.height() == pb.height());
    // Where separate polylines overlap, their edge pixels are blended twice: up to a quarter of the
    // range. More than that, beyond a few pixels at the joints, is a different drawing.
    int differ = 0, dark = 0;
    for (std::size_t i = 0; i < pa.rgbPixels().size(); ++i) {
      const paint::Color x = pa.rgbPixels()[i], y = pb.rgbPixels()[i];
      differ += std::abs(int(paint::green(x)) - int(paint::green(y))) > 80;
      dark += paint::green(y) < 128;
    }
    EXPECT_GT(dark, 1000);
    EXPECT_LE(differ, 4) << "pixels that differ by more than antialiasing";
  }
}

TEST_F(MainForm, ColourChipsShareTheDialogAndTakeEffectAtTheNextComputation) {
  dialogs.colors = {paint::rgb(0, 0, 255), paint::rgb(255, 0, 0)};
  form->Panel1->Click();
  form->Panel3->Click();
  EXPECT_EQ(dialogs.colorInitials[1], paint::rgb(0, 0, 255));
  form->BtnVykresli->Click();
  EXPECT_EQ(form->Image1->Picture().pixel(3, 3), paint::rgb(0, 0, 255));
  EXPECT_TRUE(form->Image1->Picture() == reference());
}

TEST_F(MainForm, AboutFormOpensCentredAndClosesWithEscapeOrItsButton) {
  for (bool escape : {true, false}) {
    TFrmOprog about(form);
    wxRect m = form->GetRect(), a = about.GetRect();
    EXPECT_EQ(a.x, m.x + (m.width - a.width) / 2);
    EXPECT_EQ(a.y, m.y + (m.height - a.height) / 2);
    EXPECT_EQ(forms::str(about.GetTitle()), "O programu");
    about.CallAfter([&about, escape] {
      if (escape) {
        wxKeyEvent e(wxEVT_CHAR_HOOK);
        e.m_keyCode = WXK_ESCAPE;
        e.SetEventObject(&about);
        about.ProcessWindowEvent(e);
      } else {
        wxCommandEvent e(wxEVT_BUTTON, about.Button1->GetId());
        e.SetEventObject(about.Button1);
        about.Button1->ProcessWindowEvent(e);
      }
    });
    wxglue::test::dialogs().push([](wxDialog*) { return wxID_NONE; });  // shown for real
    EXPECT_EQ(about.ShowModal(), escape ? wxID_CANCEL : wxID_OK);
  }
}

// From the keyboard: Tab reaches every control and comes back to the first (the focus is never
// lost inside the group box), every Tab stop shows that it has the focus (the arrows beside a width
// or the zoom are none, a colour chip draws a frame), and Up and Down in those fields step them
// within their ranges, with real keys.
TEST_F(MainForm, EveryTabStopShowsTheFocusAndUpAndDownStepTheFieldsWithArrows) {
  // the seven fields, the three colour chips, the check box, the style, the three buttons: and back
  EXPECT_TRUE(forms::testing::tabStopsShowTheFocus(form->EdtSegment, 15));
  struct Step {
    forms::Edit* field;
    const char *from, *up, *down;
  };
  for (const Step& s : {Step{form->EdtSilaCary, "1", "2", "1"}, Step{form->EdtSilaVnitrCary, "100", "100", "99"},
                        Step{form->EdtZoom, "-50", "-49", "-50"}}) {
    s.field->SetText(s.from);
    EXPECT_TRUE(forms::testing::arrowKeysStep(
        s.field, [&] { return s.field->Text(); }, s.up, s.down))
        << s.from;
  }
}

// Damaged and impossible parameter files opened with Ctrl+O: each is refused with a message that
// names the file and the reason, and the fields and the picture stay as they were; the files that
// are text of short lines open. The fuzz regressions, the fixtures of damaged text and files made
// here.
TEST_F(MainForm, EveryDamagedParameterFileIsRefusedNamingTheFileAndTheReason) {
  const std::string regressions = FUZZ_REGRESSIONS;
  const std::string tooLarge = (dir / "large.slc").string(), longLine = (dir / "long-line.slc").string();
  std::ofstream(tooLarge, std::ios::binary) << std::string(70000, '7');
  std::ofstream(longLine, std::ios::binary) << "5\r\n" << std::string(1025, '4') << "\r\n90\r\n0\r\n";
  struct Case {
    std::string path;
    const char* reason;  // in the message; nullptr for a file that opens
    std::string segments = {};
  };
  const Case cases[] = {
      {RIVI_FIXTURES "/overlong-utf8.slc", "není soubor spirolaterální křivky"},
      {RIVI_FIXTURES "/surrogate-utf8.slc", "není soubor spirolaterální křivky"},
      {regressions + "/textlines/first-line-starts-with-feff.txt", "není soubor spirolaterální křivky"},
      {regressions + "/zrb_fields/nul-inside-a-coefficient.txt", "není soubor spirolaterální křivky"},
      {longLine, "není soubor spirolaterální křivky"},
      {tooLarge, "je příliš velký"},
      {(dir / "missing.slc").string(), "neexistuje"},
      {dir.string(), "adresářem"},
      {regressions + "/slc/half-circles-slow.slc", nullptr, "7070"},
      {regressions + "/slc/two-byte-order-marks.slc", nullptr,
       "\xEF\xBB\xBF"
       "12"},
      {regressions + "/numbers/leading-zeros.txt", nullptr, "00000000000010"},
  };
  form->EdtOpacKrok->SetText("1;2");
  form->BtnVykresli->Click();
  const paint::Bitmap picture = form->Image1->Picture();
  forms::Edit* const fields[] = {form->EdtSegment,  form->EdtOpak,          form->EdtUhel, form->EdtOpacKrok,
                                 form->EdtSilaCary, form->EdtSilaVnitrCary, form->EdtZoom};
  form->Raise();
  form->EdtUhel->SetFocus();
  ASSERT_TRUE(wxglue::test::waitUntil([&] { return wxWindow::FindFocus() == form->EdtUhel; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> before;
    for (forms::Edit* f : fields) before.push_back(f->Text());
    const std::size_t messages = dialogs.messages.size(), opened = dialogs.filters.size();
    dialogs.opens = {forms::FileChoice{c.path, 1}};
    forms::testing::xdotoolKey("ctrl+o");
    ASSERT_TRUE(wxglue::test::waitUntil([&] { return dialogs.filters.size() == opened + 1; }));
    if (c.reason) {
      ASSERT_TRUE(wxglue::test::waitUntil([&] { return dialogs.messages.size() == messages + 1; }));
      const std::string& m = dialogs.messages.back();
      EXPECT_NE(m.find("„" + c.path + "“"), std::string::npos) << m;
      EXPECT_NE(m.find(c.reason), std::string::npos) << m;
      for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(fields[i]->Text(), before[i]) << i;
    } else {
      EXPECT_TRUE(wxglue::test::waitUntil([&] { return form->EdtSegment->Text() == c.segments; }));
      EXPECT_EQ(dialogs.messages.size(), messages) << dialogs.messages.back();
    }
    EXPECT_TRUE(form->Image1->Picture() == picture) << "opening draws nothing";
  }
}

// A figure of 10^8 points with the memory left too small for it, drawn with a click: the program's
// own message, and the figure and the picture drawn before stay.
TEST_F(MainForm, AFigureTooLargeForTheMemoryLeftIsRefusedInTheProgramsWords) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves the address space this test limits";
#else
  form->BtnVykresli->Click();
  const std::vector<TBod> points = form->State.Points;
  const paint::Bitmap picture = form->Image1->Picture();
  form->EdtSegment->SetText("10000");
  form->EdtOpak->SetText("10000");
  std::int64_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  rlimit tight = old;
  tight.rlim_cur = rlim_t(pages * sysconf(_SC_PAGESIZE) + (std::int64_t(512) << 20));  // 10^8 points need 1.6 GB
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  forms::testing::xdotoolClick(form->BtnVykresli);
  const bool shown = wxglue::test::waitUntil([&] { return !dialogs.messages.empty(); });
  setrlimit(RLIMIT_AS, &old);
  ASSERT_TRUE(shown);
  EXPECT_EQ(dialogs.messages.front(),
            "Pro body spirolaterály není dost paměti. Zadejte menší počet segmentů nebo opakování.");
  EXPECT_EQ(form->State.Points.size(), points.size());
  EXPECT_TRUE(form->Image1->Picture() == picture);
  EXPECT_TRUE(form->ActKresli.Enabled());
#endif
}

}  // namespace
}  // namespace rivizurereruv
