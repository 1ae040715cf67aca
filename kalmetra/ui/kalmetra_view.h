#pragma once
// CKalmetraView: draws the pattern, pushes its document's state into the shared panels and
// toolbars on activation, and carries the motif, display, mode, colour, clipboard, lattice and
// mouse-editing commands.
#include <functional>
#include <string>

#include "docview/view.h"
#include "kalmetra/ui/core/lattice_change.h"
#include "kalmetra/ui/core/mouse_edit.h"
#include "kalmetra/ui/core/symmetry.h"
#include "kalmetra/ui/kalmetra_doc.h"
#include "kalmetra/ui/kalmetra_frame.h"

namespace kalmetra {

class CKalmetraView : public docview::PaintView, public CPanelClient {
 public:
  CKalmetraView();

  CGrid* m_pGrid = nullptr;
  int m_nEditMode = 0;
  int m_nGenerators = 0;
  kalmetra::Cell m_ptWork{};
  kalmetra::Cell m_ptDragStart{};
  bool m_bDragging = false;
  bool m_bToldTooLarge = false;  // the too-large cell of the current copies was reported
  paint::Point m_ptGrabOffset{};
  wxPoint m_ptCursorStart{};
  double m_dStartAngle = 0;
  int m_nHandle = 0;

  CKalmetraDoc* doc() const { return static_cast<CKalmetraDoc*>(GetDocument()); }

  bool OnCreate(wxDocument* doc, long flags) override;
  void onInitialUpdate() override;
  void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
  void onDraw(paint::DC& dc) override;
  void onPrint(paint::DC& dc, paint::Rect page) override;
  void onLButtonDown(paint::Point p) override;
  void onMouseMove(paint::Point p) override;
  void onLButtonUp(paint::Point p) override;

  const kalmetra::Cell& workCell() const override { return m_ptWork; }
  int generators() const override { return m_nGenerators; }
  void ClassifyGroup() override;
  void OnUpdateLattice(kalmetra::LatticeType t) override { runLattice(t, kalmetra::LatticeSource::Update); }
  void OnLoadMotif();
  void OnToggleLattice();
  void OnColourCopies();
  void OnEditMode();
  void OnTransparentColour();
  void OnEditCopy();
  void OnEditPaste();
  void OnExportImage();

  // The view's drawing (pattern and lattice lines as shown) at any size.
  paint::Bitmap renderPicture(int width, int height);

  // Renders the printed page into a PDF file without a dialog; throws figures::Error.
  void printToFile(const std::string& path);
  // The picture the clipboard gets: 500 x 500 around the model cell's P0.
  paint::Bitmap renderCopy();

  // Tests answer the file and colour dialogs here.
  static std::function<bool(std::string& path)> s_chooseMotifFile;
  static std::function<bool(paint::Color& c)> s_chooseColour;

 private:
  CMainFrame* frame() const;
  CSymmetryPanel* panel() const;
  // Sets the drawing rectangle to this view's window and builds its cells (hit tests and other
  // views drawing in between see this view's cells).
  void rebuildScreenCells();
  // The printed page, its grid's cells built for this view again afterwards; throws figures::Error.
  void printPage(paint::DC& dc, paint::Rect page);
  bool m_bPrintFailureTold = false;
  void repaint(bool modified);
  // A lattice command: compute the change, apply it, show it, repaint.
  void runLattice(kalmetra::LatticeType t, kalmetra::LatticeSource source);
  kalmetra::EditorState editorState() const;
  void applyChange(const kalmetra::LatticeChange& c);

  wxDECLARE_DYNAMIC_CLASS(CKalmetraView);
};

}  // namespace kalmetra
