// The view driven as a person would: real pointer, wheel and key input through xdotool on the
// window under Xvfb, the camera of the current attractor checked after each gesture.
#include <gtest/gtest.h>

#include <string>

#include <wx/menu.h>

#include "docview/resources.h"
#include "view_support.h"

namespace attract::testing {
namespace {

using wxglue::test::pumpEvents;
using wxglue::test::waitUntil;

std::string At(wxPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

bool Near(float a, float b) { return std::abs(a - b) < 1e-3f; }

int Lit(const Shot& s, std::uint32_t bg) {
  int n = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) n += s.pixel(x, y) != bg;
  return n;
}

// One drag as a person makes it: press, move through the points, release, and a pause so that
// the next press is no double-click.
std::string Drag(wxPoint from, std::initializer_list<wxPoint> through) {
  std::string cmd = " mousemove " + At(from) + " sleep 0.1 mousedown 1 sleep 0.1";
  for (wxPoint p : through) cmd += " mousemove " + At(p) + " sleep 0.1";
  return cmd + " mouseup 1 sleep 0.6";
}

// Dragging down through pitch 90 reverses the sense of horizontal dragging; dragging up through
// pitch 0 wraps to 360 and turns the normal way again.
TEST(ViewInput, DragThroughPitch90ReversesSidewaysTurning) {
  ViewFrame f({400, 300});
  f.core().ShowStartupAttractor();
  CAttractor& a = f.current();
  a.m_pitch = 80;
  a.m_yaw = 0;
  const wxPoint c = f.screenCentre();
  // Each drag starts elsewhere: two presses on one spot pair as a double click when the server
  // handles them late, and the toolkit then drops the second press. And each is awaited until its
  // release has been handled, before the next changes the camera.
  const auto done = [&](float pitch, float yaw) {
    return waitUntil([&] { return !f.view->IsDragging() && Near(a.m_pitch, pitch) && Near(a.m_yaw, yaw); });
  };
  // 50 pixels down: pitch 100; then 50 to the right while upside down: yaw -20
  wxPoint s = {c.x - 40, c.y - 60};
  ASSERT_EQ(runPumping("xdotool" + Drag(s, {{s.x, s.y + 50}, {s.x + 50, s.y + 50}})), 0);
  EXPECT_TRUE(done(100, -20)) << a.m_pitch << " " << a.m_yaw;
  // 50 up again (pitch 80), then 50 to the right: yaw back to 0
  s = {c.x - 40, c.y + 60};
  ASSERT_EQ(runPumping("xdotool" + Drag(s, {{s.x, s.y - 50}, {s.x + 50, s.y - 50}})), 0);
  EXPECT_TRUE(done(80, 0)) << a.m_pitch << " " << a.m_yaw;
  // from pitch 10, 50 up: -10 wraps to 350, sideways turning is the normal one
  a.m_pitch = 10;
  s = {c.x + 60, c.y + 40};
  ASSERT_EQ(runPumping("xdotool" + Drag(s, {{s.x, s.y - 50}, {s.x - 25, s.y - 50}})), 0);
  EXPECT_TRUE(done(350, -10)) << a.m_pitch << " " << a.m_yaw;
  // straight across pitch 90 in one movement: the new pitch decides the sense
  a.m_pitch = 85;
  a.m_yaw = 0;
  s = {c.x - 80, c.y - 20};
  ASSERT_EQ(runPumping("xdotool" + Drag(s, {{s.x + 30, s.y + 25}})), 0);
  EXPECT_TRUE(done(95, -12)) << a.m_pitch << " " << a.m_yaw;
  EXPECT_FALSE(f.core().IsModified());
}

// Ctrl-dragging changes the distance by 0.003 a pixel and stops it at 10 and 0.25; Shift-dragging
// pans; the wheel moves 0.18 a notch and stops at 8 and 0.25.
TEST(ViewInput, CtrlDragShiftDragAndWheelLimits) {
  ViewFrame f({400, 300});
  f.core().ShowStartupAttractor();
  CAttractor& a = f.current();
  ASSERT_FLOAT_EQ(a.m_zoom, 2.5f);
  const wxPoint top = f.view->Canvas()->ClientToScreen(wxPoint(200, 2));
  const wxPoint bottom = f.view->Canvas()->ClientToScreen(wxPoint(200, 297));
  ASSERT_EQ(runPumping("xdotool keydown ctrl" + Drag(top, {{top.x, top.y + 100}}) + " keyup ctrl"), 0);
  EXPECT_TRUE(waitUntil([&] { return Near(a.m_zoom, 2.8f); })) << a.m_zoom;
  // far downwards (the capture follows the pointer below the window): stops at 10
  std::string far = "xdotool keydown ctrl";
  for (int i = 0; i < 9; ++i)
    far += Drag({top.x - 48 + 12 * i, top.y}, {{top.x, 1023}});  // presses apart: no double click
  ASSERT_EQ(runPumping(far + " keyup ctrl"), 0);
  EXPECT_TRUE(waitUntil([&] { return a.m_zoom == 10.0f; })) << a.m_zoom;

  // the wheel's limit is 8: one notch towards the back from 10 lands on it
  const wxPoint c = f.screenCentre();
  ASSERT_EQ(runPumping("xdotool mousemove " + At(c) + " sleep 0.1 click 5"), 0);
  EXPECT_TRUE(waitUntil([&] { return a.m_zoom == 8.0f; })) << a.m_zoom;
  ASSERT_EQ(runPumping("xdotool click 4"), 0);
  EXPECT_TRUE(waitUntil([&] { return Near(a.m_zoom, 7.82f); })) << a.m_zoom;
  ASSERT_EQ(runPumping("xdotool click --repeat 60 --delay 20 4"), 0);
  EXPECT_TRUE(waitUntil([&] { return a.m_zoom == 0.25f; })) << a.m_zoom;

  // Ctrl-drag upwards stops at 0.25 too
  a.m_zoom = 1.0f;
  ASSERT_EQ(runPumping("xdotool keydown ctrl" + Drag(bottom, {{bottom.x, 0}}) + " keyup ctrl"), 0);
  EXPECT_TRUE(waitUntil([&] { return a.m_zoom == 0.25f; })) << a.m_zoom;

  // Shift-drag: 0.005 a pixel, up is positive
  ASSERT_EQ(runPumping("xdotool keydown shift" + Drag(c, {{c.x + 40, c.y - 20}}) + " keyup shift"), 0);
  EXPECT_TRUE(waitUntil([&] { return Near(a.m_tx, 0.2f) && Near(a.m_ty, 0.1f); })) << a.m_tx << " " << a.m_ty;
  EXPECT_FLOAT_EQ(a.m_zoom, 0.25f);
  EXPECT_FLOAT_EQ(a.m_pitch, 0.0f);
}

// While the button is held with adaptive degradation on, only the first 10000 points are drawn;
// releasing it draws them all again. With it off, dragging draws everything.
TEST(ViewInput, DraggingDrawsTenThousandPointsWithAdaptiveDegradation) {
  ViewFrame f({400, 300});
  f.core().NewCase('I');
  f.core().SetPointsCount(200000);
  ASSERT_GE(f.core().Capacity(), 200000);
  const std::uint32_t bg = 0xFFFFFF;
  const int full = Lit(f.settledShot(), bg);
  const wxPoint c = f.screenCentre();
  for (bool adaptive : {true, false}) {
    SCOPED_TRACE(adaptive);
    f.core().SetViewAdaptive(adaptive);
    ASSERT_EQ(
        runPumping("xdotool mousemove " + At(c) + " sleep 0.1 mousedown 1 sleep 0.1 mousemove " + At(c.x + 1, c.y)), 0);
    ASSERT_TRUE(waitUntil([&] { return f.view->IsDragging(); }));
    const int dragging = Lit(f.settledShot(), bg);
    ASSERT_EQ(runPumping("xdotool mouseup 1 sleep 0.6"), 0);
    ASSERT_TRUE(waitUntil([&] { return !f.view->IsDragging(); }));
    const int after = Lit(f.settledShot(), bg);
    if (adaptive) {
      EXPECT_LT(dragging, full / 2) << full;
      EXPECT_GT(dragging, 200);
    } else {
      EXPECT_GT(dragging, full * 9 / 10) << full;
    }
    EXPECT_GT(after, full * 9 / 10) << full;
  }
}

// The right button opens the context menu over the main window; its commands go to that window.
TEST(ViewInput, RightButtonOpensTheContextMenuWhoseCommandsGoToTheMainWindow) {
  ViewFrame f({400, 300});
  wxTheApp->SetTopWindow(f.frame);
  f.core().ShowStartupAttractor();
  std::vector<int> commands;
  f.frame->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { commands.push_back(docview::commandOfMenuId(e.GetId())); });
  bool opened = false;
  f.frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    e.Skip();
    if (opened) return;
    opened = true;
    // choose the second entry ("Next") with the keyboard while the menu is up
    wxExecute("sh -c 'sleep 0.3; xdotool key --delay 100 Down Down Return'", wxEXEC_ASYNC);
  });
  const wxPoint c = f.screenCentre();
  ASSERT_EQ(runPumping("xdotool mousemove " + At(c) + " click 3"), 0);
  EXPECT_TRUE(waitUntil([&] { return !commands.empty(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(opened);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], 32779);
  wxTheApp->SetTopWindow(nullptr);
}

// The menu's entries and texts.
TEST(ViewMenu, ContextMenuHoldsTheCasesSwitchesAndPointCommands) {
  std::unique_ptr<wxMenu> menu(ui::CAttractView::CreateContextMenu());
  const std::pair<int, const char*> items[] = {{3840, "Case &E (D:2 O:2 M:12)"},
                                               {3843, "Case &H (D:2 O:5 M:42)"},
                                               {3844, "Case &I (D:3 O:2 M:30)"},
                                               {3851, "Case &P (D:4 O:5 M:504)"},
                                               {3852, "Case &Q (D:3 O:2 M:30)"},
                                               {3859, "Case &X (D:4 O:5 M:504)"},
                                               {3860, "Case &Y (D:4 M:10)"},
                                               {3861, "Case &Z (D:4 M:14)"},
                                               {3862, "Case [ (D:4 M:14)"},
                                               {3863, "Case \\ (D:4 M:18)"},
                                               {3864, "Case ] (D:4 M:6)"},
                                               {3865, "Case ^ (D:4 M:9)"},
                                               {32779, "Next\tF10"},
                                               {32780, "Previous\tF9"},
                                               {32809, "Add to Saved"},
                                               {32810, "Add to Favorites"},
                                               {32800, "&Bounding Box\tCtrl+U"},
                                               {32801, "&Cross\tCtrl+R"},
                                               {192, "Black and White"},
                                               {202, "Default Colors"},
                                               {205, "Adaptive Degradation"},
                                               {32805, "10 000 points"},
                                               {32803, "100 000 points"},
                                               {32804, "1 000 000 points"},
                                               {32830, "Add points\tNum +"},
                                               {32829, "Remove points\tNum -"},
                                               {187, "Settings..."}};
  for (const auto& [id, text] : items) {
    wxMenuItem* item = menu->FindItem(docview::menuId(id));
    ASSERT_TRUE(item) << id;
    EXPECT_EQ(item->GetItemLabel(), wxString::FromUTF8(text)) << id;
  }
  EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabel(), "New");
}

}  // namespace
}  // namespace attract::testing
