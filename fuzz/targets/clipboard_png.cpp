// Caps: input at most 262144 bytes; an accepted picture's motif is drawn into one 60-pixel cell of 96 x 96.
// A picture pasted from the X11 clipboard, which offers it as PNG: the toolkit's PNG handler decodes
// the bytes as its bitmap data object does, the clipboard layer makes the packed DIB (alpha dropped,
// 24 bits) and Kalmetra takes that as its motif and draws the pattern with it. The toolkit bitmap in
// between needs a display and keeps the image's pixels, so it is left out.
#include <cstdint>
#include <new>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "imageio/dib.h"
#include "motif_paste.h"
#include "picture_check.h"
#include "support.h"
#include "wxglue/image.h"

using namespace kalmetra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 262144) return 0;
  static const bool handlers = [] {
    wxImage::AddHandler(new wxPNGHandler);
    return true;
  }();
  (void)handlers;
  wxLogNull quiet;  // a damaged picture is logged by the handler; the layer only sees that it failed

  wxMemoryInputStream in(data, size);
  wxImage image;
  if (!image.LoadFile(in, wxBITMAP_TYPE_PNG) || !image.IsOk()) return 0;
  if (image.HasAlpha()) image.ClearAlpha();
  const paint::Bitmap rgb = wxglue::fromWxImage(image);
  fuzz::checkPictureSize(rgb, image.GetWidth(), image.GetHeight(), "the picture");
  std::vector<std::uint8_t> dib;
  try {
    dib = imageio::encodeDib(rgb, 24);
  } catch (const std::bad_alloc&) {
    return 0;  // the layer offers nothing to paste
  }
  fuzz::checkReadsBack(rgb, "the layer's own DIB", [&] { return imageio::decodeDib(dib); });

  CGrid grid;
  fuzz::pasteMotif(grid, dib, "picture");
  return 0;
}
