/*
 * Edits one pattern in a child window and answers the symmetry panels as their CPanelClient. The
 * view keeps a pointer to its document's grid, a working cell (m_ptWork), the generator count and
 * the edit mode. editorState packs these with the document's tool-state word for the lattice
 * functions, and applyChange writes their result back. Toolbar commands, the clipboard, export and
 * printing act on the grid and finish with repaint, which goes through the document to update all
 * its views. Activation hands the panels and toolbars to this view and sets them from its grid,
 * and a mouse drag reshapes the model cell through dragCell.
 */
#include "kalmetra/ui/kalmetra_view.h"

#include <cmath>

#include <filesystem>

#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/utils.h>

#include "imageio/formats.h"
#include "picturesave/picturesave.h"

#include "docview/services.h"
#include "errors/error.h"
#include "kalmetra/res/resources.h"
#include "kalmetra/ui/core/failure.h"
#include "kalmetra/ui/core/print_page.h"
#include "kalmetra/ui/core/state.h"

namespace kalmetra {

wxIMPLEMENT_DYNAMIC_CLASS(CKalmetraView, wxView);

// When set, these hooks are called in place of the file and colour dialogs. Each returns whether a
// choice was made and fills in its argument.
std::function<bool(std::string&)> CKalmetraView::s_chooseMotifFile;
std::function<bool(paint::Color&)> CKalmetraView::s_chooseColour;

namespace {
// Copies only the first n points; the rest of the target keep their values.
void copyCell(const CGridCell& from, Cell& to, int n) {
  for (int k = 0; k < n; ++k) to[std::size_t(k)] = from.pt[k];
}
// The model cell's points a lattice type uses; 4 for a code no lattice has.
int definingPoints(int type) {
  const LatticeKind* k = latticeKind(type);
  return k ? k->cellPoints : 4;
}
}  // namespace

CKalmetraView::CKalmetraView() {
  using docview::kCmdEditCopy;
  using docview::kCmdEditPaste;
  // Commands are bound by id. Each lattice button calls runLattice with its own type, and every
  // mode command goes to OnEditMode, which reads the mode bar.
  onCommand(kCmdToggleLattice, [this] { OnToggleLattice(); });
  onCommand(kCmdColourCopies, [this] { OnColourCopies(); });
  onCommand(kCmdLoadMotif, [this] { OnLoadMotif(); });
  // each lattice's button
  for (const LatticeKind& k : latticeKinds())
    onCommand(latticeDefaults(k.type).command, [this, t = k.type] { runLattice(t, LatticeSource::Button); });
  for (int id : kModeCommands) onCommand(id, [this] { OnEditMode(); });
  onCommand(kCmdTransparentColour, [this] { OnTransparentColour(); });
  onCommand(kCmdEditCopy, [this] { OnEditCopy(); });
  onCommand(kCmdEditPaste, [this] { OnEditPaste(); });
  onCommand(kCmdExportImage, [this] { OnExportImage(); });
  // Copy is enabled only while the grid has a motif, and paste only while the clipboard holds an
  // image.
  onUpdate(kCmdEditCopy, [this](wxUpdateUIEvent& e) { e.Enable(m_pGrid && m_pGrid->Motif().HasMotif()); });
  onUpdate(kCmdEditPaste, [](wxUpdateUIEvent& e) { e.Enable(docview::clipboardHasImage()); });
}

CMainFrame* CKalmetraView::frame() const { return mainFrame(); }

CSymmetryPanel* CKalmetraView::panel() const {
  CMainFrame* f = frame();
  // Returns null before onInitialUpdate sets m_pGrid, or when the frame is gone.
  return f && m_pGrid ? f->panel(m_pGrid->Type()) : nullptr;
}

bool CKalmetraView::OnCreate(wxDocument* d, long) {
  CMainFrame* f = frame();
  auto* child = new CChildFrame(d, this, f, d->GetUserReadableName());
  createCanvas(child);
  child->Show();
  return true;
}

void CKalmetraView::onInitialUpdate() {
  // m_pGrid points into the document, so every view of that document edits the same grid.
  m_pGrid = &doc()->m_grid;
  m_bDragging = false;
  m_nEditMode = 0;
  // the panels see the mask's ticks as activation loads them
  m_nGenerators = countTicks(TickSet(m_pGrid->EnableMask()));
  copyCell(m_pGrid->CellModel(), m_ptWork, definingPoints(m_pGrid->Type()));
  if (CSymmetryPanel* p = panel()) {
    p->showGroup(groupName(m_pGrid->Group()));
    p->EnableByMask(unsigned(m_pGrid->EnableMask()));
  }
  m_pGrid->SetDrawArea(clientRect());
  // Activate(true) runs OnActivateView, which sets the panels and toolbars from this grid.
  Activate(true);
}

void CKalmetraView::OnActivateView(bool activate, wxView*, wxView*) {
  CMainFrame* f = frame();
  if (!f || !m_pGrid) return;
  if (!activate) {
    // The pointers are cleared only while this view still holds them, so a view activated first
    // keeps its own.
    if (f->m_pActiveView == this) f->m_pActiveView = nullptr, f->m_pPanelClient = nullptr;
    return;
  }
  f->m_pActiveView = this;
  f->m_pPanelClient = this;
  CKalmetraDoc* d = doc();
  const int t = m_pGrid->Type();
  if (latticeKind(t)) {
    CSymmetryPanel* p = f->panel(t);
    // a switch is told by the lattice type of the panel shown, whether or not it is visible
    if (f->m_nPanelType != t) {
      f->showPanelOf(kalmetra::LatticeType(t));
      m_pGrid->MarkDirty();
    }
    copyCell(m_pGrid->CellModel(), m_ptWork, definingPoints(t));
    // The panel's boxes take this document's enable mask, so each document's own ticks show when
    // views switch.
    p->setTicks(TickSet(m_pGrid->EnableMask()));
    p->UpdateData(false);
    p->EnableByMask(unsigned(m_pGrid->EnableMask()));
    m_nGenerators = countTicks(TickSet(m_pGrid->EnableMask()));
    // Update is offered only when every generator box the layout has is ticked.
    p->enableUpdate(m_nGenerators == panelLayout(kalmetra::LatticeType(t)).fullCount());
    m_pGrid->ResumeAppliedGroup();
    if (hasShapeRadios(kalmetra::LatticeType(t)))
      p->enableShapeRadios(shapeRadiosFor(kalmetra::LatticeType(t), m_pGrid->Group()));
    p->showGroup(groupName(m_pGrid->Group()));
    // the mode buttons always follow the applied group of the document now active
    LatticeChange c;
    c.next = editorState();
    followGroup(c, kalmetra::LatticeType(t));
    applyChange(c);
    // show reloads the panel only when followGroup filled c.reload.
    f->show(c, kalmetra::LatticeType(t));
    p->repaintPicture();
  }
  // the word's buttons, the lattice buttons among them, whatever the change above checked
  const std::uint32_t word = d->m_nToolState;
  f->showToolState(word);
  // the mode in force follows the checked mode button
  if (auto mode = toolstate::modeFromWord(word)) m_nEditMode = *mode;
  f->showEditMode(m_nEditMode);
  // The display flags come from the document's word rather than from the bar, so each document
  // shows its own lattice and colour settings.
  m_pGrid->SetShowLattice((word & toolstate::kLatticeShown) != 0);
  m_pGrid->SetColourCopies((word & toolstate::kColourCopies) != 0);
  if (canvas()) canvas()->Refresh(false);
}

void CKalmetraView::onDraw(paint::DC& dc) {
  if (!m_pGrid) return;
  // the panel's picture of the working cell is repainted with every drawing of the pattern
  if (CSymmetryPanel* p = panel()) p->repaintPicture();
  m_pGrid->SetDrawArea(clientRect());
  auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, 0, paint::kBlack, true});
  auto brush = dc.select(paint::Brush::solid(paint::kWhite));
  m_pGrid->Draw(dc, !m_bDragging, m_pGrid->Group());
  // A cell too large for its copies draws no motif: say so once, after the paint has finished.
  if (!m_pGrid->Motif().m_bTooLarge) {
    // The flag is reset once the motif fits, so a later oversized cell warns again.
    m_bToldTooLarge = false;
  } else if (!m_bToldTooLarge && canvas()) {
    m_bToldTooLarge = true;
    // CallAfter keeps the modal message box out of the paint.
    canvas()->CallAfter([] { docview::messageBox(wxString::FromUTF8(kTooLargeMessage), "Kalmetra"); });
  }
}

