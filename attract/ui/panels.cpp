/*
 * Builds the frame's tree panels. CPanel makes a panel window with a title band and close button,
 * a command toolbar and a tree, and sends tree and menu events to virtual handlers through a
 * shared pointer to itself that its destructor empties. CPanelSelect lists one item per case
 * letter and generates a new attractor of the chosen case. CPanelEx lists the attractors of one
 * document list described by a ListPanelKind, either in per-case folders or flat under the root;
 * it rebuilds or extends the tree on document hints and shows or removes the selected attractor.
 */
#include "attract/ui/panels.h"

#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include "attract/attract_doc.h"
#include "attract/res/resources.h"
#include "attract/ui/doc_access.h"

namespace attract::ui {

using namespace attract::res;

namespace {

int hintBits(wxObject* hint) {
  // Any other object, or no hint, counts as 0, which OnUpdate takes as a full reload.
  auto* h = dynamic_cast<HintObject*>(hint);
  return h ? h->bits : 0;
}

// Texts of the Attractors panel's case items (the "\" item's text is written as it stands).
wxString caseTreeText(char letter) {
  if (letter == '\\') return "Case \\ (D:4) M:18";
  wxString t = wxString::FromUTF8(caseMenuText(letter));
  // Strips the menu text's mnemonic markers.
  t.Replace("&", "");
  return t;
}

// A folder's title and the inclusive range of case letters it lists.
struct FolderDef {
  const char* title;
  char first, last;
};
// The folders in tree order; "ODE Attractors" holds the two folders after it.
const FolderDef kFolders[] = {{"2D Attractors", 'E', 'H'}, {"3D Attractors", 'I', 'L'}, {"4D Attractors", 'M', 'P'},
                              {"3D Attractors", 'Q', 'T'}, {"4D Attractors", 'U', 'X'}, {"Special", 'Y', '^'}};

// A folder item: closed, or open while expanded.
wxTreeItemId AppendFolder(wxTreeCtrl* t, wxTreeItemId parent, const wxString& text) {
  // The closed icon by default; the expanded state gets the open icon.
  const wxTreeItemId folder = t->AppendItem(parent, text, kImageClosedFolder, kImageClosedFolder);
  t->SetItemImage(folder, kImageOpenFolder, wxTreeItemIcon_Expanded);
  return folder;
}

}  // namespace

wxBitmap ThumbnailBitmap(const CAttractor& a) {
  wxImage img(CAttractor::kThumbSize, CAttractor::kThumbSize);
  const auto& px = a.Thumbnail();
  unsigned char* out = img.GetData();
  for (int y = 0; y < CAttractor::kThumbSize; ++y) {
    // Source rows are stored bottom-up: with kThumbSize 4, output row 0 copies source row 3. Each
    // row holds kThumbSize*3 RGB bytes.
    const int row = CAttractor::kThumbSize - 1 - y;  // bottom-up rows
    for (int x = 0; x < CAttractor::kThumbSize * 3; ++x)
      out[(y * CAttractor::kThumbSize) * 3 + x] = px[std::size_t(row * CAttractor::kThumbSize * 3 + x)];
  }
  return wxBitmap(img, 24);
}

// ---------------------------------------------------------------- CPanel

CPanel::CPanel(const wxString& title, int id) : m_strTitle(title), id_(id) {}

// The window stays with its splitter (the frame destroys both); its handlers stop reaching here.
CPanel::~CPanel() { *self_ = nullptr; }

// Panels never veto a close.
bool CPanel::OnClose(bool) { return true; }

CAttractDoc* CPanel::Core() const {
  auto* d = dynamic_cast<IAttractDocAccess*>(GetDocument());
  // Null when the document does not implement the access interface.
  return d ? &d->Core() : nullptr;
}

void CPanel::Create(wxWindow* parent, docview::SdiParentFrame& frame, std::function<void()> close) {
  window_ = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(220, 100));
  window_->SetBackgroundStyle(wxBG_STYLE_SYSTEM);
  // The id is copied, so the button-text callback does not refer to the panel.
  const int panel = id_;
  m_wndCommandBar = frame.createToolBar(window_, Buttons(), panelToolImage, wxSize(16, 15),
                                        [panel](int command) { return panelButtonText(panel, command); });
  m_wndCommandBar->SetMargins(0, 0);
  // tight enough that the buttons fit the panel's width
  m_wndCommandBar->SetToolPacking(0);
  m_wndCommandBar->SetToolBorderPadding(1);
  m_wndCommandBar->Realize();
  m_wndCloseBar = frame.createToolBar(
      window_, {{kCmdPanelClose, docview::ButtonStyle::Push}}, [](int) { return closeButtonImage(); }, wxSize(12, 12));
  m_wndCloseBar->SetMargins(0, 0);

