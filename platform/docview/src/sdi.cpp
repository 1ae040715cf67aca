/*
 * Builds the single-document frame and document manager on wxWidgets' doc/view classes, along with
 * file choosing and printing to PDF. SdiParentFrame stacks bands above one client window in a
 * vertical sizer; it unshifts menu ids before handling and greys unhandled commands after.
 * SdiDocManager keeps at most one document and reuses it for New and Open. It binds the file,
 * print, preview and recent-file commands and records whether the last open failed. A replaceable
 * file chooser and print destination, held in function-local statics, let chooseFile and onPrint
 * bypass the dialog or the printer.
 */
#include "docview/sdi.h"

#include <memory>

#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/statusbr.h>

#include "docview/docmanager.h"
#include "docview/frames.h"
#include "docview/preview.h"
#include "docview/routing.h"
#include "docview/services.h"
#include "docview/texts.h"
#include "errors/error.h"
#include "wxglue/image.h"
#include "wxglue/startup.h"

namespace docview {

// ---------------------------------------------------------------- frame

bool SdiParentFrame::Show(bool show) {
  if (show) wxglue::allocateBeforeFirstShow(*this);
  return wxDocParentFrame::Show(show);
}

SdiParentFrame::SdiParentFrame(wxDocManager* manager, const wxString& title, const StringTable& strings,
                               const wxSize& size)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, title, wxDefaultPosition, size),
      CommandTarget(this),
      strings_(strings) {
  sizer_ = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer_);
}

void SdiParentFrame::addBand(wxWindow* band) {
  // bands_ counts the bands, so each new one lands after the earlier ones and before the client,
  // which setClient appends at the end.
  sizer_->Insert(bands_++, band, 0, wxEXPAND);
  Layout();
}

void SdiParentFrame::showBand(wxWindow* band, bool show) {
  sizer_->Show(band, show);
  Layout();
}

bool SdiParentFrame::isBandShown(wxWindow* band) const { return sizer_->IsShown(band); }

ToolBar* SdiParentFrame::createToolBar(wxWindow* parent, const std::vector<ToolbarButton>& buttons,
                                       const ImageSource& images, const wxSize& imageSize,
                                       const std::function<wxString(int)>& text) {
  auto* tb = new ToolBar(parent, wxID_ANY, buttons, images, strings_);
  // The gripper is removed; when a text function is given, labels are shown beside the images.
  long style = tb->GetWindowStyleFlag() & ~long(wxAUI_TB_GRIPPER);
  if (text) style |= wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT;
  tb->SetWindowStyleFlag(style);
  tb->SetToolBitmapSize(imageSize);
  if (text)
    for (const ToolbarButton& b : buttons)
      if (b.id != kSeparator)
        if (wxAuiToolBarItem* item = tb->FindTool(b.id)) item->SetLabel(text(b.id));
  tb->Realize();
  return tb;
}

void SdiParentFrame::setClient(wxWindow* client) {
  // The old client is only detached, not destroyed, so the caller still owns it.
  if (client_) sizer_->Detach(client_);
  client_ = client;
  sizer_->Add(client_, 1, wxEXPAND);
  Layout();
}

void SdiParentFrame::createStatusPanes(const std::vector<int>& widths) {
  wxStatusBar* sb = CreateStatusBar(int(widths.size()));
  sb->SetStatusWidths(int(widths.size()), widths.data());
}

void SdiParentFrame::setPaneText(int pane, const wxString& text) {
  wxStatusBar* sb = GetStatusBar();
  if (!sb || pane < 0 || pane >= sb->GetFieldsCount()) return;
  // Equal text is skipped to avoid a repaint; Update paints the bar at once rather than at the
  // next idle time.
  if (sb->GetStatusText(pane) == text) return;
  sb->SetStatusText(text, pane);
  sb->Update();
}

bool SdiParentFrame::TryBefore(wxEvent& event) {
  unshiftCommand(event);
  return wxDocParentFrame::TryBefore(event);
}

bool SdiParentFrame::TryAfter(wxEvent& event) {
  if (wxDocParentFrame::TryAfter(event)) return true;
  // Updates from controls in other top-level windows are left unanswered, so this frame does not
  // disable them.
  if (isForeignUpdate(event, this)) return false;
  return greyUnhandled(event, this, nullptr, GetDocumentManager());
}

// Sends an update event through the frame's own handlers; if no handler set the enabled state, the
// command counts as enabled.
bool SdiParentFrame::isCommandEnabled(int id) {
  wxUpdateUIEvent e(id);
  e.SetEventObject(this);
  ProcessWindowEvent(e);
  return e.GetSetEnabled() ? e.GetEnabled() : true;
}

