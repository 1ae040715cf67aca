#pragma once
// The finder's application: start-up (images, profile, template, command line, main frame, the
// start-up attractor), the About box, dropped files and the end.
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/docview.h>

#include "attract/ui/attract_document.h"
#include "docview/commands.h"

namespace attract::ui {

class CAboutDlg : public wxDialog {
 public:
  explicit CAboutDlg(wxWindow* parent);
};

class CAttractApp : public wxApp, public docview::CommandTarget, public IAttractFrameOwner {
 public:
  CAttractApp() : docview::CommandTarget(this) {}
  bool OnInit() override;
  int OnExit() override;
  // A refused allocation (std::bad_alloc, std::length_error) that leaves a command is said where the
  // computation's are, and the program goes on; anything else ends it as before.
  bool OnExceptionInMainLoop() override;
  void OnAppAbout();

  CMainFrame* mainFrame() const override { return frame_; }
  wxDocManager* docManager() const { return manager_; }
  CAttractDocument* document() const;

 private:
  CMainFrame* frame_ = nullptr;
  wxDocManager* manager_ = nullptr;
};

CAttractApp& theApp();

}  // namespace attract::ui
