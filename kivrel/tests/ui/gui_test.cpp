// The program's own windows under the X server: start-up, panel, chips, view input, render.
// Sections, in order:
//   helpers   the program's windows, real input, waits, pixels read back from the screen and files
//   Startup   the first attractor and its framing
//   Panel     type, sliders, search, a failing slider, the labels' layout
//   Chips     methods, colour chips and the stop list
//   View      keys and mouse on the view
//   Render    the picture, refusals, the file chooser, typed fields, busy cursor and progress
//   Camera    the software matrices against OpenGL's
#include <gtest/gtest.h>
#include <png.h>

#include "gui_support.h"
#include "kivrel/render.h"
#include "kivrel/ui/app.h"
#include "testing/files.h"
#include "testing/pictures.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/gl.h>
#include <FL/glu.h>
#include <FL/glut.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

using namespace kivrel;
using namespace kivrel::ui;
using figures::test::readPng16Rgb;
using figures::test::TempDir;
using kivrel::test::pump;
using kivrel::test::run_pumping;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> alerts;
void record_alert(const char* text) { alerts.emplace_back(text); }

// The view's picture as OpenGL holds it: drawn into the back buffer and read back, rows bottom-up.
std::vector<unsigned char> read_view() {
  auto* view = widgets().view;
  view->make_current();
  draw_scene();
  std::vector<unsigned char> rgb(static_cast<std::size_t>(view->w()) * view->h() * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, view->w(), view->h(), GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

std::size_t lit_count(const std::vector<unsigned char>& rgb) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < rgb.size(); i += 3) n += (rgb[i] | rgb[i + 1] | rgb[i + 2]) != 0;
  return n;
}

void pick(Fl_Choice* choice, int index) {
  choice->value(index);
  const Fl_Menu_Item* item = choice->mvalue();
  item->do_callback(choice, item->user_data());
}

void press_chip(ColorBox* chip, int button) {
  Fl::e_keysym = FL_Button + button;
  chip->handle(FL_PUSH);
}

std::string view_id() { return std::to_string(fl_xid(widgets().view)); }
std::string xid_of(Fl_Window* window) { return std::to_string(fl_xid(window)); }

// Pumps the event loop until the condition holds; false after the timeout.
bool wait_until(const std::function<bool()>& done, double seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Fl::wait(0.01);
  }
  return true;
}

// Sends input with xdotool, then waits for its effect to show.
bool drive(const std::string& xdotool_args, const std::function<bool()>& effect) {
  return run_pumping("xdotool " + xdotool_args) == 0 && wait_until(effect);
}

// A left click in the middle of a widget, as the pointer gives it.
std::string click_on(Fl_Widget* widget) {
  Fl_Window* top = widget->top_window();
  return "mousemove --window " + xid_of(top) + " " + std::to_string(widget->x() + widget->w() / 2) + " " +
         std::to_string(widget->y() + widget->h() / 2) + " click 1";
}

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The seconds the random search is seeded with: known sets, so no test depends on the clock.
std::time_t search_second = 1;
std::time_t fixed_clock(std::time_t* out) {
  if (out) *out = search_second;
  return search_second;
}

std::string preset_save_as;
bool pristine = true;

// The program as it is right after start-up, for every test but the very first, which meets the real
// start-up: panel, chips, fields, camera and a new search from the start second.
void reset_program() {
  Widgets& w = widgets();
  alerts.clear();
  w.render_window->hide();
  w.tabs->value(w.tabs->child(0));
  for (int i = 0; i < 6; ++i) {
    ColorBox* chip = w.chips[i];
    chip->set = chip->locked = i == 0;
    chip->r = chip->g = chip->b = 255;
    chip->color(FL_WHITE);
    chip->label(i == 0 ? "Color:" : "X");
  }
  stops.clear();
  w.gamma->value(0.45);
  w.radius1->value(20);
  w.radius2->value(200);
  w.iterations->value(100000);
  w.opacity->value(40);
  w.point_size->value(1);
  for (auto* b : {w.point_smooth, w.joins, w.triangles, w.perspective}) b->value(0);
  w.width->number(1440);
  w.height->number(900);
  w.render_iterations->number(5000000);
  w.save_as->value(preset_save_as.c_str());
  w.chooser->value(preset_save_as.c_str());
  pick(w.type, 0);
  pick(w.method, kivrel::Basic);
  Camera& cam = camera();
  cam = Camera{};
  cam.view_width = w.view->w();
  cam.view_height = w.view->h();
  attractor() = Attractor{};
  search_second = 1;
  random_attractor();
  wait_until([] { return camera().fitted; }, 20);
  pump(0.05);
}

class Fresh : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pristine) reset_program();
    pristine = false;
  }
};

class Startup : public Fresh {};
class Panel : public Fresh {};
class Chips : public Fresh {};
class View : public Fresh {};
class Render : public Fresh {};

}  // namespace

TEST_F(Startup, ShowsARandomLorenzFittedAndWhite) {
  const Widgets& w = widgets();
  EXPECT_STREQ(w.type->text(), "Lorenz");
  EXPECT_STREQ(w.method->text(), "Basic");
  const Attractor& a = attractor();
  ASSERT_TRUE(a.valid) << "a Lorenz search practically always succeeds";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.sliders[i]->value(), a.params[i]);
  EXPECT_TRUE(w.sliders[3]->visible());
  EXPECT_FALSE(w.sliders[4]->visible());
  ASSERT_EQ(vertices().size(), 3u * 100000);
  for (std::size_t i = 0; i < colors().size(); i += 4 * 997)
    ASSERT_EQ((std::vector<double>(colors().begin() + i, colors().begin() + i + 4)),
              (std::vector<double>{1, 1, 1, 0.4}));
  EXPECT_TRUE(camera().fitted);
  EXPECT_EQ(camera().view_width, 740);
  EXPECT_EQ(camera().view_height, 680);
  EXPECT_GT(lit_count(read_view()), 300u);
  EXPECT_FALSE(w.render_window->shown());
}

