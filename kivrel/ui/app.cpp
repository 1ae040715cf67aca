// The program's windows on FLTK and OpenGL: the side panel, the attractor view and the render settings.
// Sections, in order:
//   state and helpers      the widgets, camera and record; the toolkit's settings kept in the config folder
//   side panel callbacks   type, parameters, search, method, colour chips, render settings
//   OpenGL view callbacks  drawing, reshaping, keys and mouse
//   construction           the windows and widgets, and start()
#include "kivrel/ui/app.h"
#include "archive/atomic_save.h"
#include "errors/error.h"
#include "figures/program_icon.h"
#include "kivrel/render.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_Preferences.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Window.H>
#include <FL/filename.H>
#include <FL/fl_ask.H>
#include <FL/gl.h>
#include <FL/glut.H>
#include <FL/x.H>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivrel::ui {

namespace {

Widgets w;
Camera cam;
Attractor record;
std::vector<double> cloud_vertices;
std::vector<double> cloud_colors;

// A window the program opens stands over the middle of the main window, not where the pointer or the
// window manager would put it.
void place_over_main(Fl_Window* window) {
  window->position(w.main->x() + (w.main->w() - window->w()) / 2, w.main->y() + (w.main->h() - window->h()) / 2);
}

void toolkit_alert(const char* text) {
  // the toolkit's one message window (made by this first call); fl_alert keeps its position
  place_over_main(fl_message_icon()->window());
  fl_alert("%s", text);
}

// FLTK 1.3 keeps the file chooser's settings in one Fl_Preferences that the first chooser makes
// under ~/.fltk (written at once, since the chooser stores its preview switch as it opens), and
// Fl::option() reads the toolkit's options from /etc/fltk and ~/.fltk the first time a widget asks,
// writing both files back with an empty group. Neither has a call to place it elsewhere: the members
// are private statics, which an explicit instantiation may name; the friends below hand them out.
Fl_Preferences*& chooser_prefs();
unsigned char* toolkit_options();
unsigned char& toolkit_options_read();
template <Fl_Preferences** Prefs, unsigned char (*Options)[Fl::OPTION_LAST], unsigned char* Read>
struct ToolkitSettings {
  friend Fl_Preferences*& chooser_prefs() { return *Prefs; }
  friend unsigned char* toolkit_options() { return *Options; }
  friend unsigned char& toolkit_options_read() { return *Read; }
};
template struct ToolkitSettings<&Fl_File_Chooser::prefs_, &Fl::options_, &Fl::options_read_>;

// The toolkit's options as Fl::option() would find them (its defaults, then the system's and the
// user's files where they set a value), read without writing either file.
void read_toolkit_options() {
  static const struct {
    Fl::Fl_Option option;
    const char* key;
    int fallback;
  } kOptions[] = {{Fl::OPTION_ARROW_FOCUS, "ArrowFocus", 0},
                  {Fl::OPTION_VISIBLE_FOCUS, "VisibleFocus", 1},
                  {Fl::OPTION_DND_TEXT, "DNDText", 1},
                  {Fl::OPTION_SHOW_TOOLTIPS, "ShowTooltips", 1},
                  {Fl::OPTION_FNFC_USES_GTK, "FNFCUsesGTK", 1}};
  for (const auto& o : kOptions) toolkit_options()[o.option] = o.fallback;
  for (Fl_Preferences::Root root : {Fl_Preferences::SYSTEM, Fl_Preferences::USER}) {
    Fl_Preferences file(root, "fltk.org", "fltk");
    // a group opened by its name marks the file changed even when it is there; by its index it does not
    for (int i = 0; i < file.groups(); ++i) {
      if (std::strcmp(file.group(i), "options") != 0) continue;
      Fl_Preferences group(file, i);
      for (const auto& o : kOptions) {
        int value = -1;
        group.get(o.key, value, -1);
        if (value >= 0) toolkit_options()[o.option] = value;
      }
    }
  }
  toolkit_options_read() = 1;
}

// $XDG_CONFIG_HOME/kivrel ($HOME/.config/kivrel when unset or not absolute); empty without either.
std::string config_dir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/kivrel";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/kivrel";
  return {};
}

