/*
 * Shows the cloud through one OpenGL canvas per view, all drawing with one shared rendering
 * context. The canvas passes paint, mouse, focus, capture-loss and idle events to its view, and
 * the view changes the current attractor's camera and repaints. Canvas and view point at each
 * other, and whichever goes first clears the other's pointer (Detach from the view, CanvasGone
 * from the canvas). A large cloud is converted into m_arrays a piece at a time in idle time and
 * dropped or rebuilt on updates, while antialiased renders and saved pictures first force it
 * complete. Commands reach the view's handlers before the document's.
 */
#include "attract/ui/attract_view.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/glcanvas.h>
#include <wx/menu.h>
#include <wx/print.h>

#include "attract/ui/doc_access.h"
#include "attract/ui/gl_print.h"
#include "attract/ui/picture.h"
#include "docview/page_fit.h"
#include "docview/printout.h"
#include "docview/resources.h"
#include "docview/sdi.h"
#include "docview/services.h"
#include "errors/error.h"
#include "picturesave/picturesave.h"
#include "wxglue/image.h"

namespace attract::ui {

// ---------------------------------------------------------------- the canvas

namespace {

// One rendering context for every canvas; made with the first canvas that paints and deleted
// with the last canvas.
struct SharedContext {
  // Made lazily by MakeCurrent on the first canvas that can draw; deleted by the destructor of the
  // last canvas.
  static inline wxGLContext* context = nullptr;
  // Live canvases; the count reaching zero in a destructor frees the context.
  static inline int canvases = 0;
};

wxGLAttributes CanvasAttributes() {
  wxGLAttributes attrs;
  attrs.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
  return attrs;
}

}  // namespace

class GLCloudCanvas : public wxGLCanvas {
 public:
  GLCloudCanvas(wxWindow* parent, CAttractView* view)
      : wxGLCanvas(parent, CanvasAttributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
        view_(view) {
    ++SharedContext::canvases;
    // the whole window is drawn by GL: no background erasing
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &GLCloudCanvas::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &GLCloudCanvas::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &GLCloudCanvas::OnMouse, this);
    Bind(wxEVT_MOTION, &GLCloudCanvas::OnMouse, this);
    Bind(wxEVT_MOUSEWHEEL, &GLCloudCanvas::OnMouse, this);
    Bind(wxEVT_RIGHT_UP, &GLCloudCanvas::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
      if (view_) view_->OnCaptureLost();
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      e.Skip();
      if (view_) view_->Activate(true);
    });
    // Skip keeps other idle handlers running; the view may ask for more idle events to keep
    // converting.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
      e.Skip();
      if (view_) view_->OnIdle(e);
    });
  }

  ~GLCloudCanvas() override {
    // The window is going, so any capture held by a drag is let go first.
    if (HasCapture()) ReleaseMouse();
    // The view must not reach a destroyed canvas; the view forgets its pointer here.
    if (view_) view_->CanvasGone();
    if (--SharedContext::canvases == 0) {
      delete SharedContext::context;
      SharedContext::context = nullptr;
    }
  }

  // After this the canvas paints plain black and ignores the mouse.
  void Detach() { view_ = nullptr; }

  // Makes the shared context current on this window; false when the window cannot draw now.
  bool MakeCurrent() {
    // A window that is not on screen cannot take the context, so the context is only ever created
    // on a visible canvas.
    if (!IsShownOnScreen()) return false;
    if (!SharedContext::context) SharedContext::context = new wxGLContext(this);
    // False when the context could not be made or could not be bound to this window; callers then
    // draw nothing.
    return SharedContext::context->IsOK() && SharedContext::context->SetCurrent(*this);
  }

 private:
  void OnPaint(wxPaintEvent&) {
    // wx requires a wxPaintDC in every paint handler even when drawing goes through GL.
    wxPaintDC dc(this);
    if (view_) {
      view_->Paint();
    } else if (MakeCurrent()) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      SwapBuffers();
    }
  }

  void OnMouse(wxMouseEvent& e) {
    e.Skip();
    if (!view_) return;
    const wxEventType type = e.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
      // Taking focus also activates the view through the focus handler bound above.
      SetFocus();
      view_->OnLButtonDown(e.GetPosition());
    } else if (type == wxEVT_LEFT_UP) {
      // GTK may hand over the release without the motion that preceded it
      view_->OnMouseMove(e.GetPosition(), e.ControlDown(), e.ShiftDown());
      view_->OnLButtonUp();
    } else if (type == wxEVT_MOTION) {
      view_->OnMouseMove(e.GetPosition(), e.ControlDown(), e.ShiftDown());
    } else if (type == wxEVT_MOUSEWHEEL) {
      // Horizontal wheel turns are ignored.
      if (e.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL) view_->OnMouseWheel(e.GetWheelRotation());
    } else if (type == wxEVT_RIGHT_UP) {
      view_->OnRButtonUp();
    }
  }

  CAttractView* view_;
};

