/*
 * Starts and stops the program under wx. OnInit sets up the locale, translations and profile, then
 * makes a document manager with one template that pairs CKalmetraDoc and CKalmetraView for .kmt
 * files, and builds the main frame with its two menu bars. It then binds the application and frame
 * commands, accepts dropped files, and opens the file named on the command line or else a new
 * document. OnExit saves the recent-file list to the configuration and deletes the manager.
 * mainFrame() and theApp() give other code the frame and the application object.
 */
#include "kalmetra/ui/kalmetra_app.h"

#include <wx/config.h>

#include "docview/docmanager.h"
#include "docview/services.h"
#include "docview/view.h"
#include "kalmetra/res/resources.h"
#include "kalmetra/ui/core/state.h"
#include "kalmetra/ui/kalmetra_view.h"
#include "wxglue/startup.h"

namespace kalmetra {

using namespace docview;

// Returns null while no wx application object exists, so it can be called during start-up and
// shutdown.
CMainFrame* mainFrame() { return wxTheApp ? theApp().mainFrame() : nullptr; }

// ---------------------------------------------------------------- application

namespace {

class CKalmetraDocManager : public docview::DocManager {
 public:
  // Names untitled documents Kalme1, Kalme2 and so on, one number per call for the life of the
  // manager. The counter only goes up, so a closed document's number is not reused.
  wxString MakeNewDocumentName() override { return wxString::Format("Kalme%d", ++counter_); }

 private:
  int counter_ = 0;
};

}  // namespace

CKalmetraApp::CKalmetraApp() : docview::CommandTarget(this) { SetAppName("kalmetra"); }

bool CKalmetraApp::OnInit() {
  wxglue::startUp(wxglue::Language::Czech,
                  res::translations());  // locale, UTF-8, "C" numbers, image handlers, Czech dialogs
  SetAppDisplayName("Kalmetra");
  openProfile("kalmetra");

  manager_ = new CKalmetraDocManager;
  new wxDocTemplate(manager_, "Kalmetra Files (*.kmt)", "*.kmt", "", "kmt", "Kalmetra.Document", "Kalmetra",
                    wxCLASSINFO(CKalmetraDoc), wxCLASSINFO(CKalmetraView));
  // The frame is made after the template and before the menus, because the menus and command
  // bindings below attach to it.
  frame_ = new CMainFrame(manager_);
  SetTopWindow(frame_);

  wxMenuBar* noDoc = buildMenuBar(res::menuNoDocument(), res::strings());
  wxMenuBar* withDoc = buildMenuBar(res::menuDocument(), res::strings());
  // the recent files replace the menus' "Recent File" placeholder, above "Konec"
  manager_->FileHistoryUseMenu(noDoc->GetMenu(0));
  manager_->FileHistoryUseMenu(withDoc->GetMenu(0));
  // The history is loaded after both menus use it, so the saved recent files appear in each of
  // them.
  manager_->FileHistoryLoad(*wxConfigBase::Get());
  frame_->setMenus(noDoc, withDoc);
  // The fifth menu of the with-document bar is handed to the frame as its window menu.
  frame_->attachWindowMenu(withDoc->GetMenu(4));

  onCommand(kCmdAppAbout, [this] { OnAppAbout(); });
  auto help = [this] { openHelp(frame_, wxString::FromUTF8("Nápovědu se nepodařilo otevřít.")); };
  // The three help commands share one handler that opens help over the frame.
  for (int id : {kCmdHelpIndex, kCmdHelpUsing, kCmdHelpFinder}) frame_->onCommand(id, help);
  // the toolbar's help button: the help for the window clicked next
  frame_->onCommand(kCmdContextHelp, [help] { startContextHelp(help); });
  frame_->addStandardCommands({frame_->m_wndToolBar, frame_->m_wndLatticeBar, frame_->m_wndModeBar});
  // Opens another view of the current document in a new window and does nothing without a
  // document. A PaintView is given its initial update at once.
  frame_->onCommand(kCmdWindowNew, [this] {
    wxDocument* doc = manager_->GetCurrentDocument();
    if (!doc) return;
    if (wxView* v = doc->GetDocumentTemplate()->CreateView(doc, 0))
      if (auto* pv = dynamic_cast<PaintView*>(v)) pv->ensureInitialUpdate();
  });
  frame_->DragAcceptFiles(true);
  frame_->Bind(wxEVT_DROP_FILES, [this](wxDropFilesEvent& e) {
    // Each dropped file is opened silently, and the loop goes on past a file that does not open.
    for (int i = 0; i < e.GetNumberOfFiles(); ++i) manager_->CreateDocument(e.GetFiles()[i], wxDOC_SILENT);
  });

  // command line: none (a new document) or FILE (open it); "/p FILE" never gets here (main prints it)
  wxString open;
  // Arguments that start with "-" are skipped and the last other one wins, so "a.kmt b.kmt" opens
  // only b.kmt.
  for (int i = 1; i < argc; ++i) {
    const wxString a = argv[i];
    if (!a.StartsWith("-")) open = a;
  }
  frame_->Show();
  if (!open.empty()) {
    // A file that cannot be opened falls back to a new document.
    if (!manager_->CreateDocument(open, wxDOC_SILENT)) manager_->CreateNewDocument();
  } else {
    manager_->CreateNewDocument();
  }
  return true;
}

int CKalmetraApp::OnExit() {
  // The recent-file list is saved before the manager is deleted. OnExit does nothing here when no
  // manager was ever made.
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

}  // namespace kalmetra
