/*
 * Maps a caught exception to the user's words: refused allocations share kNoMemoryMessage, and
 * anything else uses figures::userMessage.
 */
#include "kalmetra/ui/core/failure.h"

#include <new>
#include <stdexcept>

#include "errors/error.h"

namespace kalmetra {

std::string failureReason(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e)) return kNoMemoryMessage;
  return figures::userMessage(e);
}

}  // namespace kalmetra
