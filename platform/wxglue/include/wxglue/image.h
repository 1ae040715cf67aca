#pragma once
// Conversions between paint bitmaps and wxWidgets images. Neither carries alpha: paint bitmaps have
// none, and drawing without it is about ten times faster.
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include "paint/bitmap.h"

namespace wxglue {

// An RGB wxImage of the bitmap (indexed bitmaps resolved through their colour table). into is reused
// when it already has the right size, which spares an allocation on every repaint.
wxImage toWxImage(const paint::Bitmap& bitmap);
void toWxImage(const paint::Bitmap& bitmap, wxImage& into);
// A 32-bit paint bitmap of the image; alpha and mask are ignored.
paint::Bitmap fromWxImage(const wxImage& image);
paint::Bitmap fromWxBitmap(const wxBitmap& bitmap);

// Draws the bitmap on dc with its top-left corner at (x, y), without alpha.
void drawBitmap(wxDC& dc, const paint::Bitmap& bitmap, int x = 0, int y = 0);

}  // namespace wxglue
