/*
 * Builds the settings sheet: an attractor page when the document has a current attractor, then a
 * defaults page for each of the 2D, 3D and 4D display records, all laid out from dialog templates
 * stretched to the sheet's width. Each page reads its text fields through helpers that show a
 * message and put the focus back in a bad field. Validate reads into a throwaway copy, while
 * OnApply writes the record and redraws every view. The sheet enables Apply once a page reports an
 * edit and selects the first page that fails validation. OK only validates and closes;
 * ShowSettings applies the pages after the dialog is gone.
 */
#include "attract/ui/settings_pages.h"

#include <climits>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/textctrl.h>

#include "attract/res/resources.h"
#include "docview/services.h"

namespace attract::ui {

using namespace attract::res;

namespace {

// Holds the chooser installed by setColourChooser; while it tests false, chooseColour falls back
// to the full colour dialog.
ColourChooser& colourChooser() {
  static ColourChooser c;
  return c;
}

// Returns true and changes colour only when a colour was chosen; a cancelled dialog leaves colour
// as it was.
bool chooseColour(wxWindow* parent, wxColour& colour) {
  if (colourChooser()) return colourChooser()(parent, colour);
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(colour);
  wxColourDialog dlg(parent, &data);
  if (dlg.ShowModal() != wxID_OK) return false;
  colour = dlg.GetColourData().GetColour();
  return true;
}

// A channel of 0..1 as a byte: truncated, low 8 bits.
unsigned char channel(float v) { return static_cast<unsigned char>(static_cast<long long>(v * 255.0f) & 0xFF); }

// %g gives the short form, so 0.5 shows as "0.5" and a float like 1e-07 in exponent form.
wxString number(double v) { return wxString::Format("%g", v); }

// Selecting all the text lets the user type over the refused value at once.
void focusField(wxWindow* page, int id) {
  if (auto* t = dynamic_cast<wxTextCtrl*>(page->FindWindow(id))) {
    t->SetFocus();
    t->SelectAll();
  }
}

void refuse(wxWindow* page, int id, const wxString& text) {
  docview::messageBox(text, "Velmundo", wxOK | wxICON_EXCLAMATION, page);
  focusField(page, id);
}

// The defaults lo = -1, hi = -2 make lo > hi, which turns the range check off. ToCDouble parses
// with a '.' decimal point whatever the locale, and infinities and NaN are refused as not numbers.
// Field of view passes 0 and 180, so 181 is refused with "between 0 and 180".
bool readFloat(wxWindow* page, int id, double& out, double lo = -1, double hi = -2) {
  auto* t = dynamic_cast<wxTextCtrl*>(page->FindWindow(id));
  if (!t) return false;
  double v = 0;
  wxString s = t->GetValue().Strip(wxString::both);
  if (!s.ToCDouble(&v) || !std::isfinite(v)) {
    refuse(page, id, "Please enter a number.");
    return false;
  }
  if (lo <= hi && (v < lo || v > hi)) {
    refuse(page, id, "Please enter a number between " + number(lo) + " and " + number(hi) + ".");
    return false;
  }
  out = v;
  return true;
}

// Any value outside int range is refused as "not an integer", even without a range. The range is
// checked only when ranged is true: with 0..INT_MAX, -5 is refused with "between 0 and
// 2147483647".
bool readInt(wxWindow* page, int id, long long& out, long long lo = INT_MIN, long long hi = INT_MAX,
             bool ranged = false) {
  auto* t = dynamic_cast<wxTextCtrl*>(page->FindWindow(id));
  if (!t) return false;
  long long v = 0;
  const wxString s = t->GetValue().Strip(wxString::both);
  if (!s.ToLongLong(&v) || v < INT_MIN || v > INT_MAX) {
    refuse(page, id, "Please enter an integer.");
    return false;
  }
  if (ranged && (v < lo || v > hi)) {
    refuse(page, id, wxString::Format("Please enter an integer between %lld and %lld.", lo, hi));
    return false;
  }
  out = v;
  return true;
}

void setText(wxWindow* page, int id, const wxString& text) {
  if (auto* t = dynamic_cast<wxTextCtrl*>(page->FindWindow(id))) t->ChangeValue(text);
}

// No selection (-1) and a missing control both read as entry 0.
int choiceOf(wxWindow* page, int id) {
  auto* c = dynamic_cast<wxChoice*>(page->FindWindow(id));
  return c ? std::max(0, c->GetSelection()) : 0;
}

// An index out of range selects the last entry: index 7 in a six-entry choice selects 5.
void setChoice(wxWindow* page, int id, int index) {
  if (auto* c = dynamic_cast<wxChoice*>(page->FindWindow(id)))
    c->SetSelection(index >= 0 && index < int(c->GetCount()) ? index : int(c->GetCount()) - 1);
}

// The sheet is wide enough for its four tabs side by side; the pages' templates are narrower. Spread
// over the sheet's width: places and widths grow by one factor, buttons keep their width.
constexpr int kPageWidthDu = 348;

// The right edge is scaled and the scaled left edge subtracted, so rounding never opens gaps
// between neighbours. For a template 200 wide, a control at x = 10 with w = 50 gets left =
// 10*348/200 = 17 and width = 60*348/200 - 17 = 104 - 17 = 87. Buttons move but keep their width.
docview::DialogTemplate acrossPage(const docview::DialogTemplate& t) {
  docview::DialogTemplate d = t;
  for (docview::Control& c : d.controls) {
    const int left = c.x * kPageWidthDu / t.w;
    if (c.kind != docview::ControlKind::Button) c.w = (c.x + c.w) * kPageWidthDu / t.w - left;
    c.x = left;
  }
  d.w = kPageWidthDu;
  return d;
}

// Index k matches the record fields in the order ShowRecord and ReadDisplay list them: x0..w0,
// then coordX..colorB.
const int kStartIds[] = {kIdX0, kIdY0, kIdZ0, kIdW0};
const int kSourceIds[] = {kIdCoordX, kIdCoordY, kIdCoordZ, kIdColorR, kIdColorG, kIdColorB};

}  // namespace

// Passing an empty chooser brings back the colour dialog.
void setColourChooser(ColourChooser chooser) { colourChooser() = std::move(chooser); }

// ---------------------------------------------------------------- defaults page

CPageDefaults::CPageDefaults(wxWindow* parent, CSettingsSheet* sheet, CAttractDoc& doc, IAttractHost& views,
                             CDisplaySettings* record, const wxString& caption, bool attractorPage)
    : wxPanel(parent, wxID_ANY), sheet_(sheet), doc_(doc), views_(views), record_(record), caption_(caption) {
  // The attractor page uses its own, larger template; both are stretched across the sheet before
  // the controls are made.
  const docview::DialogTemplate t = acrossPage(attractorPage ? res::attractorPage() : res::defaultsPage());
  SetFont(wxFont(wxFontInfo(8)));
  docview::createControls(this, t);
  SetMinSize(t.pixelSize());
  SetSize(t.pixelSize());
  // filling_ is set while the page fills its own fields, so filling in does not count as an edit
  // and does not enable Apply.
  Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
    if (!filling_) SetModified(true);
  });
  Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    if (!filling_) SetModified(true);
  });
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Pick(true); }, kIdFgPick);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Pick(false); }, kIdBgPick);
  // A swatch paints from the record on every paint, so the Refresh after a pick shows the new
  // colour; clicking a swatch does the same as its Pick button.
  for (int id : {int(kIdFgSwatch), int(kIdBgSwatch)}) {
    wxWindow* swatch = FindWindow(id);
    const bool fg = id == kIdFgSwatch;
    swatch->Bind(wxEVT_PAINT,
                 [this, swatch, fg](wxPaintEvent&) { PaintSwatch(swatch, fg ? record_->fgColor : record_->bgColor); });
    swatch->Bind(wxEVT_LEFT_UP, [this, fg](wxMouseEvent&) { Pick(fg); });
  }
  // The record is reset at once rather than on Apply, so the page is then marked unmodified.
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        record_->SetDefaults();
        ShowRecord();
        SetModified(false);
        Refresh();
      },
      kIdResetDefaults);
}

