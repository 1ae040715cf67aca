#pragma once
// What the document needs from the program around it. The GUI implements it with its frame
// (status bar, configuration combo box, message boxes, Escape key); tests record the calls.

#include <string>

namespace attract {

class CAttractor;

enum class MessageIcon { Error, Exclamation, Information };

class IAttractHost {
 public:
  virtual ~IAttractHost() = default;
  // Text of a status-bar pane: 0 messages and progress, 1 case, 2 points, 3 exponent and
  // dimension, 4 start point.
  virtual void SetStatusText(int pane, const std::string& text) {}
  // The configuration combo box shows the attractor's code and selects its sequence position.
  virtual void ShowCode(const CAttractor& attractor) {}
  virtual void ShowSavedPanel() {}
  // View hints (one bit per event, see attract_doc.h).
  virtual void UpdateAllViews(int hint) {}
  // A message box; `overMainWindow` false for the file errors, which have no owner window.
  virtual void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon, bool overMainWindow) {}
  // Polled during a computation: true while Escape is held down.
  virtual bool CancelRequested() { return false; }
  // Wait cursor on or off.
  virtual void SetBusy(bool busy) {}
  virtual void ModifiedChanged(bool modified) {}
};

}  // namespace attract
