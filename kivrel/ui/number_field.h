#pragma once
#include <FL/Fl_Input.H>

namespace kivrel::ui {

// A text field for a number. It keeps exactly what was typed, commas and letters included, so a wrong
// value can be refused by name instead of being read as something else; number() shows a value in full
// ("5000000", not "5e+06").
class NumberField : public Fl_Input {
 public:
  using Fl_Input::Fl_Input;
  void number(double v);
};

}  // namespace kivrel::ui