bool SdiParentFrame::isCommandChecked(int id) {
  wxUpdateUIEvent e(id);
  e.SetEventObject(this);
  ProcessWindowEvent(e);
  return e.GetSetChecked() && e.GetChecked();
}

// ---------------------------------------------------------------- file choice and printing

namespace {
FileChooser& fileChooser() {
  static FileChooser c;
  return c;
}
PrintDestination& printDestination() {
  static PrintDestination d;
  return d;
}
}  // namespace

void setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

bool chooseFile(wxWindow* parent, bool save, const wxString& filter, wxString& path) {
  // A chooser set by setFileChooser replaces the dialog entirely and takes the same in/out path.
  if (fileChooser()) return fileChooser()(parent, save, filter, path);
  wxString dir, name, ext;
  wxFileName::SplitPath(path, &dir, &name, &ext);
  if (!ext.empty()) name << '.' << ext;
  wxFileDialog dlg(parent, texts::tr(save ? texts::kSaveAsTitle : texts::kOpenTitle), dir, name, filter,
                   save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dlg.ShowModal() != wxID_OK) return false;
  path = dlg.GetPath();
  return true;
}

bool chooseSavePath(wxWindow* parent, const wxString& filter, const wxString& extension, wxString& path) {
  for (;;) {
    if (!chooseFile(parent, true, filter, path)) return false;
    // With no default extension, or a chosen name that already has one, the path is taken as it
    // is.
    if (extension.empty() || !wxFileName(path).GetExt().empty()) return true;
    // the dialog asked about the name as typed; the file written is another one
    path << '.' << extension;
    // Example: "picture" with extension "bmp" becomes "picture.bmp"; if that file exists the user
    // must confirm, and No reopens the dialog.
    if (!wxFileName::FileExists(path)) return true;
    const wxString question = wxString::Format(texts::tr(texts::kReplace), wxFileNameFromPath(path));
    if (messageBox(question, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), wxYES_NO | wxICON_QUESTION,
                   parent) == wxYES)
      return true;
    path = wxPathOnly(path) + wxFILE_SEP_PATH;  // back to the dialog, in the same folder
  }
}

void setPrintDestination(PrintDestination destination) { printDestination() = std::move(destination); }

void printToPdf(wxPrintout& printout, const wxString& path) {
  // The page is drawn into a white 24-bit bitmap of the PDF page's pixel size, with an A4 size in
  // millimetres, then converted and written as a one-page PDF.
  const int w = kPdfPageWidthPx, h = kPdfPageHeightPx;
  wxBitmap bmp(w, h, 24);
  {
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    printout.SetDC(&dc);
    printout.SetPageSizePixels(w, h);
    printout.SetPPIPrinter(kPdfDpi, kPdfDpi);
    printout.SetPPIScreen(96, 96);
    printout.SetPaperRectPixels(wxRect(0, 0, w, h));
    printout.SetPageSizeMM(210, 297);
    // The printout's callbacks run in a print job's order; the end calls run even when drawing
    // failed, and the DC is cleared before any throw.
    printout.OnPreparePrinting();
    printout.OnBeginPrinting();
    bool ok = printout.OnBeginDocument(1, 1);
    if (ok && printout.HasPage(1)) ok = printout.OnPrintPage(1);
    printout.OnEndDocument();
    printout.OnEndPrinting();
    printout.SetDC(nullptr);
    if (!ok) throw figures::Error("the page could not be drawn");
  }
  const paint::Bitmap page = wxglue::fromWxImage(bmp.ConvertToImage());
  writePdf(std::string(path.utf8_str()), {&page});
}

// ---------------------------------------------------------------- document manager