TEST_F(Panel, TypeChoiceSetsTheSliders) {
  struct Row {
    const char* label[5];
    double high[5];
    bool shown[5];
  };
  const Row rows[] = {
      {{"A:", "B:", "C:", "dT:", "dT:"}, {20, 20, 20, 0.5, 0.5}, {1, 1, 1, 1, 0}},
      {{"A:", "B:", "F:", "G:", "dT:"}, {10, 10, 10, 10, 0.5}, {1, 1, 1, 1, 1}},
      {{"P0:", "P1:", "P2:", nullptr, "dT:"}, {2, 2, 2, 0, 0.5}, {1, 1, 1, 0, 0}},
      {{"A:", "B:", "C:", "D:", "dT:"}, {3, 3, 3, 3, 0.5}, {1, 1, 1, 1, 0}},
      {{"A:", "B:", "C:", "D:", "dT:"}, {2, 2, 2, 2, 0.5}, {1, 1, 1, 1, 0}},
      {{"A:", "B:", "C:", "D:", "dT:"}, {10, 10, 10, 10, 0.5}, {1, 1, 1, 1, 0}},
  };
  const Widgets& w = widgets();
  const auto params = attractor().params;
  for (int t = 0; t < 6; ++t) {
    pick(w.type, t);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(w.sliders[i]->visible() != 0, rows[t].shown[i]) << t << " slider " << i;
      EXPECT_EQ(w.sliders[i]->value(), 0);
      if (rows[t].shown[i]) {
        EXPECT_STREQ(w.sliders[i]->label(), rows[t].label[i]);
        EXPECT_EQ(w.sliders[i]->maximum(), rows[t].high[i]);
      }
    }
  }
  EXPECT_EQ(w.sliders[3]->minimum(), 0);  // Pickover's D
  EXPECT_EQ(attractor().params, params) << "choosing a system changes only the sliders";
  EXPECT_EQ(attractor().type, 0);
}

TEST_F(Panel, RandomAttractorDrawsANewSetOfTheChosenSystem) {
  const Widgets& w = widgets();
  pick(w.type, 4);  // Clifford
  const auto old_vertices = vertices();
  Camera& cam = camera();
  cam.zoom = 2;
  cam.rotation_x = 30;
  search_second = 7;  // a seed whose Clifford set is a wide cloud
  ASSERT_TRUE(drive(click_on(w.random), [&] { return attractor().type == 4 && cam.fitted && cam.zoom == 1; }))
      << "the new set is fitted anew on the next display";
  EXPECT_EQ(cam.rotation_x, 0);
  const Attractor& a = attractor();
  ASSERT_TRUE(a.valid);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w.sliders[i]->value(), a.params[i]);
  EXPECT_NE(vertices(), old_vertices);
  EXPECT_GT(lit_count(read_view()), 1000u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(camera().centre[i], a.center[i]);
}

TEST_F(Panel, FailingSliderTurnsTheViewGreyAndBackKeepsTheFraming) {
  const Widgets& w = widgets();
  pump(0.2);
  const float fit = camera().fit_scale;
  const double dt = w.sliders[3]->value();
  w.sliders[3]->value(0);  // Lorenz with dT = 0 never moves
  w.sliders[3]->do_callback();
  EXPECT_FALSE(attractor().valid);
  const auto grey = read_view();
  EXPECT_NEAR(grey[0], 0.3 * 255, 1);
  EXPECT_NEAR(grey[grey.size() / 2], 0.3 * 255, 1);
  w.sliders[3]->value(dt);
  w.sliders[3]->do_callback();
  EXPECT_TRUE(attractor().valid);
  EXPECT_GT(lit_count(read_view()), 300u);
  EXPECT_EQ(camera().fit_scale, fit);
}

namespace {
unsigned char next_r = 255, next_g = 0, next_b = 0;
int accept_next = 1;
int stub_chooser(const char* title, unsigned char& r, unsigned char& g, unsigned char& b) {
  EXPECT_STREQ(title, "Color chooser");
  if (accept_next) {
    r = next_r;
    g = next_g;
    b = next_b;
  }
  return accept_next;
}
}  // namespace

namespace {

// The pixels of a rectangle of a window as the server shows them, 0xRRGGBB each.
std::vector<unsigned long> screen_pixels(Fl_Window* window, int x, int y, int w, int h) {
  std::vector<unsigned long> out;
  XSync(fl_display, False);
  if (XImage* image = XGetImage(fl_display, fl_xid(window), x, y, w, h, AllPlanes, ZPixmap)) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) out.push_back(XGetPixel(image, i, j) & 0xffffff);
    XDestroyImage(image);
  }
  return out;
}

}  // namespace

