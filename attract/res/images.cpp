// The finder's images, drawn here for this project: every list is a strip of images on magenta
// (255, 0, 255), which the lists take as the mask colour.
#include <cmath>

#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include "attract/attractor.h"
#include "attract/res/resources.h"
#include "docview/frames.h"
#include "figures/program_icon_wx.h"

namespace attract::res {

namespace {

// Magenta marks transparent pixels. Every image fills its background with it before SetMask.
const wxColour kMask(255, 0, 255);

// Hard edges: a blended edge pixel would be neither the mask nor the image.
void hardEdges(wxDC& dc) {
  // Only a graphics-context DC can turn antialiasing off. For other DCs this call does nothing.
  if (wxGraphicsContext* g = dc.GetGraphicsContext()) g->SetAntialiasMode(wxANTIALIAS_NONE);
}

// Draws on a 16-unit design grid. s scales it to the bitmap, and ox, oy centre the square grid in
// a non-square image.
struct Painter {
  wxDC& dc;
  double s;  // scale from a 16-unit design grid to the image
  int ox = 0, oy = 0;
  // Rounds each scaled coordinate separately and adds the centring offset.
  wxPoint p(double x, double y) const { return {ox + int(std::lround(x * s)), oy + int(std::lround(y * s))}; }
  // Lengths never round below 1 pixel: a 0.3-unit stroke at s = 1 still draws 1 pixel wide.
  int n(double v) const { return std::max(1, int(std::lround(v * s))); }
  void pen(const wxColour& c, double w = 1) { dc.SetPen(wxPen(c, n(w))); }
  void brush(const wxColour& c) { dc.SetBrush(wxBrush(c)); }
  void noPen() { dc.SetPen(*wxTRANSPARENT_PEN); }
  void rect(double x, double y, double w, double h) { dc.DrawRectangle(p(x, y), wxSize(n(w), n(h))); }
  void line(double x0, double y0, double x1, double y1) { dc.DrawLine(p(x0, y0), p(x1, y1)); }
  // Builds the pixel points first because DrawPolygon takes a count and an array.
  void poly(std::initializer_list<std::pair<double, double>> pts) {
    std::vector<wxPoint> v;
    for (auto [x, y] : pts) v.push_back(p(x, y));
    dc.DrawPolygon(int(v.size()), v.data());
  }
  void circle(double x, double y, double r) { dc.DrawCircle(p(x, y), n(r)); }
};

const wxColour kInk(40, 40, 40), kBlue(30, 90, 200), kGreen(20, 150, 60), kRed(200, 40, 40), kYellow(240, 200, 40),
    kGrey(128, 128, 128), kWhite(255, 255, 255), kFolder(230, 190, 80), kFolderDark(170, 130, 40);

// A filled triangle from x0 to x1, with its tip at the vertical centre, y = 8.
void arrow(Painter& g, bool right, double x0, double x1, const wxColour& c) {
  g.noPen();
  g.brush(c);
  if (right) g.poly({{x0, 4}, {x1, 8}, {x0, 12}});
  else g.poly({{x1, 4}, {x0, 8}, {x1, 12}});
}

// A closed folder outline with a tab. When open, a lighter front flap is laid over it.
void folder(Painter& g, bool open) {
  g.pen(kFolderDark);
  g.brush(kFolder);
  g.poly({{1, 4}, {6, 4}, {7, 5.5}, {14, 5.5}, {14, 13}, {1, 13}});
  if (open) {
    g.brush(wxColour(250, 220, 120));
    g.poly({{3, 8}, {15.5, 8}, {13.5, 13}, {1, 13}});
  }
}

void disk(Painter& g) {
  g.pen(kInk);
  g.brush(kBlue);
  g.rect(2, 2, 12, 12);
  g.brush(kWhite);
  g.rect(4, 2, 8, 5);
  g.brush(kGrey);
  g.rect(5, 10, 6, 4);
}

void star(Painter& g) {
  g.pen(wxColour(170, 120, 0));
  g.brush(kYellow);
  std::vector<std::pair<double, double>> pts;
  for (int k = 0; k < 10; ++k) {
    // Ten vertices starting at the top and alternating between radius 7 and radius 3 make a
    // five-pointed star centred slightly below the grid centre.
    const double a = -M_PI / 2 + k * M_PI / 5, r = k % 2 ? 3 : 7;
    pts.push_back({8 + r * std::cos(a), 8.5 + r * std::sin(a)});
  }
  std::vector<wxPoint> v;
  for (auto [x, y] : pts) v.push_back(g.p(x, y));
  g.dc.DrawPolygon(int(v.size()), v.data());
}

void clock(Painter& g) {
  g.pen(kInk);
  g.brush(kWhite);
  g.circle(8, 8, 6);
  g.pen(kInk, 1.5);
  g.line(8, 8, 8, 4);
  g.line(8, 8, 11, 9);
}

void tree(Painter& g) {
  g.pen(kInk);
  g.line(4, 3, 4, 13);
  g.line(4, 7, 8, 7);
  g.line(4, 12, 8, 12);
  g.noPen();
  g.brush(kBlue);
  g.rect(2, 1.5, 5, 3);
  g.brush(kGreen);
  g.rect(8, 5.5, 6, 3);
  g.brush(kRed);
  g.rect(8, 10.5, 6, 3);
}

// Two overlapping unfilled squares joined at the corners, drawn as a wireframe box.
void cube(Painter& g) {
  g.pen(kInk);
  g.dc.SetBrush(*wxTRANSPARENT_BRUSH);
  g.rect(2, 5, 8, 8);
  g.rect(6, 2, 8, 8);
  g.line(2, 5, 6, 2);
  g.line(10, 5, 14, 2);
  g.line(2, 13, 6, 10);
  g.line(10, 13, 14, 10);
}

// Three coloured axes from a common origin at (4, 12).
void cross(Painter& g) {
  g.pen(kRed, 1.5);
  g.line(4, 12, 14, 12);
  g.pen(kGreen, 1.5);
  g.line(4, 12, 4, 2);
  g.pen(kBlue, 1.5);
  g.line(4, 12, 10, 6);
}

void smooth(Painter& g) {
  // Draws the largest, palest disc first so each smaller, darker disc lands on top, giving a
  // stepped gradient.
  for (int k = 5; k >= 0; --k) {
    const int v = 60 + k * 30;
    g.noPen();
    g.brush(wxColour(v, v, 255));
    g.circle(8, 8, 2 + k);
  }
}

void gear(Painter& g) {
  g.pen(kInk);
  g.brush(kGrey);
  // Eight teeth at 45° steps on a 5.5-unit radius, then the body over them and a white hub.
  for (int k = 0; k < 8; ++k) {
    const double a = k * M_PI / 4;
    g.circle(8 + 5.5 * std::cos(a), 8 + 5.5 * std::sin(a), 1.5);
  }
  g.circle(8, 8, 5);
  g.brush(kWhite);
  g.circle(8, 8, 2);
}

void palette(Painter& g) {
  g.pen(kInk);
  g.brush(wxColour(240, 220, 180));
  g.circle(8, 8, 6.5);
  g.noPen();
  const wxColour dots[] = {kRed, kGreen, kBlue, kYellow};
  const double at[][2] = {{5, 5}, {9, 4}, {12, 7}, {5, 10}};
  for (int k = 0; k < 4; ++k) {
    g.brush(dots[k]);
    g.circle(at[k][0], at[k][1], 1.5);
  }
}

void blackWhite(Painter& g) {
  g.pen(kInk);
  g.brush(kWhite);
  g.circle(8, 8, 6);
  g.noPen();
  g.brush(*wxBLACK);
  // The arc from 90° to 270° fills the left half of the white disc in black.
  g.dc.DrawEllipticArc(g.p(2, 2), wxSize(g.n(12), g.n(12)), 90, 270);
}

void plusMinus(Painter& g, bool plus, const wxColour& c) {
  g.noPen();
  g.brush(c);
  g.rect(3, 7, 10, 2.5);
  // The vertical bar is centred at x = 8 over the horizontal bar to form a plus sign.
  if (plus) g.rect(6.75, 3, 2.5, 10);
}

void clearMark(Painter& g) {
  g.pen(kRed, 2);
  g.line(4, 4, 12, 12);
  g.line(12, 4, 4, 12);
}

void doubleArrow(Painter& g, bool right, const wxColour& c) {
  g.noPen();
  g.brush(c);
  if (right) {
    g.poly({{2, 4}, {8, 8}, {2, 12}});
    g.poly({{8, 4}, {14, 8}, {8, 12}});
  } else {
    g.poly({{14, 4}, {8, 8}, {14, 12}});
    g.poly({{8, 4}, {2, 8}, {8, 12}});
  }
}

void go(Painter& g) {
  g.pen(wxColour(0, 90, 30));
  g.brush(kGreen);
  g.poly({{3, 2}, {14, 8}, {3, 14}});
}

// Kind 0 is blue and kind 1 is green. Every other kind is orange.
wxColour caseColour(int kind) {
  switch (kind) {
    case 0: return wxColour(60, 110, 210);
    case 1: return wxColour(40, 160, 90);
    default: return wxColour(200, 90, 40);
  }
}

// A case icon: the letter on a square whose colour tells the kind and whose dots tell D.
void caseIcon(wxDC& dc, int size, char letter) {
  // If the letter decodes to no case, the square is drawn in kind 0's colour and no dots are
  // added.
  const auto info = DecodeCase(letter);
  const wxColour c = caseColour(info ? info->kind : 0);
  dc.SetPen(wxPen(c.ChangeLightness(60)));
  dc.SetBrush(wxBrush(c));
  dc.DrawRoundedRectangle(0, 0, size, size, size / 6.0);
  // The font size is fixed rather than scaled: 16 for images of 32 pixels or more, and 8
  // otherwise.
  wxFont f(wxFontInfo(size >= 32 ? 16 : 8).Bold().Family(wxFONTFAMILY_SWISS));
  dc.SetFont(f);
  dc.SetTextForeground(*wxWHITE);
  const wxString text(letter);
  const wxSize ts = dc.GetTextExtent(text);
  dc.DrawText(text, (size - ts.x) / 2, (size - ts.y) / 2 - (size >= 32 ? 2 : 0));
  if (info) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    const int r = size >= 32 ? 2 : 1;
    // One dot per dimension, placed right to left along the bottom. For size 16 (r = 1), a
    // three-dimensional case puts 2-pixel dots at x = 13, 10 and 7.
    for (int k = 0; k < info->dim; ++k) dc.DrawRectangle(size - 3 * r - k * 3 * r, size - 3 * r, r + 1, r + 1);
  }
}

// Indices 0–11 match the twelve entries imageCount gives the main list, in the order mainToolImage
// uses.
void drawMain(Painter& g, int index) {
  switch (index) {
    case 0: arrow(g, false, 3, 13, kBlue); break;
    case 1: arrow(g, true, 3, 13, kBlue); break;
    case 2: tree(g); break;
    case 3: disk(g); break;
    case 4: star(g); break;
    case 5: clock(g); break;
    case 6: smooth(g); break;
    case 7: gear(g); break;
    case 8: cross(g); break;
    case 9: cube(g); break;
    case 10: palette(g); break;
    case 11: blackWhite(g); break;
  }
}

// hot is true for the sequence list, which gives the arrows blue and a brighter plus. The panel
// list uses the muted colours.
void drawSmall(Painter& g, int index, bool hot) {
  const wxColour a = hot ? kBlue : wxColour(70, 70, 90);
  switch (index) {
    case 0: doubleArrow(g, false, a); break;
    case 1: doubleArrow(g, true, a); break;
    case 2: clearMark(g); break;
    case 3: folder(g, true); break;
    case 4: disk(g); break;
    case 5: plusMinus(g, true, hot ? kGreen : wxColour(40, 110, 60)); break;
    case 6: plusMinus(g, false, kRed); break;
    case 7: arrow(g, false, 4, 12, a); break;
    case 8: arrow(g, true, 4, 12, a); break;
    case 9: go(g); break;
  }
}

}  // namespace

