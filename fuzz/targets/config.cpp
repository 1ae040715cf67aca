// Caps: input at most 65536 bytes; the start-up attractor is computed with at most 5000 points.
// The finder's configuration read at start-up, the start-up attractor shown, the file written at exit:
// the written file must be well-formed XML, and reading and writing it again must change nothing.
#include <algorithm>
#include <cstdint>

#include "attract/attract_doc.h"
#include "support.h"
#include "xml_check.h"

namespace {

std::string text(const std::filesystem::path& p) {
  const fuzz::Bytes b = fuzz::readFile(p);
  return std::string(b.begin(), b.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace attract;
  if (size > 65536) return 0;
  namespace fs = std::filesystem;
  for (const auto& e : fs::directory_iterator(fuzz::scratchDir())) fs::remove_all(e.path());
  ResetGlobalDefaults();
  const fs::path path = fuzz::scratchFile("vodizov.xml", {data, size});
  IAttractHost host;
  {
    CAttractDoc doc(host, path, std::make_unique<Rand15>(1));
    PrepareStartupDefaults();
    const int points = g_pointsCount;
    g_pointsCount = std::min(points, 5000);
    doc.ShowStartupAttractor();
    g_pointsCount = points;
  }  // written at exit
  std::error_code ec;
  if (!fs::exists(path, ec)) return 0;  // an unreadable file kept aside and nothing written is fine
  const std::string first = text(path);
  const std::string why = fuzz::xmlWellFormedError(first);
  FUZZ_CHECK(why.empty(), "the configuration was written as ill-formed XML: " + why);

  ResetGlobalDefaults();
  // Copied through streams: copy_file's sendfile is not restarted after the fuzzer's timer signal.
  const fs::path again =
      fuzz::scratchFile("again.xml", {reinterpret_cast<const std::uint8_t*>(first.data()), first.size()});
  { CAttractDoc doc(host, again, std::make_unique<Rand15>(1)); }
  FUZZ_CHECK(text(again) == first, "the configuration changed when read and written again");
  return 0;
}
