#pragma once
// The application: the document template, the menus, the command line and the About box.
#include <wx/app.h>

#include "docview/frames.h"
#include "kalmetra/ui/kalmetra_frame.h"

namespace kalmetra {

class CKalmetraApp : public wxApp, public docview::CommandTarget {
 public:
  CKalmetraApp();
  bool OnInit() override;
  int OnExit() override;
  void OnAppAbout();

  CMainFrame* mainFrame() const { return frame_; }
  wxDocManager* docManager() const { return manager_; }

 private:
  CMainFrame* frame_ = nullptr;
  wxDocManager* manager_ = nullptr;
};

inline CKalmetraApp& theApp() { return *static_cast<CKalmetraApp*>(wxTheApp); }

}  // namespace kalmetra
