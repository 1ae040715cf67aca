/*
 * Builds the image encoding options for saved pictures: a fixed JPEG quality, and grey output when
 * the picture is grey.
 */
#include "rivizurereruv/pictures.h"

namespace rivizurereruv {

imageio::EncodeOptions pictureOptions() {
  imageio::EncodeOptions options;
  options.jpegQuality = kJpegQuality;
  options.greyWhenGrey = true;
  return options;
}

}  // namespace rivizurereruv
