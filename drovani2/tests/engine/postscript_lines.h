#pragma once
// Reads back the line records of an exported PostScript file ("x y m", "x y l", ..., "r g b
// setrgbcolor", "s"): the segments in page points with their colour. Written apart from the
// writer, so a test compares the file with geometry, not with the writer's own code.
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace drovani2::testing {

struct PsSegment {
  double x1, y1, x2, y2;
  std::array<double, 3> rgb;
  double Length() const { return std::hypot(x2 - x1, y2 - y1); }
};

inline std::vector<PsSegment> ReadPsSegments(const std::string& path) {
  std::ifstream in(path);
  std::vector<PsSegment> out;
  std::vector<std::array<double, 2>> pathPoints;
  std::vector<double> numbers;
  std::string token;
  while (in >> token) {
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end != token.c_str() && *end == '\0') {
      numbers.push_back(v);
      continue;
    }
    if (token == "m" || token == "l") {
      if (token == "m") pathPoints.clear();
      if (numbers.size() >= 2) pathPoints.push_back({numbers[numbers.size() - 2], numbers.back()});
    } else if (token == "setrgbcolor" && numbers.size() >= 3) {
      // A line record is exactly one move and one line, stroked in its colour.
      std::array<double, 3> rgb{numbers[numbers.size() - 3], numbers[numbers.size() - 2], numbers.back()};
      std::string next;
      if (in >> next && next == "s" && pathPoints.size() == 2)
        out.push_back({pathPoints[0][0], pathPoints[0][1], pathPoints[1][0], pathPoints[1][1], rgb});
      pathPoints.clear();
    }
    numbers.clear();
  }
  return out;
}

}  // namespace drovani2::testing
