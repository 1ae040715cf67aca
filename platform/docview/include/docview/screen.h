#pragma once
// Showing a paint bitmap on a wx device context, and converting between the two pixel worlds.
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include "paint/bitmap.h"

namespace docview {

// RGB image of the bitmap (no alpha: blitting alpha is far slower).
void toImage(const paint::Bitmap& bmp, wxImage& out);
wxImage toImage(const paint::Bitmap& bmp);
paint::Bitmap fromImage(const wxImage& img);
void blit(wxDC& dc, const paint::Bitmap& bmp, int x = 0, int y = 0);

}  // namespace docview