SdiDocManager::SdiDocManager(const wxString& untitled, int historySize)
    : wxDocManager(0, false), CommandTarget(this), untitled_(untitled), historySize_(historySize) {
  Initialize();  // after construction, so that our file history is the one made
  usePreviewForPrintDialog();
  // One document at a time: CreateDocument below reuses it instead of making a second one.
  SetMaxDocsOpen(1);
  auto bind = [this](int id, void (wxDocManager::*fn)(wxCommandEvent&), void (wxDocManager::*up)(wxUpdateUIEvent&)) {
    declareHandled(id);
    Bind(wxEVT_MENU, fn, static_cast<wxDocManager*>(this), id);
    if (up) Bind(wxEVT_UPDATE_UI, up, static_cast<wxDocManager*>(this), id);
  };
  bind(kCmdFileNew, &wxDocManager::OnFileNew, nullptr);
  bind(kCmdFileOpen, &wxDocManager::OnFileOpen, nullptr);
  bind(kCmdFileSave, &wxDocManager::OnFileSave, &wxDocManager::OnUpdateDisableIfNoDoc);  // Save always writes
  bind(kCmdFileSaveAs, &wxDocManager::OnFileSaveAs, &wxDocManager::OnUpdateDisableIfNoDoc);
  bind(kCmdPrintSetup, &wxDocManager::OnPageSetup, nullptr);
  // Both print commands go to onPrint, which may divert the page to a PDF file.
  for (int id : {kCmdPrint, kCmdPrintDirect}) {
    declareHandled(id);
    Bind(wxEVT_MENU, &SdiDocManager::onPrint, this, id);
  }
  declareHandled(kCmdPrintPreview);
  Bind(wxEVT_MENU, &SdiDocManager::onPreview, this, kCmdPrintPreview);
  // Entry i is bound under kCmdMruFirst + i and looked up when clicked, so a click beyond the
  // list's current length does nothing.
  for (int i = 0; i < historySize_; ++i) {
    const int id = menuId(kCmdMruFirst + i);
    declareHandled(kCmdMruFirst + i);
    Bind(
        wxEVT_MENU,
        [this, i](wxCommandEvent&) {
          wxFileHistory* h = GetFileHistory();
          if (!h || std::size_t(i) >= h->GetCount()) return;
          const wxString file = h->GetHistoryFile(std::size_t(i));
          // a file that cannot be opened leaves the list, as a missing one does
          if (!CreateDocument(file, wxDOC_SILENT) && isOpenFailed()) RemoveFileFromHistory(std::size_t(i));
        },
        kCmdMruFirst + i);
    (void)id;
  }
}

// The entries stand in place of the menu's "Recent File" placeholder, as full paths.
wxFileHistory* SdiDocManager::OnCreateFileHistory() { return new RecentFiles; }

void SdiDocManager::AddFileToHistory(const wxString& file) {
  wxFileName name(file);
  name.MakeAbsolute();
  wxDocManager::AddFileToHistory(name.GetFullPath());
}

wxDocument* SdiDocManager::CreateDocument(const wxString& path, long flags) {
  // openFailed_ is reset on every call and set only when opening the file fails, not when the user
  // cancels.
  openFailed_ = false;
  // With no document yet the base class creates one; afterwards that single document is reused.
  if (GetDocuments().empty()) return wxDocManager::CreateDocument(path, flags);
  auto* doc = static_cast<wxDocument*>(GetDocuments().GetFirst()->GetData());
  if (flags & wxDOC_NEW) {
    // Unsaved changes are offered for saving first, and a refusal or cancel aborts.
    if (!doc->OnSaveModified()) return nullptr;
    return doc->OnNewDocument() ? doc : nullptr;
  }
  wxString file = path;
  if (file.empty()) {
    wxDocTemplate* t = doc->GetDocumentTemplate();
    // Without a path the user picks one, filtered by the template's description and file filter.
    const wxString filter = t ? t->GetDescription() + "|" + t->GetFileFilter() : wxString("*");
    if (!chooseFile(wxTheApp->GetTopWindow(), false, filter, file)) return nullptr;
  }
  if (!doc->OnSaveModified()) return nullptr;
  if (!doc->OnOpenDocument(file)) {
    openFailed_ = true;
    return nullptr;
  }
  AddFileToHistory(file);
  return doc;
}

void SdiDocManager::onPrint(wxCommandEvent& e) {
  // A print destination that returns a path sends the page to that PDF; an empty path, or no
  // destination, uses the normal print dialog.
  const wxString pdf = printDestination() ? printDestination()() : wxString();
  if (pdf.empty()) {
    OnPrint(e);
    return;
  }
  wxView* view = GetCurrentView();
  if (!view) return;
  std::unique_ptr<wxPrintout> printout(view->OnCreatePrintout());
  if (!printout) return;
  try {
    printToPdf(*printout, pdf);
  } catch (const figures::Error& e) {
    messageBox(wxString::Format(texts::tr(texts::kPrintingFailed), wxString::FromUTF8(e.userMessage())),
               wxTheApp->GetAppDisplayName());
  }
}

void SdiDocManager::onPreview(wxCommandEvent& e) { OnPreview(e); }

wxPreviewFrame* SdiDocManager::CreatePreviewFrame(wxPrintPreviewBase* preview, wxWindow* parent,
                                                  const wxString& title) {
  return new PreviewFrame(preview, parent, title);
}

}  // namespace docview
