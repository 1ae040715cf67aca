#include "rivizurereruv/pictures.h"

#include "forms/textfile.h"
#include "imageio/formats.h"

namespace rivizurereruv {

std::string saveAs(const std::string& fileName, SaveFormat format, const SpiroState& state,
                   const paint::Bitmap& picture, const SaveFields& fields) {
  const std::string path = forms::withExtension(fileName, extensionOf(format));
  switch (format) {
    case SaveFormat::Bmp:
    case SaveFormat::Png:
    case SaveFormat::Jpeg: {
      imageio::EncodeOptions options;
      options.jpegQuality = kJpegQuality;
      options.greyWhenGrey = true;
      imageio::writePicture(path, picture, imageio::pictureType(kPictureFormats[int(format) - int(SaveFormat::Bmp)]),
                            options);
      break;
    }
    case SaveFormat::Hpgl: saveHpgl(path, state); break;
    case SaveFormat::Svg:
      saveSvg(path, state, picture.width(), picture.height(), fields.outerWidth, fields.innerWidth, fields.innerLine);
      break;
    case SaveFormat::Slc: forms::writeFileAtomic(path, slcText(fields.parameters)); break;
  }
  return path;
}

}  // namespace rivizurereruv
