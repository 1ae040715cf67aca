#include "drovani2/ui/main_frame.h"

#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "docview/services.h"
#include "drovani2/res/resources.h"
#include "figures/program_icon_wx.h"

namespace drovani2 {

using namespace docview;
using namespace res;

// ------------------------------------------------------------------ main frame

CMainFrame::CMainFrame(wxDocManager* manager) : docview::MdiParentFrame(manager, "Drovani 2", res::strings()) {
  SetIcons(figures::programIconBundle());
  SetAcceleratorTable(buildAccelerators(accelerators()));
  // The bars carry the identifiers of their show/hide commands (shifted into wx's range like the
  // menus'), so the idle update that greys the windows of unhandled identifiers leaves them enabled.
  m_wndToolBar = addToolBar(menuId(kCmdViewToolbar), toolbar(), toolbarImage);
  // one pane: the message line, "Ready" or a command's prompt
  m_wndStatusBar = CreateStatusBar(1, wxSTB_DEFAULT_STYLE, menuId(kCmdViewStatusBar));
  SetStatusText("Ready");
  layout();
}

// Help that cannot be shown says so, with the help file and the reason (the framework's words).
void CMainFrame::WinHelp() { docview::openHelp(this); }

// ------------------------------------------------------------------ link and About box

CHyperlinkStatic::CHyperlinkStatic(wxWindow* parent, int id, const wxString& text, const wxPoint& pos,
                                   const wxSize& size)
    : wxWindow(parent, id, pos, size), m_text(text) {
  m_font = parent->GetFont();
  m_font.SetUnderlined(true);
  SetCursor(cursor(kCurHand));
  Bind(wxEVT_PAINT, &CHyperlinkStatic::OnPaint, this);
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnClicked(); });
}

void CHyperlinkStatic::SetLabel(const wxString& text) {
  m_text = text;
  Refresh();
}

void CHyperlinkStatic::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetFont(m_font);
  dc.SetTextForeground(m_bVisited ? m_crVisited : m_crLink);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawText(m_text, 0, 0);
}

void CHyperlinkStatic::OnClicked() {
  const wxString url = m_strURL.empty() ? m_text : m_strURL;
  if (!CMainFrame::s_openUrl(url)) {
    wxBell();  // the link stays unvisited
    return;
  }
  m_bVisited = 1;
  Refresh();
}

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, wxString::FromUTF8(aboutDialog().caption)) {
  SetFont(wxFont(wxFontInfo(8)));  // the template's layout is for a small dialog font
  SetClientSize(aboutDialog().pixelSize());
  createControls(this, aboutDialog());
  new wxStaticBitmap(this, wxID_ANY, aboutPicture(), wxPoint(duToPxX(8), duToPxY(8)));
  // The project has no web site: the link opens the program's own help page.
  const wxString url = wxFileName::FileNameToURL(CMainFrame::helpFile());
  m_wndLink =
      new CHyperlinkStatic(this, kIdLink, url, wxPoint(duToPxX(10), duToPxY(140)), wxSize(duToPxX(215), duToPxY(10)));
  m_wndLink->m_strURL = url;
}

// ------------------------------------------------------------------ help

std::function<bool(const wxString&)> CMainFrame::s_openUrl = [](const wxString& url) {
  wxLogNull quiet;  // a failure is the caller's to report (a beep), not a message box
  return wxLaunchDefaultBrowser(url);
};

wxString CMainFrame::s_helpFile;

wxString CMainFrame::helpFile() {
  if (!s_helpFile.empty()) return s_helpFile;
  // in docview's folder for help (share/drovani2/ when installed, else beside the program)
  wxFileName page(docview::helpPath());
  page.SetFullName("drovani2.html");
  return page.GetFullPath();
}

}  // namespace drovani2
