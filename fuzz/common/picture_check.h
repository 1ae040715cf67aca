#pragma once
// What the picture readers' targets check alike: a reader's refusal, the size of what it accepts, and
// the project's own writer read back.
#include <cstddef>
#include <new>
#include <optional>
#include <string>

#include "imageio/error.h"
#include "paint/bitmap.h"
#include "support.h"

namespace fuzz {

// The picture is w x h and holds a pixel for each of its places.
inline void checkPictureSize(const paint::Bitmap& picture, int w, int h, const std::string& what) {
  FUZZ_CHECK(w > 0 && h > 0 && picture.width() == w && picture.height() == h, what + " has another size");
  const std::size_t pixels = std::size_t(w) * std::size_t(h);
  FUZZ_CHECK((picture.isIndexed() ? picture.indexPixels().size() : picture.rgbPixels().size()) == pixels,
             what + ": pixel buffer and size disagree");
}

// What a reader of outside bytes makes of them: none when it refuses them (imageio::Error) or they
// would take more memory than there is, else a picture with a size and its pixels.
template <class Read>
std::optional<paint::Bitmap> readPicture(Read read) {
  paint::Bitmap picture;
  try {
    picture = read();
  } catch (const imageio::Error&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  checkPictureSize(picture, picture.width(), picture.height(), "a decoded picture");
  return picture;
}

// Bytes the project's own writer made of `picture` must be read without a refusal, as the same picture.
template <class Read>
void checkReadsBack(const paint::Bitmap& picture, const std::string& what, Read read) {
  paint::Bitmap back;
  try {
    back = read();
  } catch (const imageio::Error& e) {
    FUZZ_CHECK(false, what + " is refused: " + e.what());
  }
  FUZZ_CHECK(back == picture, what + " reads back different");
}

}  // namespace fuzz