// Every top-level window, the toolkit's dialogs too, carries the class the desktop entry names, "kivrel"
// as instance and class (FLTK capitalises the class). Set from a check, which the loop runs before it
// sends a new window's mapping on, so a window manager finds the class when it takes the window (but
// for the file chooser, whose show sends it at once: a manager that reads the class only then sees
// FLTK's; the property itself is right).
void name_window_classes(void*) {
  static std::vector<Window> named;
  std::vector<Window> shown;
  for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) {
    if (window->parent() || !fl_xid(window)) continue;
    const Window xid = fl_xid(window);
    if (std::find(named.begin(), named.end(), xid) == named.end()) {
      char name[] = "kivrel";
      XClassHint hint{name, name};
      XSetClassHint(fl_display, xid, &hint);
    }
    shown.push_back(xid);
  }
  named.swap(shown);
}

// Before any widget asks for an option and before the first chooser is made.
void keep_toolkit_settings_in_config_dir() {
  if (!toolkit_options_read()) read_toolkit_options();
  const std::string dir = config_dir();
  if (!chooser_prefs() && !dir.empty()) chooser_prefs() = new Fl_Preferences(dir.c_str(), "fltk.org", "filechooser");
}

void redraw_view() {
  if (w.view) w.view->redraw();
}

void load_projection(int width, int height) {
  cam.perspective = w.perspective && w.perspective->value();
  const Mat4 p = projection_matrix(cam, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(p.m.data());
  glMatrixMode(GL_MODELVIEW);
}

void load_modelview() {
  const Mat4 m = modelview_matrix(cam);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(m.m.data());
}

// --- side panel callbacks -------------------------------------------------------------------

struct SliderSetup {
  const char* label;
  double low, high;
};

void type_cb(Fl_Widget*, void* data) {
  const long index = reinterpret_cast<long>(data);
  static const SliderSetup table[system_count][4] = {
      {{"A:", 0, 20}, {"B:", 0, 20}, {"C:", 0, 20}, {"dT:", 0, 0.5}},
      {{"A:", 0, 10}, {"B:", 0, 10}, {"F:", 0, 10}, {"G:", 0, 10}},
      {{"P0:", 0, 2}, {"P1:", 0, 2}, {"P2:", 0, 2}, {nullptr, 0, 0}},
      {{"A:", -3, 3}, {"B:", 0, 3}, {"C:", -3, 3}, {"D:", 0, 3}},
      {{"A:", -2, 2}, {"B:", -2, 2}, {"C:", -2, 2}, {"D:", 0, 2}},
      {{"A:", 0, 10}, {"B:", 0, 10}, {"C:", 0, 10}, {"D:", 0, 10}},
  };
  for (auto* s : w.sliders) s->value(0);
  if (index < 0 || index >= system_count) return;
  for (int i = 0; i < 4; ++i) {
    const SliderSetup& s = table[index][i];
    if (!s.label) {
      w.sliders[i]->hide();
      continue;
    }
    w.sliders[i]->label(s.label);
    w.sliders[i]->bounds(s.low, s.high);
    w.sliders[i]->show();
  }
  if (index == 1) w.sliders[4]->show();
  else w.sliders[4]->hide();
  w.main->redraw();
}

void random_cb(Fl_Widget*, void*) { random_attractor(); }

void slider_cb(Fl_Widget*, void*) {
  record.params.clear();
  for (auto* s : w.sliders) record.params.push_back(s->value());
  test_attractor(record);
  cam.centre = record.center;
  rebuild_cloud();
  redraw_view();
}

void colorbox_cb(Fl_Widget*, void*) {
  stops.clear();
  for (auto* chip : w.chips)
    if (chip->visible() && chip->set) stops.push_back({chip->r, chip->g, chip->b});
  rebuild_cloud();
}

void make_chip2_set() {
  if (w.chips[1]->set) return;
  if (!w.chips[0]->set) w.chips[0]->mark_set();
  w.chips[1]->mark_set();
}

void colouring_choice_cb(Fl_Widget*, void* data) {
  const long index = reinterpret_cast<long>(data);
  auto show = [](Fl_Widget* widget, bool on) { on ? widget->show() : widget->hide(); };
  const bool outlines = index == Circles || index == Squares;
  const bool gradient = index >= Depth;
  show(w.radius1, outlines);
  show(w.radius2, outlines);
  show(w.gamma, index != Basic);
  w.chips[0]->show();
  w.chips[0]->label(gradient ? "Gradient:" : "Color:");
  if (!gradient) w.chips[1]->locked = false;
  else if (!outlines) {
    make_chip2_set();
    w.chips[1]->locked = true;
  } else {
    w.chips[1]->locked = false;
    make_chip2_set();
  }
  for (int i = 1; i < 6; ++i) show(w.chips[i], gradient);
  if (index == Circles) {
    w.radius1->label("Radius1:");
    w.radius2->label("Radius2:");
  } else if (index == Squares) {
    w.radius1->label("Side1:");
    w.radius2->label("Side2:");
  }
  rebuild_cloud();
  w.main->redraw();
}

void rebuild_cb(Fl_Widget*, void*) { rebuild_cloud(); }
void redraw_view_cb(Fl_Widget*, void*) { redraw_view(); }
void render_view_cb(Fl_Widget*, void*) {
  if (!w.render_window->shown()) place_over_main(w.render_window);
  w.render_window->show();
}

// The program ends with its main window, whatever else is open.
void main_window_cb(Fl_Widget*, void*) {
  while (Fl_Window* open = Fl::first_window()) open->hide();
}

void browse_cb(Fl_Widget*, void*) {
  // the chooser proposes the file the field names
  if (const char* typed = w.save_as->value(); typed && *typed) w.chooser->value(typed);
  w.chooser->show();
  while (w.chooser->shown()) Fl::wait();
  if (w.chooser->count() > 0 && w.chooser->value(1)) w.save_as->value(w.chooser->value(1));
}

// While a render runs the program only repaints: input is dropped (a second render, a panel change
// or a key that ends the program mid-write must not get in), the cursor is the busy one and the
// progress bar advances.
bool rendering = false;
Fl_Event_Dispatch idle_dispatch = nullptr;
std::chrono::steady_clock::time_point last_progress;

int busy_dispatch(int event, Fl_Window* window) {
  switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_ENTER:
    case FL_LEAVE:
    case FL_DRAG:
    case FL_KEYDOWN:
    case FL_KEYUP:
    case FL_CLOSE:
    case FL_MOVE:
    case FL_SHORTCUT:
    case FL_MOUSEWHEEL:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_LEAVE:
    case FL_DND_RELEASE:
    case FL_PASTE: return 1;
    default: return idle_dispatch ? idle_dispatch(event, window) : Fl::handle_(event, window);
  }
}

