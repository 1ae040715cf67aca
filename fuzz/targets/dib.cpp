// Caps: input at most 262144 bytes; the motif's copies built for one 60-pixel cell and drawn into 96 x 96.
// Packed DIBs as the clipboard brings them: the first byte picks the path (Kalmetra's paste, or the
// clipboard layer's conversion to a toolkit image and back), the rest is the DIB.
#include <cstdint>

#include "imageio/dib.h"
#include "kalmetra/grid.h"
#include "motif_depth.h"
#include "motif_paste.h"
#include "picture_check.h"
#include "support.h"
#include "wxglue/image.h"

using namespace kalmetra;

namespace {

// Paste with the clipboard's DIB, then Copy.
void paste(std::span<const std::uint8_t> dib) {
  CGrid grid;
  if (!fuzz::pasteMotif(grid, dib, "DIB")) return;

  // Copy hands the motif back as a DIB; that must read as the same picture.
  Dib copy = CMotifBitmap::BitmapToDib(&grid.Motif().m_hMotif, nullptr, 0, 0, BI_RGB, grid.Motif().m_nMotifBits);
  FUZZ_CHECK(!copy.empty(), "the motif cannot be copied as a DIB");
  paint::Bitmap again;
  try {
    again = CMotifBitmap::DibToBitmap(copy);
  } catch (const EngineError& e) {
    FUZZ_CHECK(false, std::string("the motif's own DIB is refused: ") + e.what());
  }
  FUZZ_CHECK(again == grid.Motif().m_hMotif.toRgb32() || !fuzz::motifKeepsExactly(dib),
             "the motif's own DIB reads back different");
}

// What the clipboard layer does: a DIB to set becomes a toolkit image; an image got becomes a DIB.
void clipboardRoundTrip(std::span<const std::uint8_t> dib) {
  const auto decoded = fuzz::readPicture([&] { return imageio::decodeDib(dib); });
  if (!decoded) return;
  const paint::Bitmap& bmp = *decoded;
  const wxImage image = wxglue::toWxImage(bmp);
  FUZZ_CHECK(image.IsOk() && image.GetWidth() == bmp.width() && image.GetHeight() == bmp.height(),
             "the toolkit image has another size");
  const paint::Bitmap rgb = wxglue::fromWxImage(image);
  FUZZ_CHECK(rgb == bmp.toRgb32(), "the toolkit image has other pixels");
  const std::vector<std::uint8_t> got = imageio::encodeDib(rgb, 24);
  fuzz::checkReadsBack(rgb, "the layer's own DIB", [&] { return imageio::decodeDib(got); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 262144) return 0;
  fuzz::Input in(data, size);
  const bool kalmetraPaste = (in.byte() & 1) == 0;
  const std::span<const std::uint8_t> dib = in.rest();
  if (kalmetraPaste) paste(dib);
  else clipboardRoundTrip(dib);
  return 0;
}
