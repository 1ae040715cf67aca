#pragma once
// The main frame with its three toolbars, status bar and symmetry panels, the child frame and the
// About box.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <wx/dialog.h>
#include <wx/panel.h>

#include "docview/dataexchange.h"
#include "docview/frames.h"
#include "kalmetra/ui/core/lattice_change.h"
#include "kalmetra/ui/core/symmetry.h"

namespace kalmetra {

class CKalmetraView;

// What the symmetry panels ask of the active pattern; the active view answers.
class CPanelClient {
 public:
  virtual const kalmetra::Cell& workCell() const = 0;  // the cell the panels picture
  virtual void ClassifyGroup() = 0;
  virtual int generators() const = 0;
  // The panel's "Aktualizuj mřížku" button.
  virtual void OnUpdateLattice(kalmetra::LatticeType t) = 0;

 protected:
  ~CPanelClient() = default;
};

// One symmetry panel (dialog 136, 137 or 138) docked as a pane.
class CSymmetryPanel : public wxPanel {
 public:
  CSymmetryPanel(wxWindow* parent, kalmetra::LatticeType type);

  kalmetra::LatticeType type() const { return type_; }
  int m_box[24] = {};  // check-box members by enable-mask bit
  const wxString& groupText() const { return m_strGroup; }
  int shape() const { return m_nShape; }  // triangle panel only

  // Shows a group's name in the field ("" for none) with every member of the panel.
  void showGroup(std::string_view name);
  // Reloads the panel with its lattice's defaults.
  void reload(const kalmetra::PanelReload& r);
  kalmetra::TickSet ticks() const;
  void setTicks(kalmetra::TickSet s);
  void UpdateData(bool save) { dx_.exchange(save); }
  void EnableByMask(unsigned mask);
  void OnUpdateLattice();
  void OnBox(int bit);
  void OnShape();
  void enableShapeRadios(bool on);
  void enableUpdate(bool on);
  void repaintPicture();
  int boxId(int bit) const { return ids_[std::size_t(bit)]; }

 private:
  void onPaint(wxPaintEvent&);
  wxString m_strGroup;
  int m_nShape = 0;
  kalmetra::LatticeType type_;
  std::array<int, 24> ids_{};
  docview::DataExchange dx_;
};

class CMainFrame : public docview::MdiParentFrame {
 public:
  explicit CMainFrame(wxDocManager* manager);

  CKalmetraView* m_pActiveView = nullptr;
  CPanelClient* m_pPanelClient = nullptr;  // the active view, as the panels see it
  docview::ToolBar* m_wndToolBar = nullptr;
  docview::ToolBar* m_wndLatticeBar = nullptr;
  docview::ToolBar* m_wndModeBar = nullptr;
  kalmetra::LatticeType m_nPanelType = kalmetra::kQuad;  // the panel shown

  // The symmetry panel of a lattice type; null for a code no lattice has.
  CSymmetryPanel* panel(int latticeType) const;
  // Shows the panel of type t in place of the others, floating where a floating one was.
  void showPanelOf(kalmetra::LatticeType t);

  // Shows what a lattice command of type t changed: its panel reloaded where the change reloads
  // it, the mode bar's commands and the mode in force, and t's lattice button alone checked.
  void show(const kalmetra::LatticeChange& c, kalmetra::LatticeType t);
  // The mode in force pressed on the mode bar, whatever its button is called now, and no other.
  void showEditMode(int mode);
  // The lattice and mode toolbars' buttons as a document's tool-state word has them.
  void showToolState(std::uint32_t word);
  // The motif button: checked while the pattern has a motif.
  void showMotif(bool on);

  bool LoadWindowPlacement(wxRect& normal, bool& maximised);
  void SaveWindowPlacement();

 private:
  void onClose(wxCloseEvent& e);
  std::vector<CSymmetryPanel*> m_panels;  // one per lattice type, in the lattices' order
};

class CChildFrame : public docview::MdiChildFrame {
 public:
  CChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent, const wxString& title)
      : docview::MdiChildFrame(doc, view, parent, title) {}
};

class CAboutDialog : public wxDialog {
 public:
  explicit CAboutDialog(wxWindow* parent);
};

// The application's main frame; null before it exists and after it is gone.
CMainFrame* mainFrame();

}  // namespace kalmetra
