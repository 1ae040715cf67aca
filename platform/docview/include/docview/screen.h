#pragma once
// Showing a paint back buffer on the screen. Conversions between paint bitmaps and wx images are
// wxglue's (toWxImage, fromWxImage); this is the repaint's own path, which skips the wxImage.
#include <wx/bitmap.h>
#include <wx/dc.h>

#include "paint/bitmap.h"

namespace docview {

// Draws bmp at (x, y) by writing its pixels straight into cache, a native 24-bit bitmap that is
// (re)made only when the size changes: no wxImage and no second conversion on every repaint.
void blit(wxDC& dc, const paint::Bitmap& bmp, wxBitmap& cache, int x = 0, int y = 0);

}  // namespace docview