void show_progress(double share) {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_progress < std::chrono::milliseconds(50)) return;
  last_progress = now;
  w.progress->value(static_cast<float>(std::min(share, 1.0) * 100));
  // Drawn at once: the render may hold the loop for a while after the last chunk is stepped, and
  // the bar must show the value it was given, not the one of the check before.
  Fl::flush();
  Fl::check();
}

struct BusyWindows {
  BusyWindows() {
    rendering = true;
    idle_dispatch = Fl::event_dispatch();
    Fl::event_dispatch(busy_dispatch);
    w.main->cursor(FL_CURSOR_WAIT);
    w.render_window->cursor(FL_CURSOR_WAIT);
    w.progress->value(0);
    w.progress->show();
    last_progress = std::chrono::steady_clock::now();
    Fl::check();
  }
  ~BusyWindows() {
    w.progress->hide();
    w.main->cursor(FL_CURSOR_DEFAULT);
    w.render_window->cursor(FL_CURSOR_DEFAULT);
    Fl::event_dispatch(idle_dispatch);
    rendering = false;
  }
};

void render_cb(Fl_Widget*, void*) {
  if (rendering) return;
  double width = 0, height = 0, iterations = 0;
  try {
    read_render_fields(w.width->value(), w.height->value(), w.render_iterations->value(), width, height, iterations);
  } catch (const figures::Error& e) {
    show_alert(figures::userMessage(e).c_str());
    return;
  }
  RenderSettings s;
  s.method = w.method->value();
  s.gamma = w.gamma->value();
  s.radius1 = static_cast<int>(w.radius1->value());
  s.radius2 = static_cast<int>(w.radius2->value());
  s.progress = show_progress;
  cam.perspective = w.perspective->value();
  std::optional<std::string> refusal;  // the alert's text when the render fails
  {
    BusyWindows busy;
    try {
      render_to_file(w.save_as->value() ? w.save_as->value() : "", width, height, iterations, cam, record, s);
    } catch (const figures::Error& e) {
      refusal = figures::userMessage(e);
    }
  }
  redraw_view();
  if (refusal) {
    show_alert(refusal->c_str());
    return;
  }
  w.render_window->hide();
}