wxSize imageSize(int list) {
  switch (list) {
    case kImgMain: return {22, 20};
    case kImgSequence:
    case kImgPanelButtons: return {16, 15};
    case kImgCases16: return {16, 16};
    case kImgCases32: return {32, 32};
    default: return {16, 16};
  }
}

// The default of 28 covers the case lists: 26 letter icons and then two folder images.
int imageCount(int list) {
  switch (list) {
    case kImgMain: return 12;
    case kImgSequence:
    case kImgPanelButtons: return 10;
    default: return 28;
  }
}

// Draws the list's image at a whole-number scale. For the main list at scale 1, 22×20 gives s =
// 20/16 = 1.25 and an offset of (1, 0).
wxBitmap image(int list, int index, int scale) {
  const wxSize size = imageSize(list) * scale;
  // A 24-bit bitmap with no alpha channel, so transparency comes only from the magenta mask.
  wxBitmap bmp(size, 24);
  {
    // The scope ends the memory DC before SetMask reads the bitmap.
    wxMemoryDC dc(bmp);
    hardEdges(dc);
    dc.SetBackground(wxBrush(kMask));
    dc.Clear();
    const double s = std::min(size.x, size.y) / 16.0;
    Painter g{dc, s, (size.x - int(16 * s)) / 2, (size.y - int(16 * s)) / 2};
    if (list == kImgMain) drawMain(g, index);
    else if (list == kImgSequence || list == kImgPanelButtons) drawSmall(g, index, list == kImgSequence);
    else if (index < 26) caseIcon(dc, size.x, char('E' + index));
    else folder(g, index == kImageOpenFolder);
  }
  bmp.SetMask(new wxMask(bmp, kMask));
  return bmp;
}