  // the title band: the title, then the close button at the right edge
  auto* band = new wxBoxSizer(wxHORIZONTAL);
  auto* title = new wxStaticText(window_, wxID_ANY, m_strTitle);
  title->SetFont(title->GetFont().Bold());
  band->Add(title, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  band->Add(m_wndCloseBar, 0, wxALIGN_CENTER_VERTICAL);

  m_wndTree = new wxTreeCtrl(window_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN);
  // Virtual: CPanelEx uses the 32-pixel list, which its thumbnails join.
  SetTreeImages();
  // The root is hidden, so folders show as top-level items.
  m_wndTree->AddRoot(wxString());

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(band, 0, wxEXPAND | wxTOP | wxBOTTOM, 2);
  sizer->Add(m_wndCommandBar, 0, wxEXPAND);
  sizer->Add(m_wndTree, 1, wxEXPAND);
  window_->SetSizer(sizer);

  // Handlers hold the shared slot, not this: once the destructor writes null there, they do
  // nothing.
  const std::shared_ptr<CPanel*> self = self_;
  m_wndTree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [self](wxTreeEvent&) {
    if (CPanel* p = *self) p->OpenSelected();
  });
  m_wndTree->Bind(wxEVT_TREE_KEY_DOWN, [self](wxTreeEvent& e) {
    if (CPanel* p = *self) p->OnTreeKey(e.GetKeyCode());
    // Skip lets the tree still handle the key.
    e.Skip();
  });
  window_->Bind(
      wxEVT_MENU, [close = std::move(close)](wxCommandEvent&) { close(); }, kCmdPanelClose);
  // Bound only for kinds that have a remove command; History has none.
  if (RemoveCommand())
    window_->Bind(
        wxEVT_MENU,
        [self](wxCommandEvent&) {
          if (CPanel* p = *self) p->Remove();
        },
        RemoveCommand());
  // the window goes with its splitter; the view may outlive it
  window_->Bind(wxEVT_DESTROY, [self](wxWindowDestroyEvent& e) {
    e.Skip();
    CPanel* p = *self;
    // Only the panel window's own destruction clears the pointers, after which OnUpdate finds no
    // tree.
    if (p && e.GetEventObject() == p->window_) {
      p->window_ = nullptr;
      p->m_wndTree = nullptr;
      p->m_wndCommandBar = p->m_wndCloseBar = nullptr;
    }
  });
}

void CPanel::SetTreeImages() { m_wndTree->AssignImageList(makeImageList(kImgCases16)); }

// ---------------------------------------------------------------- Attractors

CPanelSelect::CPanelSelect() : CPanel("Attractors", kPanelAttractors) {}

const std::vector<docview::ToolbarButton>& CPanelSelect::Buttons() const { return buttonsSelect(); }

void CPanel::AppendCaseFolders(const std::function<void(wxTreeItemId folder, char letter)>& fill) {
  wxTreeCtrl* t = m_wndTree;
  const wxTreeItemId root = t->GetRootItem();
  wxTreeItemId ode;
  for (const FolderDef& f : kFolders) {
    // The ODE folder is made just before the first folder that goes inside it.
    if (f.first == 'Q') ode = AppendFolder(t, root, "ODE Attractors");
    const wxTreeItemId folder = AppendFolder(t, f.first == 'Q' || f.first == 'U' ? ode : root, f.title);
    // Calls fill once per letter, from first to last inclusive.
    for (char c = f.first; c <= f.last; ++c) fill(folder, c);
    t->Expand(folder);
  }
  // Expanded last, after both of its subfolders exist.
  t->Expand(ode);
}

