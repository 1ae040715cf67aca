#pragma once
// The finder's picture in OpenGL: colours of a render, the points drawn (from arrays rebuilt only
// when the cloud or its display record change), the box, the cross and the jitter tables of the
// antialiased render. Draws into whatever context is current.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "attract/attract_doc.h"

namespace attract::ui {

using Rgb = std::array<float, 3>;

struct SceneColours {
  Rgb background, foreground, box;
  bool blackWhite;
};
SceneColours SceneColoursFor(const CAttractDoc& doc, const CAttractor& a);

// A channel's value before the foreground multiplies it: full for "none" (4), else the
// coordinate mapped from -1..1 to 0..1.
inline float ChannelValue(const Point4& p, int selector) {
  return selector >= 0 && selector < 4 ? (p[static_cast<std::size_t>(selector)] + 1.0f) * 0.5f : 1.0f;
}

// Index of the first point drawn: the first hundred are the trajectory settling down.
inline constexpr int kFirstDrawnPoint = 100;
// Points drawn while dragging with adaptive degradation on.
inline constexpr int kDragPointLimit = 10000;
// One past the last point drawn: the attractor's count, never more than the buffer holds (a count
// raised without a recomputation, or read from a file, must not read past it); 0 without points.
int PointLimit(const CAttractDoc& doc, const CAttractor& a);

using JitterPair = std::array<float, 2>;
// The published 4- and 8-point subpixel tables; quality 0 takes four passes, anything else eight.
std::span<const JitterPair> JitterTable(int antialias);

// Clouds of more points than this are drawn first with the dragging path's points, while the rest
// are converted in idle time: a new cloud of millions of points answers at once.
inline constexpr int kProgressivePoints = 1000000;

// Positions and colours of points 100..N-1, laid out for glVertexPointer/glColorPointer.
class PointArrays {
 public:
  // Forget what is held: the next Update rebuilds (called on every view hint, since a
  // recomputation can keep the attractor, its count and the buffer).
  void Invalidate() { valid_ = false; }
  // Invalidate, and give the memory back (a view that is not on screen holds none).
  void Release();
  // Brings the arrays up to the document's points; returns the number of points they hold. When
  // progressive, a rebuild of a large cloud converts only the dragging path's points; Extend
  // converts the rest.
  int Update(const CAttractDoc& doc, const CAttractor& a);
  // Converts up to `budget` more points; true when the arrays hold the whole cloud.
  bool Extend(const CAttractDoc& doc, const CAttractor& a, int budget);
  void SetProgressive(bool on) { progressive_ = on; }
  bool Complete() const { return valid_ && built_ == count_; }
  // The last rebuild could not have the memory for the cloud: the arrays hold no point.
  bool OutOfMemory() const { return outOfMemory_; }
  const float* Positions() const { return xyz_.get(); }
  const float* Colours() const { return rgb_.get(); }
  int Count() const { return built_; }
  // How many times the arrays were built (tests and benchmarks).
  int Builds() const { return builds_; }

 private:
  struct Key {
    const CAttractor* attractor = nullptr;
    const Point4* points = nullptr;
    int limit = 0;
    int coord[3] = {};
    int colour[3] = {};
    Rgb foreground{};
    bool operator==(const Key&) const = default;
  };
  static Key KeyOf(const CAttractDoc& doc, const CAttractor& a);
  // Starts over for the document's cloud when it is not the one held; true when it started over.
  bool Rebuild(const CAttractDoc& doc, const CAttractor& a);
  bool valid_ = false;
  bool progressive_ = false;
  bool outOfMemory_ = false;
  Key key_;
  // not zero-filled: a cloud of tens of millions of points is converted in pieces
  std::unique_ptr<float[]> xyz_, rgb_;
  std::size_t room_ = 0;
  int count_ = 0, built_ = 0;
  int builds_ = 0;
};

// One frame into the current context and viewport: clears, sets the camera (with a subpixel
// offset dx, dy for the antialiased passes) and draws the points, box and cross. With no current
// attractor it clears to the default background and draws nothing.
// `part`, when given, is the piece of the picture the viewport shows, as fractions of its width and
// height from the bottom left (a tile of a picture larger than any viewport).
struct ScenePart {
  double left = 0, bottom = 0, right = 1, top = 1;
};
// Returns the number of points drawn.
int RenderScene(const CAttractDoc& doc, PointArrays& arrays, double dx, double dy, double aspect, bool dragging,
                const ScenePart& part = {});
void DrawBox(const Rgb& colour);
void DrawCross();

}  // namespace attract::ui
