#pragma once
// Saving the picture as BMP, PNG or JPEG (quality 80): what the save command reads besides it.
#include <string>

#include "imageio/formats.h"
#include "rivizurereruv/files.h"

namespace rivizurereruv {

inline constexpr int kJpegQuality = 80;

// The encoders' settings of every picture saved: JPEG at kJpegQuality, PNG grey when the picture is.
imageio::EncodeOptions pictureOptions();

// What the save command writes besides the picture: the texts of the fields it reads.
struct SaveFields {
  SlcTexts parameters;
  std::string outerWidth, innerWidth;  // EdtSilaCary, EdtSilaVnitrCary as shown
  bool innerLine = false;              // ChBVnitrCara
};

}  // namespace rivizurereruv
