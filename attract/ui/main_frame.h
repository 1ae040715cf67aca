#pragma once
// The finder's single-document main frame: the main toolbar, the configuration box with the
// sequence toolbar, five status panes, and a client area that shows the plain view or one of the
// four splitters (a tree panel beside its own view) in the same place.
#include <array>

#include <wx/bmpcbox.h>
#include <wx/splitter.h>

#include "attract/ui/view_types.h"
#include "docview/sdi.h"

namespace attract {
class CAttractor;
}

namespace attract::ui {

class CPanel;

class CMainFrame : public docview::SdiParentFrame {
 public:
  explicit CMainFrame(wxDocManager* manager);
  ~CMainFrame() override;

  // Creates the five views and the four panels on the document (once, at its creation), and lets
  // go of them when it goes.
  void AttachDocument(wxDocument* doc);
  void DetachDocument();

  void ShowCode(const CAttractor& a);
  void ShowPanel(int id);
  void OnGo();
  void ToggleConfiguration();

  docview::ToolBar* m_wndToolBar = nullptr;
  docview::ToolBar* m_wndSequenceBar = nullptr;
  wxBitmapComboBox* m_wndConfigCombo = nullptr;
  wxPanel* m_wndConfigBand = nullptr;
  CAttractView* m_pPlainView = nullptr;
  CPanel* m_pSelectPanel = nullptr;
  CPanel* m_pSavedPanel = nullptr;
  CPanel* m_pFavoritesPanel = nullptr;
  CPanel* m_pHistoryPanel = nullptr;
  int m_nPanel = 119;
  wxSplitterWindow* m_wndSplitAttractors = nullptr;
  wxSplitterWindow* m_wndSplitSaved = nullptr;
  wxSplitterWindow* m_wndSplitFavorites = nullptr;
  wxSplitterWindow* m_wndSplitHistory = nullptr;

  // The window shown for a client-area identifier, and the view in it.
  wxWindow* windowOf(int id) const;
  CAttractView* viewOf(int id) const;
  CPanel* panelOf(int id) const;
  const std::array<CAttractView*, 5>& views() const { return views_; }

 private:
  void buildBars();
  void sizeStatusPanes();
  void layoutStatusPanes();
  int m_paneWidths[5] = {};  // the least each pane needs
  void bindCommands();
  void popupToolbarsMenu(wxWindow* over, wxPoint at);
  wxSplitterWindow* makeSplitter(wxDocument* doc, int id, CAttractView*& view, CPanel*& panel);

  wxPanel* m_wndClient = nullptr;
  wxWindow* m_pPlainWindow = nullptr;
  std::array<CAttractView*, 5> views_{};
};

}  // namespace attract::ui
