#pragma once
// The program's start-up: Czech for its own texts and the toolkit's, its name as the title of its
// message boxes, then the main form, with the parameter file named on the command line.
#include <wx/wx.h>

namespace rivizurereruv {

class SpiroApp : public wxApp {
 public:
  bool OnInit() override;
};

}  // namespace rivizurereruv
