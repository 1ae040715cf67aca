#pragma once
// A small frame holding the finder's view on a test document over a real engine document, the
// screen read back through ImageMagick's import (what the X server shows), and real input through
// xdotool while the toolkit keeps handling events.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "attract/ui/attract_view.h"
#include "attract/ui/doc_access.h"
#include "test_host.h"
#include "wxglue/test_env.h"
#include "wxglue/test_input.h"

namespace attract::testing {

// Forwards the engine's hints to the wx document's views, as the program's document does.
class ViewHost : public RecordingHost {
 public:
  wxDocument* doc = nullptr;
  void UpdateAllViews(int hint) override {
    RecordingHost::UpdateAllViews(hint);
    ui::HintObject h(hint);
    if (doc) doc->UpdateAllViews(nullptr, &h);
  }
};

class TestDoc : public wxDocument, public ui::IAttractDocAccess {
 public:
  explicit TestDoc(std::uint32_t seed = 1) : core_(host_, {}, std::make_unique<Rand15>(seed)) { host_.doc = this; }
  CAttractDoc& Core() override { return core_; }
  ViewHost& Host() { return host_; }
  // The test owns the document: the last view going must not delete it.
  void OnChangedViewList() override {}

 private:
  ViewHost host_;
  CAttractDoc core_;
};

// RGB of every pixel, rows from the top.
struct Shot {
  int width = 0, height = 0;
  std::string rgb;
  bool empty() const { return rgb.empty(); }
  const unsigned char* at(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(rgb.data()) + (std::size_t(y) * width + x) * 3;
  }
  std::uint32_t pixel(int x, int y) const {
    const unsigned char* p = at(x, y);
    return p[0] | (p[1] << 8) | (p[2] << 16);
  }
};

// With VIEW_TEST_SHOTS set to a folder, keeps a shot there as NAME.ppm for a person to look at.
inline void KeepShot(const Shot& s, const std::string& name) {
  const char* dir = std::getenv("VIEW_TEST_SHOTS");
  if (!dir || s.empty()) return;
  std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
  out << "P6\n" << s.width << " " << s.height << "\n255\n";
  out.write(s.rgb.data(), std::streamsize(s.rgb.size()));
}

// What the X server shows in the window's client area.
inline Shot ScreenPixels(wxWindow* win) {
  const wxSize size = win->GetClientSize();
  const wxImage image = wxglue::test::screenImage(wxRect(win->ClientToScreen(wxPoint(0, 0)), size));
  if (!image.IsOk() || image.GetSize() != size) return {};
  return {size.x, size.y,
          std::string(reinterpret_cast<const char*>(image.GetData()), std::size_t(size.x) * size.y * 3)};
}

// Shell commands (xdotool) run while the toolkit keeps handling events: the input they send must
// be answered by this very process.
using wxglue::test::runPumping;

// A frame whose client area is the view's canvas, placed where other test windows do not go.
struct ViewFrame {
  explicit ViewFrame(wxSize client, wxPoint at = wxPoint(1280 - 440, 1024 - 360)) {
    ResetGlobalDefaults();
    doc = std::make_unique<TestDoc>();
    frame = new wxFrame(nullptr, wxID_ANY, "view test", at);
    view = new ui::CAttractView;
    view->SetDocument(doc.get());
    view->SetFrame(frame);
    view->CreateCanvas(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view->Canvas(), 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(client);
    frame->Show();
    frame->Raise();
    wxglue::test::waitUntil(
        [&] { return view->Canvas()->IsShownOnScreen() && view->Canvas()->GetClientSize() == client; });
  }
  ~ViewFrame() {
    delete view;  // leaves the document's view list
    frame->Destroy();
    wxglue::test::pumpEvents();
    ResetGlobalDefaults();
  }
  CAttractDoc& core() { return doc->Core(); }
  void hint(int bits) { doc->Host().UpdateAllViews(bits); }
  CAttractor& current() { return *core().Attractor(); }
  wxPoint screenCentre() const {
    return view->Canvas()->ClientToScreen(
        wxPoint(view->Canvas()->GetClientSize().x / 2, view->Canvas()->GetClientSize().y / 2));
  }
  // Repaints and reads the screen back until the window shows what was drawn last.
  Shot settledShot() {
    Shot last;
    for (int i = 0; i < 20; ++i) {
      repaint();
      Shot s = ScreenPixels(view->Canvas());
      if (!s.empty() && s.rgb == last.rgb) return s;
      last = std::move(s);
    }
    return last;
  }
  void repaint() {
    view->Canvas()->Refresh(false);
    view->Canvas()->Update();
    wxglue::test::pumpEvents();
  }

  std::unique_ptr<TestDoc> doc;
  wxFrame* frame = nullptr;
  ui::CAttractView* view = nullptr;
};

}  // namespace attract::testing