void CPanelSelect::BuildCaseTree() {
  wxTreeCtrl* t = m_wndTree;
  t->DeleteChildren(t->GetRootItem());
  wxTreeItemId first;
  AppendCaseFolders([&](wxTreeItemId folder, char c) {
    // The image index is the letter's offset from 'E'; the item data keeps the letter for
    // OpenSelected.
    const wxTreeItemId item = t->AppendItem(folder, caseTreeText(c), c - 'E', c - 'E', new CaseItemData(c));
    if (c == 'E') first = item;
  });
  // Case E starts selected.
  t->SelectItem(first);
}

void CPanelSelect::OpenSelected() {
  const wxTreeItemId sel = m_wndTree->GetSelection();
  if (!sel.IsOk()) return;
  auto* data = dynamic_cast<CaseItemData*>(m_wndTree->GetItemData(sel));
  CAttractDoc* doc = Core();
  if (!data || !doc) return;
  // A fresh attractor of the chosen case, drawn from the document's random source.
  doc->Generate(CAttractor::FromCase(data->letter, doc->Random()), kGenNew, data->letter);
}

// ---------------------------------------------------------------- Saved, Favorites, History

CPanelEx::CPanelEx(const ListPanelKind& kind) : CPanel(kind.title, kind.id), kind_(kind) {}

void CPanelEx::SetTreeImages() { m_wndTree->AssignImageList(makeImageList(kImgCases32)); }

void CPanelEx::BuildCaseFolders() {
  wxTreeCtrl* t = m_wndTree;
  t->DeleteChildren(t->GetRootItem());
  SetTreeImages();  // the thumbnails of the old items go with them
  AppendCaseFolders([&](wxTreeItemId folder, char c) {
    // One folder per letter, stored at index letter - 'E', where Insert looks it up.
    m_hCaseFolder[std::size_t(c - 'E')] = AppendFolder(t, folder, wxString("Case ") + c);
  });
}

wxTreeItemId CPanelEx::Insert(const CAttractorRef& a, int rootIndex) {
  // Attractors without a code or a case letter are not listed; the default id returned is not Ok.
  if (!a || !a->HasCode() || !IsCaseLetter(a->CaseLetter())) return {};
  wxImageList* images = m_wndTree->GetImageList();
  // Each insert adds its thumbnail to the image list, which grows until the next reset.
  const int image = images ? images->Add(ThumbnailBitmap(*a)) : -1;
  const wxString text = wxString::FromUTF8(a->Code());
  const wxTreeItemId folder = m_hCaseFolder[std::size_t(a->CaseLetter() - 'E')];
  // History never fills m_hCaseFolder, so its items go under the root.
  if (folder.IsOk()) {
    const wxTreeItemId item = m_wndTree->AppendItem(folder, text, image, image, new AttractorItemData(a));
    m_wndTree->Expand(folder);
    return item;
  }
  const wxTreeItemId root = m_wndTree->GetRootItem();
  // A negative or out-of-range index appends at the end.
  if (rootIndex >= 0 && std::size_t(rootIndex) < m_wndTree->GetChildrenCount(root, false))
    return m_wndTree->InsertItem(root, std::size_t(rootIndex), text, image, image, new AttractorItemData(a));
  return m_wndTree->AppendItem(root, text, image, image, new AttractorItemData(a));
}

