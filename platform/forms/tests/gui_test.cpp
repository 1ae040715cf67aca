// The controls under a real display: actions drive buttons, spin edits clamp on focus loss, the
// image canvas keeps its pen, handlers' exceptions become the error box.
#include <wx/uiaction.h>

#include "forms/testing.h"
#include "wxglue/test_env.h"

namespace forms {
namespace {

struct Fixture : ::testing::Test {
  void SetUp() override {
    form = new Form(nullptr, "Test", 400, 300);
    form->Show();
  }
  void TearDown() override {
    form->Destroy();
    testing::pumpFor(20);
  }
  Form* form;
  testing::ScriptedDialogs dialogs;
};

TEST_F(Fixture, ActionEnablesItsButtonAndRunsOnlyWhenEnabled) {
  Action act("Act");
  int runs = 0;
  act.OnExecute = [&] { ++runs; };
  auto* b = new Button(form, 10, 10, 80, 25, "Go");
  b->SetAction(&act);
  b->Click();
  EXPECT_EQ(runs, 1);
  act.SetEnabled(false);
  EXPECT_FALSE(b->IsEnabled());
  b->Click();
  EXPECT_FALSE(act.Execute());
  EXPECT_EQ(runs, 1);
  act.SetEnabled(true);
  EXPECT_TRUE(b->IsEnabled());
}

TEST_F(Fixture, EscapingExceptionShowsTheErrorBoxAndGoesOn) {
  auto* b = new Button(form, 10, 10, 80, 25, "Go");
  b->OnClick = [] { throw std::runtime_error("broken"); };
  b->Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "broken");
}

// A refused allocation is worded by the innermost MemoryMessage it was refused under, else by the
// layer; a message left by another failure does not stay for the next one.
TEST_F(Fixture, ARefusedAllocationShowsTheMessageItWasRefusedUnder) {
  const auto refuse = [] { throw std::bad_alloc(); };
  guarded(form, [&] {
    MemoryMessage outer("Pro obrázek není dost paměti.");
    MemoryMessage inner("Pro body není dost paměti.");
    refuse();
  });
  guarded(form, [&] {
    MemoryMessage outer("Pro obrázek není dost paměti.");
    { MemoryMessage done("Pro body není dost paměti."); }
    refuse();
  });
  guarded(form, [&] {
    MemoryMessage need("Pro obrázek není dost paměti.");
    throw std::runtime_error("broken");
  });
  guarded(form, refuse);
  const std::vector<std::string> shown = {"Pro body není dost paměti.", "Pro obrázek není dost paměti.", "broken",
                                          "Out of memory."};
  EXPECT_EQ(dialogs.messages, shown);
}

TEST_F(Fixture, SpinEditTakesTypedValuesUntilFocusLeaves) {
  auto* s = new SpinEdit(form, 10, 10, 80, 22, 100, 5, 0, 255);
  EXPECT_EQ(s->Value(), 100);
  s->SetText("300");
  EXPECT_EQ(s->Value(), 300);
  s->ClampToRange();
  EXPECT_EQ(s->Text(), "255");
  s->SetText("abc");
  EXPECT_EQ(s->Value(), 0);
  s->SetValue(-4);
  EXPECT_EQ(s->Text(), "0");
  // Leaving the field clamps what was typed.
  auto* other = new Edit(form, 10, 70, 80, 22, "");
  form->Raise();
  s->TextControl()->SetFocus();
  testing::pumpFor(50);
  s->SetText("999");
  other->SetFocus();
  testing::pumpFor(100);
  EXPECT_EQ(wxWindow::FindFocus(), other);
  EXPECT_EQ(s->Text(), "255");
  auto* free = new SpinEdit(form, 10, 40, 80, 22, 100, 5, 0, 0);
  free->SetValue(-50);
  EXPECT_EQ(free->Value(), -50);
}

TEST_F(Fixture, EnterInASpinEditAppliesItsRange) {
  auto* s = new SpinEdit(form, 10, 10, 80, 22, 100, 5, 0, 255);
  std::string seen;
  auto* other = new Edit(form, 10, 70, 80, 22, "");
  form->Raise();
  testing::typeInto(s->TextControl(), "999");
  ASSERT_TRUE(wxglue::test::waitUntil([&] { return s->Text() == "999"; }));
  wxUIActionSimulator sim;
  sim.Char(WXK_RETURN);
  EXPECT_TRUE(wxglue::test::waitUntil([&] { return s->Text() == "255"; }));
  EXPECT_EQ(wxWindow::FindFocus(), s->TextControl());  // Enter keeps the focus where it is
  // And the form's default button, which Enter presses, reads the clamped value.
  auto* b = new Button(form, 100, 10, 80, 25, "Go");
  b->OnClick = [&] { seen = s->Text(); };
  form->SetDefaultButton(b);
  testing::typeInto(s->TextControl(), "30000");
  ASSERT_TRUE(wxglue::test::waitUntil([&] { return s->Text() == "30000"; }));
  sim.Char(WXK_RETURN);
  EXPECT_TRUE(wxglue::test::waitUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, "255");
  (void)other;
}

TEST_F(Fixture, AHugeImageRepaintsOnlyWhatCanBeSeen) {
  // A control far larger than its form: the repaint reads only what the form leaves visible.
  auto* panel = new wxPanel(form);
  form->SendSizeEvent();
  auto* img = new Image(panel, 20, 10, 6000, 6000);
  img->Clear(3000, 3000);
  img->Canvas().setPixel(40, 30, paint::rgb(255, 0, 0));
  img->Canvas().fillRect(paint::Rect{100, 100, 3000, 3000}, paint::Brush::solid(paint::rgb(0, 0, 255)));
  const wxRect vis = img->VisibleArea();
  const wxSize client = form->GetClientSize();
  ASSERT_EQ(panel->GetClientSize(), client);
  EXPECT_EQ(vis, wxRect(0, 0, client.x - 20, client.y - 10));
  img->Refresh();
  wxglue::test::waitUntil([&] { return testing::grabClient(form).GetRed(60, 40) == 255; });
  const wxImage shot = testing::grabClient(form);
  auto rgb = [&](int x, int y) { return paint::rgb(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)); };
  EXPECT_EQ(rgb(60, 40), paint::rgb(255, 0, 0));
  EXPECT_EQ(rgb(61, 40), paint::kWhite);
  EXPECT_EQ(rgb(client.x - 1, client.y - 1), paint::rgb(0, 0, 255));
  // Wholly hidden: nothing to paint.
  img->Move(client.x + 5, 0);
  EXPECT_TRUE(img->VisibleArea().IsEmpty());
}