TEST_F(Panel, LabelsStayInsideTheirTabAndLeaveNothingBesideIt) {
  Widgets& w = widgets();
  Fl_Group* tabs[2] = {w.tabs->child(0)->as_group(), w.tabs->child(1)->as_group()};
  // Beside the panel, between the view and the tabs' frame, the window shows only its background.
  const int strip_x = w.view->x() + w.view->w() + 1, strip_w = w.tabs->x() - strip_x;
  ASSERT_GT(strip_w, 3);
  auto strip = [&] { return screen_pixels(w.main, strip_x, w.tabs->y() + 20, strip_w, w.tabs->h() - 20); };
  // the panel as drawn once every event is handled and nothing is left to draw
  ASSERT_TRUE(wait_until([] {
    Fl::flush();
    return !Fl::damage() && !Fl::ready();
  }));
  const auto clean = strip();
  ASSERT_FALSE(clean.empty());

  pick(w.method, kivrel::Circles);  // "Gradient:", the longest label of the chips, and the outline sizes
  // A label on the left is drawn right-aligned between the tab's left edge and the widget, 3 pixels
  // off it; it must fit there with the frame's width to spare.
  for (Fl_Group* tab : tabs)
    for (int i = 0; i < tab->children(); ++i) {
      Fl_Widget* c = tab->child(i);
      if (!c->label() || !*c->label() || c->align() != FL_ALIGN_LEFT) continue;
      fl_font(c->labelfont(), c->labelsize());
      const int left = c->x() - 3 - static_cast<int>(fl_width(c->label()));
      EXPECT_GE(left, tab->x() + 5) << c->label() << " reaches " << left;
    }
  ASSERT_TRUE(wait_until([&] { return strip() == clean; }, 2)) << "\"Gradient:\" reaches over the frame";

  // The user clicks the "Viewport" tab: the panel changes and nothing of the other tab stays beside it.
  int tab_x = w.tabs->x();
  while (tab_x < w.tabs->x() + w.tabs->w() && w.tabs->which(tab_x, w.tabs->y() + 10) != tabs[1]) ++tab_x;
  ASSERT_TRUE(drive("mousemove --window " + xid_of(w.main) + " " + std::to_string(tab_x + 20) + " " +
                        std::to_string(w.tabs->y() + 10) + " click 1",
                    [&] { return w.tabs->value() == tabs[1] && w.iterations->visible_r(); }));
  EXPECT_TRUE(wait_until([&] { return strip() == clean; }, 2)) << "a glyph is left beside the Viewport tab";
}

TEST_F(Chips, MethodsChipsAndTheStopList) {
  ColorBox::choose = stub_chooser;
  next_r = 255, next_g = 0, next_b = 0;
  accept_next = 1;
  Widgets& w = widgets();
  ColorBox** chip = w.chips;
  const std::vector<Rgb> just_white{white};

  pick(w.method, kivrel::Depth);
  EXPECT_STREQ(chip[0]->label(), "Gradient:");
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(chip[i]->visible());
  EXPECT_TRUE(chip[1]->set);
  EXPECT_TRUE(chip[1]->locked);
  EXPECT_STREQ(chip[1]->label(), "");
  EXPECT_FALSE(chip[2]->set);
  EXPECT_TRUE(w.gamma->visible());
  EXPECT_FALSE(w.radius1->visible());
  EXPECT_EQ(stops, just_white) << "a method change does not rebuild the stops";

  press_chip(chip[2], FL_LEFT_MOUSE);  // red
  EXPECT_TRUE(chip[2]->set);
  EXPECT_EQ(chip[2]->color(), fl_rgb_color(255, 0, 0));
  EXPECT_EQ(stops, (std::vector<Rgb>{white, white, {255, 0, 0}}));
  const auto depth_colours = colors();

  // Locked chips ignore the right button and run no callback.
  press_chip(chip[0], FL_RIGHT_MOUSE);
  press_chip(chip[1], FL_RIGHT_MOUSE);
  EXPECT_TRUE(chip[0]->set);
  EXPECT_TRUE(chip[1]->set);
  EXPECT_EQ(stops.size(), 3u);

  // A cancelled dialog still marks the chip set (white) and rebuilds.
  accept_next = 0;
  press_chip(chip[4], FL_LEFT_MOUSE);
  accept_next = 1;
  EXPECT_EQ(stops, (std::vector<Rgb>{white, white, {255, 0, 0}, white}));

  pick(w.method, kivrel::Circles);
  EXPECT_FALSE(chip[1]->locked);
  EXPECT_TRUE(w.radius1->visible());
  EXPECT_STREQ(w.radius1->label(), "Radius1:");
  pick(w.method, kivrel::Squares);
  EXPECT_STREQ(w.radius2->label(), "Side2:");
  press_chip(chip[1], FL_RIGHT_MOUSE);  // unlocked now: cleared, and its callback rebuilds
  EXPECT_FALSE(chip[1]->set);
  EXPECT_STREQ(chip[1]->label(), "X");
  EXPECT_EQ(stops, (std::vector<Rgb>{white, {255, 0, 0}, white}));

  // Black comes out as the toolkit's black.
  next_r = next_g = next_b = 0;
  press_chip(chip[4], FL_LEFT_MOUSE);
  EXPECT_EQ(chip[4]->color(), FL_BLACK);

  pick(w.method, kivrel::Basic);
  EXPECT_STREQ(chip[0]->label(), "Color:");
  EXPECT_FALSE(w.gamma->visible());
  for (int i = 1; i < 6; ++i) EXPECT_FALSE(chip[i]->visible());
  next_r = 0, next_g = 0, next_b = 255;
  press_chip(chip[0], FL_LEFT_MOUSE);
  EXPECT_EQ(stops, (std::vector<Rgb>{{0, 0, 255}})) << "hidden chips no longer count";
  EXPECT_EQ(colors()[2], 1.0);
  EXPECT_EQ(colors()[0], 0.0);
  EXPECT_NE(colors(), depth_colours);
  EXPECT_STREQ(chip[0]->label(), "Color:");
}

