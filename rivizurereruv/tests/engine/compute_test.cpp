// The point computation and its input checks.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cmath>
#include <fstream>

#include "rivizurereruv/compute.h"

namespace rivizurereruv {
namespace {

// Runs the computation on a fresh state with the given inputs (the defaults when none are given)
// and a progress that does nothing; any error fails the test, but the state is returned anyway.
SpiroState computed(const SpiroInputs& in = {}) {
  SpiroState s;
  ComputeProgress none;
  auto err = ActSpocitejBody(s, in, none);
  EXPECT_FALSE(err.has_value()) << (err ? err->message : "");
  return s;
}

TEST(Compute, DefaultSpirolateralHasThirteenPointsAndItsBox) {
  // The degree constant is pinned to its exact double value, because the expected coordinates
  // below, and the hair of x at point 1, come from this value and not from a correctly rounded
  // pi/180.
  EXPECT_EQ(kRadiansPerDegree, 0.017453292519444445);
  SpiroState s = computed();
  // Default inputs are three segments of lengths 1, 2 and 3 turning 90 degrees, repeated four
  // times: 12 steps plus the origin, e.g. (0,0) to (0,1) to (-2,1) to (-2,-2).
  const double expected[13][2] = {{0, 0},   {0, 1},   {-2, 1}, {-2, -2}, {-1, -2}, {-1, 0}, {-4, 0},
                                  {-4, -1}, {-2, -1}, {-2, 2}, {-3, 2},  {-3, 0},  {0, 0}};
  ASSERT_EQ(s.Points.size(), 13u);
  for (int i = 0; i < 13; ++i) {
    EXPECT_NEAR(s.Points[i].X, expected[i][0], 1e-9) << i;
    EXPECT_NEAR(s.Points[i].Y, expected[i][1], 1e-9) << i;
  }
  EXPECT_NEAR(s.MinCorner.X, -4, 1e-9);
  EXPECT_NEAR(s.MinCorner.Y, -2, 1e-9);
  EXPECT_NEAR(s.MaxCorner.Y, 2, 1e-9);
  // The truncated pi leaves the second point a hair right of the axis; that becomes the box's edge.
  EXPECT_GT(s.Points[1].X, 1e-11);
  EXPECT_LT(s.Points[1].X, 1e-10);
  EXPECT_EQ(s.MaxCorner.X, std::max({s.Points[1].X, s.Points[12].X, s.Points[2].X, 0.0}));
  EXPECT_GT(s.MaxCorner.X, 0);
  EXPECT_EQ(s.StartIndex, 0);
  // With segment mode off, EndIndex is the index of the last point, 12.
  EXPECT_EQ(s.EndIndex, 12);
  EXPECT_EQ(s.SegmentCount, 3);
  EXPECT_TRUE(s.InputsValid);
}

TEST(Compute, SegmentModeEndsAtTheFirstSegmentAndRepeatsExactly) {
  SpiroState a = computed();
  SpiroState b;
  b.SegmentMode = true;
  ComputeProgress none;
  // Segment mode still computes the whole figure, point for point identical, and only moves
  // EndIndex to 1 so that the first segment alone is shown.
  ASSERT_FALSE(ActSpocitejBody(b, {}, none));
  EXPECT_EQ(b.EndIndex, 1);
  ASSERT_EQ(a.Points.size(), b.Points.size());
  for (std::size_t i = 0; i < a.Points.size(); ++i) {
    EXPECT_EQ(a.Points[i].X, b.Points[i].X);
    EXPECT_EQ(a.Points[i].Y, b.Points[i].Y);
  }
}

// One row per input check: the six field texts and the inner-line switch, the field that should
// get focus, and the exact message; None with an empty message means the inputs must pass.
struct CheckCase {
  const char *segments, *repetitions, *angle, *reversed, *outer, *inner;
  bool innerLine;
  InputField field;  // None: passes
  const char* message;
};

// The messages are compared byte for byte, including the "\n\r" order of the line break.
const char* const kSeg = "Chybně zadaný počet segmentů.\n\rZadejte celé číslo v rozsahu od 0 do 10000.";
const char* const kRep = "Chybně zadaný počet opakování.\n\rZadejte celé číslo v rozsahu od 0 do 10000.";
const char* const kAng = "Chybně zadaný úhel otočení.\n\rZadejte číslo v rozsahu od -360 do 360.";
const char* const kRev = "Chybně zadané opačné kroky";
const char* const kWid = "Síla vnější čáry musí být o dva větší než šířka vnitřní";

TEST(Compute, InputChecksNameTheMessageAndTheFieldToFocus) {
  // Passing rows mark the accepted edges: 0 and 10000 segments, 0 repetitions, -360 degrees, a
  // comma or a dot as decimal separator, a trailing semicolon and a reversed step beyond the
  // segment count. The "abc" row, with every other field bad too, names only the segment field, so
  // the checks run in field order and stop at the first failure. The width rule holds only with
  // the inner line on: 3 against 1 passes, 2 or 1 against 1 fails.
  const CheckCase cases[] = {
      {"3", "4", "90", "0;0;0", "1", "1", false, InputField::None, ""},
      {"0", "4", "90", "", "1", "1", false, InputField::None, ""},
      {"10000", "0", "-360", "7", "1", "1", false, InputField::None, ""},
      {"3", "4", "12,5", "2;", "1", "1", false, InputField::None, ""},
      {"3", "4", "12.5", "1;2;3", "1", "1", false, InputField::None, ""},
      {"3", "4", "90", "0;0;0", "3", "1", true, InputField::None, ""},
      {"3", "4", "90", "0;0;0", "1", "5", false, InputField::None, ""},
      {"-1", "4", "90", "", "1", "1", false, InputField::EdtSegment, kSeg},
      {"10001", "4", "90", "", "1", "1", false, InputField::EdtSegment, kSeg},
      {"3.0", "4", "90", "", "1", "1", false, InputField::EdtSegment, kSeg},
      {"", "4", "90", "", "1", "1", false, InputField::EdtSegment, kSeg},
      {"abc", "x", "x", "x", "1", "1", false, InputField::EdtSegment, kSeg},
      {"3", "10001", "90", "", "1", "1", false, InputField::EdtOpak, kRep},
      {"3", "four", "90", "", "1", "1", false, InputField::EdtOpak, kRep},
      {"3", "4", "360.5", "", "1", "1", false, InputField::EdtUhel, kAng},
      {"3", "4", "-361", "", "1", "1", false, InputField::EdtUhel, kAng},
      {"3", "4", "nan", "", "1", "1", false, InputField::EdtUhel, kAng},
      {"3", "4", "1,2,3", "", "1", "1", false, InputField::EdtUhel, kAng},
      {"3", "4", "90", "1;;2", "1", "1", false, InputField::EdtOpacKrok, kRev},
      {"3", "4", "90", ";2", "1", "1", false, InputField::EdtOpacKrok, kRev},
      {"3", "4", "90", "x", "1", "1", false, InputField::EdtOpacKrok, kRev},
      {"3", "4", "90", "0;0;0", "2", "1", true, InputField::EdtSilaCary, kWid},
      {"3", "4", "90", "0;0;0", "1", "1", true, InputField::EdtSilaCary, kWid},
  };
  for (const auto& c : cases) {
    // Setting Interrupted on a computed figure lets each case tell whether a failed check kept the
    // old 13 points and whether Interrupted was cleared before the failure.
    SpiroState s = computed();  // an earlier figure that a failed check must keep
    s.Interrupted = true;
    SpiroInputs in{c.segments, c.repetitions, c.angle, c.reversed, c.outer, c.inner, c.innerLine};
    ComputeProgress none;
    auto err = ActSpocitejBody(s, in, none);
    SCOPED_TRACE(std::string(c.segments) + " " + c.repetitions + " " + c.angle + " " + c.reversed);
    if (c.field == InputField::None) {
      EXPECT_FALSE(err.has_value()) << err->message;
      EXPECT_TRUE(s.InputsValid);
      EXPECT_FALSE(s.Interrupted);
    } else {
      ASSERT_TRUE(err.has_value());
      EXPECT_EQ(err->field, c.field);
      EXPECT_EQ(err->message, c.message);
      EXPECT_FALSE(s.InputsValid);
      EXPECT_EQ(s.Points.size(), 13u);
      // The width check runs after Interrupted is cleared and OuterWidth is stored.
      if (c.field == InputField::EdtSilaCary) {
        EXPECT_FALSE(s.Interrupted);
        // The outer width is stored as its number, 2 or 1 here, before the width comparison
        // rejects it.
        EXPECT_EQ(s.OuterWidth, std::atoi(c.outer));
      } else {
        EXPECT_TRUE(s.Interrupted);
      }
    }
  }
}

// A width that is not an integer fails like the other checks: a message, InputsValid cleared and
// the old figure kept, whichever of the two widths it is and whether the inner line is on.
TEST(Compute, AWidthThatIsNotAnIntegerIsAFailedCheck) {
  struct {
    const char *outer, *inner;
    bool innerLine;
    const char* message;
  } const cases[] = {{"x", "1", false, "„x“ není platné celé číslo."},
                     {"3", "1,5", true, "„1,5“ není platné celé číslo."},
                     {"3", "", false, "„“ není platné celé číslo."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.outer) + " " + c.inner);
    SpiroState s = computed();
    SpiroInputs in;
    in.outerWidth = c.outer;
    in.innerWidth = c.inner;
    in.innerLine = c.innerLine;
    ComputeProgress none;
    auto err = ActSpocitejBody(s, in, none);
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->message, c.message);
    // A width that is not an integer names no field to focus, unlike the range checks.
    EXPECT_EQ(err->field, InputField::None);
    EXPECT_FALSE(s.InputsValid);
    EXPECT_EQ(s.Points.size(), 13u);
  }
}