// --- OpenGL view callbacks ------------------------------------------------------------------

void display_cb() {
  draw_scene();
  glutSwapBuffers();
}

void reshape_cb(int width, int height) {
  glViewport(0, 0, width, height);
  cam.view_width = width;
  cam.view_height = height;
  load_projection(width, height);
}

void keyboard_cb(unsigned char key, int, int) {
  if (key >= 'B' && key <= 'Z') key = static_cast<unsigned char>(key - 'A' + 'a');
  switch (key) {
    case 27:
    case 'q':
    case 'x': std::exit(0);
    case '+':
      cam.zoom = cam.zoom > 0 ? cam.zoom - 0.03f : 0.0f;
      redraw_view();
      break;
    case '-':
      cam.zoom += 0.03f;
      redraw_view();
      break;
    case 'o':
      w.perspective->value(0);
      redraw_view();
      break;
    case 'p':
      w.perspective->value(1);
      redraw_view();
      break;
    default: break;
  }
}

void special_cb(int key, int, int) {
  switch (key) {
    case GLUT_KEY_LEFT: cam.rotation_y += 2; break;
    case GLUT_KEY_RIGHT: cam.rotation_y -= 2; break;
    case GLUT_KEY_UP: cam.rotation_x += 2; break;
    case GLUT_KEY_DOWN: cam.rotation_x -= 2; break;
    default: break;
  }
  redraw_view();
}

float last_x = 0, last_y = 0;
bool pan_drag = false, rotate_drag = false, zoom_drag = false;

void mouse_cb(int button, int state, int x, int y) {
  last_x = static_cast<float>(x);
  last_y = static_cast<float>(y);
  const bool down = state == GLUT_DOWN;
  if (button == GLUT_LEFT_BUTTON) pan_drag = down;
  else if (button == GLUT_MIDDLE_BUTTON) rotate_drag = down;
  else if (button == GLUT_RIGHT_BUTTON) zoom_drag = down;
}

void motion_cb(int xi, int yi) {
  const float x = static_cast<float>(xi), y = static_cast<float>(yi);
  if (pan_drag) {
    cam.pan_x += x - last_x;
    cam.pan_y += y - last_y;
    last_x = x;
    last_y = y;
    redraw_view();
  }
  if (rotate_drag) {
    cam.rotation_y += x - last_x;
    cam.rotation_x += y - last_y;
    last_x = x;
    last_y = y;
    redraw_view();
  }
  if (zoom_drag) {
    if (x > last_x) cam.zoom += 0.02f;
    if (x < last_x) cam.zoom -= 0.02f;
    last_x = x;
    last_y = y;
    redraw_view();
  }
}

