#pragma once
// The print preview's window: sized to fit the screen's work area, closed by Escape wherever the
// focus is inside it. Its buttons keep the state the preview itself gives them (the main frames
// leave the update events of other top-level windows alone). Closed, it gives the keyboard focus
// back to the window that had it, so that the keys of the program's window work at once.
#include <wx/prntbase.h>
#include <wx/weakref.h>

namespace docview {

class PreviewFrame : public wxPreviewFrame {
 public:
  PreviewFrame(wxPrintPreviewBase* preview, wxWindow* parent, const wxString& title);
  void Initialize() override;

 private:
  void onCharHook(wxKeyEvent& e);
  void onClose(wxCloseEvent& e);
  wxWeakRef<wxWindow> focusBefore_;
};

// The GTK print dialog's Preview button opens this preview (the print preview command of the
// active window) instead of GTK's own, which hands a PDF file to an outside viewer. Called by the
// document managers; once per program is enough.
void usePreviewForPrintDialog();

}  // namespace docview
