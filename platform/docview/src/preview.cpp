#include "docview/preview.h"

#include <algorithm>

#include <cairo.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/docview.h>

#include "docview/frames.h"
#include "docview/view.h"
#include "wxglue/gtk_lookup.h"

namespace docview {
namespace {

using wxglue::gtk;

// The operation's preview is ended as soon as it is ready: nothing is drawn for GTK, the window's
// own preview is opened once the print dialog has returned.
void onPreviewReady(void* preview, void*, void*) {
  if (auto end = gtk<void (*)(void*)>("gtk_print_operation_preview_end_preview")) end(preview);
  wxTheApp->CallAfter([] {
    wxWindow* top = wxTheApp->GetTopWindow();
    if (!top) return;
    wxCommandEvent e(wxEVT_MENU, kCmdPrintPreview);
    e.SetEventObject(top);
    top->ProcessWindowEvent(e);
  });
}

// The class handler of GtkPrintOperation's "preview" signal. GTK wants a cairo context on the
// print context before the pages are prepared; a one-pixel surface serves.
int onPreview(void*, void* preview, void* context, void*) {
  auto setCairo = gtk<void (*)(void*, cairo_t*, double, double)>("gtk_print_context_set_cairo_context");
  auto connect = gtk<unsigned long (*)(void*, const char*, void (*)(), void*, void*, int)>("g_signal_connect_data");
  if (!setCairo || !connect) return 0;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(surface);
  setCairo(context, cr, 72, 72);  // the context keeps its own reference
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  connect(preview, "ready", reinterpret_cast<void (*)()>(&onPreviewReady), nullptr, nullptr, 0);
  return 1;
}

}  // namespace

void usePreviewForPrintDialog() {
  static bool done = false;
  if (done) return;
  auto type = gtk<std::size_t (*)()>("gtk_print_operation_get_type");
  auto classRef = gtk<void* (*)(std::size_t)>("g_type_class_ref");
  auto override = gtk<void (*)(const char*, std::size_t, void (*)())>("g_signal_override_class_handler");
  if (!type || !classRef || !override) return;
  // the class's signals exist once the class is made; the reference is kept for the program's life
  classRef(type());
  override("preview", type(), reinterpret_cast<void (*)()>(&onPreview));
  done = true;
}

PreviewFrame::PreviewFrame(wxPrintPreviewBase* preview, wxWindow* parent, const wxString& title)
    : wxPreviewFrame(preview, parent, title), focusBefore_(wxWindow::FindFocus()) {
  Bind(wxEVT_CHAR_HOOK, &PreviewFrame::onCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &PreviewFrame::onClose, this);
  // A window manager gives a new window of a disabled program no keyboard focus by itself: the
  // preview asks for it (gtk_window_present) once it is mapped, and its page takes the keys.
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    e.Skip();
    if (!e.IsShown()) return;
    CallAfter([this] {
      Raise();
      if (m_previewCanvas) m_previewCanvas->SetFocus();
    });
  });
}

void PreviewFrame::onClose(wxCloseEvent& e) {
  e.Skip();  // the base class enables the other windows again and destroys this one
  // The windows were disabled while this one showed, which took GTK's focus from them: it goes
  // back to the window that had it, or else into the active document's view.
  wxWeakRef<wxWindow> before = focusBefore_;
  wxWeakRef<wxWindow> parent = GetParent();
  wxTheApp->CallAfter([before, parent] {
    wxWindow* target = before.get();
    if (!target)
      if (wxDocManager* dm = wxDocManager::GetDocumentManager())
        if (auto* v = dynamic_cast<PaintView*>(dm->GetCurrentView())) target = v->canvas();
    if (!target) target = parent.get();
    if (target && !target->IsBeingDeleted()) target->SetFocus();
  });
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
