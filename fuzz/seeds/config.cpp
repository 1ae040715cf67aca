// Configurations as the finder writes them at exit: with Favorites and History of several lengths,
// limits and view switches, plus a first start's and a hand-edited one.
#include "attract/attract_doc.h"
#include "support.h"

void fuzz::writeSeeds(SeedSink& sink) {
  using namespace attract;
  IAttractHost host;
  const std::string letters = "EGJLNQUX";
  for (int n = 0; n < 4; ++n) {
    ResetGlobalDefaults();
    const auto path = scratchDir() / ("seed" + std::to_string(n) + ".xml");
    {
      CAttractDoc doc(host, path, std::make_unique<Rand15>(n + 1));
      for (int i = 0; i < n * 2; ++i) {
        doc.Favorites().AddTail(CAttractor::FromCase(letters[std::size_t(i)], doc.Random()));
        doc.History().AddHead(CAttractor::FromCase(letters[std::size_t(7 - i)], doc.Random()));
      }
      doc.SetHistoryLimit(n == 3 ? 2 : -1);
      doc.SetPrefix(letters[std::size_t(n)]);
      doc.SetViewBox(n % 2);
      doc.SetViewCross(n == 2);
      doc.SetAntialias(n);
      g_pointsCount = 10000 * (n + 1);
    }
    sink.add("config-" + std::to_string(n) + ".xml", readFile(path));
  }
  sink.add("hand-edited.xml",
           "<?xml version='1.0'?>\n<attract>\n <settings prefix=\"Q\" pointsCount=\"1000\" historyLimit=\"5\">\n"
           "  <defaults2D x0=\"0.1\" coordX=\"1\" fgColor=\"1 0.5 0\"/>\n </settings>\n <favorites/>\n"
           " <history><attractor config=\"EWM?MPMMWMMMM\"/></history>\n</attract>\n");
}
