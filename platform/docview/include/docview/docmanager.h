#pragma once
// The document manager the programs derive from: the framework's file and print commands bound by
// their identifiers, and a recent-file list of four absolute paths kept in place of the menus'
// "Recent File" placeholder.
#include <vector>

#include <wx/docview.h>
#include <wx/filehistory.h>

#include "docview/commands.h"

namespace docview {

class RecentFiles : public wxFileHistory {
 public:
  static constexpr int kMaxFiles = 4;
  RecentFiles();

  // Menus that hold the placeholder item (kCmdMruFirst); the entries replace it in place.
  void UseMenu(wxMenu* menu) override;
  void RemoveMenu(wxMenu* menu) override;
  void AddFileToHistory(const wxString& file) override;  // stored as an absolute path
  void RemoveFileFromHistory(size_t i) override;
  void AddFilesToMenu() override;
  void AddFilesToMenu(wxMenu* menu) override;
#if wxUSE_CONFIG
  void Load(const wxConfigBase& config) override;
#endif

 private:
  void refresh(wxMenu* menu);
  std::vector<wxMenu*> menus_;
};

class DocManager : public wxDocManager, public CommandTarget {
 public:
  DocManager();

  wxFileHistory* OnCreateFileHistory() override { return new RecentFiles; }
  // The Open dialog, with the filters of fileFilter().
  wxDocTemplate* SelectDocumentPath(wxDocTemplate** templates, int count, wxString& path, long flags,
                                    bool save = false) override;
  wxPreviewFrame* CreatePreviewFrame(wxPrintPreviewBase* preview, wxWindow* parent, const wxString& title) override;

 protected:
  // A recent file that is gone: said through messageBox, then taken off the list.
  void OnMRUFileNotExist(unsigned n, const wxString& filename) override;
};

}  // namespace docview
