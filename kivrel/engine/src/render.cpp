// The render as callers see it: the points of a trajectory into a sample buffer, the gamma, and the
// whole render into a PNG file.
#include "kivrel/render.h"
#include "imageio/formats.h"
#include "imageio/png.h"
#include "pipeline.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kivrel {

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

namespace {

using detail::Pipeline;
using detail::ProgressCount;

// The render's points through a pipeline given the method, the gamma, whether the context's buffer
// is black and whether rows are wanted (see Pipeline); null when there are no points, or when rows
// were wanted and cannot be had (the caller's buffer must then hold the picture).
std::unique_ptr<Pipeline> run_pipeline(int method, long long iterations, RenderContext& ctx, const Attractor& a,
                                       const double* gamma, bool black, bool rows = false) {
  ctx.method = method;
  ProgressCount count{&ctx.progress, std::max(1.0, static_cast<double>(iterations))};
  const int threads = ctx.threads > 0 ? ctx.threads : usable_cpus();
  if (iterations <= 0) return nullptr;
  if (stops.empty()) stops.push_back(white);
  auto pipeline = std::make_unique<Pipeline>(ctx, a, method, gamma, black, rows);
  if (rows && !pipeline->rows()) return nullptr;
  pipeline->run(iterations, count, threads > 1 ? threads : 0);
  return pipeline;
}

// The render's points into the context's buffer; true when the samples are final (gamma applied),
// which a counting render with a gamma does in the same pass. A black buffer is not read.
bool render_points(int method, long long iterations, RenderContext& ctx, const Attractor& a, const double* gamma,
                   bool black) {
  const auto pipeline = run_pipeline(method, iterations, ctx, a, gamma, black);
  return pipeline && pipeline->finished();
}

// The normalised sample of each sample up to the largest one written (samples never exceed it, so
// one power per distinct value suffices); a sample above it takes the largest's.
std::vector<std::uint16_t> normal_table(std::uint16_t& largest, double gamma) {
  if (largest == 0) largest = 1;
  std::vector<std::uint16_t> table(static_cast<std::size_t>(largest) + 1);
  for (std::size_t s = 0; s < table.size(); ++s) {
    const double v = std::pow(static_cast<double>(s) / largest, gamma) * 65535;
    table[s] = (v >= 0) ? static_cast<std::uint16_t>(std::min(v, 65535.0)) : 0;
  }
  return table;
}

void normalise_row(const std::uint16_t* in, std::size_t size, const std::vector<std::uint16_t>& table,
                   std::uint16_t largest, std::uint16_t* out) {
  for (std::size_t i = 0; i < size; ++i) out[i] = table[std::min<std::size_t>(in[i], largest)];
}

void normalise_samples(std::uint16_t* samples, std::size_t size, std::uint16_t largest, double gamma) {
  const std::vector<std::uint16_t> table = normal_table(largest, gamma);
  normalise_row(samples, size, table, largest, samples);
}

// The render's points into `size` samples, which are zeros already when `zeroed`. True when the
// samples are final; otherwise `largest` is the largest sample written, which normalising needs.
bool render_samples(std::uint16_t* buffer, std::size_t size, int width, int height, const Camera& camera,
                    const Attractor& a, const RenderSettings& settings, bool zeroed, std::uint16_t& largest) {
  // A counting render writes every sample itself.
  const bool counted = detail::counts_hits(settings.method) && settings.iterations > 0;
  if (!counted && !zeroed) std::fill(buffer, buffer + size, 0);
  RenderContext ctx;
  detail::setup_render(ctx, buffer, width, height, camera, a, settings);
  const bool final = render_points(settings.method, settings.iterations, ctx, a, &settings.gamma, counted);
  largest = ctx.largest;
  return final;
}

}  // namespace

void generate_render_points(int method, long long iterations, RenderContext& ctx, const Attractor& a) {
  render_points(method, iterations, ctx, a, nullptr, false);
}

void normalise(std::vector<std::uint16_t>& buffer, std::uint16_t largest, double gamma) {
  normalise_samples(buffer.data(), buffer.size(), largest, gamma);
}

void render_image(std::vector<std::uint16_t>& buffer, int width, int height, const Camera& camera, const Attractor& a,
                  const RenderSettings& settings) {
  std::uint16_t largest;
  if (!render_samples(buffer.data(), buffer.size(), width, height, camera, a, settings, false, largest))
    normalise_samples(buffer.data(), buffer.size(), largest, settings.gamma);
}

