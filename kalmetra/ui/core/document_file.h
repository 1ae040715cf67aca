#pragma once
// A ".kmt" document on disk: the grid part followed by the tool-state word. Toolkit-free, so that
// printing from the command line reads documents exactly as the windows do.
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "kalmetra/grid.h"

namespace kalmetra {

constexpr std::size_t kToolStateBytes = 4;

// The whole file, read only once its length, its image headers and its fields have passed: a file
// refused for what they say costs no reading of the rest. Throws figures::Error with the reason.
std::vector<std::uint8_t> readDocumentFile(const std::string& path);

// Loads a whole document into the grid and the word, or throws figures::Error and changes nothing.
// A triangle cell its lattice cannot draw is reset to the lattice's default cell for the document's
// group; returns whether it was.
bool loadDocument(std::span<const std::uint8_t> bytes, CGrid& grid, std::uint32_t& toolState);

// What the user is told when the document at `path` was refused for `e`: the file and the reason.
std::string openFailureMessage(const std::string& path, const std::exception& e);

// What the user is told when loadDocument reset the cell of the file at `path`.
std::string cellResetMessage(const std::string& path);

}  // namespace kalmetra
