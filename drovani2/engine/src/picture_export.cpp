#include "drovani2/picture_export.h"

#include <exception>

#include "drovani2/error.h"

namespace drovani2 {

bool IsSvgExtension(const std::string& ext) { return "." + ext == kSvgExtension; }

void WritePicture(const std::string& path, const std::string& ext, const paint::Bitmap& picture) {
  const imageio::PictureType* type = imageio::pictureTypeFor("." + ext, kPictureFormats);
  // the chooser refuses such names; a request made otherwise writes nothing
  if (!type) throw Error("The picture was not written to " + path + ": its name has no picture extension.", path);
  try {
    imageio::writePicture(path, picture, *type);
  } catch (const std::exception& e) {
    const std::string reason = e.what();
    // the encoders' messages name the file; one that does not gets the path added
    if (reason.find(path) != std::string::npos) throw Error("Cannot write the picture file: " + reason, path);
    throw Error("Cannot write the picture file " + path + ": " + reason, path);
  }
}

}  // namespace drovani2
