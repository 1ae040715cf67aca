/*
 * Checks the form's texts, builds the point list of a spirolateral and stores it in the state.
 * ActSpocitejBody reads segments, repetitions, angle, reversed steps and widths in turn, and stops
 * at the first bad one through fail. It then walks the path: each segment i has length i and turns
 * the heading by 180 minus the angle. Last, it replaces the points, bounding box and drawing
 * indices, polling progress along the way so the walk can be interrupted.
 */
#include "rivizurereruv/compute.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "forms/numbers.h"

namespace rivizurereruv {
namespace {

const char* const kRangeHint = "\n\rZadejte celé číslo v rozsahu od 0 do 10000.";

// Clears InputsValid and returns the error, so a caller can return fail(...) directly.
std::optional<InputError> fail(SpiroState& state, std::string message, InputField field) {
  state.InputsValid = false;
  return InputError{std::move(message), field};
}

// A width's text as a number. The fields take only what their up-down buttons give, so the text
// is an integer unless a caller set it otherwise; no field is marked.
std::optional<InputError> readWidth(SpiroState& state, const std::string& text, int& width) {
  auto v = forms::parseInt(text);
  if (!v) return fail(state, "„" + text + "“ není platné celé číslo.", InputField::None);
  width = *v;
  return std::nullopt;
}

}  // namespace

// Splits at each ';' and parses every piece, so "3;5;" gives 3 and 5, and an empty text gives
// nothing. On an error the values parsed before it stay appended to steps.
std::optional<InputError> parseReversedSteps(const std::string& text, std::vector<int>& steps) {
  const InputError error{"Chybně zadané opačné kroky", InputField::EdtOpacKrok};
  std::string rest = text;
  for (;;) {
    std::size_t semi = rest.find(';');
    if (semi == std::string::npos) break;
    auto v = forms::parseInt(std::string_view(rest).substr(0, semi));
    if (!v) return error;
    steps.push_back(*v);
    rest.erase(0, semi + 1);
  }
  if (!rest.empty()) {
    auto v = forms::parseInt(rest);
    if (!v) return error;
    steps.push_back(*v);
  }
  return std::nullopt;
}

std::optional<InputError> ActSpocitejBody(SpiroState& state, const SpiroInputs& in, ComputeProgress& progress) {
  // Set first; each refusal below turns it back off.
  state.InputsValid = true;

  auto n = forms::parseInt(in.segments);
  if (!n || *n < 0 || *n > 10000)
    return fail(state, std::string("Chybně zadaný počet segmentů.") + kRangeHint, InputField::EdtSegment);
  auto r = forms::parseInt(in.repetitions);
  if (!r || *r < 0 || *r > 10000)
    return fail(state, std::string("Chybně zadaný počet opakování.") + kRangeHint, InputField::EdtOpak);
  auto angle = forms::parseFloat(in.angle);
  if (!angle || *angle < -360 || *angle > 360)
    return fail(state, "Chybně zadaný úhel otočení.\n\rZadejte číslo v rozsahu od -360 do 360.", InputField::EdtUhel);
  std::vector<int> reversedList;
  if (auto e = parseReversedSteps(in.reversedSteps, reversedList)) {
    state.InputsValid = false;
    return e;
  }

  // Cleared before the walk, so an earlier interruption does not cut this computation short.
  state.Interrupted = false;
  if (auto e = readWidth(state, in.outerWidth, state.OuterWidth)) return e;
  int innerWidth = 0;
  if (auto e = readWidth(state, in.innerWidth, innerWidth)) return e;
  // The outer width must be at least the inner plus two: outer 3 with inner 2 is refused. The sum
  // is taken in 64 bits, so inner + 1 cannot overflow.
  if (in.innerLine && std::int64_t(state.OuterWidth) <= std::int64_t(innerWidth) + 1)
    return fail(state, "Síla vnější čáry musí být o dva větší než šířka vnitřní", InputField::EdtSilaCary);

  // The new list is built aside, so a refused allocation (std::bad_alloc, for the window to word)
  // keeps the old figure intact. At most 10^8 + 1 points: never past the vector's maximum.
  const std::int64_t total = std::int64_t(*n) * std::int64_t(*r);
  std::vector<TBod> points;
  // Off while reserving, so a std::bad_alloc leaves the inputs marked invalid.
  state.InputsValid = false;
  points.reserve(std::size_t(total) + 1);
  state.InputsValid = true;

  state.InnerWidth = innerWidth;
  state.OuterColor = in.outerColor;
  state.InnerColor = in.innerColor;
  state.BackgroundColor = in.backgroundColor;
  state.SegmentCount = *n;

  // Indexed 1 to n. Out-of-range and repeated step numbers are ignored.
  std::vector<char> reversed(std::size_t(*n) + 1, 0);
  for (int s : reversedList)
    if (s >= 1 && s <= *n) reversed[std::size_t(s)] = 1;

  points.push_back(TBod{0, 0});
  // An angle of 90 gives a turn of 90, so the headings run 90, 180, 270, and so on.
  const double turn = 180.0 - *angle;
  progress.start(total);
  double heading = 0;
  double x = 0, y = 0;
  std::int64_t done = 0;
  std::int64_t nextPoll = 0;
  for (int rep = 1; rep <= *r && !state.Interrupted; ++rep) {
    for (int i = 1; i <= *n; ++i) {
      // Polls at done = 0, kPollStride, 2 * kPollStride and so on. The break leaves only the inner
      // loop; the outer loop's condition ends the repetitions.
      if (done == nextPoll) {
        progress.poll(done);
        nextPoll += kPollStride;
        if (state.Interrupted) break;
      }
      heading = reversed[std::size_t(i)] ? heading - turn : heading + turn;
      while (heading > 360) heading -= 360;
      while (heading < -360) heading += 360;
      const double radians = heading * kRadiansPerDegree;
      x += std::cos(radians) * i;
      y += std::sin(radians) * i;
      points.push_back(TBod{x, y});
      ++done;
    }
  }
  progress.finish();
  // An interrupted list keeps only the room its points take: the rest reserved may be gigabytes.
  if (state.Interrupted) points.shrink_to_fit();

  state.Points = std::move(points);
  // The box starts at the origin, which is point 0, so the loop can begin at 1.
  state.MinCorner = TBod{0, 0};
  state.MaxCorner = TBod{0, 0};
  for (std::size_t k = 1; k < state.Points.size(); ++k) {
    const TBod& p = state.Points[k];
    if (p.X < state.MinCorner.X) state.MinCorner.X = p.X;
    if (p.Y < state.MinCorner.Y) state.MinCorner.Y = p.Y;
    if (p.X > state.MaxCorner.X) state.MaxCorner.X = p.X;
    if (p.Y > state.MaxCorner.Y) state.MaxCorner.Y = p.Y;
  }
  state.StartIndex = 0;
  // The list always holds the origin, so lastIndex() is at least 0. In segment mode only the first
  // segment is due.
  state.EndIndex = state.SegmentMode ? 1 : state.lastIndex();
  return std::nullopt;
}

}  // namespace rivizurereruv
