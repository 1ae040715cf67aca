#pragma once
// Showing a paint back buffer on the screen. Conversions between paint bitmaps and wx images are
// wxglue's (toWxImage, fromWxImage); this is the repaint's own path, which skips the wxImage.
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/region.h>

#include "paint/bitmap.h"

typedef struct _cairo_surface cairo_surface_t;

namespace docview {

// Draws bmp at (x, y) by writing its pixels straight into cache, a native 24-bit bitmap that is
// (re)made only when the size changes: no wxImage and no second conversion on every repaint.
void blit(wxDC& dc, const paint::Bitmap& bmp, wxBitmap& cache, int x = 0, int y = 0);

// A window's picture kept by the display server between paints. A new frame sends only the rows
// that differ from the frame shown before it; each paint then copies, on the server, only the part
// of the window the paint has to cover.
class ScreenImage {
 public:
  ScreenImage() = default;
  ScreenImage(const ScreenImage&) = delete;
  ScreenImage& operator=(const ScreenImage&) = delete;
  ~ScreenImage();

  // Shows frame through a paint dc, copying only `damage` (window coordinates) to the window.
  // `previous` is the frame shown last: where it has another size (or is null) every row is sent.
  // `scale` is the frame's pixels to a window unit: 1 for a picture the screen enlarges, the
  // screen's own scale for one drawn at its pixels. False when the dc draws through no cairo
  // context, and nothing was shown.
  bool show(wxDC& dc, const paint::Bitmap& frame, const paint::Bitmap* previous, const wxRegion& damage, int scale = 1);
  // Rows sent to the server by the last show (for tests and benchmarks).
  int rowsSent() const { return rowsSent_; }

 private:
  void release();
  cairo_surface_t* server_ = nullptr;   // on the server, like the window's own surface
  cairo_surface_t* staging_ = nullptr;  // the converted rows on their way there
  int scale_ = 1;                       // of the surfaces made
  int rowsSent_ = 0;
};

}  // namespace docview
