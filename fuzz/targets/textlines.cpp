// Caps: input at most 70000 bytes (the readers' own limit is 65536); at most 16 lines read.
// The form layer's text-file reader that the parameter and data files go through: the first byte is
// how many lines the caller asks for, the rest is the file. Lines hold no line end, and lines written
// back with the layer's own CR LF writer read back the same.
#include <cstdint>

#include "forms/textfile.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 70000) return 0;
  fuzz::Input in(data, size);
  const std::size_t maxLines = 1 + in.byte() % 16;
  const auto path = fuzz::scratchFile("lines.txt", in.rest());
  std::vector<std::string> lines;
  try {
    lines = forms::readTextLines(path.string(), maxLines, 64 * 1024);
  } catch (const forms::FileError& e) {
    FUZZ_CHECK(e.op() == forms::FileError::Op::TooLarge && in.rest().size() > 64 * 1024, "an ordinary file refused");
    return 0;
  }
  FUZZ_CHECK(lines.size() <= maxLines, "more lines than asked for");
  for (const std::string& l : lines) FUZZ_CHECK(l.find('\n') == std::string::npos, "a line holds a line feed");

  const auto saved = fuzz::scratchDir() / "saved.txt";
  const std::string joined = forms::joinCrlf(lines);
  forms::writeFileAtomic(saved.string(), joined);
  FUZZ_CHECK(forms::readTextLines(saved.string(), maxLines, joined.size()) == lines,
             "lines written read back different");
  return 0;
}