TEST(Compute, ReversedStepsAndSpecialAngles) {
  // No step reversed: "0;0;0", empty and "7" (beyond n) all give the default figure.
  SpiroState base = computed();
  for (const char* text : {"", "7", "0;0;0"}) {
    SpiroInputs in;
    in.reversedSteps = text;
    SpiroState s = computed(in);
    EXPECT_EQ(s.Points.back().X, base.Points.back().X) << text;
  }
  SpiroInputs in;
  in.reversedSteps = "2;";
  SpiroState rev = computed(in);
  // Step 2 turns the other way: heading 90 then 0, so point 2 is (2, 1).
  EXPECT_NEAR(rev.Points[2].X, 2, 1e-9);
  EXPECT_NEAR(rev.Points[2].Y, 1, 1e-9);

  in = {};
  in.angle = "180";
  SpiroState flat = computed(in);
  // An angle of 180 keeps every point on the x axis, so the box has zero height.
  for (const auto& p : flat.Points) EXPECT_EQ(p.Y, 0.0);
  EXPECT_EQ(flat.MaxCorner.Y - flat.MinCorner.Y, 0.0);

  in.angle = "-360";  // turn 540: the heading stays within -360 .. 360 (here 180 and 360)
  SpiroState full = computed(in);
  // Heading 180 for the first step of length 1 gives x = -1; heading 360 for the second step of
  // length 2 gives -1 + 2 = 1.
  EXPECT_NEAR(full.Points[1].X, -1, 1e-9);
  EXPECT_NEAR(full.Points[2].X, 1, 1e-9);

  in = {};
  in.repetitions = "0";
  SpiroState origin = computed(in);
  // Zero repetitions leaves only the origin, and EndIndex 0 points at it.
  ASSERT_EQ(origin.Points.size(), 1u);
  EXPECT_EQ(origin.EndIndex, 0);
}