// Only an edit notifies the sheet; clearing the flag never disables Apply.
void CPageDefaults::SetModified(bool m) {
  modified_ = m;
  if (m && sheet_) sheet_->PageChanged();
}

// Floats of 0..1 become bytes through channel: 0.5 gives 127.5, truncated to 127.
void CPageDefaults::PaintSwatch(wxWindow* swatch, const std::array<float, 3>& c) {
  wxPaintDC dc(swatch);
  dc.SetBackground(wxBrush(wxColour(channel(c[0]), channel(c[1]), channel(c[2]))));
  dc.Clear();
}

// The closing Refresh repaints the swatches, which are not text fields.
void CPageDefaults::ShowRecord() {
  filling_ = true;
  const float start[] = {record_->x0, record_->y0, record_->z0, record_->w0};
  for (int k = 0; k < 4; ++k) setText(this, kStartIds[k], number(start[k]));
  const int sources[] = {record_->coordX, record_->coordY, record_->coordZ,
                         record_->colorR, record_->colorG, record_->colorB};
  for (int k = 0; k < 6; ++k) setChoice(this, kSourceIds[k], sources[k]);
  filling_ = false;
  Refresh();
}

// All four numbers are read before any is stored, so a refused field leaves into untouched; the
// choices cannot fail.
bool CPageDefaults::ReadDisplay(CDisplaySettings& into) {
  double v[4];
  for (int k = 0; k < 4; ++k)
    if (!readFloat(this, kStartIds[k], v[k])) return false;
  into.x0 = float(v[0]);
  into.y0 = float(v[1]);
  into.z0 = float(v[2]);
  into.w0 = float(v[3]);
  int* sources[] = {&into.coordX, &into.coordY, &into.coordZ, &into.colorR, &into.colorG, &into.colorB};
  for (int k = 0; k < 6; ++k) *sources[k] = choiceOf(this, kSourceIds[k]);
  return true;
}

