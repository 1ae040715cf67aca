#pragma once
// The program's icon as PNG pictures, one per size, drawn at build time from the same SVG file that
// is installed for the desktop: the window shows the picture the menu shows.
#include <cstddef>
#include <string>

namespace figures {

struct IconPng {
  int size;  // width and height in pixels
  const unsigned char* data;
  std::size_t length;
};
// Smallest first.
extern const IconPng kProgramIcon[];
extern const int kProgramIconCount;

// The largest picture as a PNG file's bytes.
inline std::string largestProgramIconPng() {
  const IconPng& png = kProgramIcon[kProgramIconCount - 1];
  return std::string(reinterpret_cast<const char*>(png.data), png.length);
}

}  // namespace figures