// --- construction ---------------------------------------------------------------------------

Fl_Spinner* spinner(int x, int y, int ww, int hh, const char* label, double value, double low, double high,
                    double step) {
  auto* s = new Fl_Spinner(x, y, ww, hh, label);
  s->range(low, high);
  s->step(step);
  s->value(value);
  s->format("%g");
  s->align(FL_ALIGN_LEFT);
  return s;
}

void build_panel() {
  const int W = 1000, H = 700;

  // The labelled column starts far enough in that the longest labels ("Gradient:", "Iterations:")
  // stay inside the tab's frame in the toolkit's font; the right edges stay where they were.
  const int col = W - 160, col_w = 140;
  const int view_col = W - 155, view_col_w = 135;

  auto* attractor_tab = new Fl_Group(W - 240, 30, 230, H - 20, "Attractor");
  w.type = new Fl_Choice(col, 55, col_w, 25, "Type:");
  w.random = new Fl_Button(col, 85, col_w, 25, "Random attractor");
  w.random->callback(random_cb);
  static const char* const slider_labels[5] = {"A:", "B:", "C:", "dT:", "dT:"};
  static const double slider_high[5] = {20, 20, 20, 0.5, 0.5};
  for (int i = 0; i < 5; ++i) {
    auto* s = new Fl_Value_Slider(W - 205, 120 + 20 * i, 185, 16, slider_labels[i]);
    s->type(FL_HOR_NICE_SLIDER);
    s->align(FL_ALIGN_LEFT);
    s->selection_color(FL_BLUE);
    s->bounds(0, slider_high[i]);
    s->callback(slider_cb);
    w.sliders[i] = s;
  }
  w.sliders[4]->hide();
  static Fl_Menu_Item type_items[] = {{"Lorenz", 0, type_cb, reinterpret_cast<void*>(0)},
                                      {"Lorenz-84", 0, type_cb, reinterpret_cast<void*>(1)},
                                      {"Polynomial", 0, type_cb, reinterpret_cast<void*>(2)},
                                      {"Pickover", 0, type_cb, reinterpret_cast<void*>(3)},
                                      {"Clifford", 0, type_cb, reinterpret_cast<void*>(4)},
                                      {"Ikeda", 0, type_cb, reinterpret_cast<void*>(5)},
                                      {nullptr}};
  w.type->copy(type_items);
  w.type->value(0);
  w.method = new Fl_Choice(col, 230, col_w, 25, "Method:");
  static Fl_Menu_Item method_items[] = {{"Basic", 0, colouring_choice_cb, reinterpret_cast<void*>(0)},
                                        {"Smoke", 0, colouring_choice_cb, reinterpret_cast<void*>(1)},
                                        {"Depth", 0, colouring_choice_cb, reinterpret_cast<void*>(2)},
                                        {"Velocity", 0, colouring_choice_cb, reinterpret_cast<void*>(3)},
                                        {"Angle", 0, colouring_choice_cb, reinterpret_cast<void*>(4)},
                                        {"Circles", 0, colouring_choice_cb, reinterpret_cast<void*>(5)},
                                        {"Squares", 0, colouring_choice_cb, reinterpret_cast<void*>(6)},
                                        {nullptr}};
  w.method->copy(method_items);
  w.method->value(0);
  for (int i = 0; i < 6; ++i) {
    auto* chip = new ColorBox(col + 24 * i, 260, 22, 23, i == 0 ? "Color:" : "X");
    chip->callback(colorbox_cb);
    if (i == 0) {
      chip->set = chip->locked = true;
      chip->align(FL_ALIGN_LEFT);
    } else {
      chip->hide();
    }
    w.chips[i] = chip;
  }
  w.gamma = spinner(col, 290, col_w, 25, "Gamma:", 0.45, 0.01, 4, 0.01);
  w.gamma->hide();
  w.radius1 = spinner(col, 315, col_w, 25, "Radius1:", 20, 1, 10000, 1);
  w.radius1->hide();
  w.radius2 = spinner(col, 340, col_w, 25, "Radius2:", 200, 1, 10000, 1);
  w.radius2->hide();
  w.render_view = new Fl_Button(col, 370, col_w, 25, "Render view...");
  w.render_view->callback(render_view_cb);
  attractor_tab->end();

  auto* viewport_tab = new Fl_Group(W - 240, 30, 230, H - 20, "Viewport");
  w.iterations = spinner(view_col, 55, view_col_w, 25, "Iterations:", 100000, 1, 10000000, 1);
  w.iterations->callback(rebuild_cb);
  w.opacity = spinner(view_col, 85, view_col_w, 25, "Opacity:", 40, 1, 100, 1);
  w.opacity->callback(rebuild_cb);
  w.point_size = spinner(view_col, 115, view_col_w, 25, "Point size:", 1, 1, 65, 1);
  w.point_size->callback(redraw_view_cb);
  w.point_smooth = new Fl_Check_Button(view_col, 145, view_col_w, 25, "Point smooth");
  w.joins = new Fl_Check_Button(view_col, 175, view_col_w, 25, "Display joins");
  w.triangles = new Fl_Check_Button(view_col, 205, view_col_w, 25, "Display triangles");
  w.perspective = new Fl_Check_Button(view_col, 235, view_col_w, 25, "Perspective");
  for (auto* b : {w.point_smooth, w.joins, w.triangles, w.perspective}) b->callback(redraw_view_cb);
  viewport_tab->end();

  w.tabs = new Fl_Tabs(W - 240, 10, 230, H - 20);
  w.tabs->end();
  w.tabs->add(attractor_tab);
  w.tabs->add(viewport_tab);
  attractor_tab->resizable(nullptr);
  viewport_tab->resizable(nullptr);
  w.main->redraw();
}

