// The program's own windows under the X server: start-up, panel, chips, view input, render.
#include <gtest/gtest.h>
#include <png.h>

#include "app.h"
#include "gui_support.h"
#include "png_readback.h"
#include "render.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>
#include <FL/glu.h>
#include <FL/glut.H>
#include <FL/x.H>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

using namespace kivrel;
using namespace kivrel::ui;
using kivrel::test::pump;
using kivrel::test::run_pumping;
using kivrel::test::read_png16;
using kivrel::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Each message that show_alert hands over is kept here, and nothing clears the list, so counts
// build up over the whole run: the Render tests that expect one, then two, entries, or none, rely
// on no earlier test having raised an alert.
std::vector<std::string> alerts;
// Installed as show_alert in main before start, so alerts raised during start-up are caught too;
// the text is copied into a std::string at once.
void record_alert(const char* text) { alerts.emplace_back(text); }

// The view's picture as OpenGL holds it: drawn into the back buffer and read back, rows bottom-up.
std::vector<unsigned char> read_view()
{
    auto* view = widgets().view;
    // The GL calls below act on whichever context is current, so the view's context has to be made
    // current first.
    view->make_current();
    // Drawing here, rather than waiting for the window to redraw, means the readback reflects
    // changes made just before the call.
    draw_scene();
    // Three bytes per pixel: the 740×680 start-up view gives 1,509,600 bytes.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(view->w()) * view->h() * 3);
    // With the default alignment of 4, each row would be padded to a multiple of 4 bytes and
    // overrun a buffer sized width×height×3 whenever width×3 is not a multiple of 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    // OpenGL's origin is the bottom-left corner, so the first row in rgb is the bottom of the
    // view.
    glReadPixels(0, 0, view->w(), view->h(), GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// Counts pixels with any non-zero channel, e.g. {0,0,0, 10,0,0} gives 1; this only separates drawn
// points from background while the background is black.
std::size_t lit_count(const std::vector<unsigned char>& rgb)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        n += (rgb[i] | rgb[i + 1] | rgb[i + 2]) != 0;
    return n;
}

// Setting the value alone runs no callback, so the chosen item's callback is then run with its own
// user data, as a menu selection would run it.
void pick(Fl_Choice* choice, int index)
{
    choice->value(index);
    const Fl_Menu_Item* item = choice->mvalue();
    item->do_callback(choice, item->user_data());
}

// Fl::event_button() reports e_keysym minus FL_Button, so setting e_keysym makes the chip's
// handler see this button as the one pressed, without a real X event.
void press_chip(ColorBox* chip, int button)
{
    Fl::e_keysym = FL_Button + button;
    chip->handle(FL_PUSH);
}

// The view's X window id in decimal, the form xdotool's --window option takes.
std::string view_id() { return std::to_string(fl_xid(widgets().view)); }

} // namespace

TEST(Startup, ShowsARandomLorenzFittedAndWhite)
{
    const Widgets& w = widgets();
    EXPECT_STREQ(w.type->text(), "Lorenz");
    EXPECT_STREQ(w.method->text(), "Basic");
    const Attractor& a = attractor();
    ASSERT_TRUE(a.valid) << "a Lorenz search practically always succeeds";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.sliders[i]->value(), a.params[i]);
    EXPECT_TRUE(w.sliders[3]->visible());
    EXPECT_FALSE(w.sliders[4]->visible());
    // 100,000 points with three coordinates each.
    ASSERT_EQ(vertices().size(), 3u * 100000);
    // Colours are four doubles (RGBA) per point; the step of 4×997 samples every 997th point and
    // checks it is white with alpha 0.4.
    for (std::size_t i = 0; i < colors().size(); i += 4 * 997)
        ASSERT_EQ((std::vector<double>(colors().begin() + i, colors().begin() + i + 4)),
                  (std::vector<double>{1, 1, 1, 0.4}));
    EXPECT_TRUE(camera().fitted);
    EXPECT_EQ(camera().view_width, 740);
    EXPECT_EQ(camera().view_height, 680);
    EXPECT_GT(lit_count(read_view()), 300u);
    // The render settings window stays hidden until render_view opens it.
    EXPECT_FALSE(w.render_window->shown());
}

