/*
 * Puts a paint::Bitmap on screen in two ways. blit converts the whole bitmap on every call into a
 * cached 24-bit wxBitmap and draws it at a position. ScreenImage keeps a client-side cairo image,
 * staging_, and a surface similar to the window's target, server_. show converts only the rows
 * that differ from the previous frame, uploads them to server_ in bands, then copies server_ to
 * the window clipped to the damaged region. rowsSent_ counts the rows uploaded by the last call.
 */
#include "docview/screen.h"

#include <cmath>
#include <cstring>

#include <cairo.h>
#include <wx/graphics.h>
#include <wx/rawbmp.h>

namespace docview {

void blit(wxDC& dc, const paint::Bitmap& bmp, wxBitmap& cache, int x, int y) {
  if (bmp.empty()) return;
  const int w = bmp.width(), h = bmp.height();
  // The cache is remade only when it is missing or its size or depth no longer match, so frames of
  // one size reuse one bitmap.
  if (!cache.IsOk() || cache.GetWidth() != w || cache.GetHeight() != h || cache.GetDepth() != 24)
    cache = wxBitmap(w, h, 24);
  {
    wxNativePixelData data(cache);
    if (!data) return;
    wxNativePixelData::Iterator p(data);
    for (int row = 0; row < h; ++row) {
      wxNativePixelData::Iterator start = p;
      if (bmp.isIndexed()) {
        for (int col = 0; col < w; ++col, ++p) {
          const paint::Color c = bmp.pixel(col, row);
          p.Red() = paint::red(c);
          p.Green() = paint::green(c);
          p.Blue() = paint::blue(c);
        }
      } else {
        const std::uint32_t* src = bmp.rgbRow(row);
        for (int col = 0; col < w; ++col, ++p) {
          p.Red() = paint::red(src[col]);
          p.Green() = paint::green(src[col]);
          p.Blue() = paint::blue(src[col]);
        }
      }
      // The iterator returns to the row's start and steps one row down, because the next row
      // begins a stride further on, not after the row's last pixel.
      p = start;
      p.OffsetY(data, 1);
    }
  }
  dc.DrawBitmap(cache, x, y, false);
}

}  // namespace docview

namespace docview {

namespace {

// paint's 0x00BBGGRR to cairo's 0x00RRGGBB
void convertRow(const paint::Bitmap& bmp, int row, std::uint32_t* out) {
  const int w = bmp.width();
  if (bmp.isIndexed()) {
    for (int x = 0; x < w; ++x) {
      const paint::Color c = bmp.pixel(x, row);
      out[x] = (std::uint32_t(paint::red(c)) << 16) | (std::uint32_t(paint::green(c)) << 8) | paint::blue(c);
    }
    return;
  }
  const std::uint32_t* src = bmp.rgbRow(row);
  for (int x = 0; x < w; ++x) {
    const std::uint32_t c = src[x];
    // For example 0x00336699 (red 0x99, green 0x66, blue 0x33) becomes 0x00996633: red and blue
    // trade places and green stays.
    out[x] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
}

bool sameRow(const paint::Bitmap& a, const paint::Bitmap& b, int row) {
  // Indexed bitmaps have no raw rows to compare, so their rows always count as changed; both
  // bitmaps must be of equal width.
  if (a.isIndexed() || b.isIndexed()) return false;
  return std::memcmp(a.rgbRow(row), b.rgbRow(row), std::size_t(a.width()) * sizeof(std::uint32_t)) == 0;
}

}  // namespace

ScreenImage::~ScreenImage() { release(); }

void ScreenImage::release() {
  if (server_) cairo_surface_destroy(server_);
  if (staging_) cairo_surface_destroy(staging_);
  server_ = staging_ = nullptr;
}

bool ScreenImage::show(wxDC& dc, const paint::Bitmap& frame, const paint::Bitmap* previous, const wxRegion& damage,
                       int scale) {
  rowsSent_ = 0;
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  auto* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
  if (!cr || frame.empty()) return false;
  const int w = frame.width(), h = frame.height();
  bool all = !previous || previous->width() != w || previous->height() != h;
  // in window units: a frame at the screen's pixels is copied to them one to one
  const double s = scale, uw = w / s, uh = h / s;
  if (!server_ || scale_ != scale || cairo_image_surface_get_width(staging_) != w ||
      cairo_image_surface_get_height(staging_) != h) {
    release();
    // server_ is sized in window units and staging_ in frame pixels: a 300x200 frame at scale 2
    // gives a 150x100 server_ and a 300x200 staging_ with device scale 2. Any rebuild sends every
    // row.
    server_ =
        cairo_surface_create_similar(cairo_get_target(cr), CAIRO_CONTENT_COLOR, int(std::ceil(uw)), int(std::ceil(uh)));
    staging_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(server_) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(staging_) != CAIRO_STATUS_SUCCESS) {
      release();
      return false;
    }
    cairo_surface_set_device_scale(staging_, s, s);
    scale_ = scale;
    all = true;
  }
  // the changed rows, in bands, converted and sent
  unsigned char* data = cairo_image_surface_get_data(staging_);
  const int stride = cairo_image_surface_get_stride(staging_);
  cairo_surface_flush(staging_);
  cairo_t* up = cairo_create(server_);
  cairo_set_operator(up, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(up, staging_, 0, 0);
  // Each pass skips unchanged rows, then gathers the next run of changed rows into one band, marks
  // it dirty on staging_ and fills only that band, in window units, into server_.
  for (int y = 0; y < h;) {
    if (!all && sameRow(frame, *previous, y)) {
      ++y;
      continue;
    }
    const int top = y;
    for (; y < h && (all || !sameRow(frame, *previous, y)); ++y)
      convertRow(frame, y, reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride)));
    cairo_surface_mark_dirty_rectangle(staging_, 0, top, w, y - top);
    cairo_rectangle(up, 0, top / s, uw, (y - top) / s);
    cairo_fill(up);
    rowsSent_ += y - top;
  }
  cairo_destroy(up);
  // only the damaged part is copied: a window drawn without GTK's buffer clips to all of itself
  cairo_save(cr);
  cairo_set_source_surface(cr, server_, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  for (wxRegionIterator r(damage); r; ++r) cairo_rectangle(cr, r.GetX(), r.GetY(), r.GetW(), r.GetH());
  cairo_clip(cr);
  cairo_rectangle(cr, 0, 0, uw, uh);
  cairo_fill(cr);
  cairo_restore(cr);
  return true;
}

}  // namespace docview
