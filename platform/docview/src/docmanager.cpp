/*
 * The recent-file list and the document manager. RecentFiles remembers each menu it was given and
 * rebuilds every one when the list changes, putting the entries where its first entry or
 * placeholder stood. DocManager binds the file and print commands to wxDocManager's handlers and
 * declares them handled. It binds one command per recent-file slot. It also replaces the open
 * dialog and the preview frame.
 */
#include "docview/docmanager.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include "docview/document.h"
#include "docview/frames.h"
#include "docview/preview.h"
#include "docview/resources.h"
#include "docview/services.h"
#include "docview/texts.h"

namespace docview {

// The entries' menu identifiers are not shifted back to the command: the manager reads the entry
// number from them.
RecentFiles::RecentFiles() : wxFileHistory(kMaxFiles, menuId(kCmdMruFirst, false)) {}

// Null and already-registered menus are ignored, so a menu is never rebuilt twice per change.
void RecentFiles::UseMenu(wxMenu* menu) {
  if (!menu || std::find(menus_.begin(), menus_.end(), menu) != menus_.end()) return;
  menus_.push_back(menu);
  refresh(menu);
}

void RecentFiles::RemoveMenu(wxMenu* menu) {
  menus_.erase(std::remove(menus_.begin(), menus_.end(), menu), menus_.end());
}

// Entries are stored as absolute paths, so they still open after the working directory changes.
void RecentFiles::AddFileToHistory(const wxString& file) {
  wxFileName name(file);
  name.MakeAbsolute();
  wxFileHistory::AddFileToHistory(name.GetFullPath());
  AddFilesToMenu();
}

void RecentFiles::RemoveFileFromHistory(size_t i) {
  wxFileHistory::RemoveFileFromHistory(i);
  AddFilesToMenu();
}

void RecentFiles::AddFilesToMenu() {
  for (wxMenu* m : menus_) refresh(m);
}

void RecentFiles::AddFilesToMenu(wxMenu* menu) { refresh(menu); }

#if wxUSE_CONFIG
void RecentFiles::Load(const wxConfigBase& config) {
  wxFileHistory::Load(config);
  while (m_fileHistory.size() > std::size_t(kMaxFiles)) m_fileHistory.RemoveAt(m_fileHistory.size() - 1);
  AddFilesToMenu();
}
#endif

// Example: a menu of Open, Save, one entry, Exit gives at = 2. Three files then go in at positions
// 2, 3 and 4 with ids base, base+1 and base+2, labelled "&1 path", "&2 path" and "&3 path". With
// no files, a disabled "Recent File" item with id base keeps the slot, so the next refresh finds
// it.
void RecentFiles::refresh(wxMenu* menu) {
  const int base = GetBaseId();
  // the entries (or the placeholder) stand where the first of them stands now
  int at = -1;
  const wxMenuItemList& items = menu->GetMenuItems();
  int pos = 0;
  std::vector<wxMenuItem*> old;
  for (wxMenuItem* item : items) {
    if (item->GetId() >= base && item->GetId() < base + kMaxFiles) {
      if (at < 0) at = pos;
      old.push_back(item);
    }
    ++pos;
  }
  if (at < 0) return;  // a menu without the placeholder
  for (wxMenuItem* item : old) menu->Destroy(item);
  if (GetCount() == 0) {
    menu->Insert(std::size_t(at), base, "Recent File");
    menu->Enable(base, false);
    return;
  }
  for (std::size_t i = 0; i < GetCount(); ++i) {
    wxString path = GetHistoryFile(i);
    // A doubled '&' shows as a literal ampersand, not a mnemonic.
    path.Replace("&", "&&");
    menu->Insert(std::size_t(at) + i, base + int(i), wxString::Format("&%d %s", int(i) + 1, path));
  }
}

DocManager::DocManager() : wxDocManager(0, false), CommandTarget(this) {
  // initialised here, not in the base's constructor, so that the history made is ours
  Initialize();
  usePreviewForPrintDialog();
  // The helper marks the id handled, binds the menu handler, and binds the update handler only
  // when one is given (Page Setup has none).
  auto bind = [this](int id, void (wxDocManager::*fn)(wxCommandEvent&), void (wxDocManager::*up)(wxUpdateUIEvent&)) {
    declareHandled(id);
    Bind(wxEVT_MENU, fn, static_cast<wxDocManager*>(this), id);
    if (up) Bind(wxEVT_UPDATE_UI, up, static_cast<wxDocManager*>(this), id);
  };
  bind(kCmdFileNew, &wxDocManager::OnFileNew, &wxDocManager::OnUpdateFileNew);
  bind(kCmdFileOpen, &wxDocManager::OnFileOpen, &wxDocManager::OnUpdateFileOpen);
  bind(kCmdFileClose, &wxDocManager::OnFileClose, &wxDocManager::OnUpdateDisableIfNoDoc);
  bind(kCmdFileSave, &wxDocManager::OnFileSave, &wxDocManager::OnUpdateDisableIfNoDoc);  // Save always writes
  bind(kCmdFileSaveAs, &wxDocManager::OnFileSaveAs, &wxDocManager::OnUpdateFileSaveAs);
  bind(kCmdPrint, &wxDocManager::OnPrint, &wxDocManager::OnUpdateDisableIfNoDoc);
  bind(kCmdPrintDirect, &wxDocManager::OnPrint, &wxDocManager::OnUpdateDisableIfNoDoc);
  bind(kCmdPrintPreview, &wxDocManager::OnPreview, &wxDocManager::OnUpdateDisableIfNoDoc);
  bind(kCmdPrintSetup, &wxDocManager::OnPageSetup, nullptr);
  // Every slot up to kMaxFiles is bound once. Clicks on slots past the current count do nothing,
  // and the update handler greys them.
  const int base = GetFileHistory()->GetBaseId();
  for (int i = 0; i < RecentFiles::kMaxFiles; ++i) {
    declareHandled(base + i);
    Bind(
        wxEVT_MENU,
        [this, i](wxCommandEvent&) {
          if (std::size_t(i) < GetHistoryFilesCount()) DoOpenMRUFile(unsigned(i));
        },
        base + i);
    Bind(
        wxEVT_UPDATE_UI, [this, i](wxUpdateUIEvent& e) { e.Enable(std::size_t(i) < GetHistoryFilesCount()); },
        base + i);
  }
}

// The filter lists visible templates only, and shown maps the dialog's filter index back to a
// template. With templates A (hidden), B and C, index 1 gives C. Cancel or a missing file returns
// null with path cleared. An unknown format returns null with path set.
wxDocTemplate* DocManager::SelectDocumentPath(wxDocTemplate** templates, int count, wxString& path, long, bool) {
  wxString filter;
  std::vector<wxDocTemplate*> shown;
  for (int i = 0; i < count; ++i) {
    if (!templates[i]->IsVisible()) continue;
    if (!filter.empty()) filter << '|';
    filter << fileFilter(*templates[i]);
    shown.push_back(templates[i]);
  }
  int index = -1;
  const wxString chosen = wxFileSelectorEx(texts::tr(texts::kOpenTitle), GetLastDirectory(), wxString(), &index, filter,
                                           wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  path.clear();
  if (chosen.empty()) return nullptr;  // cancelled
  const wxString caption = wxTheApp ? wxTheApp->GetAppDisplayName() : wxString();
  if (!wxFileExists(chosen)) {
    messageBox(texts::tr(texts::kCouldNotOpen), caption);
    return nullptr;
  }
  // The remembered directory changes only for a file that exists.
  SetLastDirectory(wxPathOnly(chosen));
  path = chosen;
  wxDocTemplate* t = index >= 0 && std::size_t(index) < shown.size() ? shown[std::size_t(index)] : nullptr;
  // With no usable filter index, the template is matched from the file's path.
  if (!t) t = FindTemplateForPath(path);
  if (!t) messageBox(texts::tr(texts::kUnknownFormat), caption);
  return t;
}

wxPreviewFrame* DocManager::CreatePreviewFrame(wxPrintPreviewBase* preview, wxWindow* parent, const wxString& title) {
  return new PreviewFrame(preview, parent, title);
}

void DocManager::OnMRUFileNotExist(unsigned n, const wxString& filename) {
  messageBox(wxString::Format(texts::tr(texts::kFileNotFound), filename),
             wxTheApp ? wxTheApp->GetAppDisplayName() : wxString());
  // The bounds check keeps a stale index from removing a wrong or missing entry.
  if (n < GetHistoryFilesCount()) GetFileHistory()->RemoveFileFromHistory(n);
}

}  // namespace docview