// ---------------------------------------------------------------- the view

CAttractView::CAttractView() : CommandTarget(this) {
  // Progressive arrays are filled in pieces by OnIdle, not all at once.
  m_arrays.SetProgressive(true);
  onCommand(kCmdAntialiasing, [this] { RenderAntialiased(); });
  onCommand(kCmdSavePicture, [this] { SavePicture(); });
}

CAttractView::~CAttractView() {
  // The canvas can outlive the view; detaching stops it calling back into a destroyed view.
  if (m_canvas) m_canvas->Detach();
}

void CAttractView::CreateCanvas(wxWindow* parent) { m_canvas = new GLCloudCanvas(parent, this); }

wxWindow* CAttractView::Canvas() const { return m_canvas; }

CAttractDoc* CAttractView::Core() const {
  // Null when the document is not one that gives access to the engine's document.
  auto* access = dynamic_cast<IAttractDocAccess*>(GetDocument());
  return access ? &access->Core() : nullptr;
}

wxSize CAttractView::PixelSize() const {
  if (!m_canvas) return {0, 0};
  const wxSize s = m_canvas->GetClientSize();
  const double scale = m_canvas->GetContentScaleFactor();
  // Toolkit units times the scale factor, rounded: a client area of 800 x 600 at scale 1.5 gives
  // 1200 x 900.
  return {std::max(int(std::lround(s.x * scale)), 0), std::max(int(std::lround(s.y * scale)), 0)};
}

wxSize CAttractView::DrawSize() const {
  const wxSize s = PixelSize();
  return {s.x + 1, s.y + 1};
}

void CAttractView::OnDraw(wxDC*) {}

