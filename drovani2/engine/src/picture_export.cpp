#include "drovani2/picture_export.h"

#include <exception>

#include "drovani2/error.h"

#include "imageio/jpeg.h"
#include "imageio/png.h"
#include "imageio/tiff.h"

namespace drovani2 {

PictureFormat PictureFormatFor(const std::string& ext) {
  if (ext == "png") return PictureFormat::Png;
  if (ext == "jpg" || ext == "jpeg") return PictureFormat::Jpeg;
  if (ext == "tif") return PictureFormat::Tiff;
  if (ext == "svg") return PictureFormat::Svg;
  return PictureFormat::None;
}

std::string UnsupportedPictureMessage(const std::string& path) {
  return "The picture was not written to " + path +
         ": only names ending in .png, .jpg, .jpeg, .tif or .svg can be saved as pictures.";
}

void WritePicture(const std::string& path, const std::string& ext, const paint::Bitmap& picture) {
  try {
    switch (PictureFormatFor(ext)) {
      case PictureFormat::Png: imageio::writePng(path, picture); return;
      case PictureFormat::Jpeg: imageio::writeJpeg(path, picture); return;
      case PictureFormat::Tiff: imageio::writeTiff(path, picture); return;
      case PictureFormat::Svg:
      case PictureFormat::None: break;
    }
  } catch (const std::exception& e) {
    const std::string reason = e.what();
    // the encoders' messages name the file; one that does not gets the path added
    if (reason.find(path) != std::string::npos) throw Error("Cannot write the picture file: " + reason, path);
    throw Error("Cannot write the picture file " + path + ": " + reason, path);
  }
  throw Error(UnsupportedPictureMessage(path), path);
}

}  // namespace drovani2
