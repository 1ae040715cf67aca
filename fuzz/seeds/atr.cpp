// ".atr" files as the finder saves them: Saved lists of attractors of several cases, and the edge
// cases its reader must handle (comments and processing instructions inside a list, an empty list).
#include "attract/attract_doc.h"
#include "support.h"

void fuzz::writeSeeds(SeedSink& sink) {
  using namespace attract;
  IAttractHost host;
  const std::string letters = "EFHKMPSWY[]^";
  for (std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(3), letters.size()}) {
    ResetGlobalDefaults();
    CAttractDoc doc(host, {}, std::make_unique<Rand15>(7));
    doc.Saved().AddTail(CAttractor::FromCode(kStartupCode));
    for (std::size_t i = 0; i + 1 < count; ++i) doc.Saved().AddTail(CAttractor::FromCase(letters[i], doc.Random()));
    if (count == 0) doc.Saved().RemoveAll();
    const auto path = scratchDir() / "seed.atr";
    if (!doc.OnSaveDocument(path)) continue;
    sink.add("saved-" + std::to_string(count) + ".atr", readFile(path));
  }
  sink.add("comment-inside.atr",
           "<?xml version='1.0'?>\n<attractSaved>\n  <!-- kept -->\n  <attractor config=\"EWM?MPMMWMMMM\" "
           "pointsCount=\"1000\"/>\n  <?note here?>\n</attractSaved>\n");
  sink.add("entities.atr",
           "<?xml version='1.0'?><attractSaved><attractor config=\"E&amp;&lt;&#65;&#x42;\"/></attractSaved>");
}