// Records the maximum announced at the start, counts polls and whether finish ran, and sets the
// state's Interrupted flag once a polled position reaches the threshold; the computation must
// notice the flag and stop.
class InterruptAfter : public ComputeProgress {
 public:
  InterruptAfter(SpiroState& s, std::int64_t at) : s_(s), at_(at) {}
  void start(std::int64_t maximum) override { max = maximum; }
  void poll(std::int64_t position) override {
    ++polls;
    // The comparison is >= so the flag is set at the first poll at or past the threshold, even if
    // the polled positions skip the exact value.
    if (position >= at_) s_.Interrupted = true;
  }
  void finish() override { finished = true; }
  std::int64_t max = -1;
  int polls = 0;
  bool finished = false;

 private:
  SpiroState& s_;
  std::int64_t at_;
};

TEST(Compute, InterruptKeepsThePointsSoFarAndTheirBox) {
  SpiroState s;
  SpiroInputs in;
  in.segments = "1000";
  in.repetitions = "100";
  // 1000 segments times 100 repetitions make 100000 steps, the maximum expected at start; the
  // third and last poll sets the flag, and the points kept run up to step 2 * kPollStride, plus
  // the origin.
  InterruptAfter progress(s, 2 * kPollStride);
  ASSERT_FALSE(ActSpocitejBody(s, in, progress));
  EXPECT_TRUE(s.Interrupted);
  EXPECT_TRUE(progress.finished);
  EXPECT_EQ(progress.max, 100000);
  EXPECT_EQ(progress.polls, 3);
  const std::int64_t k = 2 * kPollStride;
  ASSERT_EQ(s.Points.size(), std::size_t(k + 1));
  EXPECT_EQ(s.EndIndex, int(k));
  // The box is checked against a scan of the kept points, starting from 0 because the origin is
  // among them, so it must cover only what was computed before the stop.
  double minX = 0, maxY = 0;
  for (const auto& p : s.Points) {
    minX = std::min(minX, p.X);
    maxY = std::max(maxY, p.Y);
  }
  EXPECT_EQ(s.MinCorner.X, minX);
  EXPECT_EQ(s.MaxCorner.Y, maxY);
}

