#pragma once
#include "kivrel/camera.h"
#include "kivrel/ui/color_box.h"
#include "kivrel/ui/number_field.h"

#include <vector>

class Fl_Window;
class Fl_Glut_Window;
class Fl_Tabs;
class Fl_Choice;
class Fl_Button;
class Fl_Value_Slider;
class Fl_Spinner;
class Fl_Check_Button;
class Fl_Input;
class Fl_Progress;
class Fl_File_Chooser;

namespace kivrel::ui {

// The program's windows and widgets, created once by start().
struct Widgets {
  Fl_Window* main = nullptr;
  Fl_Glut_Window* view = nullptr;
  Fl_Tabs* tabs = nullptr;
  Fl_Choice* type = nullptr;
  Fl_Button* random = nullptr;
  Fl_Value_Slider* sliders[5] = {};
  Fl_Choice* method = nullptr;
  ColorBox* chips[6] = {};
  Fl_Spinner* gamma = nullptr;
  Fl_Spinner* radius1 = nullptr;
  Fl_Spinner* radius2 = nullptr;
  Fl_Button* render_view = nullptr;
  Fl_Spinner* iterations = nullptr;
  Fl_Spinner* opacity = nullptr;
  Fl_Spinner* point_size = nullptr;
  Fl_Check_Button* point_smooth = nullptr;
  Fl_Check_Button* joins = nullptr;
  Fl_Check_Button* triangles = nullptr;
  Fl_Check_Button* perspective = nullptr;
  Fl_Window* render_window = nullptr;
  NumberField* width = nullptr;
  NumberField* height = nullptr;
  NumberField* render_iterations = nullptr;
  Fl_Input* save_as = nullptr;
  Fl_Button* browse = nullptr;
  Fl_Button* render = nullptr;
  Fl_Progress* progress = nullptr;  // shown while a render runs
  Fl_File_Chooser* chooser = nullptr;
};

Widgets& widgets();
Camera& camera();
Attractor& attractor();
const std::vector<double>& vertices();
const std::vector<double>& colors();

// The message box of the program; tests replace it to read the text without a modal dialog.
extern void (*show_alert)(const char* text);

// The clock the random search seeds itself from; tests fix it to get a known attractor.
extern Clock search_clock;

// Start-up up to the event loop: windows, panel, view, OpenGL state, the first random attractor.
void start(int argc, char** argv);

void random_attractor();
void rebuild_cloud();
// The view's drawing without the buffer swap, so a test can read the back buffer.
void draw_scene();

}  // namespace kivrel::ui
