#pragma once
// The paint of a drovani2 view: the document's current triangles drawn as Penrose set P1, P2 or P3
// with fills, border, middle and Conway lines, plus the pending PostScript and picture exports
// (an SVG picture records the same figures as the PostScript file).
// The caller (the zoom view, the printout) has already set the device context's mapping.
#include <atomic>
#include <functional>

#include "drovani2/document.h"
#include "drovani2/postscript.h"
#include "paint/dc.h"

namespace drovani2 {

class TilingPainter {
 public:
  // The picture a pending image export writes: the client area of the view being painted.
  using Capture = std::function<paint::Bitmap()>;

  // Draws the document as it is now and performs its pending exports (the user-interface thread).
  explicit TilingPainter(CDrovani2Doc& doc) : m_doc(&doc), m_source(doc.Snapshot()) {}
  // Draws a snapshot, on any thread; exports are left to the document's own paint.
  explicit TilingPainter(PictureSource source) : m_source(std::move(source)) {}

  // client: the view's client rectangle in device units (the culling area before its margin).
  // Without a capture, the image export writes the device context's own bitmap.
  void OnDraw(paint::DC& dc, const paint::Rect& client, const Capture& capture = {});

  // Draws a snapshot as OnDraw does, the device context's clip cut into bands of rows that
  // `threads` threads draw at once (this one among them): the same pixels, sooner. False when it
  // stopped because the cancel flag was set; what a band throws (no memory) is thrown once every
  // band has ended. A document's paint (its exports) is drawn by OnDraw.
  bool DrawInBands(paint::DC& dc, const paint::Rect& client, int threads);
  // The threads a paint in bands uses: the CPUs this process may run on, at most 8.
  static int BandThreads();

  // A paint on a thread of its own stops between triangles once *cancel is set (a newer picture
  // is wanted). A paint with an export pending always completes.
  void SetCancel(const std::atomic<bool>* cancel) { m_cancel = cancel; }
  bool Cancelled() const { return m_cancelled; }

  // The figure routines: draw on the device context and, with postScript set, append the figure.
  void DrawLine(paint::DC& dc, const CVertex& p, const CVertex& q, FigureWriter* ps, int postScript);
  void DrawPolygon(paint::DC& dc, const CVertex* points, int count, FigureWriter* ps, int postScript);
  void DrawArc(paint::DC& dc, const CVertex& k1, const CVertex& k2, const CVertex& start, const CVertex& end,
               FigureWriter* ps, int postScript);

  // Stripe pen width of a paint: |AB| of the first triangle times the stripe width / 150.
  static int StripePenWidth(const CTriangle& first, double stripeWidth);

  struct Placed;

 private:
  struct Tools;
  // The triangles that reach the client area and its margin (and the band of rows, if given).
  void DrawList(paint::DC& dc, const paint::Rect& client, const paint::Rect* rows, FigureWriter* ps, bool cancellable);
  void DrawTriangle(paint::DC& dc, const CTriangle& t, const CVertex& a, const CVertex& b, const CVertex& c,
                    const Tools& tools, FigureWriter* ps, int postScript);
  void DrawConway(paint::DC& dc, const CTriangle& t, const Placed& m, const Tools& tools, FigureWriter* ps,
                  int postScript);
  void ConwayArc(paint::DC& dc, const Placed& z, double r, const Placed& p, const Placed& q, bool startAtP,
                 FigureWriter* ps, int postScript);
  // The figures with their screen and exact points.
  void PlacedLine(paint::DC& dc, const Placed& p, const Placed& q, FigureWriter* ps, int postScript);
  void PlacedPath(paint::DC& dc, const Placed* points, int count, FigureWriter* ps, int postScript);
  void PlacedPolygon(paint::DC& dc, const Placed* points, int count, FigureWriter* ps, int postScript);
  void ExportImage(const paint::DC& dc, const Capture& capture);

  CDrovani2Doc* m_doc = nullptr;
  PictureSource m_source;
  const std::atomic<bool>* m_cancel = nullptr;
  bool m_cancelled = false;
};

}  // namespace drovani2
