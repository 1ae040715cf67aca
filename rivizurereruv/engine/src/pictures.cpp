#include "rivizurereruv/pictures.h"

#include "forms/textfile.h"
#include "imageio/bmp.h"
#include "imageio/jpeg.h"
#include "imageio/png.h"

namespace rivizurereruv {

std::string saveAs(const std::string& fileName, SaveFormat format, const SpiroState& state,
                   const paint::Bitmap& picture, const SaveFields& fields) {
  const std::string path = forms::withExtension(fileName, extensionOf(format));
  switch (format) {
    case SaveFormat::Bmp: imageio::writeBmp(path, picture); break;
    case SaveFormat::Png: imageio::writePngGreyOrRgb(path, picture); break;
    case SaveFormat::Jpeg: imageio::writeJpeg(path, picture, kJpegQuality); break;
    case SaveFormat::Hpgl: saveHpgl(path, state); break;
    case SaveFormat::Svg:
      saveSvg(path, state, picture.width(), picture.height(), fields.outerWidth, fields.innerWidth, fields.innerLine);
      break;
    case SaveFormat::Slc: forms::writeFileAtomic(path, slcText(fields.parameters)); break;
  }
  return path;
}

}  // namespace rivizurereruv