// The list is created with new and handed to the caller. Each of its images is drawn by image().
wxImageList* makeImageList(int list) {
  const wxSize size = imageSize(list);
  auto* images = new wxImageList(size.x, size.y, true, imageCount(list));
  for (int i = 0; i < imageCount(list); ++i) images->Add(image(list, i));
  return images;
}

wxBitmapBundle closeButtonImage() {
  // The callback draws the 12×12 cross at each scale k that the bundle asks for, on the same mask
  // colour.
  return docview::drawnImage(wxSize(12, 12), [](int k) {
    wxBitmap bmp(12 * k, 12 * k, 24);
    {
      wxMemoryDC dc(bmp);
      hardEdges(dc);
      dc.SetBackground(wxBrush(kMask));
      dc.Clear();
      dc.SetPen(wxPen(kInk, 2 * k));
      dc.DrawLine(2 * k, 2 * k, 10 * k, 10 * k);
      dc.DrawLine(10 * k, 2 * k, 2 * k, 10 * k);
    }
    bmp.SetMask(new wxMask(bmp, kMask));
    return bmp;
  });
}

// The program icon is taken ready-made at 32 pixels.
wxBitmap programIcon() { return figures::programIconBitmap(32); }

namespace {

// A strip image as a toolbar button's, drawn for the screen's scale.
wxBitmapBundle tool(int list, int index) {
  // Declares the list's base size and lets drawnImage request redraws at each scale it needs.
  return docview::drawnImage(imageSize(list), [list, index](int scale) { return image(list, index, scale); });
}

}  // namespace

