/*
 * Wraps the engine's CAttractDoc in a wx document: the constructor builds the engine from
 * ConfigPath and binds every menu command to it, and the destructor drops it, which writes the
 * configuration back. Open and save go through DoOpenDocument and DoSaveDocument, converting the
 * wx file name to a filesystem path. The class is also the engine's host: status text, code,
 * panels, messages and busy state become calls on the main frame, found through the running
 * application and skipped when there is none.
 */
#include "attract/ui/attract_document.h"

#include <wx/app.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "attract/res/resources.h"
#include "attract/ui/main_frame.h"
#include "attract/ui/settings_pages.h"
#include "docview/sdi.h"
#include "docview/services.h"

namespace attract::ui {

using namespace attract::res;

wxIMPLEMENT_DYNAMIC_CLASS(CAttractDocument, wxDocument);

namespace {

// A function-local static, so the path exists on first use and lasts for the process; empty means
// no override is set.
std::filesystem::path& configOverride() {
  static std::filesystem::path p;
  return p;
}

}  // namespace

// An override set by SetConfigPath wins; otherwise the path is derived from the executable's
// location.
std::filesystem::path CAttractDocument::ConfigPath() {
  if (!configOverride().empty()) return configOverride();
  return DefaultConfigPath(std::string(wxStandardPaths::Get().GetExecutablePath().utf8_str()));
}

void CAttractDocument::SetConfigPath(std::filesystem::path path) { configOverride() = std::move(path); }

CAttractDocument::CAttractDocument() : escape_(kEscapeKeysym) {
  // the engine's document reads the configuration file now, before any window shows it
  core_ = std::make_unique<CAttractDoc>(*this, ConfigPath());
  bindCommands();
}

// The frame is detached before the engine goes, so it never holds a destroyed document. The loop
// undoes any busy nesting still open: with busy_ at 2, two SetBusy(false) calls end two busy
// cursors and stop escape_ when the count reaches zero.
CAttractDocument::~CAttractDocument() {
  if (CMainFrame* f = frame()) f->DetachDocument();
  core_.reset();  // writes the configuration file
  while (busy_ > 0) SetBusy(false);
}

// Null when the running wxApp does not implement IAttractFrameOwner; every host method then does
// nothing.
CMainFrame* CAttractDocument::frame() const {
  const auto* owner = dynamic_cast<const IAttractFrameOwner*>(wxTheApp);
  return owner ? owner->mainFrame() : nullptr;
}

bool CAttractDocument::OnCreate(const wxString& path, long flags) {
  // the frame's five views and four panels all show this one document
  if (CMainFrame* f = frame()) f->AttachDocument(this);
  // Succeeds even when there is no frame to attach to.
  return true;
}

bool CAttractDocument::OnNewDocument() {
  if (!docview::Document::OnNewDocument()) return false;
  core_->OnNewDocument();
  updateTitle();
  return true;
}

// The dialog starts at the current file name, with the filter taken from the template or "*.atr"
// when there is none. A cancelled dialog or a failed save returns false before the file name,
// title or history change.
bool CAttractDocument::SaveAs() {
  wxDocTemplate* t = GetDocumentTemplate();
  wxString path = GetFilename();
  const wxString filter = t ? t->GetDescription() + "|" + t->GetFileFilter() : wxString("*.atr");
  if (!docview::chooseSavePath(GetDocumentWindow(), filter, "atr", path)) return false;
  if (!OnSaveDocument(path)) return false;
  SetFilename(path, true);
  SetTitle(wxFileNameFromPath(path));
  if (wxDocManager* m = GetDocumentManager()) m->AddFileToHistory(path);
  updateTitle();
  return true;
}

bool CAttractDocument::OnOpenDocument(const wxString& file) {
  if (!docview::Document::OnOpenDocument(file)) return false;
  SetTitle(wxFileNameFromPath(file));  // New gave the document a title of its own
  updateTitle();
  return true;
}

void CAttractDocument::updateTitle() {
  if (CMainFrame* f = frame()) f->SetTitle(GetUserReadableName() + " - Velmundo");
}

// The wx name passes through its UTF-8 bytes to reach the engine's std::filesystem::path.
bool CAttractDocument::DoSaveDocument(const wxString& file) {
  return core_->OnSaveDocument(std::filesystem::path(std::string(file.utf8_str())));
}

bool CAttractDocument::DoOpenDocument(const wxString& file) {
  return core_->OnOpenDocument(std::filesystem::path(std::string(file.utf8_str())));
}

// ---------------------------------------------------------------- host

void CAttractDocument::SetStatusText(int pane, const std::string& text) {
  if (CMainFrame* f = frame()) f->setPaneText(pane, wxString::FromUTF8(text));
}

void CAttractDocument::ShowCode(const CAttractor& attractor) {
  if (CMainFrame* f = frame()) f->ShowCode(attractor);
}

void CAttractDocument::ShowSavedPanel() {
  if (CMainFrame* f = frame()) f->ShowPanel(kPanelSaved);
}

// The int hint is wrapped in a HintObject so views' OnUpdate can read it; a null sender means no
// view is skipped.
void CAttractDocument::UpdateAllViews(int hint) {
  HintObject h(hint);
  wxDocument::UpdateAllViews(nullptr, &h);
}

void CAttractDocument::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon,
                                   bool overMainWindow) {
  // Error and Exclamation map to their wx icons; any other value shows the information icon.
  const long style = wxOK | (icon == MessageIcon::Error         ? wxICON_ERROR
                             : icon == MessageIcon::Exclamation ? wxICON_EXCLAMATION
                                                                : wxICON_INFORMATION);
  // With overMainWindow false the box gets no parent window.
  docview::messageBox(wxString::FromUTF8(text), wxString::FromUTF8(title), style,
                      overMainWindow ? static_cast<wxWindow*>(frame()) : nullptr);
}

