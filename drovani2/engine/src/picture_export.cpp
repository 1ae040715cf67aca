#include "drovani2/picture_export.h"

#include <new>
#include <stdexcept>

#include <exception>

#include "drovani2/error.h"

#include "imageio/formats.h"

namespace drovani2 {
namespace {

constexpr imageio::PictureFormat kRaster[] = {imageio::PictureFormat::Png, imageio::PictureFormat::Jpeg,
                                              imageio::PictureFormat::Tiff};

const imageio::PictureType* rasterType(const std::string& ext) { return imageio::pictureTypeFor("." + ext, kRaster); }

}  // namespace

PictureFormat PictureFormatFor(const std::string& ext) {
  if (ext == "svg") return PictureFormat::Svg;
  const imageio::PictureType* type = rasterType(ext);
  if (!type) return PictureFormat::None;
  switch (type->format) {
    case imageio::PictureFormat::Png: return PictureFormat::Png;
    case imageio::PictureFormat::Jpeg: return PictureFormat::Jpeg;
    case imageio::PictureFormat::Tiff: return PictureFormat::Tiff;
    case imageio::PictureFormat::Bmp: break;
  }
  return PictureFormat::None;
}

std::string PictureFilter() {
  return imageio::pictureFilter(kRaster, "{name} File ({pattern})", false) + "|SVG File (*.svg)|*.svg|";
}

std::string UnsupportedPictureMessage(const std::string& path) {
  std::string names;
  for (imageio::PictureFormat f : kRaster)
    for (std::string_view ext : imageio::pictureType(f).extensions) names.append(ext).append(", ");
  names.resize(names.size() - 2);
  return "The picture was not written to " + path + ": only names ending in " + names +
         " or .svg can be saved as pictures.";
}

void WritePicture(const std::string& path, const std::string& ext, const paint::Bitmap& picture) {
  const imageio::PictureType* type = rasterType(ext);
  if (!type) throw Error(UnsupportedPictureMessage(path), path);
  try {
    imageio::writePicture(path, picture, *type);
  } catch (const std::bad_alloc&) {  // a refused allocation is said by the caller (FailureText)
    throw;
  } catch (const std::length_error&) {
    throw;
  } catch (const std::exception& e) {
    const std::string reason = e.what();
    // the encoders' messages name the file; one that does not gets the path added
    if (reason.find(path) != std::string::npos) throw Error("Cannot write the picture file: " + reason, path);
    throw Error("Cannot write the picture file " + path + ": " + reason, path);
  }
}

}  // namespace drovani2