// Reading into a copy lets validation run any number of times without changing the record.
bool CPageDefaults::Validate() {
  CDisplaySettings probe = *record_;
  return ReadDisplay(probe);
}

// Clears modified_ directly, so the sheet's Apply button is left as it is.
bool CPageDefaults::OnApply() {
  if (!ReadDisplay(*record_)) return false;
  views_.UpdateAllViews(kHintRedraw);
  modified_ = false;
  return true;
}

// The record changes as soon as a colour is chosen, before Apply, and the page is marked modified
// even when the chooser is cancelled.
void CPageDefaults::Pick(bool foreground) {
  std::array<float, 3>& c = foreground ? record_->fgColor : record_->bgColor;
  wxColour colour(channel(c[0]), channel(c[1]), channel(c[2]));
  if (chooseColour(this, colour)) c = {colour.Red() / 255.0f, colour.Green() / 255.0f, colour.Blue() / 255.0f};
  SetModified(true);
  Refresh();
}

// ---------------------------------------------------------------- attractor page

CPageAttractor::CPageAttractor(wxWindow* parent, CSettingsSheet* sheet, CAttractDoc& doc, IAttractHost& views,
                               CAttractorRef attractor)
    : CPageDefaults(parent, sheet, doc, views, &m_display, "Attractor && General", true),
      m_nPoints(attractor->m_nPoints),
      m_pAttractor(std::move(attractor)),
      m_display(m_pAttractor->m_display) {
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnDefaults(); }, kIdPageDefaults);
  ShowValues();
}