void build_render_window() {
  Fl_Group::current(nullptr);
  w.render_window = new Fl_Window(350, 250, "Render settings");
  w.width = new NumberField(100, 30, 200, 25, "Width:");
  w.width->number(1440);
  w.height = new NumberField(100, 60, 200, 25, "Height:");
  w.height->number(900);
  w.render_iterations = new NumberField(100, 90, 200, 25, "Iterations:");
  w.render_iterations->number(5000000);
  w.save_as = new Fl_Input(100, 120, 175, 25, "Save as:");
  w.browse = new Fl_Button(275, 120, 25, 25, "...");
  w.browse->callback(browse_cb);
  w.render = new Fl_Button(120, 180, 150, 25, "Render");
  w.render->callback(render_cb);
  w.progress = new Fl_Progress(20, 215, 310, 20);
  w.progress->minimum(0);
  w.progress->maximum(100);
  w.progress->selection_color(FL_BLUE);
  w.progress->hide();
  w.render_window->end();
  Fl_Group::current(nullptr);
  // The preset name sits in the current directory (a drive path means nothing here).
  w.chooser = new Fl_File_Chooser("attractor.png", "*.png", Fl_File_Chooser::CREATE, "Save as png");
  if (const char* preset = w.chooser->value()) w.save_as->value(preset);
  archive::removeStaleTemporariesBeside(w.save_as->value());  // what killed renders left there
}

void init_gl() {
  glutDisplayFunc(display_cb);
  glutReshapeFunc(reshape_cb);
  glutKeyboardFunc(keyboard_cb);
  glutSpecialFunc(special_cb);
  glutMouseFunc(mouse_cb);
  glutMotionFunc(motion_cb);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glFlush();
}

}  // namespace

void NumberField::number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", v);
  value(text);
}

