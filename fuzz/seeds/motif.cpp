/*
 * Seeds the motif loader with the prepared BMP files from seeds::bmpFiles, plus BMPs that
 * Kalmetra's own writer makes from a 6 x 4 pattern at each of six bit depths.
 */
#include "images.h"
#include "kalmetra/motif_bitmap.h"

using namespace kalmetra;

// The motif loader takes BMP files; Kalmetra's own writer adds the motif's part of a document.
void fuzz::writeSeeds(SeedSink& sink) {
  for (auto& [name, bytes] : seeds::bmpFiles()) sink.add(name, bytes);
  // Depths up to 8 start from the matching indexed format; 16, 24 and 32 start from Rgb32, so
  // BitmapToDib converts to the requested depth.
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    const paint::Bitmap b = seeds::pattern(6, 4,
                                           bits <= 8 ? (bits == 1   ? paint::PixelFormat::Indexed1
                                                        : bits == 4 ? paint::PixelFormat::Indexed4
                                                                    : paint::PixelFormat::Indexed8)
                                                     : paint::PixelFormat::Rgb32);
    Dib dib = CMotifBitmap::BitmapToDib(&b, nullptr, 0, 0, BI_RGB, bits);
    std::vector<std::uint8_t> file;
    // When the writer yields no DIB or the write fails, that depth adds no seed.
    if (!dib.empty() && CMotifBitmap::WriteBmp(dib, file)) sink.add("kalmetra-" + std::to_string(bits) + ".bmp", file);
  }
}
