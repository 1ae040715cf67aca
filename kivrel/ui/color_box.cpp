/*
 * Gives a gradient colour chip its mouse behaviour. A left click marks it set and lets the
 * replaceable choose pointer edit r, g and b. A right click clears a set chip. Both paths report
 * through the widget callback.
 */
#include "kivrel/ui/color_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Color_Chooser.H>

namespace kivrel::ui {

namespace {
int toolkit_chooser(const char* title, unsigned char& r, unsigned char& g, unsigned char& b) {
  return fl_color_chooser(title, r, g, b);
}
}  // namespace

int (*ColorBox::choose)(const char*, unsigned char&, unsigned char&, unsigned char&) = toolkit_chooser;

ColorBox::ColorBox(int x, int y, int w, int h, const char* label) : Fl_Box(FL_BORDER_BOX, x, y, w, h, label) {
  color(FL_WHITE);
}

void ColorBox::mark_set() {
  set = true;
  if (!locked) label("");
  r = g = b = 255;
  redraw();
}

void ColorBox::clear() {
  // A locked chip is left exactly as it is, and no callback fires.
  if (locked) return;
  set = false;
  r = g = b = 255;
  color(FL_WHITE);
  label("X");
  do_callback();
  redraw();
}

int ColorBox::handle(int event) {
  if (event != FL_PUSH) return 0;
  switch (Fl::event_button()) {
    case FL_LEFT_MOUSE:
      if (!set) mark_set();
      // The chooser's return value is ignored, so the colour is applied and the callback fires
      // even when the dialog is cancelled.
      choose("Color chooser", r, g, b);
      color((r | g | b) ? fl_rgb_color(r, g, b) : FL_BLACK);
      do_callback();
      redraw();
      return 1;
    case FL_RIGHT_MOUSE:
      if (set) clear();
      return 1;
    default: return 1;
  }
}

}  // namespace kivrel::ui
