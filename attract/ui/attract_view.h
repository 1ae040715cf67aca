#pragma once
// The finder's view: the current attractor's point cloud in perspective on an OpenGL canvas,
// turned, zoomed and panned with the mouse and the wheel (changing the attractor's camera
// directly), an antialiased render on request and printing by projecting the points in software.
#include <memory>
#include <string>

#include <wx/docview.h>
#include <wx/window.h>

#include "attract/attract_doc.h"
#include "attract/ui/gl_scene.h"
#include "docview/commands.h"
#include "paint/dc.h"

namespace attract::ui {

class GLCloudCanvas;

// Command identifiers the view handles or offers in its context menu.
enum ViewCommand : int {
  kCmdAntialiasing = 190,
  kCmdSavePicture = 32850,
  kMenuViewPopup = 150,
};

class CAttractView : public wxView, public docview::CommandTarget {
 public:
  CAttractView();
  ~CAttractView() override;

  // The view's window: an OpenGL canvas (double-buffered RGBA with a depth buffer) in `parent`;
  // every view's canvas draws with one shared rendering context.
  void CreateCanvas(wxWindow* parent);
  wxWindow* Canvas() const;

  // The engine's document, or null when the view has none (or it is not the finder's).
  CAttractDoc* Core() const;

  void OnDraw(wxDC* dc) override;
  void OnUpdate(wxView* sender, wxObject* hint) override;
  bool OnClose(bool deleteWindow) override;
  wxPrintout* OnCreatePrintout() override;

  // Antialiasing command: the average of the jittered passes stays in the window until the next
  // repaint.
  void RenderAntialiased();
  // Save Picture: asks for the size (the view's by default) and the file, and writes the PNG.
  void SavePicture();
  // The current attractor as the view draws it, antialiased, at `size`; throws figures::Error with
  // the reason.
  paint::Bitmap Picture(wxSize size);
  // The printed picture of `a` into `rect` of a page (one pixel per point).
  void RenderForPrinter(const CAttractorRef& a, paint::DC& dc, paint::Rect rect);
  // A page of the printer's size: the picture keeps the window's proportions, top left.
  void PrintPage(paint::DC& dc, paint::Rect printable);
  // Prints one A4 page to a PDF file; throws figures::Error with the reason.
  void PrintToFile(const std::string& path);

  // The view's window left the screen: its copy of the cloud is given back.
  void Hidden();

  bool IsDragging() const { return m_bDragging; }
  // Builds of the point arrays so far (tests).
  int ArrayBuilds() const { return m_arrays.Builds(); }
  // Points drawn in the last frame.
  int DrawnPoints() const { return m_drawn; }

  // The context menu's commands, for the right button (posted to the main window).
  static wxMenu* CreateContextMenu();

 protected:
  bool TryBefore(wxEvent& event) override;

 private:
  friend class GLCloudCanvas;
  // The client area in the screen's pixels: GL draws in them, not in the toolkit's scaled units.
  wxSize PixelSize() const;
  // Client size as the drawing uses it (one more than the client area's width and height in pixels).
  wxSize DrawSize() const;
  void Paint();
  void OnLButtonDown(wxPoint p);
  void OnLButtonUp();
  void OnMouseMove(wxPoint p, bool ctrl, bool shift);
  void OnMouseWheel(int delta);
  void OnRButtonUp();
  void OnCaptureLost();
  void OnIdle(wxIdleEvent& e);
  void CanvasGone() { m_canvas = nullptr; }

  GLCloudCanvas* m_canvas = nullptr;
  bool m_bDragging = false;
  wxPoint m_ptLast;
  paint::Rect m_rectPrint;
  PointArrays m_arrays;
  int m_drawn = 0;
  bool m_inOwnHandlers = false;
};

}  // namespace attract::ui