TEST_F(View, KeysAndMouseTurnPanAndZoom) {
  const std::string id = view_id();
  const std::string main_id = std::to_string(fl_xid(widgets().main));
  Camera& cam = camera();
  // A click gives the view the keyboard focus.
  ASSERT_EQ(run_pumping("xdotool windowfocus --sync " + main_id + " mousemove --window " + id + " 300 300 click 1"), 0);
  ASSERT_TRUE(wait_until([] { return Fl::focus() == widgets().view; }));
  const auto before = read_view();
  const float rx = cam.rotation_x, ry = cam.rotation_y, zoom = cam.zoom;
  ASSERT_TRUE(drive("key Left Left Up", [&] { return cam.rotation_y == ry + 4 && cam.rotation_x == rx + 2; }));
  EXPECT_NE(read_view(), before);
  ASSERT_TRUE(drive("key Right Right Down", [&] { return cam.rotation_y == ry && cam.rotation_x == rx; }));

  // Each key is waited for: two presses and one release of the same size are otherwise indistinguishable.
  ASSERT_TRUE(drive("key plus", [&] { return cam.zoom < zoom - 0.02f; }));
  ASSERT_TRUE(drive("key plus", [&] { return cam.zoom < zoom - 0.05f; }));
  ASSERT_TRUE(drive("key minus", [&] { return cam.zoom > zoom - 0.05f; }));
  ASSERT_TRUE(drive("key a A p", [] { return widgets().perspective->value() != 0; }));
  EXPECT_FLOAT_EQ(cam.zoom, zoom - 0.03f);
  EXPECT_GT(lit_count(read_view()), 100u);
  ASSERT_TRUE(drive("key O", [] { return widgets().perspective->value() == 0; }));

  // The toolkit merges pointer motions that arrive together into one, so every motion is waited for
  // before the next one (or the release) is sent.
  const std::string move = "mousemove --window " + id + " ";
  // Left drag pans by the pointer's travel (y downwards).
  const float px = cam.pan_x, py = cam.pan_y;
  ASSERT_EQ(run_pumping("xdotool " + move + "200 200 mousedown 1"), 0);
  ASSERT_TRUE(drive(move + "230 210", [&] { return cam.pan_x == px + 30; }));
  ASSERT_TRUE(drive(move + "250 240", [&] { return cam.pan_x == px + 50; }));
  EXPECT_FLOAT_EQ(cam.pan_y, py + 40);
  ASSERT_EQ(run_pumping("xdotool mouseup 1"), 0);

  // Middle drag turns, one degree per pixel; the released left button pans no more.
  const float rx2 = cam.rotation_x, ry2 = cam.rotation_y;
  ASSERT_EQ(run_pumping("xdotool " + move + "200 200 mousedown 2"), 0);
  ASSERT_TRUE(drive(move + "215 190", [&] { return cam.rotation_y == ry2 + 15; }));
  EXPECT_FLOAT_EQ(cam.rotation_x, rx2 - 10);
  EXPECT_FLOAT_EQ(cam.pan_x, px + 50);
  EXPECT_FLOAT_EQ(cam.pan_y, py + 40);
  ASSERT_EQ(run_pumping("xdotool mouseup 2"), 0);

  // Right drag: vertical motion does nothing (a key behind it shows when it has been handled), each
  // horizontal step 0.02 whatever its length.
  const float z2 = cam.zoom, ry3 = cam.rotation_y;
  ASSERT_EQ(run_pumping("xdotool " + move + "200 200 mousedown 3"), 0);
  ASSERT_TRUE(drive(move + "200 260 key Left", [&] { return cam.rotation_y == ry3 + 2; }));
  EXPECT_FLOAT_EQ(cam.zoom, z2);
  EXPECT_FLOAT_EQ(cam.rotation_x, rx2 - 10);
  ASSERT_TRUE(drive(move + "290 260", [&] { return cam.zoom > z2 + 0.01f; }));
  ASSERT_TRUE(drive(move + "291 260", [&] { return cam.zoom > z2 + 0.03f; }));
  EXPECT_FLOAT_EQ(cam.zoom, z2 + 0.02f + 0.02f);
  ASSERT_EQ(run_pumping("xdotool mouseup 3"), 0);
}

TEST_F(View, ThirtyFivePlusPressesStopAtZeroAndDrawNothing) {
  Camera& cam = camera();
  const std::string id = view_id(), main_id = std::to_string(fl_xid(widgets().main));
  ASSERT_EQ(run_pumping("xdotool windowfocus --sync " + main_id + " mousemove --window " + id + " 300 300 click 1"), 0);
  ASSERT_TRUE(wait_until([] { return Fl::focus() == widgets().view; }));
  std::string keys = "key";
  for (int i = 0; i < 36; ++i) keys += " plus";
  ASSERT_TRUE(drive(keys, [&] { return cam.zoom == 0; })) << "zero is where the presses stop";
  EXPECT_EQ(lit_count(read_view()), 0u);

  // The render of the same camera refuses the unprojectable points: a black picture, no crash.
  TempDir dir;
  widgets().save_as->value((dir.path() / "zero.png").c_str());
  widgets().width->number(64);
  widgets().height->number(48);
  widgets().render_iterations->number(20000);
  widgets().render->do_callback();
  const figures::test::Rgb16Image zero = readPng16Rgb(dir.path() / "zero.png");
  ASSERT_FALSE(zero.empty());
  for (auto v : zero.samples) ASSERT_EQ(v, 0);
}

