/*
 * Implements the tiling view. The constructor binds each view command and its menu and toolbar
 * update rule, mostly to settings held in the document's CDrovani2Doc, and a change ends in
 * invalidate so the next paint shows it. MakePageDraw normally hands the painter a snapshot to
 * draw in bands, with cancellation. While an image or PostScript export is pending, it draws at
 * once on the paint's thread instead, because that paint writes the file. The export commands only
 * record the chosen path and invalidate; printing scales the view's mapping onto the page; the
 * colour dialog's values reach the document only on OK.
 */
#include "drovani2/ui/drovani2_view.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "docview/frames.h"
#include "docview/page_fit.h"
#include "docview/services.h"
#include "drovani2/picture_export.h"
#include "drovani2/res/resources.h"
#include "drovani2/tiling_painter.h"
#include "drovani2/ui/color_settings_dlg.h"
#include "drovani2/ui/main_frame.h"
#include "errors/error.h"
#include "imageio/dib.h"
#include "picturesave/picturesave.h"

namespace drovani2 {

using namespace res;
using docview::kCmdEditCopy;

wxIMPLEMENT_DYNAMIC_CLASS(CDrovani2View, wxView);

namespace {

// Checks a command's toolbar button and its menu item.
void showCheck(wxUpdateUIEvent& e, bool on) {
  // Update events raised for a menu carry the menu as their object; for anything else, Check is
  // applied to the event directly.
  auto* menu = dynamic_cast<wxMenu*>(e.GetEventObject());
  if (!menu) {
    e.Check(on);
    return;
  }
  // the frame has shifted the item's identifier back to the command's
  wxMenuItem* item = menu->FindItem(docview::menuId(e.GetId(), false));
  // Falls back to the unshifted identifier when no item carries the shifted one.
  if (!item) item = menu->FindItem(e.GetId());
  // Only checkable items are ticked, so a plain item with the same identifier is left alone.
  if (item && item->IsCheckable()) item->Check(on);
}

}  // namespace

// Empty by default, so print goes through the framework's printing. When set, it fills in the PDF
// path and returns false to cancel.
std::function<bool(std::string&)> CDrovani2View::s_printToFile;

CDrovani2View::CDrovani2View() {
  // mouse modes
  const struct {
    int id, mode;
  } modes[] = {{kCmdDeleteTiles, 0}, {kCmdAddTiles, 1}, {kCmdZoomInMode, 2}, {kCmdZoomOutMode, 3}};
  // Mode numbers 0 to 3 index the cursor table in OnSetCursor; modes 2 and 3 also select zoom
  // modes 1 and 2.
  for (auto m : modes) {
    onCommand(m.id, [this, mode = m.mode] { setMouseMode(mode); });
    onUpdate(m.id, [this, mode = m.mode](wxUpdateUIEvent& e) {
      e.Enable(true);
      showCheck(e, doc().m_nMouseMode == mode);
    });
  }
  // zoom
  onCommand(kCmdZoomIn, [this] { ZoomIn(nullptr, 1.25f); });
  onCommand(kCmdZoomOut, [this] { ZoomOut(nullptr, 1.25f); });
  onCommand(kCmdZoomToFit, [this] { ZoomToFit(); });
  onUpdate(kCmdZoomToFit, [](wxUpdateUIEvent& e) { e.Enable(true); });
  // the set
  const struct { int id, set; } sets[] = {{kCmdSetP1, 1}, {kCmdSetP2, 2}, {kCmdSetP3, 3}};
  // Set numbers 1 to 3 are stored in m_nSet; set 1 is the one that greys the middle-lines switch.
  for (auto s : sets) {
    onCommand(s.id, [this, set = s.set] {
      doc().m_nSet = set;
      invalidate();
    });
    onUpdate(s.id, [this, set = s.set](wxUpdateUIEvent& e) {
      e.Enable(true);
      showCheck(e, doc().m_nSet == set);
    });
  }
  // display switches
  switchCommand(kCmdBorderLines, &DocumentSettings::m_bBorderLines);
  // The true argument greys the middle-lines switch while set P1 (m_nSet == 1) is chosen.
  switchCommand(kCmdMiddleLines, &DocumentSettings::m_bMiddleLines, true);
  switchCommand(kCmdFill, &DocumentSettings::m_bFill);
  switchCommand(kCmdRhombs, &DocumentSettings::m_bRhombs);
  switchCommand(kCmdRedConwayP2, &DocumentSettings::m_bRedConwayP2);
  switchCommand(kCmdGreenConwayP2, &DocumentSettings::m_bGreenConwayP2);
  switchCommand(kCmdGreenConwayP3, &DocumentSettings::m_bGreenConwayP3);
  switchCommand(kCmdRedConwayP3, &DocumentSettings::m_bRedConwayP3);
  onCommand(kCmdColorSettings, [this] { OnColorSettings(); });
  onUpdate(kCmdColorSettings, [](wxUpdateUIEvent& e) { e.Enable(true); });
  // the tiling
  onCommand(kCmdDeflate, [this] { doc().OnDeflate(); });
  // Deflate is enabled only when the document says so, unlike the other tiling commands, which are
  // always enabled.
  onUpdate(kCmdDeflate, [this](wxUpdateUIEvent& e) { e.Enable(doc().IsDeflateEnabled()); });
  onCommand(kCmdClear, [this] {
    doc().ClearTiling();
    invalidate();
  });
  const struct {
    int id;
    Prototile which;
  } inserts[] = {{kCmdDart, Prototile::Dart}, {kCmdKite, Prototile::Kite},   {kCmdSun, Prototile::Sun},
                 {kCmdStar, Prototile::Star}, {kCmdAce, Prototile::Ace},     {kCmdDeuce, Prototile::Deuce},
                 {kCmdJack, Prototile::Jack}, {kCmdQueen, Prototile::Queen}, {kCmdKing, Prototile::King}};
  for (auto i : inserts) onCommand(i.id, [this, which = i.which] { insert(which); });
  // exports, clipboard, printing
  onCommand(kCmdSaveAsImage, [this] { OnSaveAsImage(); });
  onCommand(kCmdSaveAsPostScript, [this] { OnSaveAsPostScript(); });
  onCommand(kCmdEditCopy, [this] { OnCopyImage(); });
  onCommand(docview::kCmdPrint, [this] {
    // Print and Print Preview raise m_bPrintFlag before printing; Print Direct does not.
    doc().m_bPrintFlag = 1;
    print(true);
  });
  onCommand(docview::kCmdPrintDirect, [this] { print(false); });
  onCommand(docview::kCmdPrintPreview, [this] {
    doc().m_bPrintFlag = 1;
    wxCommandEvent e(wxEVT_MENU, docview::kCmdPrintPreview);
    GetDocumentManager()->OnPreview(e);
  });
  // commands without an update rule are available whenever this view is: a window of no document
  // greyed them before
  for (int id : {int(kCmdZoomIn), int(kCmdZoomOut), int(kCmdClear), int(kCmdDart), int(kCmdKite), int(kCmdSun),
                 int(kCmdStar), int(kCmdAce), int(kCmdDeuce), int(kCmdJack), int(kCmdQueen), int(kCmdKing),
                 int(kCmdSaveAsImage), int(kCmdSaveAsPostScript), int(kCmdEditCopy), int(docview::kCmdPrint),
                 int(docview::kCmdPrintDirect), int(docview::kCmdPrintPreview)})
    onUpdate(id, [](wxUpdateUIEvent& e) { e.Enable(true); });
}

// Each view gets its own child frame inside the main frame, titled with the document's readable
// name.
bool CDrovani2View::OnCreate(wxDocument* d, long) {
  CMainFrame* f = mainFrame();
  auto* child = new CChildFrame(d, this, f, d->GetUserReadableName());
  createWindow(child);
  child->Show();
  return true;
}

void CDrovani2View::onInitialUpdate() {
  SetPageSizes({doc().m_nPageWidth, doc().m_nPageHeight});
  // Uses the same mode-to-zoom mapping as setMouseMode; other modes leave the zoom mode untouched.
  if (doc().m_nMouseMode == 2) SelectZoomMode(1);
  else if (doc().m_nMouseMode == 3) SelectZoomMode(2);
  OnSetCursor();
  ZoomToFit();
  Activate(true);
}

void CDrovani2View::OnSetCursor() {
  static constexpr int kCursors[] = {kCurDeleteTiles, kCurAddTiles, kCurZoomIn, kCurZoomOut};
  const int mode = doc().m_nMouseMode;
  if (mode < 0 || mode > 3) return;  // a mode from a file that has no cursor of its own
  // Example: mode 1 picks kCurAddTiles. The id is kept so cursorId can report it.
  m_nCursorId = kCursors[mode];
  setViewCursor(cursor(m_nCursorId));
}

void CDrovani2View::setMouseMode(int mode) {
  doc().m_nMouseMode = mode;
  // Example: mode 3 selects zoom mode 2, and modes 0 and 1 select zoom mode 0.
  SelectZoomMode(mode == 2 ? 1 : mode == 3 ? 2 : 0);
  OnSetCursor();
}

bool CDrovani2View::nonEmpty() const { return !doc().IsEmpty(); }

void CDrovani2View::switchCommand(int id, int DocumentSettings::*member, bool needsNotP1) {
  onCommand(id, [this, member] {
    DocumentSettings& s = doc();
    // The switches are ints used as flags: any non-zero value becomes 0, and 0 becomes 1.
    s.*member = s.*member ? 0 : 1;
    invalidate();
  });
  onUpdate(id, [this, member, needsNotP1](wxUpdateUIEvent& e) {
    const DocumentSettings& s = doc();
    showCheck(e, s.*member != 0);
    // Every switch is greyed while the tiling is empty, and needsNotP1 also greys it for set P1.
    e.Enable(nonEmpty() && (!needsNotP1 || s.m_nSet != 1));
  });
}

void CDrovani2View::insert(Prototile which) {
  doc().InsertPrototile(which);
  invalidate();
  // Fitting after each insertion brings the new prototile into view.
  ZoomToFit();
}

// ------------------------------------------------------------------ drawing

CZoomView::PageDraw CDrovani2View::MakePageDraw(paint::Rect client) {
  if (MustDrawNow()) {
    // drawn at once on this thread: the paint performs the pending export
    return [this, client](paint::DC& dc, const std::atomic<bool>&) {
      TilingPainter(doc()).OnDraw(dc, client);
      return true;
    };
  }
  // The tiling and settings of now: a later command replaces the document's, not these.
  return [source = doc().Snapshot(), client](paint::DC& dc, const std::atomic<bool>& cancel) {
    TilingPainter painter(source);
    painter.SetCancel(&cancel);
    // The painter watches cancel so that a band draw can stop early. Its result is what this page
    // draw returns.
    return painter.DrawInBands(dc, client, TilingPainter::BandThreads());
  };
}

// True while either export is pending, which sends MakePageDraw down its direct path.
bool CDrovani2View::MustDrawNow() const { return doc().m_bExportImage || doc().m_bExportPostScript; }

void CDrovani2View::onPrint(paint::DC& dc, paint::Rect page) {
  wxBusyCursor wait;
  // The page shows what the window frames, scaled to the printable area and centred: the view's
  // mapping with its device side scaled from window to page pixels. A pending picture export
  // takes the view as shown on the screen, not the printed page.
  const paint::Rect client = clientRect();
  const docview::PageFit fit = docview::fitOnPage({client.width(), client.height()}, page);
  PageMapping m = pageMapping();
  // Without a mapping, or with no room on the page, nothing is printed.
  if (!m.set || fit.rect.empty()) return;
  const auto scaled = [&fit](double v) {
    // Clamping to half the int range keeps the later addition of fit.rect.left or fit.rect.top
    // from overflowing. Example: with fit.scale 3, an extent of 500 becomes 1500, and an origin x
    // of 10 becomes fit.rect.left + 30.
    return int(std::clamp(std::round(v * fit.scale), double(INT_MIN / 2), double(INT_MAX / 2)));
  };
  // Each extent is kept at least 1, so a very small view never maps to a zero extent.
  m.viewportExt = {std::max(1, scaled(m.viewportExt.cx)), std::max(1, scaled(m.viewportExt.cy))};
  m.viewportOrg = {fit.rect.left + scaled(m.viewportOrg.x), fit.rect.top + scaled(m.viewportOrg.y)};
  // save and restore bracket the mapping and the clip, so neither outlasts this page.
  const int saved = dc.save();
  applyMapping(dc, m);
  dc.intersectClip(fit.rect);
  // With no canvas, the painter gets an empty bitmap as the shown view.
  const paint::Bitmap shown = canvas() ? canvas()->backBuffer() : paint::Bitmap();
  TilingPainter(doc()).OnDraw(dc, fit.rect, [&shown] { return shown; });
  dc.restore(saved);
}

void CDrovani2View::printToFile(const std::string& path) {
  docview::printPageToPdf(path, [this](paint::DC& dc, paint::Rect page) { onPrint(dc, page); });
}

void CDrovani2View::print(bool prompt) {
  if (s_printToFile) {
    std::string path;
    if (!s_printToFile(path)) return;
    try {
      printToFile(path);
    } catch (const figures::Error& e) {
      docview::messageBox(wxString::FromUTF8("The page could not be printed to " + path + ": " + e.userMessage()),
                          wxTheApp->GetAppDisplayName());
    }
    return;
  }
  // Prompted printing hands the job to the document manager's print command; direct printing skips
  // the dialog by passing false to Print.
  if (prompt) {
    wxCommandEvent e(wxEVT_MENU, docview::kCmdPrint);
    GetDocumentManager()->OnPrint(e);
    return;
  }
  wxPrinter printer;
  std::unique_ptr<wxPrintout> printout(OnCreatePrintout());
  printer.Print(GetFrame(), printout.get(), false);
}

// ------------------------------------------------------------------ exports and the clipboard

namespace {

// The exports' chooser: the picture service's, its rule and messages. The files themselves are
// written by the next paint (a request each), as the view's drawing gives them.
picturesave::Request exportRequest(const char* title) {
  picturesave::Request q;
  // The dialogs hang on the top window; replacing an existing file needs a Yes first.
  q.parent = wxTheApp->GetTopWindow();
  q.title = title;
  q.askBeforeReplacing = true;
  q.tell = [](wxWindow*, const std::string& text) {
    docview::messageBox(wxString::FromUTF8(text), wxTheApp->GetAppDisplayName());
  };
  q.ask = [](const std::string& text) {
    return docview::messageBox(wxString::FromUTF8(text), wxTheApp->GetAppDisplayName(), wxYES_NO | wxICON_QUESTION) ==
           wxYES;
  };
  return q;
}

}  // namespace

void CDrovani2View::OnSaveAsImage() {
  picturesave::Request q = exportRequest("Save as Image");
  const auto request = [this](const std::string& path, picturesave::Size) {
    wxBusyCursor wait;
    doc().RequestImageExport(path);
    invalidate();  // performed by the next paint
  };
  // One offer per picture format plus SVG. Each shares request, which ignores the size the service
  // passes.
  for (imageio::PictureFormat f : kPictureFormats) {
    q.offers.push_back(picturesave::picture(f, "{name} File ({pattern})"));
    q.offers.back().write = request;  // written by the paint, not by the service
    q.offers.back().raster.reset();
  }
  q.offers.push_back(picturesave::other("SVG File (*.svg)", "*.svg", {kSvgExtension}, request));
  picturesave::save(q);
}

void CDrovani2View::OnSaveAsPostScript() {
  picturesave::Request q = exportRequest("Save as PostScript");
  q.offers = {
      picturesave::other("PostScript File (*.ps)", "*.ps", {".ps"}, [this](const std::string& path, picturesave::Size) {
        // Like the image export, this only records the path and repaints, so the file is written
        // by the next paint.
        doc().RequestPostScriptExport(path);
        invalidate();
      })};
  picturesave::save(q);
}

void CDrovani2View::OnCopyImage() {
  if (!canvas()) return;
  // this view's client area as shown, not the window that has the keyboard focus
  const paint::Bitmap& shown = canvas()->backBuffer().empty() ? canvas()->render() : canvas()->backBuffer();
  // Encoded as a 24-bit DIB. An empty picture and a clipboard failure give the same message.
  if (shown.empty() || !docview::clipboardSetDib(imageio::encodeDib(shown, 24)))
    docview::messageBox("The picture could not be put on the clipboard.", wxTheApp->GetAppDisplayName());
}

// ------------------------------------------------------------------ colour settings

void CDrovani2View::OnColorSettings() {
  DocumentSettings& s = doc();
  // Parented to the top window, not to this view's child frame.
  CColorSettingsDlg dlg(wxTheApp->GetTopWindow());
  dlg.m_crBorder = s.m_crBorder;
  dlg.m_crRedP2 = s.m_crRedP2;
  dlg.m_crGreenP2 = s.m_crGreenP2;
  dlg.m_crFill1 = s.m_crFill1;
  dlg.m_crFill2 = s.m_crFill2;
  dlg.m_crGreenP3 = s.m_crGreenP3;
  dlg.m_crRedP3 = s.m_crRedP3;
  // The width is a double in the document but an int in the dialog. Example: 12.7 shows as 12 and,
  // after OK, is stored as 12.0; Cancel leaves 12.7.
  dlg.m_nStripeWidth = int(s.m_dStripeWidth);
  if (dlg.ShowModal() != wxID_OK) return;
  s.m_crBorder = dlg.m_crBorder;
  s.m_crRedP2 = dlg.m_crRedP2;
  s.m_crGreenP2 = dlg.m_crGreenP2;
  s.m_crFill1 = dlg.m_crFill1;
  s.m_crFill2 = dlg.m_crFill2;
  s.m_crGreenP3 = dlg.m_crGreenP3;
  s.m_crRedP3 = dlg.m_crRedP3;
  s.m_dStripeWidth = double(dlg.m_nStripeWidth);
  invalidate();
}

}  // namespace drovani2