TEST(Panel, TypeChoiceSetsTheSliders)
{
    struct Row {
        const char* label[5];
        double high[5];
        bool shown[5];
    };
    // One row per index of the type choice: the slider labels, maxima and visibility expected. A
    // hidden slider's label and maximum are not compared, hence the nullptr and 0 in the third
    // row.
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
            // Every slider, hidden or not, is reset to 0 whenever a system is chosen.
            EXPECT_EQ(w.sliders[i]->value(), 0);
            if (rows[t].shown[i]) {
                EXPECT_STREQ(w.sliders[i]->label(), rows[t].label[i]);
                EXPECT_EQ(w.sliders[i]->maximum(), rows[t].high[i]);
            }
        }
    }
    EXPECT_EQ(w.sliders[3]->minimum(), 0); // Pickover's D
    EXPECT_EQ(attractor().params, params) << "choosing a system changes only the sliders";
    // The attractor keeps type 0 (Lorenz) even though the choice now shows the last system; only a
    // new search takes the type.
    EXPECT_EQ(attractor().type, 0);
}

TEST(Panel, RandomAttractorDrawsANewSetOfTheChosenSystem)
{
    const Widgets& w = widgets();
    pick(w.type, 4); // Clifford
    const std::time_t first = std::time(nullptr);
    // Without waiting for the next second, the search could reseed with the same seed as an
    // earlier search in the same second and yield the same vertices, which would fail the
    // inequality below.
    while (std::time(nullptr) == first) // the search reseeds from the clock's seconds
        pump(0.05);
    const auto old_vertices = vertices();
    w.random->do_callback();
    const Attractor& a = attractor();
    EXPECT_EQ(a.type, 4);
    // Fitting the camera does not happen inside the callback; it happens later in the event loop,
    // so the pump below is needed before fitted can turn true.
    EXPECT_FALSE(camera().fitted);
    pump(0.3);
    // A search can fail, and then no fit happens, so only a valid result is held to the framing
    // checks.
    EXPECT_TRUE(camera().fitted || !a.valid);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.sliders[i]->value(), a.params[i]);
    EXPECT_NE(vertices(), old_vertices);
    if (a.valid) {
        EXPECT_GT(lit_count(read_view()), 1000u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(camera().centre[i], a.center[i]);
    }
}

TEST(Panel, FailingSliderTurnsTheViewGreyAndBackKeepsTheFraming)
{
    const Widgets& w = widgets();
    // Lets any pending fit finish, so the fit_scale recorded next is the settled one.
    pump(0.2);
    const float fit = camera().fit_scale;
    const double dt = w.sliders[3]->value();
    w.sliders[3]->value(0); // Lorenz with dT = 0 never moves
    w.sliders[3]->do_callback();
    EXPECT_FALSE(attractor().valid);
    const auto grey = read_view();
    // The background of an invalid attractor is 0.3 grey, i.e. 76.5 of 255, which a byte holds as
    // 76 or 77; the first pixel and the middle one are both checked.
    EXPECT_NEAR(grey[0], 0.3 * 255, 1);
    EXPECT_NEAR(grey[grey.size() / 2], 0.3 * 255, 1);
    w.sliders[3]->value(dt);
    w.sliders[3]->do_callback();
    EXPECT_TRUE(attractor().valid);
    EXPECT_GT(lit_count(read_view()), 300u);
    // Returning to a valid system keeps the old scale: the view is not refitted.
    EXPECT_EQ(camera().fit_scale, fit);
}

namespace {
// The colour the stub chooser reports next; starts as pure red.
unsigned char next_r = 255, next_g = 0, next_b = 0;
// Non-zero means the next dialog is confirmed; 0 simulates cancelling, which leaves r, g and b
// untouched.
int accept_next = 1;
// Stands in for the colour dialog so the chip tests need no user; it returns the accept flag just
// as the dialog returns whether a colour was chosen.
int stub_chooser(const char* title, unsigned char& r, unsigned char& g, unsigned char& b)
{
    EXPECT_STREQ(title, "Color chooser");
    if (accept_next) {
        r = next_r;
        g = next_g;
        b = next_b;
    }
    return accept_next;
}
} // namespace

