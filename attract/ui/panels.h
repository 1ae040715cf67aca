#pragma once
// The four tree panels, each a view of the document in the left pane of its splitter: a title band
// with the close button, the command buttons and a tree. The trees of Saved, Favorites and History
// show the document's lists; each attractor item holds a reference to its attractor, so an entry
// the list lets go of stays alive while its item does.
#include <array>
#include <functional>
#include <memory>

#include <wx/docview.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

#include "attract/attractor.h"
#include "docview/sdi.h"

namespace attract {
class CAttractDoc;
class CAttractorList;
}  // namespace attract

namespace attract::ui {

// Item data of an attractor item: the reference keeps the attractor while the item lives.
class AttractorItemData : public wxTreeItemData {
 public:
  explicit AttractorItemData(CAttractorRef a) : ref(std::move(a)) {}
  CAttractorRef ref;
};

// Item data of a case item of the Attractors panel.
class CaseItemData : public wxTreeItemData {
 public:
  explicit CaseItemData(char c) : letter(c) {}
  char letter;
};

class CPanel : public wxView {
 public:
  CPanel(const wxString& title, int id);
  ~CPanel() override;

  // Builds the panel's window inside parent (the splitter), with its toolbars made by the frame
  // it sits in; the close button calls `close`.
  void Create(wxWindow* parent, docview::SdiParentFrame& frame, std::function<void()> close);
  wxPanel* Window() const { return window_; }
  wxTreeCtrl* Tree() const { return m_wndTree; }
  docview::ToolBar* CommandBar() const { return m_wndCommandBar; }
  docview::ToolBar* CloseBar() const { return m_wndCloseBar; }
  int Id() const { return id_; }

  void OnDraw(wxDC*) override {}
  bool OnClose(bool) override;

  virtual void OpenSelected() {}
  virtual void OnTreeKey(int key) {}
  // The panel's remove button (0 for none) and what it does.
  virtual int RemoveCommand() const { return 0; }
  virtual void Remove() {}

 protected:
  virtual const std::vector<docview::ToolbarButton>& Buttons() const = 0;
  virtual void SetTreeImages();
  CAttractDoc* Core() const;
  // Appends the case folders to the tree's root, "ODE Attractors" holding two of them, each folder
  // expanded once `fill` has given it its items for each of its case letters.
  void AppendCaseFolders(const std::function<void(wxTreeItemId folder, char letter)>& fill);

  wxString m_strTitle;
  wxPanel* window_ = nullptr;
  docview::ToolBar* m_wndCommandBar = nullptr;
  docview::ToolBar* m_wndCloseBar = nullptr;
  wxTreeCtrl* m_wndTree = nullptr;
  int id_;
  // The window's handlers reach the panel through this; it is cleared when the panel goes first.
  std::shared_ptr<CPanel*> self_ = std::make_shared<CPanel*>(this);
};

class CPanelSelect : public CPanel {
 public:
  CPanelSelect();
  void BuildCaseTree();
  void OpenSelected() override;

 protected:
  const std::vector<docview::ToolbarButton>& Buttons() const override;
};

// What distinguishes the Saved, Favorites and History panels: the document's list they show and
// the hints that change it, whether the items sit in case folders, and what removing one does.
struct ListPanelKind {
  const char* title;
  int id;
  CAttractorList& (*list)(CAttractDoc&);
  int addedHint, reloadedHint;
  int movedHint;         // History's position moved: the item at it is selected (0 none)
  bool caseFolders;      // else the items sit at the root, newest first, the current one selected
  int removeCommand;     // 0: no removal
  bool removalModifies;  // a removal marks the document modified (Saved is the document)
  const std::vector<docview::ToolbarButton>& (*buttons)();
};
const ListPanelKind& savedPanelKind();
const ListPanelKind& favoritesPanelKind();
const ListPanelKind& historyPanelKind();

// The Saved, Favorites and History panels.
class CPanelEx : public CPanel {
 public:
  explicit CPanelEx(const ListPanelKind& kind);
  void BuildCaseFolders();
  void OpenSelected() override;
  void OnTreeKey(int key) override;
  int RemoveCommand() const override { return kind_.removeCommand; }
  void Remove() override;
  // Adds an item for the attractor (none for one without a code): under its case folder, or at
  // the root at `index` (-1 the end) when the panel has no folders.
  wxTreeItemId Insert(const CAttractorRef& a, int rootIndex = -1);
  std::array<wxTreeItemId, 26> m_hCaseFolder{};

 protected:
  const std::vector<docview::ToolbarButton>& Buttons() const override { return kind_.buttons(); }
  void SetTreeImages() override;
  void OnUpdate(wxView* sender, wxObject* hint) override;

 private:
  void SelectRoot(int index);
  const ListPanelKind& kind_;
};

// The 32 x 32 thumbnail of an attractor as a bitmap (its bottom-up rows turned upright).
wxBitmap ThumbnailBitmap(const CAttractor& a);

}  // namespace attract::ui