TEST_F(Render, PictureMatchesTheViewAndPassesPngcheck) {
  Widgets& w = widgets();
  Camera& cam = camera();
  cam.rotation_x = 25;
  cam.rotation_y = -40;
  cam.pan_x = 30;
  cam.zoom = 1.2f;
  TempDir dir;
  const fs::path file = dir.path() / "view.png";
  w.render_view->do_callback();
  pump(0.2);
  EXPECT_TRUE(w.render_window->shown());
  w.save_as->value(file.c_str());
  w.width->number(cam.view_width);
  w.height->number(cam.view_height);
  w.render_iterations->number(100000);  // the cloud's own points
  w.render->do_callback();
  ASSERT_TRUE(alerts.empty()) << alerts.front();
  EXPECT_FALSE(w.render_window->shown());
  EXPECT_EQ(std::system(("pngcheck -q " + file.string()).c_str()), 0);

  figures::test::Rgb16Image png = readPng16Rgb(file);
  ASSERT_FALSE(png.empty());
  const int pw = png.width, ph = png.height;
  ASSERT_EQ(pw, cam.view_width);
  ASSERT_EQ(ph, cam.view_height);
  const auto gl = read_view();  // bottom row first
  std::size_t both = 0, only_gl = 0, only_png = 0;
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      const std::size_t g = (static_cast<std::size_t>(y) * pw + x) * 3;
      const std::size_t p = (static_cast<std::size_t>(ph - 1 - y) * pw + x) * 3;
      const bool in_gl = gl[g] | gl[g + 1] | gl[g + 2];
      const bool in_png = png.samples[p] | png.samples[p + 1] | png.samples[p + 2];
      both += in_gl && in_png;
      only_gl += in_gl && !in_png;
      only_png += !in_gl && in_png;
    }
  ASSERT_GT(both, 1000u) << only_gl << " " << only_png;
  EXPECT_LT(only_gl + only_png, both / 50) << "the render frames the same points as the view";

  // A wider picture shows the same framing scaled by its height, with more space at the sides.
  w.width->number(cam.view_width * 2);
  w.height->number(cam.view_height);
  w.render->do_callback();
  png = readPng16Rgb(file);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(png.width, cam.view_width * 2);
}

TEST_F(Render, RefusalsShowAnAlertAndKeepTheWindowAndFile) {
  Widgets& w = widgets();
  TempDir dir;
  const fs::path file = dir.path() / "old.png";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("old", f);
    std::fclose(f);
  }
  w.render_view->do_callback();
  w.save_as->value(file.c_str());
  w.width->number(0);
  w.render->do_callback();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("Width and Height"), std::string::npos);
  EXPECT_TRUE(w.render_window->shown());
  EXPECT_EQ(fs::file_size(file), 3u);

  w.width->number(10);
  w.save_as->value((dir.path() / "missing" / "x.png").c_str());
  w.render->do_callback();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[1].rfind("Cannot create the file specified.\n", 0), 0u) << alerts[1];
  EXPECT_TRUE(w.render_window->shown());
}

TEST_F(Render, BrowseWaitsForTheChooserAndTakesItsFile) {
  Widgets& w = widgets();
  const std::string preset = w.save_as->value();
  EXPECT_NE(preset.find("attractor.png"), std::string::npos) << preset;
  static std::string picked;
  picked = (fs::temp_directory_path() / "picked.png").string();
  // The user types a name into the chooser and confirms while browse_cb waits in its nested loop.
  Fl::add_timeout(0.3, [](void*) {
    widgets().chooser->value(picked.c_str());
    widgets().chooser->hide();
  });
  w.render_view->do_callback();
  w.browse->do_callback();
  EXPECT_EQ(std::string(w.save_as->value()), picked);
}

// What the chooser proposes as it opens (browse waits for it in a loop of its own, which runs the idle
// callbacks); a chooser that the test's keys leave open is closed after 20 s, and the test fails.
std::string proposed;
bool chooser_left_open = false;
void read_proposal(void*) {
  static std::chrono::steady_clock::time_point open_since;
  Fl_File_Chooser* chooser = widgets().chooser;
  if (!chooser->shown()) return;
  if (proposed.empty()) {
    proposed = chooser->value() ? chooser->value() : "(none)";
    open_since = std::chrono::steady_clock::now();
  } else if (std::chrono::steady_clock::now() - open_since > std::chrono::seconds(20)) {
    chooser_left_open = true;
    chooser->hide();
  }
}

TEST_F(Render, TheChooserProposesTheFileTheFieldNames) {
  Widgets& w = widgets();
  TempDir dir;
  w.render_view->do_callback();
  ASSERT_TRUE(wait_until([&] { return w.render_window->visible() && fl_xid(w.render_window); }));
  for (const fs::path& typed : {dir.path() / "mine.png", dir.path() / "new folder" / "other.png"}) {
    w.save_as->value(typed.c_str());
    proposed.clear();
    Fl::add_idle(read_proposal);
    // "...", then Escape in the chooser once it is there
    ASSERT_TRUE(
        drive(click_on(w.browse) +
                  " && timeout 20 xdotool search --sync --onlyvisible --name '^Save as png$' windowfocus --sync %1"
                  " && xdotool key Escape",
              [&] { return !proposed.empty() && !w.chooser->shown(); }))
        << typed;
    Fl::remove_idle(read_proposal);
    ASSERT_FALSE(chooser_left_open);
    EXPECT_EQ(proposed, typed.string());
    EXPECT_EQ(std::string(w.save_as->value()), typed.string()) << "a cancelled chooser keeps the field";
  }
}

