#define GL_GLEXT_PROTOTYPES
#include "attract/ui/picture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "errors/error.h"

namespace attract::ui {

namespace {

constexpr int kTile = 1024;

// A framebuffer with colour and depth of one tile, bound while it lives.
class TileTarget {
 public:
  // The depth buffer as deep as the window's: the points lie so close to the far plane that a
  // shallower one would hide them, and a deeper one would order them differently.
  TileTarget() {
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    const GLenum depth = depthBits > 24   ? GL_DEPTH_COMPONENT32
                         : depthBits > 16 ? GL_DEPTH_COMPONENT24
                                          : GL_DEPTH_COMPONENT16;
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(2, rb_);
    glBindRenderbuffer(GL_RENDERBUFFER, rb_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kTile, kTile);
    glBindRenderbuffer(GL_RENDERBUFFER, rb_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, depth, kTile, kTile);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb_[1]);
    ok_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  }
  ~TileTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, rb_);
    glDeleteFramebuffers(1, &fbo_);
  }
  TileTarget(const TileTarget&) = delete;
  TileTarget& operator=(const TileTarget&) = delete;
  bool ok() const { return ok_; }

 private:
  GLuint fbo_ = 0, rb_[2] = {0, 0};
  bool ok_ = false;
};

}  // namespace

paint::Bitmap RenderPicture(const CAttractDoc& doc, PointArrays& arrays, int width, int height, bool antialias) {
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
    throw figures::Error("the size is out of range");
  TileTarget target;
  if (!target.ok()) throw figures::Error("the graphics driver cannot draw off-screen");
  // as the view draws: one pixel more than the picture each way, the picture its bottom left
  const int sx = width + 1, sy = height + 1;
  const double aspect = double(sx) / sy;
  const double z = doc.Attractor() ? doc.Attractor()->m_zoom : 0.0;
  const JitterPair none[] = {{0, 0}};
  const std::span<const JitterPair> passes = antialias ? JitterTable(doc.Antialias()) : std::span(none);
  const std::uint32_t n = std::uint32_t(passes.size());
  paint::Bitmap picture(width, height);
  std::vector<std::uint32_t> sum(std::size_t(kTile) * kTile * 4);
  std::vector<std::uint8_t> pass(sum.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glEnable(GL_DEPTH_TEST);
  for (int y0 = 0; y0 < height; y0 += kTile) {
    for (int x0 = 0; x0 < width; x0 += kTile) {
      const int tw = std::min(kTile, width - x0), th = std::min(kTile, height - y0);
      // A picture that fits one tile is drawn exactly as the view draws it; a larger one in tiles of
      // kTile pixels, each its part of the picture.
      const bool whole = sx <= kTile && sy <= kTile;
      const ScenePart part =
          whole ? ScenePart{}
                : ScenePart{double(x0) / sx, double(y0) / sy, double(x0 + kTile) / sx, double(y0 + kTile) / sy};
      glViewport(0, 0, whole ? sx : kTile, whole ? sy : kTile);
      std::fill(sum.begin(), sum.end(), 0);
      for (const JitterPair& j : passes) {
        RenderScene(doc, arrays, z * j[0] / sx, z * j[1] / sy, aspect, false, part);
        glFinish();
        glReadPixels(0, 0, tw, th, GL_RGBA, GL_UNSIGNED_BYTE, pass.data());
        for (std::size_t i = 0, e = std::size_t(tw) * th * 4; i < e; ++i) sum[i] += pass[i];
      }
      for (int y = 0; y < th; ++y) {
        const std::uint32_t* in = sum.data() + std::size_t(y) * tw * 4;
        std::uint32_t* out = picture.rgbRow(height - 1 - (y0 + y)) + x0;  // GL's rows run bottom up
        const auto mean = [n](std::uint32_t v) { return std::uint8_t((v * 2 + n) / (2 * n)); };
        for (int x = 0; x < tw; ++x, in += 4) *out++ = paint::rgb(mean(in[0]), mean(in[1]), mean(in[2]));
      }
    }
  }
  glDisable(GL_DEPTH_TEST);
  return picture;
}

}  // namespace attract::ui