// ShowRecord clears filling_ when it ends, so it is set again for the attractor's own fields.
void CPageAttractor::ShowValues() {
  ShowRecord();
  filling_ = true;
  CAttractDoc& d = doc_;
  setText(this, kIdPoints, wxString::Format("%d", m_nPoints));
  setText(this, kIdFov, number(m_pAttractor->m_fov));
  setText(this, kIdDefaultPoints, wxString::Format("%d", g_pointsCount));
  // Any nonzero antialias level shows as entry 1; applying writes back the entry index, 0 or 1.
  setChoice(this, kIdAntialias, d.Antialias() == 0 ? 0 : 1);
  setText(this, kIdHistoryLimit, wxString::Format("%d", d.HistoryLimit()));
  filling_ = false;
}

// Fields are checked in order and stop at the first refusal; the values read are left in points_,
// fov_, defaultPoints_ and historyLimit_, which OnDefaults and OnApply then use.
bool CPageAttractor::Validate() {
  if (!CPageDefaults::Validate()) return false;
  return readInt(this, kIdPoints, points_, 0, INT_MAX, true) && confirmLarge(kIdPoints, points_) &&
         readFloat(this, kIdFov, fov_, 0, 180) && readInt(this, kIdDefaultPoints, defaultPoints_, 0, INT_MAX, true) &&
         confirmLarge(kIdDefaultPoints, defaultPoints_) && readInt(this, kIdHistoryLimit, historyLimit_);
}

// A count that takes more than a quarter of the memory, or more than is free, is asked for once;
// "No" puts the focus back in its field. One that cannot be had when it is computed fails there.
bool CPageAttractor::confirmLarge(int id, long long points) {
  // A count answered Yes is remembered, so validating again when the page is applied after OK does
  // not ask a second time.
  if (confirmed_.count(points)) return true;
  const std::uint64_t free = AvailableMemoryBytes();
  const bool fits = FitsInMemory(points, doc_.Capacity());
  if (fits && !IsLargePointCount(points)) return true;
  const wxString need = wxString::Format("%lld points need %s of memory, ", points, SizeText(PointMemoryBytes(points)));
  const std::uint64_t room = free + PointMemoryBytes(doc_.Capacity());  // its own cloud goes first
  const wxString text = need +
                        (fits ? wxString("more than a quarter of this computer's memory.")
                              : "more than this computer has free (" + SizeText(room) + ").") +
                        " Use this number of points?";
  // Only the count answered Yes to is remembered; a different count is asked about anew.
  if (docview::messageBox(text, "Velmundo", wxYES_NO | wxICON_QUESTION, this) == wxYES) {
    confirmed_.insert(points);
    return true;
  }
  focusField(this, id);
  return false;
}

// Validates the whole page, then writes the fields owned elsewhere straight through. The page's
// point count becomes the default count and its display copy the defaults for a 2-, 3- or
// 4-dimensional attractor; nothing is recomputed until the page is applied.
void CPageAttractor::OnDefaults() {
  if (!Validate()) return;
  CAttractDoc& d = doc_;
  // the fields with owners of their own go straight into them, as when the page is applied
  m_pAttractor->m_fov = float(fov_);
  g_pointsCount = int(defaultPoints_);
  d.SetAntialias(choiceOf(this, kIdAntialias));
  d.SetHistoryLimit(int(historyLimit_));
  m_nPoints = g_pointsCount;
  const int dim = m_pAttractor->Dim();
  if (dim >= 2 && dim <= 4) m_display = DefaultsFor(dim);
  ShowValues();
  SetModified(true);
}

