#include "attract/ui/attract_app.h"

#include <new>
#include <stdexcept>

#include <wx/config.h>
#include <wx/dnd.h>
#include <wx/filehistory.h>
#include <wx/statbmp.h>

#include "attract/attractor.h"
#include "attract/res/resources.h"
#include "attract/ui/main_frame.h"
#include "docview/frames.h"
#include "docview/sdi.h"
#include "docview/services.h"
#include "wxglue/startup.h"

namespace attract::ui {

using namespace attract::res;

namespace {

// Files dropped on the window open as the document (the first one: there is one document).
class DropTarget : public wxFileDropTarget {
 public:
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    if (files.empty()) return false;
    wxDocManager* m = theApp().docManager();
    return m && m->CreateDocument(files[0], wxDOC_SILENT);
  }
};

}  // namespace

CAttractApp& theApp() { return *static_cast<CAttractApp*>(wxTheApp); }

CAttractDocument* CAttractApp::document() const {
  return manager_ ? dynamic_cast<CAttractDocument*>(manager_->GetCurrentDocument()) : nullptr;
}

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, wxString::FromUTF8(aboutDialog().caption)) {
  SetFont(wxFont(wxFontInfo(8)));
  SetClientSize(aboutDialog().pixelSize());
  docview::createControls(this, aboutDialog());
  new wxStaticBitmap(this, wxID_ANY, programIcon(), wxPoint(docview::duToPxX(10), docview::duToPxY(12)));
}

bool CAttractApp::OnInit() {
  // Linux has no COM, common controls or registry: the profile is a wxConfig file under
  // $XDG_CONFIG_HOME and the file type a desktop entry with a MIME type
  wxglue::startUp();
  SetAppName("vodizov");
  SetAppDisplayName("Velmundo");
  docview::openProfile("vodizov");
  PrepareStartupDefaults();  // the configuration file read below may override it

  manager_ = new docview::SdiDocManager("Untitled", 4);
  new wxDocTemplate(manager_, kDocFilter, "*.atr", "", "atr", "Attractor", "Attractor", wxCLASSINFO(CAttractDocument),
                    nullptr);
  frame_ = new CMainFrame(manager_);
  SetTopWindow(frame_);
  wxMenuBar* bar = buildMainMenuBar();
  frame_->SetMenuBar(bar);
  manager_->FileHistoryUseMenu(bar->GetMenu(kMenuFile));
  manager_->FileHistoryLoad(*wxConfigBase::Get());

  onCommand(docview::kCmdAppAbout, [this] { OnAppAbout(); });
  // the Saved panel's open button is the application's File Open
  onCommand(kCmdPanelFileOpen, [this] { manager_->CreateDocument(wxString(), 0); });

  // the one document first; a file named on the command line then opens into it, once the window
  // is there for what a refusal says to stand over
  if (!manager_->CreateDocument(wxString(), wxDOC_NEW)) return false;
  frame_->Show();
  frame_->SetDropTarget(new DropTarget);
  wxString open;
  for (int i = 1; i < argc; ++i)
    if (!wxString(argv[i]).StartsWith("-")) open = argv[i];
  if (!open.empty()) manager_->CreateDocument(open, wxDOC_SILENT);
  if (CAttractDocument* doc = document()) doc->Core().ShowStartupAttractor();
  return true;
}

int CAttractApp::OnExit() {
  if (manager_) {
    manager_->FileHistorySave(*wxConfigBase::Get());
    wxConfigBase::Get()->Flush();
    delete manager_;
    manager_ = nullptr;
  }
  return wxApp::OnExit();
}

bool CAttractApp::OnExceptionInMainLoop() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {}
  if (CAttractDocument* doc = document()) doc->Core().ReportOutOfMemory();
  return true;
}

void CAttractApp::OnAppAbout() {
  CAboutDlg dlg(frame_);
  dlg.ShowModal();
}

}  // namespace attract::ui
