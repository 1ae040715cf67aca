#pragma once
// The application: the document template, the main frame with its menus and recent files, the
// command line, and the keys GTK's menus do not fire.
#include <wx/app.h>

#include "docview/frames.h"

namespace drovani2 {

class CMainFrame;

class CDrovani2App : public wxApp, public docview::CommandTarget {
 public:
  CDrovani2App() : docview::CommandTarget(this) {}
  bool OnInit() override;
  int OnExit() override;
  int FilterEvent(wxEvent& event) override;
  void OnAppAbout();

  CMainFrame* mainFrame() const { return frame_; }
  wxDocManager* docManager() const { return manager_; }

 private:
  CMainFrame* frame_ = nullptr;
  wxDocManager* manager_ = nullptr;
};

inline CDrovani2App& theApp() { return *static_cast<CDrovani2App*>(wxTheApp); }

}  // namespace drovani2
