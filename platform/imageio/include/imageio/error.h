#pragma once
#include <stdexcept>
#include <string>
#include <utility>

#include "errors/error.h"

namespace imageio {

// Every failure of the image readers and writers: a damaged or unsupported file, a file that cannot
// be created or written (disk full, missing folder), a picture the format cannot hold, or a call the
// writers cannot serve (a buffer too small, a quality out of range). The message is plain English and
// names the file when there is one. It is the only type the layer throws but for memory the system
// refuses, which stays std::bad_alloc: each program turns that into its own message in one place.
class Error : public figures::Error {
 public:
  using figures::Error::Error;
  // A file the system would not create or write: code is its errno, for callers that word the
  // message in their own language.
  Error(const std::string& what, std::string path, int code) : figures::Error(what, std::move(path)), code_(code) {}
  int code() const { return code_; }  // 0 when the system reported nothing

 private:
  int code_ = 0;
};

}  // namespace imageio
