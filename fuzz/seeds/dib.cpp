/*
 * Builds the DIB seeds: the writer's forms, one 16-bit DIB from CMotifBitmap::BitmapToDib, and the
 * hand-made DIBs. add prefixes each one with the path byte, making two seeds per DIB, named
 * "-paste" and "-clipboard".
 */
#include "images.h"
#include "kalmetra/motif_bitmap.h"

using namespace kalmetra;

// Each DIB twice: byte 0 even takes Kalmetra's paste, odd the clipboard layer's conversion.
void fuzz::writeSeeds(SeedSink& sink) {
  auto add = [&](const std::string& name, const Bytes& dib) {
    for (std::uint8_t path : {0, 1}) {
      Bytes b{path};
      b.insert(b.end(), dib.begin(), dib.end());
      sink.add(name + (path ? "-clipboard" : "-paste"), b);
    }
  };
  for (const seeds::WriterForm& f : seeds::kWriterForms)
    add(f.name, imageio::encodeDib(seeds::pattern(7, 5, f.format), f.bits));
  const paint::Bitmap b = seeds::pattern(6, 4, paint::PixelFormat::Rgb32);
  add("kalmetra-16", CMotifBitmap::BitmapToDib(&b, nullptr, 0, 0, BI_RGB, 16));
  for (auto& [name, dib] : seeds::handMadeDibs()) add(name, dib);
}
