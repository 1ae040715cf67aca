// Caps: input at most 65536 bytes; the first attractor is computed with at most 5000 points.
// A finder's ".atr" file opened as the program opens it (a failed open keeps Saved), saved again: what
// is saved must be well-formed XML that opens to the same list, and the first entry is computed.
#include <algorithm>
#include <cstdint>

#include "attract/attract_doc.h"
#include "support.h"
#include "xml_check.h"

namespace {

std::string saveText(attract::CAttractDoc& doc, const char* name) {
  const auto path = fuzz::scratchDir() / name;
  FUZZ_CHECK(doc.OnSaveDocument(path), "Save failed");
  const fuzz::Bytes bytes = fuzz::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace attract;
  if (size > 65536) return 0;
  ResetGlobalDefaults();
  const auto path = fuzz::scratchFile("saved.atr", {data, size});
  IAttractHost host;
  CAttractDoc doc(host, {}, std::make_unique<Rand15>(1));
  doc.Saved().AddTail(CAttractor::FromCode(kStartupCode));
  if (!doc.OnOpenDocument(path)) {
    FUZZ_CHECK(doc.Saved().GetCount() == 1, "a refused file changed Saved");
    return 0;
  }

  const std::string first = saveText(doc, "first.atr");
  const std::string why = fuzz::xmlWellFormedError(first);
  FUZZ_CHECK(why.empty(), "Save wrote ill-formed XML: " + why);
  CAttractDoc reread(host, {}, std::make_unique<Rand15>(1));
  FUZZ_CHECK(reread.OnOpenDocument(fuzz::scratchDir() / "first.atr"), "a saved file cannot be opened");
  FUZZ_CHECK(reread.Saved().GetCount() == doc.Saved().GetCount(), "a saved file opens with another count");
  FUZZ_CHECK(saveText(reread, "second.atr") == first, "a saved file opens to another list");

  // Choosing an entry in the Saved panel computes it.
  if (CAttractorRef a = reread.Saved().GetAt(0); a && a->IsValid()) {
    a->m_nPoints = std::min(a->m_nPoints, 5000);
    reread.Compute(a, true, false, nullptr);
  }
  return 0;
}
