// Caps: input at most 65536 bytes; every element visited once.
// The XML layer's reader under the finder's files: what it accepts is walked as the readers walk it
// (children, attributes, numbers), and what it writes must be well-formed and read back to itself.
#include <cstdint>
#include <vector>

#include "support.h"
#include "xml/document.h"
#include "xml/text.h"
#include "xml_check.h"

namespace {

const char* const kNames[] = {"config", "pointsCount",  "fov",     "zoom",    "yaw",    "pitch", "tx", "ty", "x0", "y0",
                              "prefix", "historyLimit", "fgColor", "bgColor", "colorR", "coordX"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace xml = figures::xml;
  if (size > 65536) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  xml::Document doc;
  if (!doc.LoadString(text)) {
    FUZZ_CHECK(!doc.LoadError().empty(), "a refused text without a reason");
    return 0;
  }
  try {
    const xml::Element root = doc.DocumentElement();
    std::vector<xml::Node> todo{root};
    while (!todo.empty()) {
      const xml::Node n = todo.back();
      todo.pop_back();
      if (n.IsElement()) {
        const xml::Element e = n.AsElement();
        for (const char* name : kNames)
          if (auto v = e.NonEmptyAttribute(name)) {
            float f[3];
            (void)xml::ParseInt(*v);
            (void)xml::ParseFloats(*v, f, 3);
          }
      }
      for (const xml::Node& c : n.Children()) todo.push_back(c);
    }
    (void)doc.ElementsByTagName("attractor");
  } catch (const xml::Error&) {
    return 0;
  }

  const std::string written = doc.ToString();
  const std::string why = fuzz::xmlWellFormedError(written);
  FUZZ_CHECK(why.empty(), "the layer wrote ill-formed XML: " + why);
  xml::Document again;
  FUZZ_CHECK(again.LoadString(written), "what the layer wrote cannot be read: " + again.LoadError());
  FUZZ_CHECK(again.ToString() == written, "what the layer wrote reads back different");
  return 0;
}
