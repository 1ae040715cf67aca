// Caps: input at most 4096 bytes, one line per field; a zeroed buffer is had only for pictures of at most 65536 pixels.
// The render window's typed fields (Width, Height, Iterations), read as the Render button reads them and
// checked as it checks them: a text is taken exactly when it is a plain decimal number (optional sign,
// digits with an optional point, optional exponent, blanks around), and then as that number.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "kivrel/render.h"
#include "support.h"

namespace {

std::optional<double> reference(const std::string& text) {
  static const std::regex plain(R"([ \t\v\f\r]*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?[ \t\v\f\r]*)");
  if (!std::regex_match(text, plain)) return std::nullopt;
  errno = 0;
  return std::strtod(text.c_str(), nullptr);  // the C locale: a point; too large gives infinity
}

// The message is about this field: it starts by naming it (the typed text it quotes may hold any label).
bool names(const std::optional<std::string>& problem, const std::string& label) {
  return problem && problem->rfind("The \"" + label + "\" field", 0) == 0;
}

// The message of the refusal a call throws, or nothing.
template <class Call>
std::optional<std::string> refusal_of(Call&& call) {
  try {
    call();
  } catch (const kivrel::Error& e) {
    return e.what();
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> field(3);
  std::size_t k = 0;
  for (std::size_t i = 0; i < size && k < 3; ++i) {
    if (data[i] == '\n') ++k;
    else field[k] += char(data[i]);
  }
  const char* labels[] = {"Width:", "Height:", "Iterations:"};
  double values[3] = {-7, -7, -7};
  const auto problem =
      refusal_of([&] { kivrel::read_render_fields(field[0], field[1], field[2], values[0], values[1], values[2]); });
  for (int f = 0; f < 3; ++f) {
    const auto want = reference(field[std::size_t(f)]);
    if (!want) {
      FUZZ_CHECK(names(problem, labels[f]),
                 "\"" + field[std::size_t(f)] + "\" in " + labels[f] + " is taken as a number");
      return 0;
    }
    FUZZ_CHECK(!names(problem, labels[f]),
               "\"" + field[std::size_t(f)] + "\" in " + labels[f] + " is refused: " + *problem);
    FUZZ_CHECK(values[f] == *want, "\"" + field[std::size_t(f)] + "\" in " + labels[f] + " reads as " +
                                       std::to_string(values[f]) + ", not " + std::to_string(*want));
  }
  FUZZ_CHECK(!problem, "every field is a number, yet: " + *problem);

  kivrel::RenderRequest request;
  const bool inRange = values[0] >= 1 && values[0] < 1000001 && values[1] >= 1 && values[1] < 1000001 &&
                       values[2] > -1 && values[2] < 2147483648.0;
  const auto refused = refusal_of([&] { request = kivrel::check_render_request(values[0], values[1], values[2]); });
  FUZZ_CHECK(refused.has_value() != inRange,
             refused ? "an allowed size is refused: " + *refused : std::string("a size out of range is taken"));
  if (refused) return 0;
  FUZZ_CHECK(request.width == int(std::trunc(values[0])) && request.height == int(std::trunc(values[1])) &&
                 request.iterations == static_cast<long long>(std::trunc(values[2])),
             "the request is not the typed size");
  if (std::int64_t(request.width) * request.height <= 65536) {
    std::vector<std::uint16_t> buffer;
    FUZZ_CHECK(kivrel::allocate_samples(buffer, request.width, request.height) &&
                   buffer.size() == std::size_t(request.width) * std::size_t(request.height) * 3,
               "no buffer for a small picture");
  }
  return 0;
}
