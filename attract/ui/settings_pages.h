#pragma once
// The Settings sheet: the attractor page (dialog 160, on the current attractor) and the three
// defaults pages (dialog 203, on the global display records). OK, Cancel and Apply; a page's
// change enables Apply; numbers out of range are refused with the range in the message and the
// focus back in the field.
#include <functional>
#include <set>

#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/propdlg.h>

#include "attract/attract_doc.h"
#include "attract/attractor.h"

namespace attract::ui {

// Colour choice: the colour dialog with its custom colours open; tests replace it.
using ColourChooser = std::function<bool(wxWindow* parent, wxColour& colour)>;
void setColourChooser(ColourChooser chooser);

class CSettingsSheet;

class CPageDefaults : public wxPanel {
 public:
  CPageDefaults(wxWindow* parent, CSettingsSheet* sheet, CAttractDoc& doc, IAttractHost& views,
                CDisplaySettings* record, const wxString& caption, bool attractorPage = false);

  const wxString& Caption() const { return caption_; }
  bool IsModified() const { return modified_; }
  void SetModified(bool m);
  // Reads the fields: false, with the message shown and the focus in the field, when one is bad.
  virtual bool Validate();
  virtual bool OnApply();
  void ShowRecord();  // record -> controls

 protected:
  bool ReadDisplay(CDisplaySettings& into);
  void Pick(bool foreground);
  void PaintSwatch(wxWindow* swatch, const std::array<float, 3>& c);

  CSettingsSheet* sheet_;
  CAttractDoc& doc_;
  IAttractHost& views_;  // redrawn after a change is applied
  CDisplaySettings* record_;
  wxString caption_;
  bool modified_ = false;
  bool filling_ = false;
};

class CPageAttractor : public CPageDefaults {
 public:
  CPageAttractor(wxWindow* parent, CSettingsSheet* sheet, CAttractDoc& doc, IAttractHost& views,
                 CAttractorRef attractor);
  bool Validate() override;
  bool OnApply() override;
  void OnDefaults();
  void ShowValues();

  int m_nPoints;
  CAttractorRef m_pAttractor;
  CDisplaySettings m_display;

 private:
  bool confirmLarge(int id, long long points);
  std::set<long long> confirmed_;  // large counts the user has already agreed to
  long long points_ = 0, defaultPoints_ = 0, historyLimit_ = 0;
  double fov_ = 0;
};

class CSettingsSheet : public wxPropertySheetDialog {
 public:
  CSettingsSheet(wxWindow* parent, CAttractDoc& doc, IAttractHost& views);
  void PageChanged();  // a page was modified: Apply becomes available
  std::vector<CPageDefaults*> pages;

 private:
  bool validateAll();
  bool applyAll();
};

void ShowSettings(wxWindow* parent, CAttractDoc& doc, IAttractHost& views);

}  // namespace attract::ui
