#pragma once
// The one failure the engine throws: a document, a motif picture or a file part it cannot take.
// what() says why in the program's words; path() is the file's, when a file was read.
#include "errors/error.h"

namespace kalmetra {

class EngineError : public figures::Error {
 public:
  using figures::Error::Error;
};

}  // namespace kalmetra
