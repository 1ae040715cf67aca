#pragma once
// The picture export: PNG, JPEG, TIFF or SVG chosen by the lower-cased extension of the path.
#include <string>

#include "drovani2/error.h"
#include "paint/bitmap.h"

namespace drovani2 {

enum class PictureFormat { None, Png, Jpeg, Tiff, Svg };

// "png", "jpg" or "jpeg", "tif" or "tiff", "svg"; anything else writes nothing.
PictureFormat PictureFormatFor(const std::string& lowerExt);

// The Save as Image dialog's filter.
std::string PictureFilter();

// What the user is told when a name has none of those extensions.
std::string UnsupportedPictureMessage(const std::string& path);

// Writes the bitmap with the encoder's default settings. Throws Error with the message to show when
// the file cannot be written, and (writing nothing) for an extension without an encoder and for SVG,
// which the paint records figure by figure.
void WritePicture(const std::string& path, const std::string& lowerExt, const paint::Bitmap& picture);

}  // namespace drovani2