void CAttractView::Paint() {
  if (!m_canvas || !m_canvas->MakeCurrent()) return;
  const wxSize s = DrawSize();
  glViewport(0, 0, s.x, s.y);
  glEnable(GL_DEPTH_TEST);
  if (const CAttractDoc* doc = Core()) {
    // The aspect comes from the draw size, e.g. 1201 / 901 ≈ 1.333; the returned count of drawn
    // points is kept for DrawnPoints.
    m_drawn = RenderScene(*doc, m_arrays, 0, 0, double(s.x) / s.y, m_bDragging);
    // A failed array build is reported through the document with the attractor's point limit.
    if (m_arrays.OutOfMemory() && doc->Attractor()) doc->ReportOutOfMemory(PointLimit(*doc, *doc->Attractor()));
  } else {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  glFinish();
  m_canvas->SwapBuffers();
}

// The rest of a large new cloud is converted a piece at a time between events; the full picture is
// drawn once it is all there. Only a view on screen converts: the four hidden ones would each hold a
// copy of the cloud.
void CAttractView::OnIdle(wxIdleEvent& e) {
  const CAttractDoc* doc = Core();
  // Nothing to convert without a ready attractor, or once the arrays already hold all of it.
  if (!doc || !doc->Attractor() || !doc->Ready() || m_arrays.Complete() || !m_canvas) return;
  if (!m_canvas->IsShownOnScreen()) return;
  // Up to two million more points per idle round; true ends the conversion (done or failed) and
  // repaints, false asks wx for another idle event.
  if (m_arrays.Extend(*doc, *doc->Attractor(), 2000000)) m_canvas->Refresh(false);  // says a failure too
  else e.RequestMore();
}

void CAttractView::OnUpdate(wxView*, wxObject*) {
  // A hidden view gives its copy back instead of rebuilding it; a shown one just marks it stale.
  if (m_canvas && !m_canvas->IsShownOnScreen()) m_arrays.Release();
  else m_arrays.Invalidate();
  if (m_canvas) m_canvas->Refresh(false);
}

void CAttractView::Hidden() { m_arrays.Release(); }

bool CAttractView::OnClose(bool deleteWindow) {
  wxDocument* doc = GetDocument();
  // Only closing the last view goes through wxView::OnClose, which closes the document and may be
  // refused; other views close without asking.
  const bool lastView = !doc || doc->GetViews().size() <= 1;
  if (lastView && !wxView::OnClose(deleteWindow)) return false;
  Activate(false);
  if (deleteWindow && m_canvas) {
    // Detached first so the canvas's destructor does not call back into this view; the pointer is
    // cleared here instead.
    m_canvas->Detach();
    m_canvas->Destroy();
    m_canvas = nullptr;
  }
  return true;
}

// View handlers first, then the document's (wx's own order is the other way round).
bool CAttractView::TryBefore(wxEvent& event) {
  // ProcessEventLocally comes back through TryBefore; on that re-entry false lets the view's own
  // handlers run instead of recursing.
  if (m_inOwnHandlers) return false;
  m_inOwnHandlers = true;
  const bool handled = ProcessEventLocally(event);
  m_inOwnHandlers = false;
  if (handled) return true;
  wxDocument* doc = GetDocument();
  // Not handled by the view: the document's handlers get the event; if they decline, wx carries on
  // its usual routing.
  return doc && doc->ProcessEventLocally(event);
}

wxPrintout* CAttractView::OnCreatePrintout() {
  // the cloud's points are drawn at the printer's own resolution, in the preview too
  return new docview::PagePrintout(
      GetDocument() ? GetDocument()->GetUserReadableName() : wxString("Velmundo"),
      [this](paint::DC& dc, paint::Rect page) { PrintPage(dc, page); }, docview::PagePrintout::Resolution::Page);
}

// Mesa's accumulation buffer treats mixed values as sRGB, so the passes are read back and
// averaged here in 32-bit sums instead.
void CAttractView::RenderAntialiased() {
  CAttractDoc* doc = Core();
  if (!doc || !m_canvas || !m_canvas->MakeCurrent()) return;
  const wxSize s = DrawSize();
  const wxSize client = PixelSize();
  if (client.x <= 0 || client.y <= 0) return;
  glViewport(0, 0, s.x, s.y);
  glEnable(GL_DEPTH_TEST);
  const double aspect = double(s.x) / s.y;
  // The zoom scales the jitter: with zoom 2 and a jitter of 0.5 on a draw width of 1001 the scene
  // shifts by about 0.001.
  const double z = doc->Attractor() ? doc->Attractor()->m_zoom : 0.0;
  // INT_MAX completes the conversion so every pass draws the whole cloud.
  if (doc->Attractor() && doc->Ready()) m_arrays.Extend(*doc, *doc->Attractor(), INT_MAX);
  const auto table = JitterTable(doc->Antialias());
  // Four bytes per RGBA pixel of the client area: 1200 x 900 gives 4 320 000 entries.
  const std::size_t bytes = std::size_t(client.x) * std::size_t(client.y) * 4;
  // 32-bit sums leave ample room: eight passes of 255 add up to only 2040.
  std::vector<std::uint32_t> sum(bytes, 0);
  std::vector<std::uint8_t> pass(bytes);
  // RGBA rows are whole multiples of four bytes, so alignment 4 adds no padding on read or write.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glReadBuffer(GL_BACK);
  for (const JitterPair& j : table) {
    RenderScene(*doc, m_arrays, z * j[0] / s.x, z * j[1] / s.y, aspect, m_bDragging);
    glFinish();
    // Reads the client area, one pixel smaller each way than the viewport drawn into.
    glReadPixels(0, 0, client.x, client.y, GL_RGBA, GL_UNSIGNED_BYTE, pass.data());
    for (std::size_t i = 0; i < bytes; ++i) sum[i] += pass[i];
  }
  // every pass weighs the same (1/4 or 1/8): the rounded mean
  const std::uint32_t n = std::uint32_t(table.size());
  // (2·sum + n) / 2n rounds half up: four passes summing to 510 give (1020 + 4) / 8 = 128.
  for (std::size_t i = 0; i < bytes; ++i) pass[i] = std::uint8_t((sum[i] * 2 + n) / (2 * n));
  glDisable(GL_DEPTH_TEST);
  // Identity matrices make raster position (-1, -1) the viewport's bottom-left corner, where
  // glDrawPixels starts.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The viewport is set to the client area so the averaged image covers exactly the pixels read.
  glViewport(0, 0, client.x, client.y);
  glRasterPos2f(-1, -1);
  glDrawPixels(client.x, client.y, GL_RGBA, GL_UNSIGNED_BYTE, pass.data());
  glFinish();
  m_canvas->SwapBuffers();
}

void CAttractView::SavePicture() {
  if (!Core() || !m_canvas) return;
  // Dialogs and messages open over the canvas's top-level window.
  wxWindow* owner = wxGetTopLevelParent(m_canvas);
  picturesave::Request q;
  q.parent = owner;
  q.title = "Save Picture";
  q.offers = {picturesave::picture(imageio::PictureFormat::Png, "PNG Files (*.png)")};
  q.offers.front().glob = "*.png;*.PNG";
  q.askBeforeReplacing = true;
  const wxSize shown = m_canvas->GetClientSize();
  // The default size is the canvas's client size in toolkit units, bounded by kMaxPictureSide on
  // each side.
  q.size = picturesave::SizeQuestion{{shown.x, shown.y}, kMaxPictureSide, 0};
  // The chosen size is drawn on demand through Picture.
  q.render = [this](picturesave::Size s) { return Picture(wxSize(s.width, s.height)); };
  q.tell = [](wxWindow* over, const std::string& text) {
    docview::messageBox(wxString::FromUTF8(text), "Velmundo", wxOK | wxICON_EXCLAMATION, over);
  };
  q.ask = [owner](const std::string& text) {
    return docview::messageBox(wxString::FromUTF8(text), "Velmundo", wxYES_NO | wxICON_QUESTION, owner) == wxYES;
  };
  picturesave::save(q);
}

paint::Bitmap CAttractView::Picture(wxSize size) {
  const CAttractDoc* doc = Core();
  // Rendering needs the shared context current on this canvas; otherwise the reason is thrown.
  if (!doc || !m_canvas || !m_canvas->MakeCurrent()) throw figures::Error("the view cannot draw now");
  wxBusyCursor busy;
  // The picture always draws the whole cloud, so any unconverted rest is converted first.
  if (doc->Attractor() && doc->Ready()) m_arrays.Extend(*doc, *doc->Attractor(), INT_MAX);
  return RenderPicture(*doc, m_arrays, size.x, size.y, true);
}

void CAttractView::RenderForPrinter(const CAttractorRef& a, paint::DC& dc, paint::Rect rect) {
  const CAttractDoc* doc = Core();
  // Does nothing without a document or an attractor.
  if (doc && a) attract::ui::RenderForPrinter(*doc, *a, dc, rect);
}

void CAttractView::PrintPage(paint::DC& dc, paint::Rect printable) {
  const wxSize s = DrawSize();
  // The rectangle keeps the draw size's proportions inside the printable area.
  const paint::Rect rect = docview::fitOnPage({s.x, s.y}, printable).rect;
  const CAttractDoc* doc = Core();
  if (doc && doc->Attractor()) RenderForPrinter(doc->Attractor(), dc, rect);
}

void CAttractView::PrintToFile(const std::string& path) {
  docview::printPageToPdf(path, [this](paint::DC& dc, paint::Rect page) { PrintPage(dc, page); });
}

// ---------------------------------------------------------------- mouse

void CAttractView::OnLButtonDown(wxPoint p) {
  // A second button-down during a drag is ignored.
  if (m_bDragging) return;
  m_bDragging = true;
  // Capture keeps motion coming while the pointer is outside the window.
  if (m_canvas && !m_canvas->HasCapture()) m_canvas->CaptureMouse();
  m_ptLast = p;
}

void CAttractView::OnLButtonUp() {
  if (!m_bDragging) return;
  if (m_canvas && m_canvas->HasCapture()) m_canvas->ReleaseMouse();
  m_bDragging = false;
  if (m_canvas) m_canvas->Refresh(false);
}

void CAttractView::OnCaptureLost() {
  // The drag ends without releasing: capture is already gone.
  m_bDragging = false;
  if (m_canvas) m_canvas->Refresh(false);
}

void CAttractView::OnMouseMove(wxPoint p, bool ctrl, bool shift) {
  // Repeated positions are dropped, including the motion OnMouse sends with every button-up.
  if (!m_bDragging || p == m_ptLast) return;
  const int dx = p.x - m_ptLast.x, dy = p.y - m_ptLast.y;
  m_ptLast = p;
  CAttractDoc* doc = Core();
  CAttractor* a = doc ? doc->Attractor().get() : nullptr;
  if (!a) return;
  if (ctrl) {
    // Ctrl drags zoom by 0.003 per unit, clamped to 0.25..10: zoom 1 dragged down 100 units
    // becomes 1.3.
    a->m_zoom = float(std::clamp(a->m_zoom + dy * 0.003, 0.25, 10.0));
  } else if (shift) {
    // Shift drags pan by 0.005 per unit; y is negated because screen rows grow downwards.
    a->m_tx = float(a->m_tx + dx * 0.005);
    a->m_ty = float(a->m_ty - dy * 0.005);
  } else {
    // Plain drags pitch by 0.4 degrees per unit, wrapped once into 0..360: 350 plus 50 units gives
    // 370, then 10.
    double pitch = a->m_pitch + dy * 0.4;
    if (pitch < 0) pitch += 360;
    if (pitch > 360) pitch -= 360;
    a->m_pitch = float(pitch);
    // upside down, sideways dragging turns the other way so the picture follows the mouse
    if (pitch < 90 || pitch > 270) a->m_yaw = float(a->m_yaw + dx * 0.4);
    else a->m_yaw = float(a->m_yaw - dx * 0.4);
  }
  if (m_canvas) m_canvas->Refresh(false);
}

void CAttractView::OnMouseWheel(int delta) {
  CAttractDoc* doc = Core();
  CAttractor* a = doc ? doc->Attractor().get() : nullptr;
  if (!a) return;
  // The wheel zooms by 0.0015 per unit of rotation, clamped to 0.25..8: a rotation of 120 takes
  // zoom 1 to 0.82.
  a->m_zoom = float(std::clamp(a->m_zoom - delta * 0.0015, 0.25, 8.0));
  if (m_canvas) m_canvas->Refresh(false);
}

void CAttractView::OnRButtonUp() {
  // The menu pops up over the application's top window, falling back to the canvas's top-level
  // parent, at the mouse position in its client coordinates.
  wxWindow* owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  if (!owner && m_canvas) owner = wxGetTopLevelParent(m_canvas);
  if (!owner) return;
  // PopupMenu returns only when the menu is dismissed, so the menu is deleted here afterwards.
  std::unique_ptr<wxMenu> menu(CreateContextMenu());
  owner->PopupMenu(menu.get(), owner->ScreenToClient(wxGetMousePosition()));
}

namespace {

wxString CaseText(char letter) {
  const auto info = DecodeCase(letter);
  wxString label = "Case ";
  // Only upper-case letters get an accelerator; the characters after Z get none.
  if (letter >= 'A' && letter <= 'Z') label += '&';
  label += letter;
  if (!info) return label;
  // Kinds 2 and up leave the order out of the label.
  if (info->kind >= 2) return label + wxString::Format(" (D:%d M:%d)", info->dim, info->count);
  return label + wxString::Format(" (D:%d O:%d M:%d)", info->dim, info->order, info->count);
}

// Menu identifiers are shifted below 0x7FFF for wx; the frame shifts them back before routing.
// Case letters first..last, a separator after every four.
void AppendCases(wxMenu* menu, char first, char last) {
  for (char c = first; c <= last; ++c) {
    // A separator goes before every fourth letter after the first: E F G H, I J K L, M N O P.
    if (c != first && (c - first) % 4 == 0) menu->AppendSeparator();
    // Identifiers count from 3840 at E: P gives 3851, Y gives 3860, '^' gives 3865.
    menu->AppendCheckItem(docview::menuId(3840 + (c - 'E')), CaseText(c));
  }
}

}  // namespace

wxMenu* CAttractView::CreateContextMenu() {
  auto* menu = new wxMenu;
  auto* cases = new wxMenu;
  // The Ode submenu holds Q to X and Special holds Y, Z, '[', '\', ']' and '^'.
  AppendCases(cases, 'E', 'P');
  auto* ode = new wxMenu;
  AppendCases(ode, 'Q', 'X');
  auto* special = new wxMenu;
  AppendCases(special, 'Y', '^');
  cases->AppendSeparator();
  cases->AppendSubMenu(ode, "Ode");
  cases->AppendSubMenu(special, "Special");
  menu->AppendSubMenu(cases, "New");
  // The remaining items use fixed command identifiers, shifted by menuId like the cases.
  menu->Append(docview::menuId(32779), "Next\tF10");
  menu->Append(docview::menuId(32780), "Previous\tF9");
  menu->AppendSeparator();
  menu->Append(docview::menuId(32809), "Add to Saved");
  menu->Append(docview::menuId(32810), "Add to Favorites");
  menu->AppendSeparator();
  menu->AppendCheckItem(docview::menuId(32800), "&Bounding Box\tCtrl+U");
  menu->AppendCheckItem(docview::menuId(32801), "&Cross\tCtrl+R");
  menu->AppendCheckItem(docview::menuId(192), "Black and White");
  menu->AppendCheckItem(docview::menuId(202), "Default Colors");
  menu->AppendCheckItem(docview::menuId(205), "Adaptive Degradation");
  menu->AppendSeparator();
  menu->Append(docview::menuId(32805), "10 000 points");
  menu->Append(docview::menuId(32803), "100 000 points");
  menu->Append(docview::menuId(32804), "1 000 000 points");
  menu->Append(docview::menuId(32830), "Add points\tNum +");
  menu->Append(docview::menuId(32829), "Remove points\tNum -");
  menu->AppendSeparator();
  menu->Append(docview::menuId(187), "Settings...");
  return menu;
}

}  // namespace attract::ui
