#pragma once
// The colour settings dialog (dialog 103): seven colour buttons and the width of the Conway
// stripes (1 to 30 per cent of the tile side) with its number beside the slider; and the label
// control that shows that number.
#include <cstdint>

#include <wx/dialog.h>
#include <wx/slider.h>

#include "docview/color_button.h"

namespace drovani2 {

using CColorBtn = docview::ColorButton;

// A static text drawn by the program: aligned by its format, cut with an ellipsis when too long.
class CLabelStatic : public wxWindow {
 public:
  enum Format : unsigned { kLeft = 0, kCenter = 1, kRight = 2, kVCenter = 4 };
  CLabelStatic(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, unsigned format = kLeft,
               bool pathEllipsis = false);
  void SetLabel(const wxString& text) override;
  wxString GetLabel() const override { return m_text; }
  void setFormat(unsigned format);

  bool m_bPathEllipsis;
  unsigned m_nFormat;

 private:
  void OnPaint(wxPaintEvent&);
  wxString m_text;
};

class CColorSettingsDlg : public wxDialog {
 public:
  explicit CColorSettingsDlg(wxWindow* parent);

  CColorBtn* m_btnBorder = nullptr;
  CColorBtn* m_btnGreenP2 = nullptr;
  CColorBtn* m_btnRedP2 = nullptr;
  CColorBtn* m_btnFill1 = nullptr;
  CColorBtn* m_btnFill2 = nullptr;
  CColorBtn* m_btnGreenP3 = nullptr;
  CColorBtn* m_btnRedP3 = nullptr;
  wxSlider* m_sliderWidth = nullptr;
  CLabelStatic* m_wndWidthLabel = nullptr;
  int m_nStripeWidth = 0;

  // The colours as COLORREFs, exchanged with the buttons when the dialog starts and on "OK".
  std::uint32_t m_crBorder = 0, m_crGreenP2 = 0, m_crRedP2 = 0, m_crFill1 = 0, m_crFill2 = 0, m_crGreenP3 = 0,
                m_crRedP3 = 0;

  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;
  void OnHScroll();
};

}  // namespace drovani2
