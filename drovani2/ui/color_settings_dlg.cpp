/*
 * Builds the colour settings dialog and the self-drawn label that shows its stripe width. The
 * caller fills the public colour fields and m_nStripeWidth before ShowModal. TransferDataToWindow
 * then copies them into the seven colour buttons and the slider, and on OK TransferDataFromWindow
 * copies the buttons and slider back. While the slider moves, OnHScroll keeps m_nStripeWidth and
 * the label in step. CLabelStatic keeps its own text and repaints itself, cutting the text with an
 * ellipsis to fit its width.
 */
#include "drovani2/ui/color_settings_dlg.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/statbox.h>

#include "drovani2/res/resources.h"

namespace drovani2 {

using namespace res;
using docview::duToPxX;
using docview::duToPxY;

// ------------------------------------------------------------------ label

CLabelStatic::CLabelStatic(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, unsigned format,
                           bool pathEllipsis)
    : wxWindow(parent, id, pos, size), m_bPathEllipsis(pathEllipsis), m_nFormat(format) {
  // wxAutoBufferedPaintDC needs the wxBG_STYLE_PAINT background style, and OnPaint clears the
  // whole client area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CLabelStatic::OnPaint, this);
}

void CLabelStatic::setFormat(unsigned format) {
  m_nFormat = format;
  Refresh();
}

void CLabelStatic::SetLabel(const wxString& text) {
  m_text = text;
  Refresh();
}

void CLabelStatic::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize s = GetClientSize();
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  // Drawn with the parent's font, so the label follows the dialog's font rather than the system
  // default.
  dc.SetFont(GetParent() ? GetParent()->GetFont() : GetFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  wxString text = m_text;
  const wxEllipsizeMode mode = m_bPathEllipsis ? wxELLIPSIZE_MIDDLE : wxELLIPSIZE_END;
  // A path ellipsis keeps both ends of the text and cuts the middle; otherwise the end is cut.
  // Text that fits in s.x pixels comes back unchanged.
  text = wxControl::Ellipsize(text, dc, mode, s.x);
  // kRight wins over kCenter when both bits are set, and with neither the text goes left. Example:
  // kRight|kVCenter (6) gives right alignment, centred vertically.
  int align = (m_nFormat & kRight) ? wxALIGN_RIGHT : (m_nFormat & kCenter) ? wxALIGN_CENTER_HORIZONTAL : wxALIGN_LEFT;
  align |= (m_nFormat & kVCenter) ? wxALIGN_CENTER_VERTICAL : wxALIGN_TOP;
  dc.DrawLabel(text, wxRect(0, 0, s.x, s.y), align);
}

// ------------------------------------------------------------------ dialog

CColorSettingsDlg::CColorSettingsDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(colorSettingsDialog().caption)) {
  const docview::DialogTemplate& t = colorSettingsDialog();
  SetFont(wxFont(wxFontInfo(8)));  // the template's layout is for a small dialog font
  SetClientSize(t.pixelSize());
  // Hand-placed controls are given in dialog units like the template's, then turned into pixels
  // here so they line up with it.
  auto px = [](int x, int y) { return wxPoint(duToPxX(x), duToPxY(y)); };
  auto sz = [](int w, int h) { return wxSize(duToPxX(w), duToPxY(h)); };
  new wxStaticBox(this, wxID_ANY, "Colors", px(7, 7), sz(236, 125));
  new wxStaticBox(this, wxID_ANY, "Conway stripes width ( % of length of tile side )", px(7, 136), sz(236, 34));
  docview::createControls(this, t);
  // buttons in the order the rows show them
  const struct {
    CColorBtn** button;
    int id;
    int y;
  } rows[] = {{&m_btnBorder, kIdBorder, 19},   {&m_btnFill1, kIdFill1, 34},     {&m_btnFill2, kIdFill2, 49},
              {&m_btnRedP2, kIdRedP2, 64},     {&m_btnGreenP2, kIdGreenP2, 79}, {&m_btnRedP3, kIdRedP3, 94},
              {&m_btnGreenP3, kIdGreenP3, 109}};
  // Each button is stored through its member pointer, so this table fixes both which member holds
  // it and which row it sits on.
  for (const auto& r : rows) *r.button = new CColorBtn(this, r.id, px(150, r.y), sz(80, 14));
  m_sliderWidth = new wxSlider(this, kIdWidthSlider, 1, 1, 30, px(14, 147), sz(180, 20));
  m_wndWidthLabel = new CLabelStatic(this, kIdWidthLabel, px(198, 151), sz(28, 12));
  m_sliderWidth->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnHScroll(); });
  // OnHScroll only reads the slider, so running it for both the slider event and the drag event is
  // harmless; Skip lets the drag still reach the slider's own handling.
  m_sliderWidth->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& e) {
    e.Skip();
    OnHScroll();
  });
}

bool CColorSettingsDlg::TransferDataToWindow() {
  m_btnBorder->setColorRef(m_crBorder);
  m_btnRedP2->setColorRef(m_crRedP2);
  m_btnGreenP2->setColorRef(m_crGreenP2);
  m_btnFill1->setColorRef(m_crFill1);
  m_btnFill2->setColorRef(m_crFill2);
  m_btnGreenP3->setColorRef(m_crGreenP3);
  m_btnRedP3->setColorRef(m_crRedP3);
  m_sliderWidth->SetRange(1, 30);
  m_wndWidthLabel->setFormat(CLabelStatic::kRight | CLabelStatic::kVCenter);
  // the label shows the stored number as it is; the slider stops at the nearest end of its range
  m_wndWidthLabel->SetLabel(wxString::Format("%d", m_nStripeWidth));
  // Example: a stored 0 shows "0" beside a slider at 1, and a stored 45 shows "45" beside a slider
  // at 30.
  m_sliderWidth->SetValue(std::clamp(m_nStripeWidth, 1, 30));
  return true;
}

bool CColorSettingsDlg::TransferDataFromWindow() {
  m_crBorder = m_btnBorder->colorRef();
  m_crRedP2 = m_btnRedP2->colorRef();
  m_crGreenP2 = m_btnGreenP2->colorRef();
  m_crFill1 = m_btnFill1->colorRef();
  m_crFill2 = m_btnFill2->colorRef();
  m_crGreenP3 = m_btnGreenP3->colorRef();
  m_crRedP3 = m_btnRedP3->colorRef();
  // The value read back is always within 1 to 30, so an out-of-range width becomes its nearest end
  // once OK is pressed.
  m_nStripeWidth = m_sliderWidth->GetValue();
  return true;
}

void CColorSettingsDlg::OnHScroll() {
  // This writes the member during the drag, before OK; OnColorSettings copies it into the document
  // only when the dialog returns wxID_OK.
  m_nStripeWidth = m_sliderWidth->GetValue();
  m_wndWidthLabel->SetLabel(wxString::Format("%d", m_nStripeWidth));
}

}  // namespace drovani2
