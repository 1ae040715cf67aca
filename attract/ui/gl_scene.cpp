/*
 * Computes what one OpenGL frame of an attractor needs and draws it into the current context.
 * SceneColoursFor picks the clear, point and box colours, and PointLimit bounds how many stored
 * points may be read. PointArrays turns the document's points into flat position and colour
 * arrays, which are rebuilt only when their key changes and can be filled in pieces. RenderScene
 * clears, sets a frustum and model transform from the attractor's camera fields, takes the arrays'
 * points and draws them as GL_POINTS, then draws the box and cross when the view asks for them.
 */
#include "attract/ui/gl_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace attract::ui {

namespace {

// The four- and eight-entry subpixel offset tables that JitterTable hands out.
constexpr JitterPair kJitter4[] = {
    {-0.208147f, 0.353730f}, {0.203849f, -0.353780f}, {-0.292626f, -0.149945f}, {0.296924f, 0.149994f}};
constexpr JitterPair kJitter8[] = {{-0.334818f, 0.435331f},  {0.286438f, -0.393495f}, {0.459462f, 0.141540f},
                                   {-0.414498f, -0.192829f}, {-0.183790f, 0.082102f}, {-0.079263f, -0.317383f},
                                   {0.102254f, 0.299133f},   {0.164216f, -0.054399f}};

// With default colours on in the view, every attractor of a dimension shares one record; otherwise
// the attractor's own display record is used.
const CDisplaySettings& RecordOf(const CAttractDoc& doc, const CAttractor& a) {
  return doc.ViewDefaultColors() ? DefaultsFor(a.Dim()) : a.m_display;
}

}  // namespace

SceneColours SceneColoursFor(const CAttractDoc& doc, const CAttractor& a) {
  SceneColours c{};
  c.blackWhite = doc.ViewBlackWhite();
  if (c.blackWhite) {
    c.background = {1, 1, 1};
    c.foreground = {0, 0, 0};
  } else {
    const CDisplaySettings& d = RecordOf(doc, a);
    c.background = d.bgColor;
    c.foreground = d.fgColor;
  }
  // Each box channel sits 0.15 away from the background, toward the middle, so it stays visible:
  // white 1.0 gives 0.85, black 0.0 gives 0.15, and exactly 0.5 goes up to 0.65.
  for (std::size_t i = 0; i < 3; ++i)
    c.box[i] = c.background[i] > 0.5f ? c.background[i] - 0.15f : c.background[i] + 0.15f;
  return c;
}

int PointLimit(const CAttractDoc& doc, const CAttractor& a) {
  if (!doc.Points()) return 0;
  // Clamped to 0..Capacity: with m_nPoints 5,000,000 and a capacity of 1,000,000, only 1,000,000
  // are read; a negative count gives 0.
  return std::max(0, std::min(a.m_nPoints, doc.Capacity()));
}

std::span<const JitterPair> JitterTable(int antialias) {
  // Only 0 picks the four-pass table; any other quality, negative included, gets eight.
  if (antialias == 0) return kJitter4;
  return kJitter8;
}

// The key holds everything the arrays' contents depend on: the attractor and points pointers catch
// a new cloud, and the selectors and foreground catch a new mapping.
PointArrays::Key PointArrays::KeyOf(const CAttractDoc& doc, const CAttractor& a) {
  const CDisplaySettings& d = RecordOf(doc, a);
  Key k;
  k.attractor = &a;
  k.points = doc.Points();
  k.limit = PointLimit(doc, a);
  k.coord[0] = d.coordX, k.coord[1] = d.coordY, k.coord[2] = d.coordZ;
  k.colour[0] = d.colorR, k.colour[1] = d.colorG, k.colour[2] = d.colorB;
  k.foreground = d.fgColor;
  return k;
}

bool PointArrays::Rebuild(const CAttractDoc& doc, const CAttractor& a) {
  const Key key = KeyOf(doc, a);
  // With the same key and still valid, the held arrays stay good, whether full or partial.
  if (valid_ && key == key_) return false;
  key_ = key;
  valid_ = true;
  ++builds_;
  // Points below kFirstDrawnPoint are skipped, so a limit of 100 or less gives an empty cloud.
  count_ = std::max(0, key.limit - kFirstDrawnPoint);
  built_ = 0;
  const std::size_t need = std::size_t(count_) * 3;
  outOfMemory_ = false;
  // Reallocates when the cloud outgrows the arrays or would use under a quarter of them; otherwise
  // the old block is reused. With room 300 floats, a need of 60 is below 75, so it shrinks; a need
  // of 90 keeps the block.
  if (need > room_ || need < room_ / 4) {
    // the old arrays go first: the peak is the new cloud's, not both
    xyz_.reset();
    rgb_.reset();
    room_ = 0;
    xyz_.reset(new (std::nothrow) float[need]);
    rgb_.reset(new (std::nothrow) float[need]);
    // On any failed allocation both arrays go and count_ is 0, so Extend and drawing see an empty
    // cloud rather than half of one.
    if (!xyz_ || !rgb_) {
      xyz_.reset();
      rgb_.reset();
      count_ = 0;
      outOfMemory_ = true;
      return true;
    }
    room_ = need;
  }
  return true;
}

void PointArrays::Release() {
  valid_ = false;
  xyz_.reset();
  rgb_.reset();
  room_ = 0;
  count_ = built_ = 0;
}

