#pragma once
// The PostScript file that repeats, figure by figure, what a paint draws. Page units map to points
// by x' = x * 0.02 and y' = 842 - y * 0.02: the 28000-unit page hangs 560 points square from the
// top left of an A4 page.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drovani2/error.h"
#include "drovani2/triangle.h"

namespace archive {
class AtomicFile;
}

namespace drovani2 {

// The figures of a paint as a vector file records them, in page units with their exact corners.
// The text goes to a temporary file beside the path that Finish puts in its place, so a failed
// export leaves the old file whole. Open and Finish throw Error: "Cannot create the <kind> <path>."
// and "Cannot write the <kind> <path>.", kind naming the file as the user knows it.
class FigureWriter {
 public:
  explicit FigureWriter(const char* kind);
  virtual ~FigureWriter();  // an unfinished file is removed, the old one kept
  FigureWriter(const FigureWriter&) = delete;
  FigureWriter& operator=(const FigureWriter&) = delete;
  bool IsOpen() const { return m_out != nullptr; }
  virtual void Line(const CVertex& p, const CVertex& q, std::uint32_t penColor) = 0;
  virtual void Polygon(const CVertex* points, int count, std::uint32_t brushColor) = 0;
  // Arc of the circle inscribed in the rectangle k1-k2, counter-clockwise on the page from the ray
  // towards s to the ray towards e.
  virtual void Arc(const CVertex& k1, const CVertex& k2, const CVertex& s, const CVertex& e, int penWidth,
                   std::uint32_t penColor) = 0;
  // Ends the file and puts it in place.
  virtual void Finish() = 0;

 protected:
  void OpenFile(const std::string& path);
  void Commit(const char* ending);                  // writes the ending, then puts the file in place
  void CheckOpened() const;                         // after the file's opening text: throws when it was not written
  [[noreturn]] void Throw(const char* verb) const;  // "Cannot <verb> the <kind> <path>."
  void Put(const char* text);
  void Write(const char* data, std::size_t size);
  void Number(double v);  // "%f", whatever the process locale
  void Fail() { m_failed = true; }

 private:
  const char* m_kind;
  std::string m_path;
  std::unique_ptr<archive::AtomicFile> m_out;
  bool m_failed = false;
};

class PostScriptWriter : public FigureWriter {
 public:
  PostScriptWriter() : FigureWriter("PostScript file") {}
  // Starts the file and writes the header, the prologue and "a4".
  void Open(const std::string& path);
  void Line(const CVertex& p, const CVertex& q, std::uint32_t penColor) override;
  void Polygon(const CVertex* points, int count, std::uint32_t brushColor) override;
  void Arc(const CVertex& k1, const CVertex& k2, const CVertex& s, const CVertex& e, int penWidth,
           std::uint32_t penColor) override;
  // Writes "showpage" and puts the file in place.
  void Finish() override;

  // Direction in degrees (counter-clockwise, 0 to the right on the page) from the centre of the
  // rectangle k1-k2 to p. A point on the centre gives 0.
  static double ArcAngle(const CVertex& k1, const CVertex& k2, const CVertex& p);

 private:
  void Colour(std::uint32_t c);
};

// The same figures as an SVG drawing of the A4 page in points, y down: a page unit maps to
// x' = x * 0.02 and y' = y * 0.02, the PostScript file's places seen from the page's top.
// A deep tiling has millions of figures, more elements than SVG readers load: a figure joins the
// last path of its kind and style as one more subpath unless something drawn after that path
// covers the same place, so the page looks as if each figure were drawn alone, in order.
class SvgWriter : public FigureWriter {
 public:
  SvgWriter();
  ~SvgWriter() override;
  // Starts the file with the page's white.
  void Open(const std::string& path);
  void Line(const CVertex& p, const CVertex& q, std::uint32_t penColor) override;
  void Polygon(const CVertex* points, int count, std::uint32_t brushColor) override;
  void Arc(const CVertex& k1, const CVertex& k2, const CVertex& s, const CVertex& e, int penWidth,
           std::uint32_t penColor) override;
  void Finish() override;

  // The longest d attribute written. libxml2 allows an attribute 10 MB, but librsvg 2.54 stops
  // ("Premature end of data") near the file's 10,000,000th byte when elements of 60 kB follow
  // each other; of 30 kB they load at 50 MB. Readers allow a million elements.
  static constexpr std::size_t kMaxPathData = std::size_t(1) << 14;
  // The thinnest lines: their figures' scale, and the widths for screens of more pixels to a point
  // (a browser zoomed in, a screen at 2x), which keep them about a pixel wide there.
  static constexpr double kThinScale = 2;
  static constexpr const char* kThinStyle =
      "<style>@media (min-resolution: 1.5dppx) { .thin { stroke-width: 0.5px } } "
      "@media (min-resolution: 3dppx) { .thin { stroke-width: 0.25px } }</style>\n";

 private:
  struct Stack;
  void Add(int kind, std::uint32_t colour, int width);  // m_figure into the path it may join
  void Point(const CVertex& p);                         // "x,y" in points, to m_figure
  void Num(double v);                                   // "%f", to m_figure

  std::unique_ptr<Stack> m_stack;
  std::string m_figure;
  double m_scale = 1;  // of the numbers Num writes: kThinScale in the figures of the thinnest lines
};

}  // namespace drovani2
