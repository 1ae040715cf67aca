// Tilings as drovani2 saves them: each prototile and patch in each Penrose set, some deflated.
#include "drovani2/document.h"
#include "drovani2/dvx_file.h"
#include "support.h"

void fuzz::writeSeeds(SeedSink& sink) {
  using namespace drovani2;
  const Prototile all[] = {Prototile::Dart, Prototile::Kite,  Prototile::Ace,  Prototile::Deuce, Prototile::Jack,
                           Prototile::King, Prototile::Queen, Prototile::Star, Prototile::Sun};
  int n = 0;
  for (Prototile p : all) {
    // The task runner runs each task at once, on the calling thread.
    CDrovani2Doc doc([](std::function<void()> task) { task(); });
    doc.Build(p);
    doc.SwapArrays();
    DocumentSettings s;
    // n runs from 0 to 8, so the settings cycle through their cases. For example, n=5 gives set 3,
    // fill on, middle lines off, the P3 markings on, rhombs off and a stripe width of 0.
    s.m_nSet = 1 + n % 3;
    s.m_bFill = n % 2;
    s.m_bMiddleLines = (n / 2) % 2;
    s.m_bRedConwayP2 = s.m_bGreenConwayP2 = n % 3 == 1;
    s.m_bRedConwayP3 = s.m_bGreenConwayP3 = n % 3 == 2;
    s.m_bRhombs = n % 4 == 0;
    s.m_dStripeWidth = 0.5 * (n % 5);
    TriangleList list = doc.Current();
    // Deflates n % 3 times, building each generation into next and swapping it in, so patches 0, 3
    // and 6 stay undeflated.
    for (int g = 0; g < n % 3; ++g) {
      TriangleList next;
      Deflator d;
      for (const CTriangle& t : list) d.Deflate(t, next);
      list.swap(next);
    }
    sink.add("patch" + std::to_string(n) + "-set" + std::to_string(s.m_nSet) + ".dvx", EncodeDvx(s, n % 2, list));
    ++n;
  }
  // A file with default settings and no triangles.
  sink.add("empty.dvx", EncodeDvx(DocumentSettings(), 0, {}));
}