void CKalmetraView::rebuildScreenCells() {
  // Puts the grid's cells back on the client rectangle. Bitmap renders and printing call this
  // afterwards, and a button press calls it before hit testing.
  m_pGrid->SetDrawArea(clientRect());
  m_pGrid->BuildCells(m_pGrid->Group());
}

// Every edit goes through the document so that all its views update. With modified false, the
// views repaint without the document being marked.
void CKalmetraView::repaint(bool modified) { doc()->changed(this, modified); }

// ---------------------------------------------------------------- classification and lattices

void CKalmetraView::ClassifyGroup() {
  const int t = m_pGrid->Type();
  // A grid type with no lattice kind is not classified.
  if (!latticeKind(t)) return;
  CSymmetryPanel* p = frame()->panel(t);
  Cell model{};
  // All four model points are copied, whatever the lattice uses.
  copyCell(m_pGrid->CellModel(), model, 4);
  const Classification r =
      classify(kalmetra::LatticeType(t), p->ticks(), p->shape(), m_pGrid->Group(), model, m_ptWork);
  m_nGenerators = r.generators;
  // The group is stored even when the tick set is incomplete.
  m_pGrid->SetGroup(r.group);
  // An incomplete set clears the name and greys the shape radios but leaves m_ptWork as it was.
  if (!r.complete) {
    if (hasShapeRadios(kalmetra::LatticeType(t))) p->enableShapeRadios(false);
    p->showGroup("");
    return;
  }
  if (hasShapeRadios(kalmetra::LatticeType(t))) p->enableShapeRadios(r.shapeRadiosEnabled);
  m_ptWork = r.work;
  p->repaintPicture();
  p->showGroup(r.name);
}

