// The deflation worker: completion, stop, the races at its end and random interleavings.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

#include "drovani2/dvx_file.h"
#include "geometry_check.h"
#include "task_queue.h"

namespace drovani2 {
namespace {

using namespace std::chrono_literals;
using testing::TaskQueue;

// A document showing generation g of the sun (no worker involved).
void LoadSunGeneration(CDrovani2Doc& doc, int g) {
  doc.InsertPrototile(Prototile::Sun);
  TriangleList list = doc.Current(), next;
  for (int i = 0; i < g; ++i) {
    DeflateAll(list, next);
    list.swap(next);
  }
  doc.ApplyLoaded(doc, doc.CurrentIndex(), std::move(list));
}

// Every triangle of a list from one generation has the same short side: no mixture of two.
::testing::AssertionResult OneGeneration(const CDrovani2Doc& doc) {
  auto lock = doc.Lock();
  const TriangleList& l = doc.Current();
  if (l.empty()) return ::testing::AssertionSuccess();
  const double s = testing::Dist(l[0].m_C, l[0].m_A);
  for (const CTriangle& t : l)
    if (std::fabs(testing::Dist(t.m_C, t.m_A) - s) > s * 1e-6)
      return ::testing::AssertionFailure() << "mixed generations in " << l.size() << " triangles";
  return ::testing::AssertionSuccess();
}

void WaitUntilIdle(const CDrovani2Doc& doc) {
  while (doc.IsWorkerBusy()) std::this_thread::sleep_for(1ms);
}

TEST(Worker, DeflateCompletesOnTheUiThreadAndUpdatesAllViews) {
  TaskQueue ui;
  CDrovani2Doc doc(ui.Poster());
  int updates = 0;
  doc.SetUpdateAllViews([&] { ++updates; });
  doc.InsertPrototile(Prototile::Sun);
  ASSERT_TRUE(doc.OnDeflate());
  EXPECT_FALSE(doc.IsDeflateEnabled());  // greyed from the start ...
  EXPECT_FALSE(doc.OnDeflate());         // ... and a second Deflate does nothing
  ASSERT_TRUE(ui.WaitAndRun());
  EXPECT_TRUE(doc.IsDeflateEnabled());  // ... until the completion arrives
  EXPECT_FALSE(doc.IsWorkerBusy());
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(doc.CurrentCount(), 30u);
  ASSERT_TRUE(doc.OnDeflate());
  ASSERT_TRUE(ui.WaitAndRun());
  EXPECT_EQ(doc.CurrentCount(), 80u);
  EXPECT_EQ(updates, 2);
}

TEST(Worker, EmptyTilingDeflatesAtOnceAndClearKeepsDeflateGreyed) {
  TaskQueue ui;
  CDrovani2Doc doc(ui.Poster());
  doc.ApplyLoaded(doc, 0, {});
  ASSERT_TRUE(doc.OnDeflate());
  ASSERT_TRUE(ui.WaitAndRun());
  EXPECT_TRUE(doc.IsEmpty());
  EXPECT_TRUE(doc.IsDeflateEnabled());

  doc.InsertPrototile(Prototile::Kite);
  doc.ClearTiling();
  EXPECT_TRUE(doc.IsEmpty());
  EXPECT_FALSE(doc.IsDeflateEnabled());
  EXPECT_FALSE(doc.OnDeflate());
  doc.InsertPrototile(Prototile::Deuce);
  EXPECT_TRUE(doc.IsDeflateEnabled());
}

TEST(Worker, InsertOrClearDuringADeflationShowsOnlyTheNewTiling) {
  TaskQueue ui;
  CDrovani2Doc doc(ui.Poster());
  int updates = 0;
  doc.SetUpdateAllViews([&] { ++updates; });
  LoadSunGeneration(doc, 9);  // 67650 triangles: the worker is still running when we insert
  ASSERT_TRUE(doc.OnDeflate());
  doc.InsertPrototile(Prototile::Ace);
  EXPECT_FALSE(doc.IsWorkerBusy());
  EXPECT_TRUE(doc.IsDeflateEnabled());
  ASSERT_EQ(doc.CurrentCount(), 6u);
  ui.RunPending();
  EXPECT_EQ(doc.CurrentCount(), 6u);

  ASSERT_TRUE(doc.OnDeflate());
  doc.ClearTiling();
  std::this_thread::sleep_for(20ms);
  ui.RunPending();
  EXPECT_TRUE(doc.IsEmpty());
  EXPECT_FALSE(doc.IsDeflateEnabled());
  EXPECT_EQ(updates, 0);
}

TEST(Worker, LateCompletionAfterClearIsDropped) {
  TaskQueue ui;
  CDrovani2Doc doc(ui.Poster());
  int updates = 0;
  doc.SetUpdateAllViews([&] { ++updates; });
  doc.InsertPrototile(Prototile::Star);
  ASSERT_TRUE(doc.OnDeflate());
  WaitUntilIdle(doc);  // the worker has exchanged the lists; its completion waits in the queue
  doc.ClearTiling();
  EXPECT_EQ(ui.RunPending(), 1);
  EXPECT_FALSE(doc.IsDeflateEnabled());  // the stale completion did not re-enable Deflate
  EXPECT_EQ(updates, 0);
  EXPECT_TRUE(doc.IsEmpty());
}

TEST(Worker, ClosingWaitsForTheWorkerAndACompletionAfterCloseFindsNothing) {
  TaskQueue ui;
  for (int g : {0, 9}) {
    auto doc = std::make_unique<CDrovani2Doc>(ui.Poster());
    LoadSunGeneration(*doc, g);
    ASSERT_TRUE(doc->OnDeflate());
    if (g == 0) WaitUntilIdle(*doc);  // completion already posted
    doc->OnCloseDocument();
    EXPECT_FALSE(doc->IsWorkerBusy());
    doc.reset();
    ui.RunPending();  // must not touch the freed document
  }
}

TEST(Worker, RandomInterleavingsNeverHangOrMix) {
  TaskQueue ui;
  std::mt19937 rng(20261215);
  auto doc = std::make_unique<CDrovani2Doc>(ui.Poster());
  LoadSunGeneration(*doc, 5);
  int closes = 0;
  for (int step = 0; step < 200; ++step) {
    switch (rng() % 7) {
      case 0:
      case 1: doc->OnDeflate(); break;
      case 2:
        doc->ClearTiling();
        EXPECT_FALSE(doc->IsDeflateEnabled());
        break;
      case 3:
        doc->InsertPrototile(Prototile(rng() % 9));
        EXPECT_TRUE(doc->IsDeflateEnabled());
        break;
      case 4:
        doc->OnCloseDocument();
        doc = std::make_unique<CDrovani2Doc>(ui.Poster());
        LoadSunGeneration(*doc, int(rng() % 8));
        ++closes;
        break;
      case 5: std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000)); break;
      case 6: ui.RunPending(); break;
    }
    ASSERT_TRUE(OneGeneration(*doc)) << "step " << step;
    if (doc->CurrentCount() > 500000) doc->InsertPrototile(Prototile::Sun);
  }
  // Whatever state it ended in, the document comes back to idle.
  doc->StopDeflation();
  ui.RunPending();
  doc->InsertPrototile(Prototile::Sun);
  ASSERT_TRUE(doc->OnDeflate());
  ASSERT_TRUE(ui.WaitAndRun());
  EXPECT_EQ(doc->CurrentCount(), 30u);
  EXPECT_GT(closes, 0);
}

}  // namespace
}  // namespace drovani2
