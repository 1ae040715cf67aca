#include "docview/preview.h"

#include <algorithm>

#include <wx/display.h>

namespace docview {

PreviewFrame::PreviewFrame(wxPrintPreviewBase* preview, wxWindow* parent, const wxString& title)
    : wxPreviewFrame(preview, parent, title) {
  Bind(wxEVT_CHAR_HOOK, &PreviewFrame::onCharHook, this);
}

void PreviewFrame::Initialize() {
  wxPreviewFrame::Initialize();
  // a page of A4 proportions as tall as the work area allows, never larger than the screen
  const int at = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
  const wxRect area = wxDisplay(at == wxNOT_FOUND ? 0u : unsigned(at)).GetClientArea();
  const int h = std::max(200, area.height * 9 / 10);
  const int w = std::min(area.width * 9 / 10, std::max(400, h * 3 / 4));
  SetSize(wxRect(area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h));
}

void PreviewFrame::onCharHook(wxKeyEvent& e) {
  if (e.GetKeyCode() == WXK_ESCAPE && !e.HasAnyModifiers()) {
    Close(true);
    return;
  }
  e.Skip();
}

}  // namespace docview
