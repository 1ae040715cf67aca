#pragma once
// Stand-in for the OpenGL view until it lands: the same interface (doc_access.h's types and a view
// whose window is made by CreateCanvas), drawing the first two coordinates with a plain DC.
#include <wx/docview.h>
#include <wx/window.h>

#include "core/attract_doc.h"
#include "docview/commands.h"

namespace attract::ui {

class IAttractDocAccess {
 public:
  virtual ~IAttractDocAccess() = default;
  virtual attract::CAttractDoc& Core() = 0;
};

class HintObject : public wxObject {
 public:
  explicit HintObject(int b) : bits(b) {}
  int bits;
};

class CAttractView : public wxView, public docview::CommandTarget {
 public:
  CAttractView() : docview::CommandTarget(this) {}
  ~CAttractView() override;
  void CreateCanvas(wxWindow* parent);
  wxWindow* Canvas() const { return canvas_; }
  void OnDraw(wxDC*) override {}
  void OnUpdate(wxView*, wxObject*) override;
  bool OnClose(bool) override;

 private:
  void onPaint(wxPaintEvent&);
  void detach();
  wxWindow* canvas_ = nullptr;
};

}  // namespace attract::ui