EditorState CKalmetraView::editorState() const {
  return {m_pGrid->Lattice(), m_ptWork, m_nGenerators, m_nEditMode, doc()->m_nToolState};
}

void CKalmetraView::applyChange(const LatticeChange& c) {
  // Writes back every field that editorState read, with the tool-state word going into the
  // document.
  m_pGrid->ApplyLattice(c.next.grid);
  m_ptWork = c.next.work;
  m_nGenerators = c.next.generators;
  m_nEditMode = c.next.editMode;
  doc()->m_nToolState = c.next.toolState;
}

void CKalmetraView::runLattice(kalmetra::LatticeType t, LatticeSource source) {
  CMainFrame* f = frame();
  // The panel is shown first, so its boxes are the ones read below.
  f->showPanelOf(t);
  CSymmetryPanel* p = f->panel(t);
  p->UpdateData(true);  // the ticks as the panel's boxes show them
  const LatticeChange c = latticeChange(editorState(), t, p->ticks(), source);
  applyChange(c);
  f->show(c, t);
  // A lattice command always marks the document modified.
  repaint(true);
}

// ---------------------------------------------------------------- motif, display, modes, colours

void CKalmetraView::OnLoadMotif() {
  CMainFrame* f = frame();
  CKalmetraDoc* d = doc();
  // The toolbar has already toggled the button, so checked means load a motif and unchecked means
  // clear it.
  if (f->m_wndLatticeBar->isChecked(kCmdLoadMotif)) {
    std::string path;
    bool chosen = false;
    if (s_chooseMotifFile) {
      chosen = s_chooseMotifFile(path);
    } else {
      wxFileDialog dlg(f, res::strings().prompt(kCmdLoadMotif), wxString(), wxString(),
                       "Bitmap Files (*.bmp)|*.bmp|All Files (*.*)|*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
      chosen = dlg.ShowModal() == wxID_OK;
      if (chosen) path = std::string(dlg.GetPath().utf8_str());
    }
    if (!chosen) {
      // A cancelled choice sets the button back to whether a motif exists.
      f->showMotif(m_pGrid->Motif().HasMotif());
      return;
    }
    // a file that does not load leaves the old motif, the button and the word as they were
    try {
      m_pGrid->LoadMotifFromFile(path);
    } catch (const std::exception& e) {
      f->showMotif(m_pGrid->Motif().HasMotif());
      docview::messageBox(wxString::FromUTF8("Bitmapu „" + path + "“ nelze načíst: " + failureReason(e)), "Kalmetra");
      return;
    }
    m_pGrid->MarkDirty();
    // Only a successfully loaded motif sets the kMotif bit and checks the button.
    d->m_nToolState = toolstate::set(d->m_nToolState, toolstate::kMotif);
    f->showMotif(true);
    repaint(true);
  } else {
    // Unchecking removes the motif and its bit and marks the document modified.
    m_pGrid->ClearMotif();
    d->m_nToolState = toolstate::clear(d->m_nToolState, toolstate::kMotif);
    repaint(true);
  }
}

void CKalmetraView::OnToggleLattice() {
  CKalmetraDoc* d = doc();
  const bool on = frame()->m_wndLatticeBar->isChecked(kCmdToggleLattice);
  m_pGrid->SetShowLattice(on);
  d->m_nToolState = on ? toolstate::set(d->m_nToolState, toolstate::kLatticeShown)
                       : toolstate::clear(d->m_nToolState, toolstate::kLatticeShown);
  // Showing or hiding the lattice changes the word but does not mark the document modified.
  repaint(false);
}

void CKalmetraView::OnColourCopies() {
  CKalmetraDoc* d = doc();
  const bool on = frame()->m_wndLatticeBar->isChecked(kCmdColourCopies);
  m_pGrid->SetColourCopies(on);
  d->m_nToolState = on ? toolstate::set(d->m_nToolState, toolstate::kColourCopies)
                       : toolstate::clear(d->m_nToolState, toolstate::kColourCopies);
  // Colouring copies, unlike showing the lattice, marks the grid dirty and the document modified.
  m_pGrid->MarkDirty();
  repaint(true);
}

void CKalmetraView::OnEditMode() {
  CMainFrame* f = frame();
  // The first of the five positions whose mode command is checked becomes the mode, skipping
  // positions that hold kCmdModeOff. With none checked, nothing changes.
  for (int i = 0; i < 5; ++i) {
    if (f->m_wndModeBar->commandAt(i) == kCmdModeOff) continue;
    if (f->m_wndModeBar->isChecked(kModeCommands[std::size_t(i)])) {
      m_nEditMode = i;
      doc()->m_nToolState = toolstate::applyMode(doc()->m_nToolState, i);
      return;
    }
  }
}

void CKalmetraView::OnTransparentColour() {
  paint::Color c = m_pGrid->Motif().m_crTransparent;
  bool chosen = false;
  if (s_chooseColour) {
    // The hook starts from the current transparent colour, while the wx dialog is given none.
    chosen = s_chooseColour(c);
  } else {
    wxColourDialog dlg(frame());
    if (dlg.ShowModal() == wxID_OK) {
      const wxColour w = dlg.GetColourData().GetColour();
      c = paint::rgb(w.Red(), w.Green(), w.Blue());
      chosen = true;
    }
  }
  if (!chosen) return;
  m_pGrid->SetTransparentColour(c);
  // the colour is stored with the document, so closing must offer to save it
  repaint(true);
}

// ---------------------------------------------------------------- clipboard and printing

paint::Bitmap CKalmetraView::renderCopy() {
  // The copy is a fixed 500 by 500 bitmap, filled with the transparent colour, with the pattern
  // centred at (250, 250).
  paint::Bitmap bmp(500, 500);
  bmp.fill(m_pGrid->Motif().m_crTransparent);
  {
    // This block ends the offscreen pattern and the DC before rebuildScreenCells puts the cells
    // back on the window.
    OffscreenPattern off(*m_pGrid, {0, 0, 500, 500}, {250, 250});
    paint::DC dc(bmp);
    auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, 0, paint::kBlack, true});
    auto brush = dc.select(paint::Brush::solid(paint::kWhite));
    m_pGrid->Draw(dc, true, m_pGrid->Group());
  }
  rebuildScreenCells();
  return bmp;
}

