// Caps: input at most 262144 bytes (about 3000 triangles); drawn into 160 x 120, deflated once, saved once.
// A drovani2 document opened as the program opens it (a failed open leaves the document as it was),
// painted by the view's painter fitted to a small window, deflated one generation, saved and read back.
#include <cstdint>

#include "drovani2/document.h"
#include "drovani2/dvx_file.h"
#include "drovani2/tiling_painter.h"
#include "paint/dc.h"
#include "support.h"

namespace {

void paintView(drovani2::CDrovani2Doc& doc) {
  paint::Bitmap screen(160, 120);
  paint::DC dc(screen);
  dc.setMapMode(paint::MapMode::Anisotropic);
  dc.setWindowExt(doc.m_nPageWidth, doc.m_nPageHeight);
  dc.setViewportExt(120, 120);
  dc.setViewportOrg(20, 0);
  auto lock = doc.Lock();
  drovani2::TilingPainter(doc).OnDraw(dc, paint::Rect{0, 0, 160, 120});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace drovani2;
  if (size > 262144) return 0;
  const auto path = fuzz::scratchFile("tiling.dvx", {data, size});
  CDrovani2Doc doc([](std::function<void()> task) { task(); });
  std::string message;
  doc.SetMessageSink([&](const std::string& m) { message = m; });
  try {
    doc.LoadDvx(path.string());
  } catch (const drovani2::Error& e) {
    FUZZ_CHECK(*e.what() != 0, "a refused file without a message");
    FUZZ_CHECK(doc.IsEmpty() && static_cast<const DocumentSettings&>(doc) == DocumentSettings(),
               "a refused file changed the document");
    return 0;
  }
  FUZZ_CHECK(!doc.IsWorkerBusy() && doc.IsDeflateEnabled(), "an opened document is not idle with Deflate available");
  paintView(doc);

  // One generation of the deflation the Deflate command runs, then the view repaints it.
  TriangleList next;
  {
    auto lock = doc.Lock();
    const TriangleList& current = doc.Current();
    Deflator deflator;
    std::size_t expected = 0;
    for (const CTriangle& t : current) {
      deflator.Deflate(t, next);
      expected += t.m_nKind == 0 ? 3 : 2;
    }
    FUZZ_CHECK(next.size() == expected, "a deflation made the wrong number of triangles");
  }
  doc.ApplyLoaded(doc, doc.CurrentIndex(), std::move(next));
  paintView(doc);

  const auto saved = fuzz::scratchDir() / "saved.dvx";
  try {
    doc.SaveDvx(saved.string());
  } catch (const drovani2::Error& e) {
    // A deflated corner may leave the range the reader accepts; then Save must say so.
    FUZZ_CHECK(*e.what() != 0, "a failed save without a message");
    return 0;
  }
  CDrovani2Doc reread([](std::function<void()> task) { task(); });
  try {
    reread.LoadDvx(saved.string());
  } catch (const drovani2::Error& e) {
    FUZZ_CHECK(false, std::string("a saved document cannot be opened: ") + e.what());
  }
  FUZZ_CHECK(static_cast<const DocumentSettings&>(reread) == static_cast<const DocumentSettings&>(doc),
             "the settings read back differ");
  FUZZ_CHECK(reread.Current() == doc.Current() && reread.CurrentIndex() == doc.CurrentIndex(),
             "the triangles read back differ");
  return 0;
}
