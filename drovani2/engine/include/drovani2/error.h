#pragma once
// The engine's one way to report a failure: it throws drovani2::Error, never returns a flag, and
// what() is the sentence the user is shown, naming the file. A lower layer's failure becomes one
// where the engine calls that layer. Work that runs where no caller waits for an answer (the
// deflation and its worker, the exports inside a paint) hands the text to the document's message
// sink instead.
#include <new>
#include <stdexcept>
#include <string>

#include "errors/error.h"

namespace drovani2 {

class Error : public figures::Error {
 public:
  using figures::Error::Error;
};

// The sentence for a failure caught while trying to `doing` ("open the file x.dvx"): the one place
// where a refused allocation (std::bad_alloc, std::length_error) becomes words, "There is not enough
// memory to <doing>."; any other failure says its own.
inline std::string FailureText(const std::exception& e, const std::string& doing) {
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e))
    return "There is not enough memory to " + doing + ".";
  return figures::userMessage(e);
}

}  // namespace drovani2
