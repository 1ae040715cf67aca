#include "drovani2/picture_export.h"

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

bool WritePicture(const std::string& path, const std::string& ext, const paint::Bitmap& picture) {
  switch (PictureFormatFor(ext)) {
    case PictureFormat::Png: imageio::writePng(path, picture); return true;
    case PictureFormat::Jpeg: imageio::writeJpeg(path, picture); return true;
    case PictureFormat::Tiff: imageio::writeTiff(path, picture); return true;
    case PictureFormat::Svg:
    case PictureFormat::None: break;
  }
  return false;
}

}  // namespace drovani2