// The computation runs without an event loop: the key held down, or any press since it began.
bool CAttractDocument::CancelRequested() { return escape_.Pressed() || wxGetKeyState(WXK_ESCAPE); }

// busy_ counts nested calls, and escape_ runs only while it is above zero. For example, true,
// true, false, false starts escape_ once, stops it once and balances two busy cursors. A false at
// zero is ignored, so the count never goes negative and no cursor is ended that was not begun.
void CAttractDocument::SetBusy(bool busy) {
  if (busy) {
    if (++busy_ == 1) escape_.Start();
    wxBeginBusyCursor();
  } else if (busy_ > 0) {
    if (--busy_ == 0) escape_.Stop();
    wxEndBusyCursor();
  }
}

// Mirrors the engine's modified flag into wx's, which decides whether closing asks to save.
void CAttractDocument::ModifiedChanged(bool modified) { Modify(modified); }

// ---------------------------------------------------------------- commands

void CAttractDocument::bindCommands() {
  // One command per case letter; its menu item is checked while that letter is the engine's
  // current prefix.
  for (int id = kCmdCaseFirst; id <= kCmdCaseLast; ++id) {
    const char letter = caseOfCommand(id);
    onCommand(id, [this, letter] { core_->NewCase(letter); });
    onUpdate(id, [this, letter](wxUpdateUIEvent& e) { e.Check(core_->Prefix() == letter); });
  }
  onCommand(kCmdNext, [this] { core_->Next(); });
  onCommand(kCmdPrevious, [this] { core_->Previous(); });
  onCommand(kCmdNextInSequence, [this] { core_->NextInSequence(); });
  onCommand(kCmdPreviousInSequence, [this] { core_->PreviousInSequence(); });
  onCommand(kCmdIncrementPosition, [this] { core_->IncrementPosition(); });
  onCommand(kCmdDecrementPosition, [this] { core_->DecrementPosition(); });
  onCommand(kCmdAddToSaved, [this] { core_->AddToSaved(); });
  onCommand(kCmdAddToFavorites, [this] { core_->AddToFavorites(); });
  // Clear Saved is the application's File New: it asks to save a modified document first
  onCommand(kCmdClearSaved, [this] {
    if (wxDocManager* m = GetDocumentManager()) m->CreateDocument(wxString(), wxDOC_NEW);
  });
  onCommand(kCmdClearFavorites, [this] { core_->ClearFavorites(); });
  onCommand(kCmdClearHistory, [this] { core_->ClearHistory(); });
  onCommand(kCmdSettings, [this] { ShowSettings(frame(), *core_, *this); });
  // Binds a pair of member pointers: fn runs on the command, and flag's result sets the item's
  // check mark.
  auto toggle = [this](int id, void (CAttractDoc::*fn)(), bool (CAttractDoc::*flag)() const) {
    onCommand(id, [this, fn] { (core_.get()->*fn)(); });
    onUpdate(id, [this, flag](wxUpdateUIEvent& e) { e.Check((core_.get()->*flag)()); });
  };
  toggle(kCmdViewBox, &CAttractDoc::ToggleBox, &CAttractDoc::ViewBox);
  toggle(kCmdViewCross, &CAttractDoc::ToggleCross, &CAttractDoc::ViewCross);
  toggle(kCmdBlackWhite, &CAttractDoc::ToggleBlackWhite, &CAttractDoc::ViewBlackWhite);
  toggle(kCmdDefaultColors, &CAttractDoc::ToggleDefaultColors, &CAttractDoc::ViewDefaultColors);
  toggle(kCmdAdaptive, &CAttractDoc::ToggleAdaptive, &CAttractDoc::ViewAdaptive);
  onCommand(kCmdPoints10k, [this] { core_->SetPointsCount(10000); });
  onCommand(kCmdPoints100k, [this] { core_->SetPointsCount(100000); });
  onCommand(kCmdPoints1M, [this] { core_->SetPointsCount(1000000); });
  onCommand(kCmdAddPoints, [this] { core_->AddPoints(); });
  onCommand(kCmdRemovePoints, [this] { core_->RemovePoints(); });
  onCommand(kCmdReset, [this] { core_->Reset(); });
  onCommand(kCmdJoin, [this] {
    wxString path;
    // A cancelled chooser returns before the engine is touched.
    if (!docview::chooseFile(frame(), false, kJoinFilter, path)) return;
    core_->OnSavedJoin(std::filesystem::path(std::string(path.utf8_str())));
  });
}

}  // namespace attract::ui
