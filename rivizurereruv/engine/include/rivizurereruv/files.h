#pragma once
// The parameter file (".slc") and the HPGL and SVG exports of the current figure.
#include <stdexcept>
#include <string>

#include "rivizurereruv/state.h"

#include "errors/error.h"
#include "imageio/formats.h"

namespace rivizurereruv {

// The raster formats of the save dialog, in its order; the vector exports and the parameter file
// follow them.
inline constexpr imageio::PictureFormat kPictureFormats[] = {imageio::PictureFormat::Bmp, imageio::PictureFormat::Png,
                                                             imageio::PictureFormat::Jpeg};
inline constexpr const char* kOpenFilter = "Spirolaterální křivka (*.slc)|*.slc";

// Index of the last point the vector exports write: every point when the drawing is complete,
// otherwise the points drawn so far in segment mode (-1 when none), never past the list.
int exportLastIndex(const SpiroState& state);

std::string hpglText(const SpiroState& state);

// Points in one polyline of the SVG export; longer lines are split into polylines that join. Short
// polylines render fastest: one long self-crossing polyline costs a renderer far more than linear
// time, and each element has a fixed cost.
inline constexpr int kSvgPolylinePoints = 10;

// The polylines take the width fields' texts as shown; the inner one only when innerLine is set.
std::string svgText(const SpiroState& state, int width, int height, const std::string& outerWidth,
                    const std::string& innerWidth, bool innerLine);

// The same two texts written straight to a file (through a temporary renamed over it), never held
// whole in memory. Throw forms::FileError.
void saveHpgl(const std::string& path, const SpiroState& state);
void saveSvg(const std::string& path, const SpiroState& state, int width, int height, const std::string& outerWidth,
             const std::string& innerWidth, bool innerLine);

// Six upper-case hex digits red, green, blue of a colour stored as 0x00BBGGRR.
std::string svgColor(paint::Color c);

// The four texts of a parameter file in the order EdtSegment, EdtOpak, EdtUhel, EdtOpacKrok.
struct SlcTexts {
  std::string segments, repetitions, angle, reversedSteps;
};
std::string slcText(const SlcTexts& texts);
// Reads a parameter file. Missing lines give empty texts. Throws forms::FileError when it cannot be
// read and SlcFormatError when it is not a text file of short lines.
SlcTexts readSlc(const std::string& path);

class SlcFormatError : public figures::Error {
 public:
  using figures::Error::Error;
};

}  // namespace rivizurereruv