void CKalmetraView::OnEditCopy() {
  wxBusyCursor wait;
  const paint::Bitmap bmp = renderCopy();
  Dib dib = CMotifBitmap::BitmapToDib(&bmp);
  // An empty DIB leaves the clipboard as it was.
  if (!dib.empty()) docview::clipboardSetDib(dib);
}

void CKalmetraView::OnEditPaste() {
  wxBusyCursor wait;
  // the old motif stays unless the clipboard gives a usable one
  const auto dib = docview::clipboardGetDib();
  try {
    // A missing image is thrown so that it gets the same message as an image that does not load;
    // the old motif and the word stay.
    if (!dib) throw figures::Error("ve schránce není obrázek");
    m_pGrid->LoadMotifFromDib(*dib);
  } catch (const std::exception& e) {
    docview::messageBox(wxString::FromUTF8("Obrázek nelze vložit: " + failureReason(e)), "Kalmetra");
    return;
  }
  // Reached only after a successful load: sets the motif bit, checks the button and marks the
  // document modified.
  doc()->m_nToolState = toolstate::set(doc()->m_nToolState, toolstate::kMotif);
  frame()->showMotif(true);
  m_pGrid->MarkDirty();
  repaint(true);
}

// ---------------------------------------------------------------- picture export

paint::Bitmap CKalmetraView::renderPicture(int width, int height) {
  paint::Bitmap bmp = drawWallpaper(*m_pGrid, width, height);
  // drawWallpaper's picture is followed by a rebuild, so the window's cells are current again.
  rebuildScreenCells();
  return bmp;
}

