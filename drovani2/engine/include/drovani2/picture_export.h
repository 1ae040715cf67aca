#pragma once
// The picture export: PNG, JPEG or TIFF, a row of imageio's table each, chosen by the lower-cased
// extension of the path; SVG is drawn figure by figure by the paint.
#include <string>
#include <string_view>

#include "drovani2/error.h"
#include "imageio/formats.h"
#include "paint/bitmap.h"

namespace drovani2 {

// The raster formats of Save as Image, in its filter's order.
inline constexpr imageio::PictureFormat kPictureFormats[] = {imageio::PictureFormat::Png, imageio::PictureFormat::Jpeg,
                                                             imageio::PictureFormat::Tiff};
inline constexpr std::string_view kSvgExtension = ".svg";

// Whether a lower-cased extension without the dot ("svg") asks for the SVG drawing.
bool IsSvgExtension(const std::string& lowerExt);

// Writes the bitmap with the encoder's default settings. Throws Error with the message to show when
// the file cannot be written, and (writing nothing) for an extension without an encoder and for SVG,
// which the paint records figure by figure.
void WritePicture(const std::string& path, const std::string& lowerExt, const paint::Bitmap& picture);

}  // namespace drovani2
