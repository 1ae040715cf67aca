#pragma once
#include <stdexcept>
#include <string>

#include "errors/error.h"

namespace imageio {

// Every failure of the image readers and writers: a damaged or unsupported file, a file that cannot
// be created or written (disk full, missing folder), or a picture the format cannot hold. The
// message is plain English and names the file when there is one.
class Error : public figures::Error {
 public:
  using figures::Error::Error;
};

}  // namespace imageio