TEST(Chips, MethodsChipsAndTheStopList)
{
    // Every later chip press goes through stub_chooser instead of a real dialog.
    ColorBox::choose = stub_chooser;
    Widgets& w = widgets();
    ColorBox** chip = w.chips;
    const std::vector<Rgb> just_white{white};

    pick(w.method, kivrel::Depth);
    EXPECT_STREQ(chip[0]->label(), "Gradient:");
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(chip[i]->visible());
    // Under Depth, the first gradient chip starts set, locked and unlabelled, while the chips
    // after it start unset.
    EXPECT_TRUE(chip[1]->set);
    EXPECT_TRUE(chip[1]->locked);
    EXPECT_STREQ(chip[1]->label(), "");
    EXPECT_FALSE(chip[2]->set);
    EXPECT_TRUE(w.gamma->visible());
    EXPECT_FALSE(w.radius1->visible());
    EXPECT_EQ(stops, just_white) << "a method change does not rebuild the stops";

    press_chip(chip[2], FL_LEFT_MOUSE); // red
    EXPECT_TRUE(chip[2]->set);
    EXPECT_EQ(chip[2]->color(), fl_rgb_color(255, 0, 0));
    // Stops list the set chips in order and skip unset ones: chip 0 (white), chip 1 (white), chip
    // 2 (red).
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
    // The cancelled chip 4 joins as white; chip 3 is still unset and left out.
    EXPECT_EQ(stops, (std::vector<Rgb>{white, white, {255, 0, 0}, white}));

    pick(w.method, kivrel::Circles);
    EXPECT_FALSE(chip[1]->locked);
    EXPECT_TRUE(w.radius1->visible());
    EXPECT_STREQ(w.radius1->label(), "Radius1:");
    pick(w.method, kivrel::Squares);
    EXPECT_STREQ(w.radius2->label(), "Side2:");
    // Under Squares, chip 1 is no longer locked, so the right button clears it.
    press_chip(chip[1], FL_RIGHT_MOUSE); // unlocked now: cleared, and its callback rebuilds
    EXPECT_FALSE(chip[1]->set);
    EXPECT_STREQ(chip[1]->label(), "X");
    // With chip 1 cleared, its white drops out: chip 0 white, chip 2 red, chip 4 white.
    EXPECT_EQ(stops, (std::vector<Rgb>{white, {255, 0, 0}, white}));

    // Black comes out as the toolkit's black.
    next_r = next_g = next_b = 0;
    press_chip(chip[4], FL_LEFT_MOUSE);
    // The stub now reports 0,0,0 and the chip must hold FL_BLACK.
    EXPECT_EQ(chip[4]->color(), FL_BLACK);

    pick(w.method, kivrel::Basic);
    EXPECT_STREQ(chip[0]->label(), "Color:");
    EXPECT_FALSE(w.gamma->visible());
    for (int i = 1; i < 6; ++i)
        EXPECT_FALSE(chip[i]->visible());
    next_r = 0, next_g = 0, next_b = 255;
    press_chip(chip[0], FL_LEFT_MOUSE);
    // Basic hides chips 1 to 5, so only chip 0 (now blue) makes a stop, even though several of
    // them are still set.
    EXPECT_EQ(stops, (std::vector<Rgb>{{0, 0, 255}})) << "hidden chips no longer count";
    // The first point's colour is blue on a 0 to 1 scale: red 0, blue 1.
    EXPECT_EQ(colors()[2], 1.0);
    EXPECT_EQ(colors()[0], 0.0);
    EXPECT_NE(colors(), depth_colours);
    EXPECT_STREQ(chip[0]->label(), "Color:");
}

