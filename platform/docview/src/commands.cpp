/*
 * Command wiring and dialog data exchange. CommandTarget binds menu and update handlers on its
 * window (self_), and onCommand also records the id in ids_. addExitAndStatusBarCommands gives a
 * frame its exit and status-bar toggle commands. DataExchange keeps one closure per control,
 * linking a control id to a caller's variable by reference. exchange(true) copies controls into
 * variables; exchange(false) copies variables into controls.
 */
#include "docview/commands.h"

#include "docview/dataexchange.h"

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace docview {

void CommandTarget::onCommand(int id, std::function<void()> handler) {
  ids_.insert(id);
  self_->Bind(
      wxEVT_MENU, [h = std::move(handler)](wxCommandEvent&) { h(); }, id);
}

// Unlike onCommand, this adds nothing to ids_.
void CommandTarget::onUpdate(int id, std::function<void(wxUpdateUIEvent&)> handler) {
  self_->Bind(
      wxEVT_UPDATE_UI, [h = std::move(handler)](wxUpdateUIEvent& e) { h(e); }, id);
}

void addExitAndStatusBarCommands(CommandTarget& target, wxFrame& frame) {
  // Closed once the menu has finished its activation: closing the documents swaps the frame's menu
  // bar, and GTK must not be left finishing a keyboard activation in a menu bar without a window.
  target.onCommand(kCmdAppExit, [&frame] { frame.CallAfter([&frame] { frame.Close(); }); });
  target.onCommand(kCmdViewStatusBar, [&frame] {
    frame.GetStatusBar()->Show(!frame.GetStatusBar()->IsShown());
    // The size event makes the frame lay out its client area again after the bar appears or
    // disappears.
    frame.SendSizeEvent();
  });
  target.onUpdate(kCmdViewStatusBar, [&frame](wxUpdateUIEvent& e) { e.Check(frame.GetStatusBar()->IsShown()); });
}

// value is held by reference, so it must outlive this DataExchange. A missing control, or one of
// another type, is skipped without notice.
void DataExchange::check(int id, int& value) {
  links_.push_back([this, id, &value](bool save) {
    if (auto* c = dynamic_cast<wxCheckBox*>(owner_->FindWindow(id))) {
      if (save) value = c->GetValue() ? 1 : 0;
      else c->SetValue(value != 0);
    }
  });
}

void DataExchange::text(int id, wxString& value) {
  links_.push_back([this, id, &value](bool save) {
    wxWindow* w = owner_->FindWindow(id);
    if (auto* t = dynamic_cast<wxTextCtrl*>(w)) {
      // On load, ChangeValue is called only when the text differs. It sends no text-changed event.
      // Any other window type exchanges its label.
      if (save) value = t->GetValue();
      else if (t->GetValue() != value) t->ChangeValue(value);
    } else if (w) {
      if (save) value = w->GetLabel();
      else w->SetLabel(value);
    }
  });
}

void DataExchange::radio(std::vector<int> ids, int& index) {
  // Save leaves index unchanged when no button is checked. For ids {A, B, C} with B checked, index
  // becomes 1. On load, an index outside the list checks none.
  links_.push_back([this, ids, &index](bool save) {
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (auto* r = dynamic_cast<wxRadioButton*>(owner_->FindWindow(ids[i]))) {
        if (save && r->GetValue()) index = int(i);
        if (!save && int(i) == index) r->SetValue(true);
      }
  });
}

void DataExchange::exchange(bool save) {
  // Links run in the order they were registered.
  for (auto& l : links_) l(save);
}

}  // namespace docview