namespace {

// The cursor the server shows at the pointer.
struct PointerShape {
  int width = 0, height = 0, xhot = 0, yhot = 0;
  std::vector<unsigned long> pixels;
  bool operator==(const PointerShape&) const = default;
  // The busy cursor may be animated: its frames share their size and hot spot.
  bool same_kind(const PointerShape& o) const {
    return width == o.width && height == o.height && xhot == o.xhot && yhot == o.yhot;
  }
};

PointerShape cursor_shape() {
  PointerShape c;
  XSync(fl_display, False);
  if (XFixesCursorImage* image = XFixesGetCursorImage(fl_display)) {
    c = {image->width, image->height, image->xhot, image->yhot,
         std::vector<unsigned long>(image->pixels, image->pixels + image->width * image->height)};
    XFree(image);
  }
  return c;
}

// Columns of the progress bar's middle row that the server shows in the bar's blue.
int blue_columns_on_screen(Fl_Widget* bar) {
  XImage* row =
      XGetImage(fl_display, fl_xid(bar->window()), bar->x(), bar->y() + bar->h() / 2, bar->w(), 1, AllPlanes, ZPixmap);
  if (!row) return -1;
  int n = 0;
  for (int x = 0; x < bar->w(); ++x) {
    const unsigned long p = XGetPixel(row, x, 0);
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    n += b > r + 50 && b > g + 50;
  }
  XDestroyImage(row);
  return n;
}

// Types a whole new text into a field of the render settings, as a user selects it all and types.
::testing::AssertionResult retype(Fl_Input* field, const std::string& text) {
  if (!drive(click_on(field) + " key ctrl+a BackSpace", [field] { return *field->value() == 0; }))
    return ::testing::AssertionFailure() << "the field was not emptied";
  if (!text.empty() && !drive("type '" + text + "'", [field, text] { return text == field->value(); }))
    return ::testing::AssertionFailure() << "the field shows \"" << field->value() << "\"";
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(Render, EmptyOrNonNumericFieldsAreRefusedByNameAndTheFileKept) {
  Widgets& w = widgets();
  TempDir dir;
  const fs::path file = dir.path() / "old.png";
  std::ofstream(file) << "old picture";
  w.save_as->value(file.c_str());
  ASSERT_TRUE(drive(click_on(w.render_view), [] { return widgets().render_window->visible() != 0; }));
  ASSERT_EQ(run_pumping("xdotool windowfocus --sync " + xid_of(w.render_window)), 0);
  struct Case {
    NumberField* field;
    const char* typed;
    const char* label;
  } cases[] = {
      {w.render_iterations, "", "\"Iterations:\""},     // read as 0 it once wrote a black picture
      {w.render_iterations, "1,5", "\"Iterations:\""},  // the comma was dropped: 15
      {w.width, "abc", "\"Width:\""},
      {w.height, "  ", "\"Height:\""},
      {w.render_iterations, "2e", "\"Iterations:\""},
      {w.width, "6 4", "\"Width:\""},
  };
  for (const Case& c : cases) {
    w.width->number(64);
    w.height->number(48);
    w.render_iterations->number(20000);
    ASSERT_TRUE(retype(c.field, c.typed)) << c.typed;
    const std::size_t before = alerts.size();
    ASSERT_TRUE(drive(click_on(w.render), [before] { return alerts.size() > before; })) << c.typed;
    const std::string& alert = alerts.back();
    EXPECT_NE(alert.find(c.label), std::string::npos) << alert;
    if (*c.typed != ' ' && *c.typed) {
      EXPECT_NE(alert.find(std::string("\"") + c.typed + "\""), std::string::npos) << alert;
    }
    EXPECT_EQ(alert.find('\n'), std::string::npos) << "one line";
    EXPECT_TRUE(w.render_window->visible());
    EXPECT_EQ(file_text(file), "old picture") << c.typed;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1) << c.typed;
  }
  // Typed right, the same fields render: " 64" with a space and "2e4" are numbers.
  ASSERT_TRUE(retype(w.width, " 64"));
  ASSERT_TRUE(retype(w.render_iterations, "2e4"));
  ASSERT_TRUE(drive(click_on(w.render), [] { return !widgets().render_window->visible(); })) << alerts.back();
  const figures::test::Rgb16Image png = readPng16Rgb(file);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(png.width, 64);
  EXPECT_EQ(png.height, 48);
}

TEST_F(Render, AnUncreatableFileIsNamedWithItsReason) {
  // A missing folder and a folder in the target's place, typed into "Save as:": the alert keeps its
  // first line and names the file and the reason on the next.
  Widgets& w = widgets();
  TempDir dir;
  w.width->number(64);
  w.height->number(48);
  w.render_iterations->number(20000);
  ASSERT_TRUE(drive(click_on(w.render_view), [] { return widgets().render_window->visible() != 0; }));
  ASSERT_EQ(run_pumping("xdotool windowfocus --sync " + xid_of(w.render_window)), 0);
  const struct {
    std::string typed, reason;
  } cases[] = {
      {(dir.path() / "no such folder" / "x.png").string(), "No such file or directory"},
      {dir.path().string(), "Is a directory"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(retype(w.save_as, c.typed));
    const std::size_t before = alerts.size();
    ASSERT_TRUE(drive(click_on(w.render), [before] { return alerts.size() > before; })) << c.typed;
    EXPECT_EQ(alerts.back(), "Cannot create the file specified.\n'" + c.typed + "': " + c.reason);
    EXPECT_TRUE(w.render_window->visible());
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 0);
}

// Everything damaged that Kivrel reads, through the Render button: the fuzz regressions of the typed
// fields, sizes out of range and targets that cannot be written. Each is refused by an alert that names
// the field or the file and the reason; the old picture, the folder, the fields' texts, the set and the
// window stay as they were.
TEST_F(Render, DamagedInputsAreRefusedByNameAndReasonAndNothingIsLost) {
  Widgets& w = widgets();
  TempDir dir;
  const fs::path old = dir.path() / "old.png";
  std::ofstream(old) << "old picture";
  struct Case {
    std::string width, height, iterations, target;
    std::vector<std::string> named;  // the alert holds each
  };
  std::vector<Case> cases;
  for (const auto& entry : fs::directory_iterator(KIVREL_FIELD_REGRESSIONS)) {
    std::istringstream lines(file_text(entry.path()));
    Case c{"", "", "", old.string(), {}};
    std::getline(lines, c.width);
    std::getline(lines, c.height);
    std::getline(lines, c.iterations);
    cases.push_back(c);  // names a field: which one the loop below finds
  }
  ASSERT_FALSE(cases.empty());
  const std::string name_max = std::string(NAME_MAX + 1 - 4, 'n') + ".png";
  cases.insert(
      cases.end(),
      {
          {"0", "48", "20000", old.string(), {"Width and Height"}},
          {"64", "2000000", "20000", old.string(), {"Width and Height"}},
          {"64", "48", "-5", old.string(), {"Iterations"}},
          {"64", "48", "20000", (old / "x.png").string(), {"'" + (old / "x.png").string() + "'", "Not a directory"}},
          {"64", "48", "20000", dir.path().string(), {"'" + dir.path().string() + "'", "Is a directory"}},
          {"64", "48", "20000", (dir.path() / name_max).string(), {name_max + "'", "File name too long"}},
          {"64", "48", "20000", (dir.path() / "gone" / "x.png").string(), {"/gone/x.png'", "No such file"}},
          {"64", "48", "20000", "", {"\"Save as:\" field is empty"}},
      });
  ASSERT_TRUE(drive(click_on(w.render_view), [] { return widgets().render_window->visible() != 0; }));
  const Attractor set = attractor();
  for (Case& c : cases) {
    const std::string row = c.width + " / " + c.height + " / " + c.iterations + " -> " + c.target;
    if (c.named.empty()) {
      // a regression row names the first field that is no number, with the text typed there
      for (const auto& [label, text] :
           {std::pair{"Width:", c.width}, {"Height:", c.height}, {"Iterations:", c.iterations}}) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (text.empty() || *end || !std::isfinite(value)) {
          c.named = {std::string("\"") + label + "\" field"};
          break;
        }
      }
      ASSERT_FALSE(c.named.empty()) << row << ": a regression row of numbers";
    }
    w.width->value(c.width.c_str());
    w.height->value(c.height.c_str());
    w.render_iterations->value(c.iterations.c_str());
    w.save_as->value(c.target.c_str());
    const std::size_t before = alerts.size();
    ASSERT_TRUE(drive(click_on(w.render), [before] { return alerts.size() > before; })) << row;
    for (const std::string& part : c.named)
      EXPECT_NE(alerts.back().find(part), std::string::npos) << row << "\n" << alerts.back();
    EXPECT_TRUE(w.render_window->visible()) << row;
    EXPECT_EQ(file_text(old), "old picture") << row;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1) << row;
    EXPECT_EQ(std::string(w.width->value()) + w.height->value() + w.render_iterations->value() + w.save_as->value(),
              c.width + c.height + c.iterations + c.target)
        << row;
    EXPECT_EQ(attractor().params, set.params) << row;
  }
}