wxBitmapBundle mainToolImage(int command) {
  switch (command) {
    case kCmdPrevious: return tool(kImgMain, 0);
    case kCmdNext: return tool(kImgMain, 1);
    case kCmdPanelAttractors: return tool(kImgMain, 2);
    case kCmdPanelSaved: return tool(kImgMain, 3);
    case kCmdPanelFavorites: return tool(kImgMain, 4);
    case kCmdPanelHistory: return tool(kImgMain, 5);
    case kCmdAntialias: return tool(kImgMain, 6);
    case kCmdSettings: return tool(kImgMain, 7);
    case kCmdViewCross: return tool(kImgMain, 8);
    case kCmdViewBox: return tool(kImgMain, 9);
    case kCmdDefaultColors: return tool(kImgMain, 10);
    case kCmdBlackWhite: return tool(kImgMain, 11);
    // Unknown commands fall back to the previous-arrow image at index 0.
    default: return tool(kImgMain, 0);
  }
}

wxBitmapBundle sequenceToolImage(int command) {
  switch (command) {
    case kCmdDecrementPosition: return tool(kImgSequence, 7);
    case kCmdIncrementPosition: return tool(kImgSequence, 8);
    case kCmdPreviousInSequence: return tool(kImgSequence, 0);
    case kCmdNextInSequence: return tool(kImgSequence, 1);
    // Unknown commands get the go triangle at index 9.
    default: return tool(kImgSequence, 9);
  }
}

wxBitmapBundle panelToolImage(int command) {
  switch (command) {
    case kCmdPrevious: return tool(kImgPanelButtons, 7);
    case kCmdNext: return tool(kImgPanelButtons, 8);
    case kCmdClearSaved:
    case kCmdClearFavorites:
    case kCmdClearHistory: return tool(kImgPanelButtons, 2);
    case kCmdPanelFileOpen: return tool(kImgPanelButtons, 3);
    case docview::kCmdFileSave: return tool(kImgPanelButtons, 4);
    case kCmdAddToSaved:
    case kCmdAddToFavorites: return tool(kImgPanelButtons, 5);
    // Unknown commands get the red minus at index 6, so every remove-style command shares that
    // image.
    default: return tool(kImgPanelButtons, 6);
  }
}

}  // namespace attract::res
