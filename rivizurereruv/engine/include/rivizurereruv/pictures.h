#pragma once
// Saving the picture as BMP, PNG or JPEG (quality 80), and the dispatch of the save dialog's choice.
#include <string>

#include "paint/bitmap.h"
#include "rivizurereruv/files.h"

namespace rivizurereruv {

inline constexpr int kJpegQuality = 80;

// What the save command writes besides the picture: the texts of the fields it reads.
struct SaveFields {
  SlcTexts parameters;
  std::string outerWidth, innerWidth;  // EdtSilaCary, EdtSilaVnitrCary as shown
  bool innerLine = false;              // ChBVnitrCara
};

// Writes the chosen format to fileName with the format's extension appended by the file-name rule;
// returns the name written. Every file is written to a temporary file first and renamed over the
// target. Throws forms::FileError or imageio::Error.
std::string saveAs(const std::string& fileName, SaveFormat format, const SpiroState& state,
                   const paint::Bitmap& picture, const SaveFields& fields);

}  // namespace rivizurereruv