bool CPageAttractor::OnApply() {
  if (!Validate()) return false;
  CAttractDoc& d = doc_;
  CAttractor& a = *m_pAttractor;
  a.m_fov = float(fov_);
  g_pointsCount = int(defaultPoints_);
  d.SetAntialias(choiceOf(this, kIdAntialias));
  d.SetHistoryLimit(int(historyLimit_));
  // Validate has just read these same fields, so this read cannot fail.
  ReadDisplay(m_display);
  m_nPoints = int(points_);
  const CDisplaySettings& s = m_display;
  const bool sameStart =
      s.x0 == a.m_display.x0 && s.y0 == a.m_display.y0 && s.z0 == a.m_display.z0 && s.w0 == a.m_display.w0;
  // A change to colours or coordinate sources alone, with the same count and start, is copied onto
  // the attractor without computing the points again.
  if (m_nPoints == a.m_nPoints && sameStart) {
    a.m_display = m_display;  // colours and sources need no new computation
  } else {
    d.Recount(m_pAttractor, m_nPoints, m_display, true);  // refused memory keeps the cloud shown
  }
  views_.UpdateAllViews(kHintRedraw);
  modified_ = false;
  return true;
}

// ---------------------------------------------------------------- sheet

CSettingsSheet::CSettingsSheet(wxWindow* parent, CAttractDoc& doc, IAttractHost& views) {
  Create(parent, wxID_ANY, "Settings");
  wxBookCtrlBase* book = GetBookCtrl();
  // without a current attractor there is nothing for the attractor page to edit
  if (doc.Attractor()) pages.push_back(new CPageAttractor(book, this, doc, views, doc.Attractor()));
  // The captions are the resource strings at 129 + k, in the same order as the records.
  CDisplaySettings* records[] = {&g_defaults2D, &g_defaults3D, &g_defaults4D};
  for (int k = 0; k < 3; ++k) {
    auto* page = new CPageDefaults(book, this, doc, views, records[k], strings().text(129 + k));
    page->ShowRecord();
    pages.push_back(page);
  }
  // The attractor page, when there is one, comes first, so a page's index in pages is its index in
  // the book, as validateAll relies on.
  for (CPageDefaults* p : pages) book->AddPage(p, p->Caption());
  CreateButtons(wxOK | wxCANCEL | wxAPPLY);
  LayoutDialog();
  // Apply starts disabled and is enabled by PageChanged on the first edit.
  if (wxWindow* apply = FindWindow(wxID_APPLY)) apply->Disable();
  // OK closes the sheet before the pages apply (ShowSettings): a new computation can take a while
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // OK validates but does not apply; a sheet shown without ShowModal hides with the return
        // code set.
        if (!validateAll()) return;
        if (IsModal()) EndModal(wxID_OK);
        else {
          SetReturnCode(wxID_OK);
          Hide();
        }
      },
      wxID_OK);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // Apply is disabled again only when every page validated and was applied.
        if (applyAll())
          if (wxWindow* apply = FindWindow(wxID_APPLY)) apply->Disable();
      },
      wxID_APPLY);
}

void CSettingsSheet::PageChanged() {
  if (wxWindow* apply = FindWindow(wxID_APPLY)) apply->Enable();
}

// Selecting the failing page brings its refused field, which refuse has focused, into view.
bool CSettingsSheet::validateAll() {
  wxBookCtrlBase* book = GetBookCtrl();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i]->Validate()) {
      book->SetSelection(i);
      return false;
    }
  }
  return true;
}

bool CSettingsSheet::applyAll() {
  if (!validateAll()) return false;
  // Each OnApply validates its page again; their results are not checked here.
  for (CPageDefaults* p : pages) p->OnApply();
  return true;
}

// Every page is applied after the dialog closes, edited or not; the pages are children of the
// sheet and live until it leaves scope.
void ShowSettings(wxWindow* parent, CAttractDoc& doc, IAttractHost& views) {
  CSettingsSheet sheet(parent, doc, views);
  if (sheet.ShowModal() != wxID_OK) return;
  // what the sheet covered is drawn again before a computation holds the program
  if (parent) {
    parent->Refresh();
    parent->Update();
  }
  for (CPageDefaults* p : sheet.pages) p->OnApply();
}

}  // namespace attract::ui