bool PointArrays::Extend(const CAttractDoc& doc, const CAttractor& a, int budget) {
  Rebuild(doc, a);
  // end is built_ plus budget, capped at count_; long long keeps a budget near INT_MAX from
  // overflowing, and a negative budget adds nothing.
  const int end = int(std::min<long long>(count_, (long long)built_ + std::max(budget, 0)));
  const Point4* points = doc.Points();
  float* v = xyz_.get() + std::size_t(built_) * 3;
  float* c = rgb_.get() + std::size_t(built_) * 3;
  for (int i = built_; i < end; ++i, v += 3, c += 3) {
    const Point4& p = points[kFirstDrawnPoint + i];
    // Each axis takes whichever coordinate the record selects; each colour is ChannelValue scaled
    // by the foreground, so selector 4 gives the foreground itself.
    for (int axis = 0; axis < 3; ++axis) v[axis] = CDisplaySettings::Select(p, key_.coord[axis], 0.0f);
    for (int ch = 0; ch < 3; ++ch) c[ch] = ChannelValue(p, key_.colour[ch]) * key_.foreground[std::size_t(ch)];
  }
  built_ = end;
  return built_ == count_;
}

int PointArrays::Update(const CAttractDoc& doc, const CAttractor& a) {
  // Nothing new and all converted, so no work is done.
  if (!Rebuild(doc, a) && built_ == count_) return built_;
  // Only clouds of more than a million drawn points go progressive. For 2,000,000 of them, this
  // call converts 9,900 (the drag limit less the first 100) and later Extend calls convert the
  // rest; smaller clouds are converted whole.
  const bool reduced = progressive_ && count_ > kProgressivePoints;
  if (!reduced) Extend(doc, a, count_);
  else if (built_ < kDragPointLimit - kFirstDrawnPoint) Extend(doc, a, kDragPointLimit - kFirstDrawnPoint - built_);
  return built_;
}

int RenderScene(const CAttractDoc& doc, PointArrays& arrays, double dx, double dy, double aspect, bool dragging,
                const ScenePart& part) {
  // With no attractor, clears to white in black-and-white mode, else to the 2D default background,
  // and draws nothing.
  const CAttractor* a = doc.Attractor().get();
  if (!a) {
    const Rgb bg = doc.ViewBlackWhite() ? Rgb{1, 1, 1} : DefaultsFor(2).bgColor;
    glClearColor(bg[0], bg[1], bg[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return 0;
  }
  // the document may replace its attractor while this frame draws (a paint inside a computation)
  const CAttractorRef hold = doc.Attractor();
  const SceneColours colours = SceneColoursFor(doc, *a);
  glClearColor(colours.background[0], colours.background[1], colours.background[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double zNear = 0.00001, zFar = 10.0;
  // m_fov is the full vertical angle in degrees, and m_fov·π/360 is half of it in radians, so 90
  // gives top = zNear·tan 45° = zNear.
  const double top = zNear * std::tan(a->m_fov * M_PI / 360.0);
  const double w = 2 * top * aspect, h = 2 * top;
  // The part fractions pick a sub-rectangle of the full frustum: left 0.5 and right 1 give x from
  // 0 to top·aspect, the right half.
  glFrustum(-top * aspect + w * part.left, -top * aspect + w * part.right, -top + h * part.bottom, -top + h * part.top,
            zNear, zFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // dx and dy, the antialiasing offsets, add to the attractor's own translation; the camera sits
  // m_zoom back along -z.
  glTranslated(dx + a->m_tx, dy + a->m_ty, -a->m_zoom);
  glRotated(a->m_pitch, 1, 0, 0);
  glRotated(a->m_yaw, 0, 1, 0);

  int count = 0;
  if (doc.Ready()) {
    count = arrays.Update(doc, *a);
    // While dragging with adaptive on, at most the first 9,900 converted points are drawn, and
    // fewer when the point limit is lower.
    if (dragging && doc.ViewAdaptive())
      count = std::min(count, std::max(0, std::min(PointLimit(doc, *a), kDragPointLimit) - kFirstDrawnPoint));
    if (count > 0) {
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, 0, arrays.Positions());
      // Black-and-white draws every point in black, with no colour array.
      if (colours.blackWhite) {
        glColor3f(0, 0, 0);
      } else {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, 0, arrays.Colours());
      }
      glDrawArrays(GL_POINTS, 0, count);
      // Both client states are left disabled, so the box and cross use glColor alone.
      glDisableClientState(GL_COLOR_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY);
    }
    if (doc.ViewBox()) DrawBox(colours.box);
    if (doc.ViewCross()) DrawCross();
  } else if (doc.ViewBox()) {
    DrawBox(colours.box);
  }
  return count;
}

// The edges of the cube from -1 to 1 on each axis: the bottom and top squares as loops, then the
// four vertical edges.
void DrawBox(const Rgb& colour) {
  glColor3f(colour[0], colour[1], colour[2]);
  for (float y : {-1.0f, 1.0f}) {
    glBegin(GL_LINE_LOOP);
    glVertex3f(-1, y, -1);
    glVertex3f(1, y, -1);
    glVertex3f(1, y, 1);
    glVertex3f(-1, y, 1);
    glEnd();
  }
  glBegin(GL_LINES);
  for (float x : {-1.0f, 1.0f})
    for (float z : {-1.0f, 1.0f}) {
      glVertex3f(x, -1, z);
      glVertex3f(x, 1, z);
    }
  glEnd();
}

// Axes of length 0.2 from the origin: x red, y green, z blue.
void DrawCross() {
  glBegin(GL_LINES);
  glColor3f(1, 0, 0);
  glVertex3f(0, 0, 0);
  glVertex3f(0.2f, 0, 0);
  glColor3f(0, 1, 0);
  glVertex3f(0, 0, 0);
  glVertex3f(0, 0.2f, 0);
  glColor3f(0, 0, 1);
  glVertex3f(0, 0, 0);
  glVertex3f(0, 0, 0.2f);
  glEnd();
}

}  // namespace attract::ui
