// Text files as the layer writes them (CR LF), and with LF, CR and mixed ends; byte 0 is the line count.
#include "forms/textfile.h"
#include "support.h"

void fuzz::writeSeeds(SeedSink& sink) {
  auto add = [&](const std::string& name, std::uint8_t lines, std::string_view body) {
    Bytes b{lines};
    b.insert(b.end(), body.begin(), body.end());
    sink.add(name, b);
  };
  add("crlf", 3, forms::joinCrlf({"2", "-4", "2,1", "-3,7"}));
  add("lf", 9, "a\nb\n\nc");
  add("cr", 3, "1\r2\r3\r");
  add("mixed", 15, "x\r\ny\nz\r\r\n");
  add("bom", 3,
      "\xEF\xBB\xBF"
      "7\r\n8\r\n");
  add("empty", 0, "");
}