TEST_F(Render, AnInvalidAttractorIsRefusedBeforeRendering) {
  Widgets& w = widgets();
  TempDir dir;
  const fs::path file = dir.path() / "old.png";
  std::ofstream(file) << "old picture";
  w.save_as->value(file.c_str());
  w.width->number(64);
  w.height->number(48);
  // The user drags Lorenz's dT slider to its left end: a set that never moves, and the view turns grey.
  Fl_Value_Slider* dt = w.sliders[3];
  const std::string main_id = xid_of(w.main), y = std::to_string(dt->y() + dt->h() / 2);
  ASSERT_EQ(run_pumping("xdotool mousemove --window " + main_id + " " + std::to_string(dt->x() + dt->w() - 8) + " " +
                        y + " mousedown 1"),
            0);
  ASSERT_TRUE(drive("mousemove --window " + main_id + " " + std::to_string(dt->x() - 60) + " " + y,
                    [] { return !attractor().valid; }));
  ASSERT_EQ(run_pumping("xdotool mouseup 1"), 0);
  EXPECT_EQ(dt->value(), 0);
  const auto grey = read_view();
  EXPECT_NEAR(grey[grey.size() / 2], 0.3 * 255, 1);

  ASSERT_TRUE(drive(click_on(w.render_view), [] { return widgets().render_window->visible() != 0; }));
  ASSERT_TRUE(drive(click_on(w.render), [] { return !alerts.empty(); }));
  EXPECT_EQ(alerts[0], invalid_attractor_text);
  EXPECT_TRUE(w.render_window->visible());
  EXPECT_EQ(file_text(file), "old picture");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

TEST_F(Render, ShowsTheBusyCursorAndAProgressBarThatRepaints) {
  Widgets& w = widgets();
  TempDir dir;
  const fs::path file = dir.path() / "busy.png";
  w.save_as->value(file.c_str());
  w.render_iterations->number(40000000);  // a render of a second or more, threads and all
  ASSERT_TRUE(drive(click_on(w.render_view), [] { return widgets().render_window->visible() != 0; }));
  ASSERT_FALSE(w.progress->visible()) << "the bar shows only while rendering";
  // The pointer rests on "Render"; the cursor there, once the server has it, is the idle one.
  const std::string rid = xid_of(w.render_window);
  const std::string on_button =
      "mousemove --window " + rid + " " + std::to_string(w.render->x() + 10) + " " + std::to_string(w.render->y() + 10);
  ASSERT_EQ(run_pumping("xdotool " + on_button), 0);
  PointerShape idle;
  ASSERT_TRUE(wait_until([&] {
    Window root, child;
    int rx, ry, x, y;
    unsigned mask;
    XQueryPointer(fl_display, fl_xid(widgets().render_window), &root, &child, &rx, &ry, &x, &y, &mask);
    idle = cursor_shape();
    return x == w.render->x() + 10 && y == w.render->y() + 10;
  }));

  struct Sample {
    float value;
    int blue;
    PointerShape over_settings, over_view;
  };
  static std::vector<Sample> samples;
  samples.clear();
  // Every 20 ms, as far as the render lets the loop run: what the bar says, what the server shows of
  // it, and the cursor over both windows (the pointer visits the main window's view and comes back).
  static void (*sample_once)(void*) = nullptr;
  sample_once = [](void*) {
    Widgets& w = widgets();
    if (w.progress->visible()) {
      Window root, child;
      int rx, ry, x, y;
      unsigned mask;
      XQueryPointer(fl_display, fl_xid(w.render_window), &root, &child, &rx, &ry, &x, &y, &mask);
      Sample s{w.progress->value(), blue_columns_on_screen(w.progress), cursor_shape(), {}};
      XWarpPointer(fl_display, None, fl_xid(w.main), 0, 0, 0, 0, 600, 600);
      s.over_view = cursor_shape();
      XWarpPointer(fl_display, None, root, 0, 0, 0, 0, rx, ry);
      XSync(fl_display, False);
      samples.push_back(s);
    }
    Fl::repeat_timeout(0.02, sample_once);
  };
  Fl::add_timeout(0.02, sample_once);
  ASSERT_TRUE(drive("click 1", [] { return !widgets().render_window->visible(); }));
  Fl::remove_timeout(sample_once);
  ASSERT_TRUE(alerts.empty()) << alerts.front();

  ASSERT_GE(samples.size(), 3u) << "the window was serviced during the render";
  // The server may still be switching cursors when the render has just begun: the busy one is
  // checked from the first step of the bar on.
  for (const Sample& s : samples) {
    if (s.value == 0) continue;
    EXPECT_NE(s.over_settings, idle) << "busy cursor over the settings at " << s.value;
    EXPECT_TRUE(s.over_view.same_kind(s.over_settings)) << "and over the view at " << s.value;
  }
  for (std::size_t i = 1; i < samples.size(); ++i) EXPECT_GE(samples[i].value, samples[i - 1].value);
  EXPECT_LT(samples.front().value, 50);
  EXPECT_GT(samples.back().value, 50);
  // What the server shows grows with the value: the window was repainted, not only told.
  EXPECT_GT(samples.back().blue, samples.front().blue + 20) << samples.front().blue << " " << samples.back().blue;
  EXPECT_FALSE(w.progress->visible());
  const PointerShape busy = samples.back().over_settings;
  EXPECT_TRUE(wait_until([&] { return !cursor_shape().same_kind(busy); })) << "the busy cursor is gone";
  const figures::test::Rgb16Image png = readPng16Rgb(file);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(png.width, 1440);
}

TEST(Camera, SoftwareMatricesEqualTheOpenGLOnes) {
  widgets().view->make_current();
  Camera c = camera();
  c.rotation_x = 33;
  c.rotation_y = -71;
  c.pan_x = 12;
  c.pan_y = -7;
  c.zoom = 0.8f;
  c.centre = {1.5, -2, 30};
  for (bool persp : {false, true}) {
    c.perspective = persp;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (persp) {
      gluPerspective(100, static_cast<double>(c.view_width) / c.view_height, 0.1, 5000);
      glTranslatef(0, 0, -40 * c.fit_scale * c.zoom);
    } else {
      glOrtho(-(c.view_width / 2) * c.zoom, (c.view_width / 2) * c.zoom, -(c.view_height / 2) * c.zoom,
              (c.view_height / 2) * c.zoom, 1000, -1700);
    }
    double gl[16];
    glGetDoublev(GL_PROJECTION_MATRIX, gl);
    const Mat4 p = projection_matrix(c, c.view_width, c.view_height);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(gl[i], p.m[i], 1e-5 * (1 + std::fabs(p.m[i]))) << persp << " " << i;
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(c.zoom, c.zoom, c.zoom);
  glTranslatef(c.pan_x, -c.pan_y, 0);
  glScalef(c.fit_scale / c.zoom, c.fit_scale / c.zoom, c.fit_scale / c.zoom);
  glRotatef(c.rotation_x, 1, 0, 0);
  glRotatef(c.rotation_y, 0, 1, 0);
  glTranslated(-c.centre[0], -c.centre[1], -c.centre[2]);
  double gl[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, gl);
  const Mat4 m = modelview_matrix(c);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(gl[i], m.m[i], 1e-5 * (1 + std::fabs(m.m[i]))) << i;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no windows.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  show_alert = record_alert;
  ColorBox::choose = stub_chooser;
  search_clock = fixed_clock;
  char name[] = "kivrel";
  char* args[] = {name, nullptr};
  start(1, args);
  // Under load the windows may take a while to be mapped, and until then GL reads back nothing:
  // wait for the start-up attractor to reach the view rather than for a fixed time.
  const auto ready_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do pump(0.1);
  while (lit_count(read_view()) == 0 && std::chrono::steady_clock::now() < ready_by);
  pump(0.4);
  preset_save_as = widgets().save_as->value();
  if (const char* shot = std::getenv("KIVREL_GUI_SHOT")) {
    // For looking at the windows by hand: the panel on a gradient method, the render settings open.
    pristine = false;
    pick(widgets().method, kivrel::Circles);
    widgets().render_view->do_callback();
    pump(0.5);
    if (run_pumping(std::string("import -window root ") + shot) != 0)
      std::fprintf(stderr, "no picture of the screen\n");
    // Then the other tab, chosen by a click on it as a user would, with the render running.
    widgets().render_window->hide();
    run_pumping("xdotool mousemove --window " + xid_of(widgets().main) + " 870 20 click 1");
    pump(0.5);
    if (run_pumping(std::string("import -window root ") + shot + ".viewport.png") != 0)
      std::fprintf(stderr, "no picture of the screen\n");
  }
  return RUN_ALL_TESTS();
}
