#include "drovani2/ui/main_frame.h"

#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "docview/docmanager.h"
#include "docview/services.h"
#include "docview/view.h"
#include "drovani2/res/resources.h"
#include "drovani2/ui/drovani2_document.h"
#include "drovani2/ui/drovani2_view.h"
#include "figures/program_icon_wx.h"
#include "wxglue/startup.h"

using namespace docview;
using namespace drovani2::res;

namespace {
constexpr const char* kProfileKey = "Local AppWizard-Generated Applications";
constexpr const char* kRecentFiles = "/drovani2/Recent File List";
}  // namespace

// ------------------------------------------------------------------ main frame

CMainFrame::CMainFrame(wxDocManager* manager)
    : docview::MdiParentFrame(manager, "Drovani 2", drovani2::res::strings()) {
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

void CMainFrame::WinHelp() {
  const wxString file = CDrovani2App::helpFile();
  if (!wxFileName::FileExists(file)) return;
  CDrovani2App::s_openUrl(wxFileName::FileNameToURL(file));
}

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
  if (!CDrovani2App::s_openUrl(url)) {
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
  const wxString url = wxFileName::FileNameToURL(CDrovani2App::helpFile());
  m_wndLink =
      new CHyperlinkStatic(this, kIdLink, url, wxPoint(duToPxX(10), duToPxY(140)), wxSize(duToPxX(215), duToPxY(10)));
  m_wndLink->m_strURL = url;
}

// ------------------------------------------------------------------ application

namespace {

class CDrovani2DocManager : public docview::DocManager {
 public:
  CDrovani2DocManager() {
    // Save stays available whenever a document is open, modified or not
    Bind(wxEVT_UPDATE_UI, &wxDocManager::OnUpdateDisableIfNoDoc, static_cast<wxDocManager*>(this), kCmdFileSave);
  }
  wxString MakeNewDocumentName() override { return wxString::Format("Drovan%d", ++counter_); }

 private:
  int counter_ = 0;
};

}  // namespace

std::function<bool(const wxString&)> CDrovani2App::s_openUrl = [](const wxString& url) {
  wxLogNull quiet;  // a failure is the caller's to report (a beep), not a message box
  return wxLaunchDefaultBrowser(url);
};

wxString CDrovani2App::s_helpFile;

wxString CDrovani2App::helpFile() {
  if (!s_helpFile.empty()) return s_helpFile;
  // in docview's folder for help (share/drovani2/ when installed, else beside the program)
  wxFileName page(docview::helpPath());
  page.SetFullName("drovani2.html");
  return page.GetFullPath();
}

bool CDrovani2App::OnInit() {
  wxglue::startUp();  // locale, UTF-8, "C" numbers, image handlers
  SetAppName("drovani2");
  SetAppDisplayName("drovani2");
  openProfile(kProfileKey);

  manager_ = new CDrovani2DocManager;
  new wxDocTemplate(manager_, "Drovani 2 files (*.dvx)", "*.dvx", "", "dvx", "Drovani2.Document", "Drovan Document",
                    wxCLASSINFO(CDrovani2Document), wxCLASSINFO(CDrovani2View));
  frame_ = new CMainFrame(manager_);
  SetTopWindow(frame_);

  wxMenuBar* noDoc = drovani2::res::buildMenuBar(menuNoDocument());
  wxMenuBar* withDoc = drovani2::res::buildMenuBar(menuDocument());
  manager_->FileHistoryUseMenu(noDoc->GetMenu(0));
  manager_->FileHistoryUseMenu(withDoc->GetMenu(0));
  {
    wxConfigBase* config = wxConfigBase::Get();
    const wxString old = config->GetPath();
    config->SetPath(kRecentFiles);
    manager_->FileHistoryLoad(*config);
    config->SetPath(old);
  }
  frame_->setMenus(noDoc, withDoc);

  onCommand(kCmdAppAbout, [this] { OnAppAbout(); });
  frame_->onCommand(kCmdHelpUsing, [this] { frame_->WinHelp(); });
  frame_->addStandardCommands({frame_->m_wndToolBar});

  // command line: a document to open, or a new document
  wxString open;
  for (int i = 1; i < argc; ++i)
    if (!wxString(argv[i]).StartsWith("-")) open = argv[i];
  frame_->Show();
  if (!open.empty()) {
    if (!manager_->CreateDocument(open, wxDOC_SILENT)) return false;
  } else {
    manager_->CreateNewDocument();
  }
  return true;
}

int CDrovani2App::OnExit() {
  if (manager_) {
    wxConfigBase* config = wxConfigBase::Get();
    config->SetPath(kRecentFiles);
    manager_->FileHistorySave(*config);
    config->SetPath("/");
    config->Flush();
    delete manager_;
    manager_ = nullptr;
  }
  return wxApp::OnExit();
}

// The keys without a modifier ("+", "-", Space, I, O, P, 1, 2, 3) do not fire from GTK's menus:
// they are taken here, for the main frame only (not inside a dialog).
int CDrovani2App::FilterEvent(wxEvent& event) {
  if (event.GetEventType() != wxEVT_CHAR || !frame_) return Event_Skip;
  auto& key = static_cast<wxKeyEvent&>(event);
  if (key.GetModifiers() & (wxMOD_CONTROL | wxMOD_ALT | wxMOD_META)) return Event_Skip;
  auto* w = dynamic_cast<wxWindow*>(key.GetEventObject());
  if (!w || wxGetTopLevelParent(w) != frame_) return Event_Skip;
  const int c = int(key.GetUnicodeKey() != WXK_NONE ? key.GetUnicodeKey() : key.GetKeyCode());
  const int lower = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
  for (const PlainKey& k : plainKeys()) {
    if (k.character != lower) continue;
    if (!frame_->isCommandEnabled(k.command)) return Event_Processed;
    wxCommandEvent e(wxEVT_MENU, k.command);
    e.SetEventObject(frame_);
    frame_->ProcessWindowEvent(e);
    return Event_Processed;
  }
  return Event_Skip;
}

void CDrovani2App::OnAppAbout() {
  CAboutDlg dlg(frame_);
  dlg.ShowModal();
}
