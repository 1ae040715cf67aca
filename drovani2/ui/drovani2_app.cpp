#include "drovani2/ui/drovani2_app.h"

#include <wx/config.h>
#include <wx/docview.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "docview/docmanager.h"
#include "docview/services.h"
#include "drovani2/dvx_file.h"
#include "drovani2/res/resources.h"
#include "drovani2/ui/drovani2_document.h"
#include "drovani2/ui/drovani2_view.h"
#include "drovani2/ui/main_frame.h"
#include "wxglue/startup.h"

namespace drovani2 {

using namespace docview;
using namespace res;

namespace {

constexpr const char* kProfileKey = "drovani2";
// where earlier versions kept the settings: the class library's default key, which other programs
// may share, so its file is left in place
constexpr const char* kFormerProfileKey = "Local AppWizard-Generated Applications";
constexpr const char* kRecentFiles = "/drovani2/Recent File List";

// The profile to open: the program's own, which takes over the former one's settings (the recent
// files) while it does not exist yet; the former one itself for this run when that copy fails, so
// that nothing is lost and the next start tries again.
const char* takeOverProfile() {
  const std::filesystem::path own = profileFile(kProfileKey), former = profileFile(kFormerProfileKey);
  std::error_code ec;
  if (std::filesystem::exists(own, ec) || !std::filesystem::is_regular_file(former, ec)) return kProfileKey;
  std::ifstream in(former, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) return kFormerProfileKey;
  try {
    std::filesystem::create_directories(own.parent_path(), ec);
    WriteFileAtomically(own.string(), bytes);
  } catch (const Error&) {
    return kFormerProfileKey;
  }
  return kProfileKey;
}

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

bool CDrovani2App::OnInit() {
  wxglue::startUp();  // locale, UTF-8, "C" numbers, image handlers
  SetAppName("drovani2");
  SetAppDisplayName("drovani2");
  openProfile(takeOverProfile());

  manager_ = new CDrovani2DocManager;
  new wxDocTemplate(manager_, "Drovani 2 files (*.dvx)", "*.dvx", "", "dvx", "Drovani2.Document", "Drovan Document",
                    wxCLASSINFO(CDrovani2Document), wxCLASSINFO(CDrovani2View));
  frame_ = new CMainFrame(manager_);
  SetTopWindow(frame_);

  wxMenuBar* noDoc = res::buildMenuBar(menuNoDocument());
  wxMenuBar* withDoc = res::buildMenuBar(menuDocument());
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

CMainFrame* mainFrame() { return wxTheApp ? theApp().mainFrame() : nullptr; }

}  // namespace drovani2
