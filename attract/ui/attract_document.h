#pragma once
// The finder's document in the document/view layer: it owns the engine's document, runs the
// document's commands on it and is the engine's host (status panes, the configuration box,
// message boxes, view hints, wait cursor, Escape).
#include <filesystem>
#include <memory>

#include "attract/attract_doc.h"
#include "attract/ui/key_taps.h"
#include "attract/ui/view_types.h"
#include "docview/document.h"
#include "errors/error.h"

namespace attract::ui {

class CMainFrame;

// What the document needs of the application that makes it: the main frame its views and panels
// live in. The application implements it; the document finds it through wxTheApp.
class IAttractFrameOwner {
 public:
  virtual ~IAttractFrameOwner() = default;
  virtual CMainFrame* mainFrame() const = 0;
};

class CAttractDocument : public docview::Document, public IAttractHost, public IAttractDocAccess {
  wxDECLARE_DYNAMIC_CLASS(CAttractDocument);

 public:
  CAttractDocument();
  ~CAttractDocument() override;

  CAttractDoc& Core() override { return *core_; }

  // Where the configuration file is: beside the program (or in the user's configuration folder
  // when that is not writable); tests point it elsewhere before start-up.
  static std::filesystem::path ConfigPath();
  static void SetConfigPath(std::filesystem::path path);

  bool OnCreate(const wxString& path, long flags) override;
  bool OnNewDocument() override;
  bool SaveAs() override;
  bool OnOpenDocument(const wxString& file) override;

  // Files go through the engine's own XML reader and writer (DoOpenDocument, DoSaveDocument).
  std::vector<std::uint8_t> storeFile() const override { return {}; }
  void loadFile(const std::vector<std::uint8_t>&) override { throw figures::Error("Unexpected file format."); }

  // IAttractHost
  void SetStatusText(int pane, const std::string& text) override;
  void ShowCode(const CAttractor& attractor) override;
  void ShowSavedPanel() override;
  using wxDocument::UpdateAllViews;
  void UpdateAllViews(int hint) override;
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon, bool overMainWindow) override;
  bool CancelRequested() override;
  void SetBusy(bool busy) override;
  void ModifiedChanged(bool modified) override;

 protected:
  bool DoSaveDocument(const wxString& file) override;
  bool DoOpenDocument(const wxString& file) override;

 private:
  void bindCommands();
  void updateTitle();
  CMainFrame* frame() const;

  std::unique_ptr<CAttractDoc> core_;
  int busy_ = 0;
  KeyTapWatcher escape_;
};

}  // namespace attract::ui
