#pragma once
// A toolbar over wxAuiToolBar: image buttons, check buttons and check groups that toggle before
// their command arrives, and the state calls the programs use (check or query a button by command,
// the command at a slot, give a slot another command).
#include <functional>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/bmpbndl.h>

#include "docview/resources.h"

namespace docview {

enum class ButtonStyle { Push, Check, Group };  // Group: consecutive Group buttons form one check group

struct ToolbarButton {
  int id = kSeparator;  // kSeparator: a gap
  ButtonStyle style = ButtonStyle::Push;
};

// A button's image for every scale of the screen (a plain wxBitmap is one at 1x).
using ImageSource = std::function<wxBitmapBundle(int id)>;

// An image the program draws itself, `size` pixels at 1x: a screen at 2x (or 3x) gets one drawn for
// its own pixels, `draw(2)` of twice the size, never an enlargement of the small one.
wxBitmapBundle drawnImage(wxSize size, std::function<wxBitmap(int scale)> draw);

class ToolBar : public wxAuiToolBar {
 public:
  ToolBar(wxWindow* parent, int id, const std::vector<ToolbarButton>& buttons, const ImageSource& images,
          const StringTable& strings);

  bool isChecked(int command) const;         // false when no button has that command
  bool check(int command, bool on);          // false when no button has that command
  int commandAt(int slot) const;             // slot counts buttons and separators; -1 outside
  void setCommandAt(int slot, int command);  // the old command's state and text go with it
  int slotOf(int command) const;
  int barId() const { return barId_; }  // the resource number the bar was made from

 private:
  int barId_;
  const StringTable& strings_;
  void onMotion(wxMouseEvent& e);
  void endPrompt();  // the status bar's text before the prompt comes back
};

}  // namespace docview
