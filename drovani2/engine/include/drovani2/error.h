#pragma once
// The engine's one way to report a failure: it throws drovani2::Error, never returns a flag, and
// what() is the sentence the user is shown, naming the file. A lower layer's failure becomes one
// where the engine calls that layer. Work that runs where no caller waits for an answer (the
// deflation and its worker, the exports inside a paint) hands the text to the document's message
// sink instead.
#include "errors/error.h"

namespace drovani2 {

class Error : public figures::Error {
 public:
  using figures::Error::Error;
};

}  // namespace drovani2
