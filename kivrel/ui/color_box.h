#pragma once
#include <FL/Fl_Box.H>

namespace kivrel::ui {

// A colour chip of the gradient: a bordered box filled with its colour. A left click marks it set
// and opens the colour chooser, a right click clears it unless it is locked.
class ColorBox : public Fl_Box {
 public:
  ColorBox(int x, int y, int w, int h, const char* label = nullptr);
  int handle(int event) override;
  void mark_set();
  void clear();

  bool set = false;
  bool locked = false;
  unsigned char r = 255, g = 255, b = 255;

  // The colour dialog; tests put a stand-in here. Returns nonzero when the user confirms.
  static int (*choose)(const char* title, unsigned char& r, unsigned char& g, unsigned char& b);
};

}  // namespace kivrel::ui