TEST(View, KeysAndMouseTurnPanAndZoom)
{
    const std::string id = view_id();
    const std::string main_id = std::to_string(fl_xid(widgets().main));
    Camera& cam = camera();
    pump(0.3);
    // A click gives the view the keyboard focus.
    ASSERT_EQ(run_pumping("xdotool windowfocus --sync " + main_id + " mousemove --window " + id +
                          " 300 300 click 1"),
              0);
    const auto before = read_view();
    const float rx = cam.rotation_x, ry = cam.rotation_y, zoom = cam.zoom;
    ASSERT_EQ(run_pumping("xdotool key Left Left Up"), 0);
    // Two Left presses add 4 to rotation_y, i.e. 2 degrees per press; one Up adds 2 to rotation_x.
    EXPECT_FLOAT_EQ(cam.rotation_y, ry + 4);
    EXPECT_FLOAT_EQ(cam.rotation_x, rx + 2);
    EXPECT_NE(read_view(), before);
    ASSERT_EQ(run_pumping("xdotool key Right Right Down"), 0);
    EXPECT_FLOAT_EQ(cam.rotation_y, ry);

    ASSERT_EQ(run_pumping("xdotool key plus plus minus a A"), 0);
    // Only the combined effect of the five keys is checked: zoom ends 0.03 lower.
    EXPECT_FLOAT_EQ(cam.zoom, zoom - 0.03f);
    ASSERT_EQ(run_pumping("xdotool key p"), 0);
    // Lower-case p turns perspective on and upper-case O turns it off again, and the checkbox
    // follows the keys.
    EXPECT_TRUE(widgets().perspective->value());
    EXPECT_GT(lit_count(read_view()), 100u);
    ASSERT_EQ(run_pumping("xdotool key O"), 0);
    EXPECT_FALSE(widgets().perspective->value());

    // FLTK delivers a pointer motion only once its loop runs, so the drags pause between steps.
    // Left drag pans by the pointer's travel (y downwards).
    const float px = cam.pan_x, py = cam.pan_y;
    ASSERT_EQ(run_pumping("xdotool mousemove --window " + id + " 200 200 mousedown 1 mousemove --window " + id +
                          " 230 210 sleep 0.1 mousemove --window " + id + " 250 240 sleep 0.1 mouseup 1"),
              0);
    // The pointer travels from 200,200 via 230,210 to 250,240, i.e. 50 right and 40 down; pan
    // follows that exactly, and the two steps add up.
    EXPECT_FLOAT_EQ(cam.pan_x, px + 50);
    EXPECT_FLOAT_EQ(cam.pan_y, py + 40);

    // Middle drag turns, one degree per pixel.
    const float rx2 = cam.rotation_x, ry2 = cam.rotation_y;
    ASSERT_EQ(run_pumping("xdotool mousemove --window " + id + " 200 200 mousedown 2 mousemove --window " + id +
                          " 215 190 sleep 0.1 mouseup 2"),
              0);
    // 15 pixels right adds 15 to rotation_y; 10 pixels up (200 to 190) subtracts 10 from
    // rotation_x.
    EXPECT_FLOAT_EQ(cam.rotation_y, ry2 + 15);
    EXPECT_FLOAT_EQ(cam.rotation_x, rx2 - 10);

    // Right drag: vertical motion does nothing, each horizontal step 0.02 whatever its length.
    const float z2 = cam.zoom;
    ASSERT_EQ(run_pumping("xdotool mousemove --window " + id + " 200 200 mousedown 3 mousemove --window " + id +
                          " 200 260 sleep 0.1 mouseup 3"),
              0);
    EXPECT_FLOAT_EQ(cam.zoom, z2);
    ASSERT_EQ(run_pumping("xdotool mousemove --window " + id + " 200 200 mousedown 3 mousemove --window " + id +
                          " 290 200 sleep 0.1 mousemove --window " + id + " 291 200 sleep 0.1 mouseup 3"),
              0);
    // Steps of 90 pixels and of 1 pixel each add the same 0.02.
    EXPECT_FLOAT_EQ(cam.zoom, z2 + 0.02f + 0.02f);
}

