#pragma once
// The print preview's window: sized to fit the screen's work area, closed by Escape wherever the
// focus is inside it. Its buttons keep the state the preview itself gives them (the main frames
// leave the update events of other top-level windows alone).
#include <wx/prntbase.h>

namespace docview {

class PreviewFrame : public wxPreviewFrame {
 public:
  PreviewFrame(wxPrintPreviewBase* preview, wxWindow* parent, const wxString& title);
  void Initialize() override;

 private:
  void onCharHook(wxKeyEvent& e);
};

}  // namespace docview
