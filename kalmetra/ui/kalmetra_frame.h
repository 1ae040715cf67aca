#pragma once
// The application, the main frame with its three toolbars, status bar and symmetry panels, the
// child frame and the About box.
#include <array>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/panel.h>

#include "docview/dataexchange.h"
#include "docview/frames.h"
#include "kalmetra/ui/core/symmetry.h"

class CKalmetraView;

// One symmetry panel (dialog 136, 137 or 138) docked as a pane.
class CSymmetryPanel : public wxPanel {
 public:
  CSymmetryPanel(wxWindow* parent, kalmetra::LatticeType type);

  kalmetra::LatticeType type() const { return type_; }
  int m_box[24] = {};  // check-box members by enable-mask bit
  wxString m_strGroup;
  int m_nShape = 0;  // triangle panel only

  kalmetra::TickSet ticks() const;
  void setTicks(kalmetra::TickSet s);
  void UpdateData(bool save) { dx_.exchange(save); }
  void EnableByMask(unsigned mask);
  void UpdateModeButtons();
  void OnUpdateLattice();
  void OnBox(int bit);
  void OnShape();
  void enableShapeRadios(bool on);
  void enableUpdate(bool on);
  void repaintPicture();
  int boxId(int bit) const { return ids_[std::size_t(bit)]; }

 private:
  void onPaint(wxPaintEvent&);
  kalmetra::LatticeType type_;
  std::array<int, 24> ids_{};
  docview::DataExchange dx_;
};

class CMainFrame : public docview::MdiParentFrame {
 public:
  explicit CMainFrame(wxDocManager* manager);

  CKalmetraView* m_pActiveView = nullptr;
  docview::ToolBar* m_wndToolBar = nullptr;
  docview::ToolBar* m_wndLatticeBar = nullptr;
  docview::ToolBar* m_wndModeBar = nullptr;
  CSymmetryPanel* m_wndTrianglePanel = nullptr;
  CSymmetryPanel* m_wndQuadPanel = nullptr;
  CSymmetryPanel* m_wndHexagonPanel = nullptr;
  kalmetra::LatticeType m_nPanelType = kalmetra::kQuad;  // the panel shown

  CSymmetryPanel* panel(int latticeType) const;
  // Shows the panel of type t in place of the other two, floating where a floating one was.
  void showPanelOf(kalmetra::LatticeType t);

  bool LoadWindowPlacement(wxRect& normal, bool& maximised);
  void SaveWindowPlacement();

 private:
  void onClose(wxCloseEvent& e);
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

class CKalmetraApp : public wxApp, public docview::CommandTarget {
 public:
  CKalmetraApp() : docview::CommandTarget(this) {}
  bool OnInit() override;
  int OnExit() override;
  void OnAppAbout();

  CMainFrame* mainFrame() const { return frame_; }
  wxDocManager* docManager() const { return manager_; }
  // "/p FILE": print FILE to FILE's name with ".pdf" and end. Set by the command line.
  wxString printFile_;

 private:
  CMainFrame* frame_ = nullptr;
  wxDocManager* manager_ = nullptr;
};

inline CKalmetraApp& theApp() { return *static_cast<CKalmetraApp*>(wxTheApp); }
inline CMainFrame* mainFrame() { return wxTheApp ? theApp().mainFrame() : nullptr; }