void CKalmetraView::OnExportImage() {
  const paint::Rect r = clientRect();
  picturesave::Request q;
  q.parent = frame();
  q.language = wxglue::Language::Czech;
  q.title = "Exportovat obrázek";
  for (imageio::PictureFormat f :
       {imageio::PictureFormat::Png, imageio::PictureFormat::Jpeg, imageio::PictureFormat::Tiff})
    q.offers.push_back(picturesave::picture(f, "Obrázek {name} ({pattern})", true));
  // the document's name, beside the document once it has been saved
  const std::filesystem::path document(std::string(doc()->GetFilename().utf8_str()));
  // An unsaved document has no filename, so its readable name is used and the proposed path has no
  // directory. A saved "dir/a.kmt" proposes "dir/a" plus the first extension of the first (PNG)
  // offer.
  const std::string stem =
      document.empty() ? std::string(doc()->GetUserReadableName().utf8_str()) : document.stem().string();
  q.proposedPath = (document.parent_path() / stem).string() + std::string(q.offers.front().extensions.front());
  q.askBeforeReplacing = true;
  // the picture is held whole in memory, as the motif copies are: the same budget bounds it
  q.size = picturesave::SizeQuestion{
      {std::max(1, r.width()), std::max(1, r.height())}, 1000000, CMotifBitmap::kMaxCopiesBytes / 4};
  q.render = [this](picturesave::Size s) {
    wxBusyCursor wait;
    return renderPicture(s.width, s.height);
  };
  q.reason = failureReason;  // the program's one word for a refused allocation
  q.tell = [](wxWindow* over, const std::string& text) {
    docview::messageBox(wxString::FromUTF8(text), "Kalmetra", wxOK | wxICON_EXCLAMATION, over);
  };
  q.ask = [this](const std::string& text) {
    return docview::messageBox(wxString::FromUTF8(text), "Kalmetra", wxYES_NO | wxICON_QUESTION, frame()) == wxYES;
  };
  picturesave::save(q);
}

void CKalmetraView::onPrint(paint::DC& dc, paint::Rect page) {
  try {
    printPage(dc, page);
  } catch (const figures::Error& e) {
    // a page on its way to the printer or the preview goes out as it is (no heading); the user is
    // told once, after the drawing
    if (m_bPrintFailureTold) return;
    // Only the first failure is reported; later ones stay silent while the flag is set.
    m_bPrintFailureTold = true;
    const wxString text = wxString::FromUTF8("Stránka je bez záhlaví. " + e.userMessage());
    // CallAfter shows the message once the drawing has finished.
    wxTheApp->CallAfter([text] { docview::messageBox(text, "Kalmetra"); });
  }
}

