#pragma once
// The render of an attractor into 16-bit samples and a PNG file: the typed request, its checks and
// refusals, and the whole render.
#include "errors/error.h"
#include "kivrel/camera.h"
#include "kivrel/cloud.h"
#include "kivrel/render_context.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kivrel {

// The CPUs this process may run on (its affinity mask), at least one.
int usable_cpus();

// Largest picture side: the PNG writer's own limit.
inline constexpr int max_picture_side = 1000000;

struct RenderRequest {
  int width = 0;
  int height = 0;
  long long iterations = 0;
};

// Every refusal and failure of the render: its message is the alert's text.
class Error : public figures::Error {
 public:
  using figures::Error::Error;
};

// Checks the typed values before anything is created; throws Error when they are out of range.
RenderRequest check_render_request(double width, double height, double iterations);

// Reads the typed texts of the "Width:", "Height:" and "Iterations:" fields as numbers. An empty field or
// one that is not a plain decimal number ("abc", "1,5") is refused with an Error naming the field.
void read_render_fields(const std::string& width, const std::string& height, const std::string& iterations, double& w,
                        double& h, double& it);

// The number a field's text holds: optional sign, digits with an optional point, optional exponent.
bool parse_decimal(const std::string& text, double& out);

inline constexpr const char* invalid_attractor_text =
    "The attractor is not valid (the view is grey), so there is nothing to render.";

void generate_render_points(int method, long long iterations, RenderContext& ctx, const Attractor& a);
// s := (s / largest) ^ gamma x 65535 for every sample.
void normalise(std::vector<std::uint16_t>& buffer, std::uint16_t largest, double gamma);
void render_image(std::vector<std::uint16_t>& buffer, int width, int height, const Camera& camera, const Attractor& a,
                  const RenderSettings& settings);

inline constexpr const char* cannot_create_text = "Cannot create the file specified.";
inline constexpr const char* empty_save_as_text = "The \"Save as:\" field is empty: type a file name.";

// The whole render into a PNG file: the request is checked and the buffer allocated before the file
// is touched; the picture goes to a temporary file beside the target, which replaces the target only
// when it is complete. The name follows the suite's picture rule: without an extension it gets
// ".png", with one other than .png it is refused. A refusal throws Error, a failed write the writer's imageio::Error
// (both figures::Error); the old file is then kept.
void render_to_file(const std::string& path, double width, double height, double iterations, const Camera& camera,
                    const Attractor& a, const RenderSettings& settings);

}  // namespace kivrel