void (*show_alert)(const char*) = toolkit_alert;
Clock search_clock = std::time;

Widgets& widgets() { return w; }
Camera& camera() { return cam; }
Attractor& attractor() { return record; }
const std::vector<double>& vertices() { return cloud_vertices; }
const std::vector<double>& colors() { return cloud_colors; }

void rebuild_cloud() {
  if (stops.empty()) stops.push_back(white);
  generate_cloud(record, w.method->value(), static_cast<long long>(w.iterations->value()), w.opacity->value(),
                 cloud_vertices, cloud_colors);
  redraw_view();
}

void random_attractor() {
  record.type = w.type->value();
  random_search(record, program_random(), search_clock);
  const std::vector<double> p = get_params(record);
  for (int i = 0; i < 5 && i < static_cast<int>(p.size()); ++i) w.sliders[i]->value(p[i]);
  cam.centre = record.center;
  rebuild_cloud();
  cam.fitted = false;
  redraw_view();
}

void draw_scene() {
  glEnable(GL_DEPTH_TEST);
  if (record.valid) {
    if (!cam.fitted) {
      fit_view(cam, record);
      cam.fitted = true;
    }
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (w.point_smooth->value()) glEnable(GL_POINT_SMOOTH);
    else glDisable(GL_POINT_SMOOTH);
    load_projection(cam.view_width, cam.view_height);
    load_modelview();
    glPointSize(static_cast<float>(w.point_size->value()));
    const GLsizei n = static_cast<GLsizei>(cloud_vertices.size() / 3);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_DOUBLE, 0, cloud_vertices.data());
    glColorPointer(4, GL_DOUBLE, 0, cloud_colors.data());
    glDrawArrays(GL_POINTS, 0, n);
    if (w.joins->value()) glDrawArrays(GL_LINE_STRIP, 0, n);
    if (w.triangles->value()) glDrawArrays(GL_TRIANGLE_STRIP, 0, n);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  } else {
    glClearColor(0.3f, 0.3f, 0.3f, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  glFlush();
}

void start(int argc, char** argv) {
  keep_toolkit_settings_in_config_dir();
  Fl::scheme("plastic");
  // every window shows the pictures the desktop shows for the program (FLTK copies them)
  {
    std::vector<std::unique_ptr<Fl_PNG_Image>> icons;
    std::vector<const Fl_RGB_Image*> sizes;
    for (int i = 0; i < figures::kProgramIconCount; ++i) {
      const figures::IconPng& png = figures::kProgramIcon[i];
      icons.push_back(std::make_unique<Fl_PNG_Image>(nullptr, png.data, int(png.length)));
      sizes.push_back(icons.back().get());
    }
    Fl_Window::default_icons(sizes.data(), int(sizes.size()));
  }
  Fl_Window::default_xclass("kivrel");
  Fl::add_check(name_window_classes);
  fl_message_hotspot(0);
  w.main = new Fl_Window(1000, 700);
  w.main->callback(main_window_cb);
  // The window carries the program's file name, as the toolkit gives it on other systems.
  if (argc > 0 && argv[0]) w.main->copy_label(fl_filename_name(argv[0]));
  fl_message_title_default("Kivrel");
  build_panel();
  w.main->show(argc, argv);
  name_window_classes(nullptr);  // before the view's GL set-up sends the mapping on

  w.main->begin();
  glutInitWindowSize(740, 680);
  glutInitWindowPosition(10, 10);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
  glutCreateWindow("Kivrel");
  w.view = glut_window;
  w.main->end();

  build_render_window();
  w.main->resizable(w.view);
  w.view->make_current();
  init_gl();

  glViewport(0, 0, w.view->w(), w.view->h());
  cam.view_width = w.view->w();
  cam.view_height = w.view->h();
  load_projection(cam.view_width, cam.view_height);

  record = Attractor{};
  random_attractor();
}

}  // namespace kivrel::ui
