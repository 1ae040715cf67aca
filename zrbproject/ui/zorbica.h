#pragma once
// The one form of Zrbproject.
#include "forms/forms.h"
#include "zrbproject/zrb.h"

namespace zrbproject {

class TZorbica_FI : public forms::Form {
 public:
  TZorbica_FI();

  wxScrolledWindow* View;  // holds Img
  forms::Image* Img;
  forms::Label *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Control;
  forms::Edit *Va, *Vb, *Vc, *Vd;
  forms::SpinEdit *Iter, *Size, *Randomizer, *Steps, *PictureSize;
  forms::RadioGroup* Proces;
  forms::ProgressBar* Prog;
  forms::Button* Render;
  forms::MainMenu* Menu;

  void FormCreate();
  void RenderClick();
  void Save1Click();
  void Load1Click();
  void Close1Click();

  bool Rendering() const { return rendering_; }
  JitterRandom& Random() { return random_; }

 private:
  void placeCanvas();  // the view as large as the canvas or the form's room, whichever is less
  JitterRandom random_;
  bool rendering_ = false;
  bool closeRequested_ = false;
  std::unique_ptr<forms::MainMenu> menu_;
};

}  // namespace zrbproject
