#pragma once
// The finder's application: start-up (images, profile, template, command line, main frame, the
// start-up attractor), the About box, dropped files and the end.
#include <filesystem>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/docview.h>

#include "docview/commands.h"

namespace attract::ui {

class CMainFrame;
class CAttractDocument;

class CAboutDlg : public wxDialog {
 public:
  explicit CAboutDlg(wxWindow* parent);
};

class CAttractApp : public wxApp, public docview::CommandTarget {
 public:
  CAttractApp() : docview::CommandTarget(this) {}
  bool OnInit() override;
  int OnExit() override;
  void OnAppAbout();

  CMainFrame* mainFrame() const { return frame_; }
  wxDocManager* docManager() const { return manager_; }
  CAttractDocument* document() const;

  // Where the configuration file is: beside the program (or in the user's configuration folder
  // when that is not writable); tests point it elsewhere before start-up.
  static std::filesystem::path ConfigPath();
  static void SetConfigPath(std::filesystem::path path);

 private:
  CMainFrame* frame_ = nullptr;
  wxDocManager* manager_ = nullptr;
};

CAttractApp& theApp();

}  // namespace attract::ui
