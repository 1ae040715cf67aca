/*
 * Builds a wxAUI toolbar from a list of buttons, taking tooltips and status-bar prompts from a
 * string table, and supplies button images drawn separately for each whole screen scale. The bar
 * sends the hovered button's prompt to its top-level frame and clears it when the pointer leaves,
 * or when a click ends with the pointer off the bar. State calls check, read and reassign buttons
 * by command identifier or by slot index.
 */
#include "docview/toolbar.h"

#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace docview {

namespace {

// Draws each whole scale k at most once through draw_ and caches the result in drawn_. Any other
// requested size is served by rescaling that picture with nearest-neighbour sampling, so its
// pixels stay sharp.
class DrawnImage : public wxBitmapBundleImpl {
 public:
  DrawnImage(wxSize size, std::function<wxBitmap(int)> draw) : size_(size), draw_(std::move(draw)) {}
  wxSize GetDefaultSize() const override { return size_; }
  // whole scales only: a fractional one takes the next larger picture, which wx shrinks
  wxSize GetPreferredBitmapSizeAtScale(double scale) const override { return size_ * scaleFor(scale); }
  wxBitmap GetBitmap(const wxSize& size) override {
    // k is the width ratio rounded up, at least 1. With a 16-pixel default, a request 32 wide
    // gives (32 + 15) / 16 = 2, and so does a request 24 wide, whose 32-pixel picture is then
    // shrunk to 24.
    const int k = std::max(1, (size.x + size_.x - 1) / std::max(1, size_.x));
    auto it = drawn_.find(k);
    if (it == drawn_.end()) it = drawn_.emplace(k, draw_(k)).first;
    if (it->second.GetSize() == size) return it->second;
    wxImage image = it->second.ConvertToImage();
    return wxBitmap(image.Rescale(size.x, size.y, wxIMAGE_QUALITY_NEAREST));
  }

 private:
  // Rounding just above a whole scale still counts as that scale: 2.004 gives ceil(1.994) = 2,
  // while 1.5 gives 2 and 1.0 gives 1.
  static int scaleFor(double scale) { return std::max(1, int(std::ceil(scale - 0.01))); }
  wxSize size_;
  std::function<wxBitmap(int)> draw_;
  std::map<int, wxBitmap> drawn_;
};

}  // namespace

wxBitmapBundle drawnImage(wxSize size, std::function<wxBitmap(int scale)> draw) {
  return wxBitmapBundle::FromImpl(new DrawnImage(size, std::move(draw)));
}

ToolBar::ToolBar(wxWindow* parent, int id, const std::vector<ToolbarButton>& buttons, const ImageSource& images,
                 const StringTable& strings)
    // the bar's window takes no command identifier: the frame's update rule greys identifiers that
    // nothing handles, and the window carrying one would be disabled whole
    : wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER),
      barId_(id),
      strings_(strings) {
  SetToolBitmapSize(wxSize(16, 15));
  for (const ToolbarButton& b : buttons) {
    if (b.id == kSeparator) {
      AddSeparator();
      continue;
    }
    const wxItemKind kind = b.style == ButtonStyle::Check   ? wxITEM_CHECK
                            : b.style == ButtonStyle::Group ? wxITEM_RADIO
                                                            : wxITEM_NORMAL;
    // Each tool takes its image from images by command identifier, has no label, and gets the
    // string table's tooltip and prompt.
    AddTool(b.id, wxString(), images(b.id), wxNullBitmap, kind, strings.tooltip(b.id), strings.prompt(b.id), nullptr);
  }
  Realize();
  Bind(wxEVT_MOTION, &ToolBar::onMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
    endPrompt();
    e.Skip();
  });
  // A button's command may hold a modal dialog (Print) while the pointer leaves the bar; the leaving
  // goes to the dialog, so once the command is over the prompt goes unless the pointer is back.
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    wxAuiToolBar::OnLeftUp(e);
    if (!IsBeingDeleted() && !GetScreenRect().Contains(wxGetMousePosition())) endPrompt();
  });
}

void ToolBar::endPrompt() {
  if (auto* f = dynamic_cast<wxFrame*>(wxGetTopLevelParent(this))) f->DoGiveHelp(wxString(), false);
}

void ToolBar::onMotion(wxMouseEvent& e) {
  e.Skip();
  auto* f = dynamic_cast<wxFrame*>(wxGetTopLevelParent(this));
  if (!f) return;
  wxAuiToolBarItem* item = FindToolByPosition(e.GetX(), e.GetY());
  // Only a real button sends a prompt; over a separator or empty bar area, the shown prompt stays
  // until the pointer leaves.
  if (item && item->GetKind() != wxITEM_SEPARATOR) f->DoGiveHelp(strings_.prompt(item->GetId()), true);
}

bool ToolBar::isChecked(int command) const {
  const wxAuiToolBarItem* item = const_cast<ToolBar*>(this)->FindTool(command);
  return item && (item->GetState() & wxAUI_BUTTON_STATE_CHECKED);
}

bool ToolBar::check(int command, bool on) {
  wxAuiToolBarItem* item = FindTool(command);
  if (!item) return false;
  int state = item->GetState();
  state = on ? (state | wxAUI_BUTTON_STATE_CHECKED) : (state & ~wxAUI_BUTTON_STATE_CHECKED);
  item->SetState(state);
  Refresh(false);
  return true;
}

int ToolBar::commandAt(int slot) const {
  if (slot < 0 || slot >= int(GetToolCount())) return -1;
  const wxAuiToolBarItem* item = const_cast<ToolBar*>(this)->FindToolByIndex(slot);
  return item->GetKind() == wxITEM_SEPARATOR ? kSeparator : item->GetId();
}

int ToolBar::slotOf(int command) const { return GetToolIndex(command); }

void ToolBar::setCommandAt(int slot, int command) {
  if (slot < 0 || slot >= int(GetToolCount())) return;
  wxAuiToolBarItem* item = FindToolByIndex(slot);
  // The slot is reassigned in place, keeping its position, image and kind; only the identifier and
  // both help texts change, so check and isChecked then answer to the new command.
  if (item->GetId() == command) return;
  item->SetId(command);
  item->SetShortHelp(strings_.tooltip(command));
  item->SetLongHelp(strings_.prompt(command));
  Refresh(false);
}

}  // namespace docview
