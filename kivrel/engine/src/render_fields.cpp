// The render dialog's typed fields: reading them as numbers and checking the request they make.
#include "kivrel/render.h"

#include <locale.h>
#include <stdlib.h>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace kivrel {

RenderRequest check_render_request(double width, double height, double iterations) {
  auto side_ok = [](double v) { return std::isfinite(v) && v >= 1 && v < max_picture_side + 1.0; };
  if (!side_ok(width) || !side_ok(height)) throw Error("Width and Height must be numbers from 1 to 1000000.");
  if (!(std::isfinite(iterations) && iterations > -1 && iterations < 2147483648.0))
    throw Error("Iterations must be a number from 0 to 2147483647.");
  RenderRequest out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.iterations = static_cast<long long>(iterations);
  return out;
}

bool parse_decimal(const std::string& text, double& out) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  const bool plus = b < e && text[b] == '+';
  if (plus) ++b;
  // Only digits and a point may start the number ("inf", "nan" and hexadecimal are no typed values),
  // after one sign at most.
  const std::size_t first = !plus && b < e && text[b] == '-' ? b + 1 : b;
  if (first >= e || !(std::isdigit(static_cast<unsigned char>(text[first])) || text[first] == '.')) return false;
  double v = 0;
  const auto r = std::from_chars(text.data() + b, text.data() + e, v, std::chars_format::general);
  if (r.ptr != text.data() + e) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Too large is infinite, which no range check passes; too small is zero (or a denormal), which
    // Iterations takes. from_chars gives no value for either, the C library does.
    static const locale_t c_numbers = newlocale(LC_ALL_MASK, "C", nullptr);
    v = strtod_l(std::string(text, b, e - b).c_str(), nullptr, c_numbers);
  } else if (r.ec != std::errc()) {
    return false;
  }
  out = v;
  return true;
}

void read_render_fields(const std::string& width, const std::string& height, const std::string& iterations, double& w,
                        double& h, double& it) {
  const struct {
    const char* label;
    const std::string& text;
    double& value;
  } fields[] = {{"Width:", width, w}, {"Height:", height, h}, {"Iterations:", iterations, it}};
  for (const auto& f : fields) {
    if (f.text.find_first_not_of(" \t") == std::string::npos)
      throw Error(std::string("The \"") + f.label + "\" field is empty: type a number.");
    if (!parse_decimal(f.text, f.value))
      throw Error(std::string("The \"") + f.label + "\" field holds \"" + f.text + "\", which is not a number.");
  }
}

}  // namespace kivrel
