#include "drovani2/picture_export.h"

#include <new>
#include <stdexcept>

#include <exception>
#include <string_view>
#include <vector>

#include "drovani2/error.h"

namespace drovani2 {

bool IsSvgExtension(const std::string& ext) { return "." + ext == kSvgExtension; }

void WritePicture(const std::string& path, const std::string& ext, const paint::Bitmap& picture) {
  const imageio::PictureType* type = imageio::pictureTypeFor("." + ext, kPictureFormats);
  // the chooser refuses such names; a request made otherwise writes nothing
  if (!type) {
    std::vector<imageio::Extensions> offered;
    for (imageio::PictureFormat f : kPictureFormats) offered.push_back(imageio::pictureType(f).extensions);
    const std::string_view svg[] = {kSvgExtension};
    offered.push_back(svg);
    throw Error("The picture was not written to " + path + ": only names ending in " +
                    imageio::extensionList(offered, " or ") + " can be saved as pictures.",
                path);
  }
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
