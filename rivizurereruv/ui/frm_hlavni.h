#pragma once
// The main form of rivizurereruv: inputs on the left, the picture on the right.
#include <wx/eventfilter.h>

#include "forms/forms.h"
#include "rivizurereruv/compute.h"
#include "rivizurereruv/drawing.h"
#include "rivizurereruv/pictures.h"

namespace rivizurereruv {

class TFrmHlavni : public forms::Form {
 public:
  TFrmHlavni();
  ~TFrmHlavni() override;

  forms::ScrollBox* ScrollBox1;
  wxPanel* Panel2;
  forms::Image* Image1;
  forms::Label *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11,
      *Label12, *Label13;
  forms::Edit *EdtSegment, *EdtOpak, *EdtUhel, *EdtOpacKrok, *EdtSilaCary, *EdtSilaVnitrCary, *EdtZoom;
  forms::UpDown *UpDown1, *UpDown2, *UpDown3;
  forms::ColorPanel *Panel1, *Panel3, *Panel4;
  forms::CheckBox* ChBVnitrCara;
  forms::GroupBox* GroupBox1;
  forms::ComboBox* CBCara;
  forms::Button *BtnVykresli, *BtnPrerus, *BtnKresliSegmenty;
  forms::ProgressBar* ProgressBar1;
  forms::ColorDialog ColorDialog1;
  forms::Action ActVykresli{"Vykresli"}, ActSpocitejBody{"ActSpocitejBody"}, ActKresli{"ActKresli"},
      ActUloz{"Ulož…", "Ctrl+S"};
  forms::MainMenu* MainMenu1;

  SpiroState State;

  // Handlers
  void FormCreate();
  void FormResize();
  void FormClose();
  void ActKresliExecute();
  void ActSpocitejBodyExecute();
  void ActVykresliExecute();
  void ActUlozExecute();
  void Otevrit1Click();
  // Reads a parameter file into the four fields, as Otevřít does once a file is chosen; the
  // message of a file that cannot be used is thrown.
  void OpenFile(const std::string& path);
  void BtnPrerusClick();
  void BtnKresliSegmentyClick();
  void CBCaraChange();
  void Nov1Click();
  void Konec1Click();
  void Oprogramu1Click();
  void PanelClick(forms::ColorPanel* panel);

  bool Computing() const { return computing_; }
  bool Drawing() const { return drawing_; }

 private:
  void clearPicture();
  void focusStopButton();
  void finishComputation();
  bool computing_ = false;
  bool drawing_ = false;
  bool closeRequested_ = false;
  bool resizePending_ = false;
  std::unique_ptr<forms::MainMenu> menu_;
  class EscapeFilter : public wxEventFilter {
   public:
    explicit EscapeFilter(TFrmHlavni* form);
    ~EscapeFilter() override;
    int FilterEvent(wxEvent& event) override;

   private:
    TFrmHlavni* form_;
  };
  std::unique_ptr<EscapeFilter> escapeFilter_;
};

}  // namespace rivizurereruv
