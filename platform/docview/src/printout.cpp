#include "docview/printout.h"

#include <algorithm>
#include <cmath>

#include <wx/bitmap.h>
#include <wx/dc.h>

#include "paint/bitmap.h"
#include "wxglue/image.h"

namespace docview {

bool PagePrintout::OnPrintPage(int) {
  wxDC* dc = GetDC();
  if (!dc) return false;
  int pw = 0, ph = 0;
  GetPageSizePixels(&pw, &ph);
  if (pw <= 0 || ph <= 0) dc->GetSize(&pw, &ph);
  if (pw <= 0 || ph <= 0) return false;
  int dw = 0, dh = 0;
  dc->GetSize(&dw, &dh);
  // A printer's device is the page at its own resolution; a preview's is the few hundred pixels it
  // shows, where a page at the printer's 600 or 1200 dpi would be drawn and scaled down for seconds.
  double scale = 1.0;
  if (resolution_ == Resolution::Device && dw > 0 && dh > 0) scale = std::min({1.0, double(dw) / pw, double(dh) / ph});
  const int rw = std::max(1, int(std::lround(pw * scale))), rh = std::max(1, int(std::lround(ph * scale)));
  paint::Bitmap bitmap(rw, rh);
  bitmap.fill(paint::kWhite);
  {
    paint::DC pdc(bitmap);
    draw_(pdc, {0, 0, rw, rh});
  }
  const double fit = std::min(double(dw) / rw, double(dh) / rh);
  dc->SetUserScale(fit, fit);
  dc->DrawBitmap(wxBitmap(wxglue::toWxImage(bitmap)), 0, 0);
  return true;
}

}  // namespace docview