// The process's address space in bytes, as the system counts it.
[[maybe_unused]] std::int64_t addressSpace() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t pages = 0;
  statm >> pages;
  // The first field of /proc/self/statm is the total program size in pages; times the page size it
  // gives bytes.
  return pages * sysconf(_SC_PAGESIZE);
}

// 10^8 points take 1.6 GB; interrupted after a few thousand, the list gives the rest back.
TEST(Compute, AnInterruptedLargeComputationKeepsOnlyTheRoomOfItsPoints) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine";
#else
  SpiroState s;
  SpiroInputs in;
  in.segments = "10000";
  in.repetitions = "10000";
  // 10000 x 10000 is 10^8 steps; after the interrupt the address space may grow by under 64 MiB,
  // so room taken for the whole figure must not stay held.
  const std::int64_t before = addressSpace();
  InterruptAfter progress(s, 2 * kPollStride);
  ASSERT_FALSE(ActSpocitejBody(s, in, progress));
  ASSERT_TRUE(s.Interrupted);
  ASSERT_EQ(s.Points.size(), std::size_t(2 * kPollStride + 1));
  EXPECT_LT(addressSpace() - before, std::int64_t(64) << 20);
#endif
}

TEST(Compute, ARefusedAllocationIsThrownAndKeepsTheOldFigure) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves the address space this test limits";
#else
  // Starting from the default figure lets the checks after the failure see whether it was kept.
  SpiroState s = computed();
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  rlimit tight = old;
  tight.rlim_cur = rlim_t(1) << 30;  // 1 GiB: 10^8 points need 1.6 GB
  // Only the soft limit is lowered, so the process can raise it back to the old value afterwards
  // without privileges.
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  SpiroInputs in;
  in.segments = "10000";
  in.repetitions = "10000";
  ComputeProgress none;
  bool refused = false;
  try {
    // The result is ignored: the test expects bad_alloc to leave the call as an exception and not
    // as an error value.
    ActSpocitejBody(s, in, none);
  } catch (const std::bad_alloc&) {
    refused = true;
  }
  // The limit is restored before any check, so the tests that follow run with the original limit
  // whatever happened here.
  setrlimit(RLIMIT_AS, &old);
  EXPECT_TRUE(refused);
  // A refused allocation clears InputsValid but keeps the previous 13 points and segment count 3.
  EXPECT_FALSE(s.InputsValid);
  EXPECT_EQ(s.Points.size(), 13u);
  EXPECT_EQ(s.SegmentCount, 3);
#endif
}

}  // namespace
}  // namespace rivizurereruv
