#pragma once
// Resource tables a program declares as C++ data: menus, accelerators, toolbars, the string table
// and dialog templates in dialog units. The builders turn them into wx objects.
#include <map>
#include <string>
#include <vector>

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/window.h>

namespace docview {

constexpr int kSeparator = 0;

struct MenuItem {
  int id = kSeparator;  // kSeparator draws a line
  std::string text;     // UTF-8, "\t" before the accelerator text
  bool check = false;   // shows a check mark when its update handler checks it
};
struct Popup {
  std::string title;
  std::vector<MenuItem> items;
};
using MenuDef = std::vector<Popup>;

struct Accel {
  int flags;  // wxACCEL_CTRL, wxACCEL_SHIFT, wxACCEL_ALT, wxACCEL_NORMAL
  int key;
  int id;
};

// Command texts: the status-bar prompt before "\n", the tooltip after it.
class StringTable {
 public:
  StringTable() = default;
  StringTable(std::map<int, std::string> texts) : texts_(std::move(texts)) {}
  wxString text(int id) const;
  wxString prompt(int id) const;
  wxString tooltip(int id) const;
  bool has(int id) const { return texts_.count(id) != 0; }

 private:
  std::map<int, std::string> texts_;
};

// wx menus take identifiers below 0x7FFF only: larger command identifiers are shifted into that
// range for the menu and shifted back by the frame before the command is routed.
int menuId(int command, bool routeBack = true);
int commandOfMenuId(int menuId);  // the command, or menuId itself when it was not shifted

wxMenuBar* buildMenuBar(const MenuDef& def, const StringTable& strings);
wxAcceleratorTable buildAccelerators(const std::vector<Accel>& accels);

// Dialog templates in dialog units; base units 6 x 13 pixels (a dialog unit is a quarter of the
// average character width and an eighth of its height).
constexpr int kBaseUnitX = 6, kBaseUnitY = 13;
inline int duToPxX(int du) { return (du * kBaseUnitX + 2) / 4; }
inline int duToPxY(int du) { return (du * kBaseUnitY + 4) / 8; }

// DropList: a read-only choice, its items in `text` one per line. GroupBox: a frame with a title.
// OwnerDraw: a plain window the program paints (a colour swatch).
enum class ControlKind {
  Static,
  CheckBox,
  Radio,
  Edit,
  ReadOnlyEdit,
  Button,
  DefaultButton,
  Line,
  DropList,
  GroupBox,
  OwnerDraw
};

struct Control {
  ControlKind kind;
  int id;
  std::string text;
  int x, y, w, h;         // dialog units
  bool disabled = false;  // initially disabled
  bool groupStart = false;
};

struct DialogTemplate {
  std::string caption;
  int w = 0, h = 0;  // dialog units
  std::vector<Control> controls;
  wxSize pixelSize() const { return {duToPxX(w), duToPxY(h)}; }
};

// Creates the controls on parent at their pixel places (ids as given), grown where GTK or their
// text needs more room; returns the rectangle the controls cover.
wxRect createControls(wxWindow* parent, const DialogTemplate& t);

}  // namespace docview
