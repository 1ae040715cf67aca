#pragma once
// The words for any failure the program catches: the engine's and the layers' reasons as they give
// them, and a refused allocation (std::bad_alloc, std::length_error) said here, once for the program.
#include <exception>
#include <string>

namespace kalmetra {

inline constexpr const char* kNoMemoryMessage = "Na tuto operaci nestačí paměť.";

std::string failureReason(const std::exception& e);

}  // namespace kalmetra