TEST(View, ThirtyFivePlusPressesStopAtZeroAndDrawNothing)
{
    Camera& cam = camera();
    const std::string id = view_id(), main_id = std::to_string(fl_xid(widgets().main));
    // Repeats the focus click, since this test does not rely on the focus the previous test gave.
    ASSERT_EQ(run_pumping("xdotool windowfocus --sync " + main_id + " mousemove --window " + id + " 300 300 click 1"), 0);
    std::string keys = "xdotool key";
    // 36 presses are enough to drive zoom down to its floor; it stops at 0 instead of going
    // negative.
    for (int i = 0; i < 36; ++i)
        keys += " plus";
    ASSERT_EQ(run_pumping(keys), 0);
    EXPECT_EQ(cam.zoom, 0);
    EXPECT_EQ(lit_count(read_view()), 0u);

    // The render of the same camera refuses the unprojectable points: a black picture, no crash.
    TempDir dir;
    // A small 64×48 render with 20,000 iterations is enough to show whether any point lands.
    widgets().save_as->value((dir.path / "zero.png").c_str());
    widgets().width->value(64);
    widgets().height->value(48);
    widgets().render_iterations->value(20000);
    widgets().render->do_callback();
    int w = 0, h = 0;
    std::vector<std::uint16_t> s;
    // The render writes 16-bit RGB; every sample must be 0.
    ASSERT_TRUE(read_png16(dir.path / "zero.png", w, h, s));
    for (auto v : s)
        ASSERT_EQ(v, 0);
}

TEST(Render, PictureMatchesTheViewAndPassesPngcheck)
{
    Widgets& w = widgets();
    Camera& cam = camera();
    cam.rotation_x = 25;
    cam.rotation_y = -40;
    cam.pan_x = 30;
    cam.zoom = 1.2f;
    TempDir dir;
    const fs::path file = dir.path / "view.png";
    w.render_view->do_callback();
    pump(0.2);
    EXPECT_TRUE(w.render_window->shown());
    w.save_as->value(file.c_str());
    w.width->value(cam.view_width);
    w.height->value(cam.view_height);
    // The same number of points as the view holds, so both pictures cover the same points.
    w.render_iterations->value(100000); // the cloud's own points
    w.render->do_callback();
    ASSERT_TRUE(alerts.empty()) << alerts.front();
    // A successful render closes the settings window.
    EXPECT_FALSE(w.render_window->shown());
    // pngcheck exits with 0 only when it finds no error in the file.
    EXPECT_EQ(std::system(("pngcheck -q " + file.string()).c_str()), 0);

    int pw = 0, ph = 0;
    std::vector<std::uint16_t> png;
    ASSERT_TRUE(read_png16(file, pw, ph, png));
    ASSERT_EQ(pw, cam.view_width);
    ASSERT_EQ(ph, cam.view_height);
    const auto gl = read_view(); // bottom row first
    std::size_t both = 0, only_gl = 0, only_png = 0;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            // GL rows run bottom-up, while PNG rows run top-down, so the PNG index flips the row:
            // y = 0 in GL matches row ph − 1 in the PNG.
            const std::size_t g = (static_cast<std::size_t>(y) * pw + x) * 3;
            const std::size_t p = (static_cast<std::size_t>(ph - 1 - y) * pw + x) * 3;
            const bool in_gl = gl[g] | gl[g + 1] | gl[g + 2];
            const bool in_png = png[p] | png[p + 1] | png[p + 2];
            both += in_gl && in_png;
            only_gl += in_gl && !in_png;
            only_png += !in_gl && in_png;
        }
    ASSERT_GT(both, 1000u) << only_gl << " " << only_png;
    // Pixels lit in only one picture must be fewer than 2% of those lit in both, e.g. under 40
    // when 2,000 agree.
    EXPECT_LT(only_gl + only_png, both / 50) << "the render frames the same points as the view";

    // A wider picture shows the same framing scaled by its height, with more space at the sides.
    w.width->value(cam.view_width * 2);
    w.height->value(cam.view_height);
    w.render->do_callback();
    ASSERT_TRUE(read_png16(file, pw, ph, png));
    // Only the width is checked for the wider picture.
    EXPECT_EQ(pw, cam.view_width * 2);
}

