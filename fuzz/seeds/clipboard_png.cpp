// PNG pictures as the clipboard brings them: the toolkit's own encoding (what the programs' Copy puts
// there), and the image layer's writer for RGB, RGBA and 16-bit samples.
#include <wx/image.h>
#include <wx/mstream.h>

#include "imageio/png.h"
#include "images.h"
#include "support.h"
#include "wxglue/image.h"

void fuzz::writeSeeds(SeedSink& sink) {
  // The toolkit needs its PNG handler added before SaveFile can write PNG.
  wxImage::AddHandler(new wxPNGHandler);
  for (auto [w, h, alpha] : {std::tuple{7, 5, false}, std::tuple{1, 1, false}, std::tuple{16, 9, true}}) {
    wxImage image = wxglue::toWxImage(seeds::pattern(w, h, paint::PixelFormat::Rgb32));
    if (alpha) {
      // Alpha rises by 16 per column, so the widest picture's x=15 gives 240, still under 256.
      image.InitAlpha();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetAlpha(x, y, static_cast<unsigned char>(x * 16));
    }
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    // GetLength sizes the buffer, and CopyTo then copies the whole stream into it.
    Bytes bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    sink.add("wx-" + std::to_string(w) + "x" + std::to_string(h) + (alpha ? "-alpha" : "") + ".png", bytes);
  }
  // Each writer rewrites this one scratch file, and it is read back right after.
  const auto file = scratchDir() / "seed.png";
  for (int channels : {3, 4}) {
    std::vector<std::uint8_t> samples(6 * 4 * std::size_t(channels));
    // The uint8_t cast wraps i*37 modulo 256, giving varied samples.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::uint8_t(i * 37);
    imageio::writePng8(file, 6, 4, channels, samples);
    sink.add("png8-" + std::to_string(channels) + ".png", readFile(file));
  }
  std::vector<std::uint16_t> deep(5 * 3 * 3);
  // i*4099 wraps modulo 65536; for example, i=16 gives 65584 - 65536 = 48.
  for (std::size_t i = 0; i < deep.size(); ++i) deep[i] = std::uint16_t(i * 4099);
  imageio::writePng16(file, 5, 3, deep);
  sink.add("png16.png", readFile(file));
}
