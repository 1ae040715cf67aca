#include "kalmetra/ui/kalmetra_app.h"

#include <cstdio>

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "docview/docmanager.h"
#include "docview/services.h"
#include "docview/view.h"
#include "errors/error.h"
#include "figures/program_icon.h"
#include "kalmetra/res/resources.h"
#include "kalmetra/ui/core/state.h"
#include "kalmetra/ui/kalmetra_view.h"
#include "wxglue/startup.h"

using namespace kalmetra;
using namespace docview;

CMainFrame* mainFrame() { return wxTheApp ? theApp().mainFrame() : nullptr; }

// ---------------------------------------------------------------- application

namespace {

class CKalmetraDocManager : public docview::DocManager {
 public:
  wxString MakeNewDocumentName() override { return wxString::Format("Kalme%d", ++counter_); }

 private:
  int counter_ = 0;
};

}  // namespace

bool CKalmetraApp::OnInit() {
  wxglue::startUp(wxglue::Language::Czech,
                  res::translations());  // locale, UTF-8, "C" numbers, image handlers, Czech dialogs
  SetAppName("kalmetra");
  SetAppDisplayName("Kalmetra");
  openProfile("kalmetra");

  manager_ = new CKalmetraDocManager;
  new wxDocTemplate(manager_, "Kalmetra Files (*.kmt)", "*.kmt", "", "kmt", "Kalmetra.Document", "Kalmetra",
                    wxCLASSINFO(CKalmetraDoc), wxCLASSINFO(CKalmetraView));
  frame_ = new CMainFrame(manager_);
  SetTopWindow(frame_);

  wxMenuBar* noDoc = buildMenuBar(res::menuNoDocument(), res::strings());
  wxMenuBar* withDoc = buildMenuBar(res::menuDocument(), res::strings());
  // the recent files replace the menus' "Recent File" placeholder, above "Konec"
  manager_->FileHistoryUseMenu(noDoc->GetMenu(0));
  manager_->FileHistoryUseMenu(withDoc->GetMenu(0));
  manager_->FileHistoryLoad(*wxConfigBase::Get());
  frame_->setMenus(noDoc, withDoc);
  frame_->attachWindowMenu(withDoc->GetMenu(4));

  onCommand(kCmdAppAbout, [this] { OnAppAbout(); });
  auto help = [this] { openHelp(frame_, wxString::FromUTF8("Nápovědu se nepodařilo otevřít.")); };
  for (int id : {kCmdHelpIndex, kCmdHelpUsing, kCmdHelpFinder}) frame_->onCommand(id, help);
  // the toolbar's help button: the help for the window clicked next
  frame_->onCommand(kCmdContextHelp, [help] { startContextHelp(help); });
  frame_->addStandardCommands({frame_->m_wndToolBar, frame_->m_wndLatticeBar, frame_->m_wndModeBar});
  frame_->onCommand(kCmdWindowNew, [this] {
    wxDocument* doc = manager_->GetCurrentDocument();
    if (!doc) return;
    if (wxView* v = doc->GetDocumentTemplate()->CreateView(doc, 0))
      if (auto* pv = dynamic_cast<PaintView*>(v)) pv->ensureInitialUpdate();
  });
  frame_->DragAcceptFiles(true);
  frame_->Bind(wxEVT_DROP_FILES, [this](wxDropFilesEvent& e) {
    for (int i = 0; i < e.GetNumberOfFiles(); ++i) manager_->CreateDocument(e.GetFiles()[i], wxDOC_SILENT);
  });

  registerShellType({"kalmetra", "Kalmetra", "application/x-kalmetra", "kmt", "Kalmetra Document",
                     std::string(wxStandardPaths::Get().GetExecutablePath().utf8_str()),
                     figures::largestProgramIconPng()});

  // command line: none (a new document), FILE (open it), /p FILE (print it to FILE.pdf and end)
  wxString open;
  for (int i = 1; i < argc; ++i) {
    const wxString a = argv[i];
    if ((a == "/p" || a == "-p") && i + 1 < argc) printFile_ = argv[++i];
    else if (!a.StartsWith("-")) open = a;
  }
  if (!printFile_.empty()) {
    // no one sits at a window: every message goes to standard error and a failure ends the program
    // with a non-zero status
    setMessageHook([](const wxString& text, long) {
      std::fprintf(stderr, "kalmetra: %s\n", text.utf8_str().data());
      return wxOK;
    });
    wxDocument* doc = manager_->CreateDocument(printFile_, wxDOC_SILENT);
    if (!doc) {
      frame_->Destroy();
      return false;
    }
    wxFileName out(printFile_);
    out.SetExt("pdf");
    std::string error;
    bool ok = false;
    try {
      if (auto* v = dynamic_cast<CKalmetraView*>(doc->GetFirstView())) {
        v->printToFile(std::string(out.GetFullPath().utf8_str()));
        ok = true;
      }
    } catch (const figures::Error& e) {
      error = e.userMessage();
    }
    if (!ok) messageBox(wxString::FromUTF8("Tisk selhal: " + error), "Kalmetra");
    manager_->CloseDocuments(true);
    frame_->Destroy();  // with no window left the program ends
    return ok;
  }
  frame_->Show();
  if (!open.empty()) {
    if (!manager_->CreateDocument(open, wxDOC_SILENT)) manager_->CreateNewDocument();
  } else {
    manager_->CreateNewDocument();
  }
  return true;
}

int CKalmetraApp::OnExit() {
  if (manager_) {
    manager_->FileHistorySave(*wxConfigBase::Get());
    delete manager_;
    manager_ = nullptr;
  }
  return wxApp::OnExit();
}

void CKalmetraApp::OnAppAbout() {
  CAboutDialog dlg(frame_);
  dlg.ShowModal();
}
