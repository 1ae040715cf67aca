#pragma once
// What a render works on: the panel's settings, the context every stepped point is splatted through
// (matrices, sample buffer, radii), and the splatting of one point. The render's parts (stepping,
// counting, bands) sit on this, below the whole render of kivrel/render.h.
#include "kivrel/camera.h"
#include "kivrel/cloud.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kivrel {

// The panel values a render reads.
struct RenderSettings {
  int method = Basic;
  long long iterations = 5000000;
  double gamma = 0.45;
  int radius1 = 20;
  int radius2 = 200;
  // Told the share of the trajectory done (0 to 1) every few thousand points; may pump events.
  std::function<void(double)> progress;
  int threads = 0;  // threads of the render; 0: one per CPU the process may run on
};

struct RenderContext {
  Mat4 modelview;
  Mat4 projection;
  std::array<int, 4> viewport{};
  std::uint16_t* buffer = nullptr;  // width x height x 3 samples, row 0 at the bottom
  int width = 0;
  int height = 0;
  float scale = 1;
  std::uint16_t largest = 1;
  double depth_min = 0;
  double depth_max = 0;
  double radius_slope = 0;
  int radius2 = 0;
  int radius1 = 0;
  int current_radius = 0;
  int method = Basic;
  std::function<void(double)> progress;
  int threads = 0;
};

// A zeroed sample buffer, or false when it cannot be had.
bool allocate_samples(std::vector<std::uint16_t>& buffer, int width, int height);

void setup_render(RenderContext& ctx, std::vector<std::uint16_t>& buffer, int width, int height, const Camera& camera,
                  const Attractor& a, const RenderSettings& settings);
void accumulate_pixel(RenderContext& ctx, int x, int y, const Colour& colour);
void splat_point(const Vec3& p, const Colour& colour, RenderContext& ctx);

}  // namespace kivrel
