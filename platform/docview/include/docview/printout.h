#pragma once
// A one-page printout whose page is drawn into a bitmap and scaled onto the printer's or the
// preview's device context.
#include <functional>

#include <wx/prntbase.h>

#include "paint/dc.h"

namespace docview {

class PagePrintout : public wxPrintout {
 public:
  enum class Resolution {
    Device,  // drawn at the smaller of the device's and the page's resolution (a preview is quick)
    Page,    // always drawn at the page's own resolution, so the preview shows what the page gets
  };
  using Draw = std::function<void(paint::DC& dc, paint::Rect page)>;
  PagePrintout(const wxString& title, Draw draw, Resolution resolution = Resolution::Device)
      : wxPrintout(title), draw_(std::move(draw)), resolution_(resolution) {}
  bool HasPage(int page) override { return page == 1; }
  void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override { *minPage = *maxPage = *from = *to = 1; }
  bool OnPrintPage(int page) override;

 private:
  Draw draw_;
  Resolution resolution_;
};

}  // namespace docview