TEST_F(Fixture, MessageBoxesShowOneLineBreakBetweenSentences) {
  struct {
    const char* text;
    const char* shown;
  } cases[] = {{"Chybně zadaný úhel otočení.\n\rZadejte číslo.", "Chybně zadaný úhel otočení.\nZadejte číslo."},
               {"a\r\nb\nc\rd", "a\nb\nc\nd"},
               {"a\n\nb", "a\n\nb"},
               {"a\n\r\n\rb", "a\n\nb"},
               {"plain", "plain"}};
  for (auto c : cases) EXPECT_EQ(messageBoxText(c.text), c.shown) << c.text;
  // The native box gets the shown text.
  setDialogs(nullptr);
  std::string message;
  wxglue::test::dialogs().push([&](wxDialog* d) {
    if (auto* m = dynamic_cast<wxMessageDialog*>(d)) message = str(m->GetMessage());
    return wxID_OK;
  });
  Dialogs native;
  native.message(form, "Jedna.\n\rDruhá.", MessageKind::Error, Buttons::Ok);
  setDialogs(&dialogs);
  EXPECT_EQ(message, "Jedna.\nDruhá.");
}

TEST_F(Fixture, ImageCanvasKeepsPenAcrossClearAndShowsPixels) {
  auto* img = new Image(form, 0, 0, 200, 100);
  paint::Pen pen;
  pen.color = paint::rgb(255, 0, 0);
  img->Canvas().setPen(pen);
  img->Clear(50, 40);
  img->Clear(300, 120);  // larger than the control: the canvas reaches all of it
  img->Canvas().setPixel(290, 110, paint::rgb(0, 0, 255));
  EXPECT_EQ(img->Picture().pixel(290, 110), paint::rgb(0, 0, 255));
  img->Clear(50, 40);
  EXPECT_EQ(img->Picture().width(), 50);
  EXPECT_EQ(img->Picture().pixel(3, 3), paint::kWhite);
  EXPECT_EQ(img->Canvas().pen().color, paint::rgb(255, 0, 0));
  img->Canvas().moveTo(0, 5);
  img->Canvas().lineTo(40, 5);
  EXPECT_EQ(img->Picture().pixel(10, 5), paint::rgb(255, 0, 0));
  img->Show();
  testing::pumpFor(50);
}

TEST_F(Fixture, ColourDialogRemembersTheLastColourAndUpDownFollowsItsEdit) {
  ColorDialog dlg;
  dialogs.colors = {paint::rgb(1, 2, 3), std::nullopt};
  EXPECT_TRUE(dlg.Execute(form));
  EXPECT_FALSE(dlg.Execute(form));
  EXPECT_EQ(dialogs.colorInitials, (std::vector<paint::Color>{paint::kBlack, paint::rgb(1, 2, 3)}));
  EXPECT_EQ(dlg.Color, paint::rgb(1, 2, 3));

  auto* e = new Edit(form, 10, 10, 50, 21, "1", "", true);
  auto* u = new UpDown(form, 60, 10, 21, e, -50, 50, 1);
  e->SetText("50");
  u->Step(+1);
  EXPECT_EQ(e->Text(), "50");
  u->Step(-1);
  EXPECT_EQ(e->Text(), "49");
}

// The arrows of a number field stand out from their face in the theme in use (this binary runs
// again under a dark theme): enough of their pixels differ in lightness from the face by more than
// a third of the range, on the screen.
TEST_F(Fixture, ArrowButtonsAreReadableInTheTheme) {
  auto* s = new SpinEdit(form, 10, 10, 80, 22, 100, 5, 0, 255);
  wxWindow* arrows = nullptr;
  for (wxWindow* w : s->GetChildren())
    if (dynamic_cast<ArrowButtons*>(w)) arrows = w;
  ASSERT_NE(arrows, nullptr);
  const auto lightness = [](const wxImage& i, int x, int y) {
    return (299 * i.GetRed(x, y) + 587 * i.GetGreen(x, y) + 114 * i.GetBlue(x, y)) / 1000;
  };
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  const int faceLightness = (299 * face.Red() + 587 * face.Green() + 114 * face.Blue()) / 1000;
  int strong = 0;
  ASSERT_TRUE(wxglue::test::waitUntil([&] {
    const wxImage shown = testing::grabClient(arrows);
    strong = 0;
    for (int y = 0; y < shown.GetHeight(); ++y)
      for (int x = 0; x < shown.GetWidth(); ++x) strong += std::abs(lightness(shown, x, y) - faceLightness) > 85;
    return strong >= 10;
  })) << strong
      << " pixels stand out from a face of lightness " << faceLightness;
}

}  // namespace
}  // namespace forms