void CPanelEx::OnUpdate(wxView*, wxObject* hint) {
  CAttractDoc* d = Core();
  if (!m_wndTree || !d) return;
  const int bits = hintBits(hint);
  const CAttractorList& list = kind_.list(*d);
  // Checks run in order (added, moved, reload), so a hint carrying several bits takes only the
  // first match.
  if (bits & kind_.addedHint) {
    // Saved and Favorites grow at the end, History at its head
    if (!list.IsEmpty()) {
      // For Saved and Favorites the new entry is the last; for History it is the first, inserted
      // at root index 0 and then selected.
      if (kind_.caseFolders) Insert(list.GetAt(list.GetCount() - 1));
      else Insert(list.GetAt(0), 0);
    }
    if (!kind_.caseFolders) SelectRoot(0);
  } else if (kind_.movedHint && (bits & kind_.movedHint)) {
    // Selects History's current position.
    SelectRoot(d->HistoryPos());
  } else if (bits == 0 || (bits & kind_.reloadedHint)) {
    if (kind_.caseFolders) {
      BuildCaseFolders();
    } else {
      m_wndTree->DeleteChildren(m_wndTree->GetRootItem());
      SetTreeImages();
    }
    for (const CAttractorRef& a : list) Insert(a);
    if (!kind_.caseFolders) SelectRoot(d->HistoryPos());
  }
}

void CPanelEx::OpenSelected() {
  const wxTreeItemId sel = m_wndTree->GetSelection();
  if (!sel.IsOk()) return;
  auto* data = dynamic_cast<AttractorItemData*>(m_wndTree->GetItemData(sel));
  CAttractDoc* doc = Core();
  if (!data || !doc) return;
  const CAttractorRef a = data->ref;  // the item may be rebuilt while the attractor is shown
  doc->Generate(a, kGenShow, 0);
}

// Removes the selected item's attractor from the list and the tree.
void CPanelEx::Remove() {
  CAttractDoc* d = Core();
  // Kinds without a remove command, such as History, never remove.
  if (!kind_.removeCommand || !d) return;
  const wxTreeItemId sel = m_wndTree->GetSelection();
  if (!sel.IsOk()) return;
  auto* data = dynamic_cast<AttractorItemData*>(m_wndTree->GetItemData(sel));
  if (!data) return;
  // Removed from the document's list by pointer, then from the tree.
  kind_.list(*d).Remove(data->ref.get());
  m_wndTree->Delete(sel);
  // Only Saved marks the document modified.
  if (kind_.removalModifies) d->SetModifiedFlag(true);
}

void CPanelEx::OnTreeKey(int key) {
  if (key == WXK_DELETE) Remove();
}

void CPanelEx::SelectRoot(int index) {
  const wxTreeItemId root = m_wndTree->GetRootItem();
  wxTreeItemIdValue cookie;
  wxTreeItemId item = m_wndTree->GetFirstChild(root, cookie);
  // Walks index siblings; an index past the end leaves the selection unchanged.
  for (int i = 0; item.IsOk() && i < index; ++i) item = m_wndTree->GetNextChild(root, cookie);
  if (item.IsOk()) m_wndTree->SelectItem(item);
}

const ListPanelKind& savedPanelKind() {
  // Saved: added and reloaded hints, no moved hint, case folders, its own remove command, and
  // removal marks the document modified.
  static const ListPanelKind k{"Saved Attractors",
                               kPanelSaved,
                               [](CAttractDoc& d) -> CAttractorList& { return d.Saved(); },
                               kHintSavedAdded,
                               kHintSavedReloaded,
                               0,
                               true,
                               kCmdRemoveSaved,
                               true,
                               buttonsSaved};
  return k;
}

const ListPanelKind& favoritesPanelKind() {
  // Favorites: shaped like Saved, but removal leaves the modified flag alone.
  static const ListPanelKind k{"Favorites",
                               kPanelFavorites,
                               [](CAttractDoc& d) -> CAttractorList& { return d.Favorites(); },
                               kHintFavoritesAdded,
                               kHintFavoritesReloaded,
                               0,
                               true,
                               kCmdRemoveFavorite,
                               false,
                               buttonsFavorites};
  return k;
}

const ListPanelKind& historyPanelKind() {
  // History: a flat list with a moved hint and no remove command.
  static const ListPanelKind k{"History",
                               kPanelHistory,
                               [](CAttractDoc& d) -> CAttractorList& { return d.History(); },
                               kHintHistoryAdded,
                               kHintHistoryReloaded,
                               kHintHistoryMoved,
                               false,
                               0,
                               false,
                               buttonsHistory};
  return k;
}

}  // namespace attract::ui