namespace {

// The file the picture finally replaces: a symbolic link is followed, so the link stays a link.
std::string final_target(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      std::string r = real;
      std::free(real);
      return r;
    }
  }
  return path;
}

}  // namespace

void render_to_file(const std::string& given, double width, double height, double iterations, const Camera& camera,
                    const Attractor& a, const RenderSettings& settings) {
  const RenderRequest request = check_render_request(width, height, iterations);
  // An invalid set is a fixed point, a cycle or a run-away orbit with no bounds to frame: its picture
  // would be black or nearly so, so the old file is kept instead.
  if (!a.valid) throw Error(invalid_attractor_text);
  if (given.empty()) throw Error(std::string(cannot_create_text) + "\n" + empty_save_as_text);
  // The suite's one rule for a picture's name: the file is a PNG, so a name without an extension
  // gets ".png" and a name ending in another one is refused rather than holding PNG bytes.
  const imageio::Extensions png[] = {imageio::pictureType(imageio::PictureFormat::Png).extensions};
  // A folder keeps its name, for the check below to refuse it as one.
  std::error_code ec;
  const auto chosen =
      std::filesystem::is_directory(given, ec) ? imageio::SaveTarget{0, given} : imageio::saveTarget(given, png, 0);
  if (!chosen)
    throw Error(std::string(cannot_create_text) + "\n'" + given + "': only names ending in " +
                    imageio::extensionList(png, " or ") + " can be saved.",
                given);
  const std::string path = chosen->path.string();

  // Refused before the render, not after it: a target that is a folder or read-only, or a folder
  // where no file can be made. The next line names the file and the reason, as a failed write does.
  auto refused = [&path](int error) {
    return Error(std::string(cannot_create_text) + "\n'" + path + "': " + std::strerror(error), path);
  };
  const std::string target = final_target(path);
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw refused(EISDIR);
    if (access(target.c_str(), W_OK) != 0) throw refused(errno);
  }
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  const std::string where = folder.empty() ? "." : folder.string();
  if (stat(where.c_str(), &st) != 0) throw refused(errno);
  if (!S_ISDIR(st.st_mode)) throw refused(ENOTDIR);
  if (access(where.c_str(), W_OK | X_OK) != 0) throw refused(errno);

  RenderSettings s = settings;
  s.iterations = request.iterations;
  // A counting render's file is made from the counts row by row as the writer compresses them: the
  // picture's samples, three times the counts, are never held whole.
  if (detail::counts_hits(s.method)) {
    RenderContext ctx;
    detail::setup_render(ctx, nullptr, request.width, request.height, camera, a, s);
    if (const auto pipeline = run_pipeline(s.method, s.iterations, ctx, a, &s.gamma, true, true)) {
      const int h = request.height;
      imageio::writePng16(path, request.width, h,
                          [&](int y, std::uint16_t* row) { pipeline->final_row(h - 1 - y, row); });
      return;
    }
  }

  // Fresh pages from the system are zeros already: zeroing them here would fault them all in on this
  // thread before the render starts (on a virtual machine, up to a few tenths of a second for 3840 x
  // 2160), where a counting render's threads fault them in together when they write the samples.
  const std::size_t w = static_cast<std::size_t>(request.width), h = static_cast<std::size_t>(request.height);
  const detail::ZeroedArray buffer(h > SIZE_MAX / sizeof(std::uint16_t) / 3 / w ? 0 : w * h * 3);
  if (!buffer.data() || buffer.size() == 0) throw Error("Not enough memory for a picture of this size.");

  std::uint16_t largest;
  if (render_samples(buffer.data(), buffer.size(), request.width, request.height, camera, a, s, true, largest)) {
    imageio::writePng16(path, request.width, request.height,
                        std::span<const std::uint16_t>(buffer.data(), buffer.size()), imageio::RowOrder::BottomUp);
    return;
  }
  // Normalised row by row as the writer compresses them, on its threads, not in a pass of its own.
  const std::vector<std::uint16_t> table = normal_table(largest, s.gamma);
  const std::size_t row = w * 3;
  imageio::writePng16(path, request.width, request.height, [&](int y, std::uint16_t* out) {
    normalise_row(buffer.data() + (h - 1 - static_cast<std::size_t>(y)) * row, row, table, largest, out);
  });
}

}  // namespace kivrel
