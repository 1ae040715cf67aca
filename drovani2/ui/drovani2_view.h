#pragma once
// CDrovani2View: the tiling view. It draws the document's tiling at the zoom of CZoomView and
// carries the view's commands: the Penrose set, the display switches, the mouse modes, zooming,
// the colour settings, the tiling commands, the exports, the clipboard and printing.
#include <functional>
#include <string>

#include "drovani2/document.h"
#include "drovani2/ui/drovani2_document.h"
#include "drovani2/ui/zoom_view.h"

namespace drovani2 {

class CDrovani2View : public CZoomView {
 public:
  CDrovani2View();

  CDrovani2Document* document() const { return static_cast<CDrovani2Document*>(GetDocument()); }
  CDrovani2Doc& doc() const { return document()->tiling(); }

  bool OnCreate(wxDocument* doc, long flags) override;
  void onInitialUpdate() override;
  PageDraw MakePageDraw(paint::Rect client) override;
  bool MustDrawNow() const override;
  void onPrint(paint::DC& dc, paint::Rect page) override;
  // The cursor of the document's mouse mode.
  void OnSetCursor();
  int cursorId() const { return m_nCursorId; }  // the cursor resource shown, 0 for none yet

  void OnSaveAsImage();
  void OnSaveAsPostScript();
  void OnCopyImage();
  void OnColorSettings();
  // Renders the printed page (A4 at 300 dpi) into a PDF file; throws figures::Error.
  void printToFile(const std::string& path);

  // When set, Print writes the page to the PDF file it names instead of showing the print dialog.
  static std::function<bool(std::string& pdfPath)> s_printToFile;

 private:
  void setMouseMode(int mode);
  void toggle(int DocumentSettings::*member);
  void switchCommand(int id, int DocumentSettings::*member, bool needsNotP1 = false);
  void insert(Prototile which);
  void print(bool prompt);
  bool nonEmpty() const;
  int m_nCursorId = 0;

  wxDECLARE_DYNAMIC_CLASS(CDrovani2View);
};

}  // namespace drovani2
