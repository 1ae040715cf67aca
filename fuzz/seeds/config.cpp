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
        doc.m_favorites.AddTail(CAttractor::FromCase(letters[std::size_t(i)], doc.Random()));
        doc.m_history.AddHead(CAttractor::FromCase(letters[std::size_t(7 - i)], doc.Random()));
      }
      doc.m_nHistoryLimit = n == 3 ? 2 : -1;
      doc.m_cPrefix = letters[std::size_t(n)];
      doc.m_bViewBox = n % 2;
      doc.m_bViewCross = n == 2;
      doc.m_nAntialias = n;
      g_pointsCount = 10000 * (n + 1);
    }
    sink.add("config-" + std::to_string(n) + ".xml", readFile(path));
  }
  sink.add("hand-edited.xml",
           "<?xml version='1.0'?>\n<attract>\n <settings prefix=\"Q\" pointsCount=\"1000\" historyLimit=\"5\">\n"
           "  <defaults2D x0=\"0.1\" coordX=\"1\" fgColor=\"1 0.5 0\"/>\n </settings>\n <favorites/>\n"
           " <history><attractor config=\"EWM?MPMMWMMMM\"/></history>\n</attract>\n");
}