void CKalmetraView::printPage(paint::DC& dc, paint::Rect page) {
  struct Rebuild {
    CKalmetraView* view;
    // The destructor rebuilds the screen cells even when drawPrintPage throws.
    ~Rebuild() { view->rebuildScreenCells(); }
  } rebuild{this};
  drawPrintPage(*m_pGrid, dc, page);
}

void CKalmetraView::printToFile(const std::string& path) {
  // The size check runs after the page is drawn, and its exception leaves the page callback
  // carrying kTooLargeMessage.
  docview::printPageToPdf(path, [this](paint::DC& dc, paint::Rect page) {
    printPage(dc, page);
    // an empty page is no print of the pattern
    if (m_pGrid->Motif().m_bTooLarge) throw figures::Error(kTooLargeMessage);
  });
}

// ---------------------------------------------------------------- mouse editing

void CKalmetraView::onLButtonDown(paint::Point p) {
  // A drag starts only while the lattice is shown and the grid's type has a lattice kind.
  if (!m_pGrid || !m_pGrid->ShowLattice()) return;
  const int t = m_pGrid->Type();
  if (!latticeKind(t)) return;
  m_ptGrabOffset = p;
  // The cursor's screen position is kept so that a refused move can put the pointer back.
  m_ptCursorStart = wxGetMousePosition();
  // Cells are rebuilt first so that the hit test uses the window's current cells.
  rebuildScreenCells();
  CGridCell* cell = m_pGrid->HitTestVertex(p.x, p.y);
  if (!cell) return;
  // Points past the lattice's count keep their values from the last drag start.
  Cell pts = m_ptDragStart;
  copyCell(*cell, pts, definingPoints(t));
  // a vertex that is none of the handles (a triangle cell's fourth point) starts no drag
  const int handle = findHandle(kalmetra::LatticeType(t), p, pts);
  if (handle == 0) return;
  m_ptDragStart = pts;
  m_bDragging = true;
  m_nHandle = handle;
  // The start angle is the cursor's angle around the cell centre, and the grab offset is taken
  // against the grabbed handle's vertex.
  m_dStartAngle = cursorAngle({double(p.x), double(p.y)}, cellCentre(kalmetra::LatticeType(t), pts));
  m_ptGrabOffset = grabOffset(p, handleVertex(kalmetra::LatticeType(t), pts, handle));
}

void CKalmetraView::onMouseMove(paint::Point p) {
  if (!m_bDragging) return;
  const int t = m_pGrid->Type();
  if (!latticeKind(t)) return;
  DragInput in;
  in.type = kalmetra::LatticeType(t);
  in.mode = m_nEditMode;
  in.handle = m_nHandle;
  in.group = m_pGrid->Group();
  in.appliedGroup = m_pGrid->AppliedGroup();
  for (int k = 0; k < 4; ++k) in.edgeOps[std::size_t(k)] = m_pGrid->EdgeOps()[k];
  in.start = m_ptDragStart;
  // m is the cursor moved back by the grab offset taken at the button press.
  in.m = {double(p.x - m_ptGrabOffset.x), double(p.y - m_ptGrabOffset.y)};
  in.point = {double(p.x), double(p.y)};
  in.startAngle = m_dStartAngle;
  in.draw = clientRect();
  const int n = definingPoints(t);
  // dragCell gives no cell for a move it refuses.
  if (const auto cell = dragCell(in)) {
    m_ptWork = *cell;
    m_pGrid->SetModelCell(m_ptWork, n);
    // The accepted position becomes the one a later refused move warps back to.
    m_ptCursorStart = wxGetMousePosition();
    redrawNow();
  } else {
    // A refused move restores the working cell from the model and, when the canvas holds no mouse
    // capture, warps the pointer back to the last accepted position.
    copyCell(m_pGrid->CellModel(), m_ptWork, n);
    if (canvas() && canvas()->HasCapture() == false) {
      const wxPoint back = canvas()->ScreenToClient(m_ptCursorStart);
      canvas()->WarpPointer(back.x, back.y);
    }
  }
}

void CKalmetraView::onLButtonUp(paint::Point) {
  if (!m_bDragging) return;
  // The flag is cleared before FinishDrag, so the repaint runs the non-drag drawing, since onDraw
  // passes !m_bDragging.
  m_bDragging = false;
  m_pGrid->FinishDrag();
  repaint(true);
}

}  // namespace kalmetra
