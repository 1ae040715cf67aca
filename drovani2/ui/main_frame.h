#pragma once
// The multi-document main frame with its toolbar and one-pane status bar, the child frame, the
// About box with its link, and help.
#include <functional>

#include <wx/dialog.h>

#include "docview/frames.h"

namespace drovani2 {

class CMainFrame : public docview::MdiParentFrame {
 public:
  explicit CMainFrame(wxDocManager* manager);
  docview::ToolBar* m_wndToolBar = nullptr;
  wxStatusBar* m_wndStatusBar = nullptr;
  // Opens the help page in the desktop's browser through docview, which says so, with the file and
  // the reason, when it cannot be shown.
  void WinHelp();

  // Opens an address in the desktop's browser (the About box's link); tests replace it.
  static std::function<bool(const wxString& url)> s_openUrl;
  // The help page "drovani2.html", in docview's folder for help.
  static wxString helpFile();
  static wxString s_helpFile;  // set by tests; empty: beside the program
};

class CChildFrame : public docview::MdiChildFrame {
 public:
  CChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent, const wxString& title)
      : docview::MdiChildFrame(doc, view, parent, title) {}
};

// A link: underlined text in the link colour, the visited colour once opened, the hand cursor.
class CHyperlinkStatic : public wxWindow {
 public:
  CHyperlinkStatic(wxWindow* parent, int id, const wxString& text, const wxPoint& pos, const wxSize& size);
  wxString m_strURL;
  wxColour m_crLink{0, 0, 255};
  wxColour m_crVisited{128, 0, 128};
  int m_bVisited = 0;
  void SetLabel(const wxString& text) override;
  wxString GetLabel() const override { return m_text; }
  void OnClicked();

 private:
  void OnPaint(wxPaintEvent&);
  wxString m_text;
  wxFont m_font;
};

class CAboutDlg : public wxDialog {
 public:
  explicit CAboutDlg(wxWindow* parent);
  CHyperlinkStatic* m_wndLink = nullptr;
};

// The application's main frame; null before it exists and after it is gone.
CMainFrame* mainFrame();

}  // namespace drovani2