TEST(Render, RefusalsShowAnAlertAndKeepTheWindowAndFile)
{
    Widgets& w = widgets();
    TempDir dir;
    const fs::path file = dir.path / "old.png";
    { std::FILE* f = std::fopen(file.c_str(), "w"); std::fputs("old", f); std::fclose(f); }
    w.render_view->do_callback();
    w.save_as->value(file.c_str());
    // Width 0 is refused with an alert before the file is touched.
    w.width->value(0);
    w.render->do_callback();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Width and Height"), std::string::npos);
    EXPECT_TRUE(w.render_window->shown());
    EXPECT_EQ(fs::file_size(file), 3u);

    w.width->value(10);
    // The folder does not exist, so the file cannot be opened for writing.
    w.save_as->value((dir.path / "missing" / "x.png").c_str());
    w.render->do_callback();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1], "Cannot create the file specified.");
    EXPECT_TRUE(w.render_window->shown());
}

TEST(Render, BrowseWaitsForTheChooserAndTakesItsFile)
{
    Widgets& w = widgets();
    const std::string preset = w.save_as->value();
    EXPECT_NE(preset.find("attractor.png"), std::string::npos) << preset;
    // A static is reachable from a lambda without captures, which is what lets the lambda convert
    // to the plain function pointer Fl::add_timeout needs.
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

TEST(Camera, SoftwareMatricesEqualTheOpenGLOnes)
{
    widgets().view->make_current();
    // A copy, so the shared camera used by the other tests stays untouched.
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
            // 100° vertical field of view, near plane 0.1, far plane 5000, then the scene is
            // pushed back by 40 × fit_scale × zoom.
            gluPerspective(100, static_cast<double>(c.view_width) / c.view_height, 0.1, 5000);
            glTranslatef(0, 0, -40 * c.fit_scale * c.zoom);
        } else {
            // view_width / 2 is integer division, e.g. 740 / 2 = 370, times zoom 0.8 gives ±296.
            // Near 1000 and far −1700 are the values the software matrix must reproduce.
            glOrtho(-(c.view_width / 2) * c.zoom, (c.view_width / 2) * c.zoom, -(c.view_height / 2) * c.zoom,
                    (c.view_height / 2) * c.zoom, 1000, -1700);
        }
        double gl[16];
        glGetDoublev(GL_PROJECTION_MATRIX, gl);
        const Mat4 p = projection_matrix(c, c.view_width, c.view_height);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(gl[i], p.m[i], 1e-5 * (1 + std::fabs(p.m[i]))) << persp << " " << i;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Pan is applied under zoom but before the fit_scale / zoom scale, so points end up scaled by
    // fit_scale alone, while the pan of 12, −7 becomes 9.6, 5.6 at zoom 0.8.
    glScalef(c.zoom, c.zoom, c.zoom);
    glTranslatef(c.pan_x, -c.pan_y, 0);
    glScalef(c.fit_scale / c.zoom, c.fit_scale / c.zoom, c.fit_scale / c.zoom);
    glRotatef(c.rotation_x, 1, 0, 0);
    glRotatef(c.rotation_y, 0, 1, 0);
    // The cloud's centre is moved to the origin first, so the rotations above turn it about its
    // own centre.
    glTranslated(-c.centre[0], -c.centre[1], -c.centre[2]);
    double gl[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, gl);
    const Mat4 m = modelview_matrix(c);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(gl[i], m.m[i], 1e-5 * (1 + std::fabs(m.m[i]))) << i;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no windows.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    show_alert = record_alert;
    // A writable array, because the argument vector is char**, not const char**.
    char name[] = "kivrel";
    char* args[] = {name, nullptr};
    start(1, args);
    // Under load the windows may take a while to be mapped, and until then GL reads back nothing:
    // wait for the start-up attractor to reach the view rather than for a fixed time.
    const auto ready_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls in 0.1 s steps for up to 20 seconds until the view shows lit pixels.
    do
        pump(0.1);
    while (lit_count(read_view()) == 0 && std::chrono::steady_clock::now() < ready_by);
    pump(0.4);
    // When the variable is set, its value is the file into which ImageMagick's import saves a
    // capture of the whole screen.
    if (const char* shot = std::getenv("KIVREL_GUI_SHOT")) {
        // For looking at the windows by hand: the panel on a gradient method, the render settings open.
        pick(widgets().method, kivrel::Circles);
        widgets().render_window->position(300, 200);
        widgets().render_view->do_callback();
        pump(0.5);
        std::system((std::string("import -window root ") + shot).c_str());
    }
    return RUN_ALL_TESTS();
}
