#pragma once
// The single-document frame over wx's document-parent frame, and a document manager that keeps the
// one document: New and Open reuse it (after asking to save it) instead of closing it and making a
// new one, so what the document holds besides its file survives them. Commands route as in the
// multi-document frame (routing.h): frame, application, document manager, current view, document.
#include <functional>
#include <vector>

#include <wx/docview.h>
#include <wx/print.h>
#include <wx/sizer.h>

#include "docview/commands.h"
#include "docview/resources.h"
#include "docview/toolbar.h"

namespace docview {

class SdiParentFrame : public wxDocParentFrame, public CommandTarget {
 public:
  SdiParentFrame(wxDocManager* manager, const wxString& title, const StringTable& strings,
                 const wxSize& size = wxSize(1000, 720));
  // a real allocation before the first show (see wxglue::allocateBeforeFirstShow)
  bool Show(bool show = true) override;

  const StringTable& strings() const { return strings_; }

  // Bars stand in rows at the top in the order added (the rebar's bands); a hidden band gives its
  // room to the client window.
  void addBand(wxWindow* band);
  void showBand(wxWindow* band, bool show);
  bool isBandShown(wxWindow* band) const;
  // A toolbar of the layer with its images at `imageSize`, and texts right of the images where
  // `text` gives one. The toolbar window gets no identifier of its own.
  ToolBar* createToolBar(wxWindow* parent, const std::vector<ToolbarButton>& buttons, const ImageSource& images,
                         const wxSize& imageSize, const std::function<wxString(int)>& text = {});
  // The window below the bands that takes the rest of the frame.
  void setClient(wxWindow* client);
  wxWindow* client() const { return client_; }

  // Plain text panes; a negative width stretches (wx's variable widths).
  void createStatusPanes(const std::vector<int>& widths);
  // Sets a pane's text and repaints the status bar at once (a computation does not return to the
  // event loop before it ends).
  void setPaneText(int pane, const wxString& text);

  // The enable state that the update handlers give a command now (true when none speaks).
  bool isCommandEnabled(int id);
  // The check state the update handlers give a command now.
  bool isCommandChecked(int id);

 protected:
  bool TryBefore(wxEvent& event) override;
  bool TryAfter(wxEvent& event) override;

 private:
  const StringTable& strings_;
  wxBoxSizer* sizer_ = nullptr;
  wxWindow* client_ = nullptr;
  std::size_t bands_ = 0;
};

// Asks the user for a file to open (save false) or to save as (save true); tests replace it.
// filter is in wx's "Text|*.ext" form. Returns false when cancelled.
using FileChooser = std::function<bool(wxWindow* parent, bool save, const wxString& filter, wxString& path)>;
void setFileChooser(FileChooser chooser);
bool chooseFile(wxWindow* parent, bool save, const wxString& filter, wxString& path);
// The Save As choice: a name typed without an extension gets `extension` (without the dot), and
// replacing an existing file of that name is asked first (No goes back to the dialog).
bool chooseSavePath(wxWindow* parent, const wxString& filter, const wxString& extension, wxString& path);

// Where a print job goes: empty for the printer through the print dialog, a path for a PDF file
// written without a dialog. Tests and the command line set it.
using PrintDestination = std::function<wxString()>;
void setPrintDestination(PrintDestination destination);
// Renders one page of a printout at A4 300 dpi into a PDF file; throws figures::Error with the reason.
void printToPdf(wxPrintout& printout, const wxString& path);

class SdiDocManager : public wxDocManager, public CommandTarget {
 public:
  // appName names new documents ("Untitled") and the file history keeps `historySize` entries (at
  // most RecentFiles::kMaxFiles), in place of the menu's "Recent File" placeholder.
  explicit SdiDocManager(const wxString& untitled = "Untitled", int historySize = 4);

  // New and Open on the one document: asks to save it, then reads the file into it (or clears it).
  wxDocument* CreateDocument(const wxString& path, long flags = 0) override;
  wxString MakeNewDocumentName() override { return untitled_; }
  wxFileHistory* OnCreateFileHistory() override;
  void AddFileToHistory(const wxString& file) override;  // stored as an absolute path
  bool isOpenFailed() const { return openFailed_; }
  wxPreviewFrame* CreatePreviewFrame(wxPrintPreviewBase* preview, wxWindow* parent, const wxString& title) override;

 private:
  void onPrint(wxCommandEvent&);
  void onPreview(wxCommandEvent&);
  wxString untitled_;
  int historySize_;
  bool openFailed_ = false;
};

}  // namespace docview
