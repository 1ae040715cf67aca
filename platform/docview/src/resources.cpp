#include "docview/resources.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "docview/frames.h"

namespace docview {

wxString StringTable::text(int id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? wxString() : wxString::FromUTF8(it->second);
}

wxString StringTable::prompt(int id) const { return text(id).BeforeFirst('\n'); }

wxString StringTable::tooltip(int id) const {
  const wxString t = text(id);
  return t.Find('\n') == wxNOT_FOUND ? wxString() : t.AfterFirst('\n');
}

namespace {
std::map<int, int>& shifted() {
  static std::map<int, int> m;
  return m;
}
}  // namespace

int menuId(int command, bool routeBack) {
  if (command < 0x7FFF) return command;
  const int id = command - 0x7FFF;
  if (routeBack) shifted()[id] = command;
  return id;
}

int commandOfMenuId(int id) {
  auto it = shifted().find(id);
  return it == shifted().end() ? id : it->second;
}

wxMenuBar* buildMenuBar(const MenuDef& def, const StringTable& strings) {
  auto* bar = new wxMenuBar;
  for (const Popup& p : def) {
    auto* menu = new wxMenu;
    for (const MenuItem& item : p.items) {
      if (item.id == kSeparator) menu->AppendSeparator();
      // the recent-file entries keep their shifted ids: the manager numbers them from there
      else if (item.id == kCmdMruFirst) menu->Append(menuId(item.id, false), wxString::FromUTF8(item.text));
      else if (item.check) menu->AppendCheckItem(menuId(item.id), wxString::FromUTF8(item.text), strings.prompt(item.id));
      else menu->Append(menuId(item.id), wxString::FromUTF8(item.text), strings.prompt(item.id));
    }
    bar->Append(menu, wxString::FromUTF8(p.title));
  }
  return bar;
}

wxAcceleratorTable buildAccelerators(const std::vector<Accel>& accels) {
  std::vector<wxAcceleratorEntry> entries;
  for (const Accel& a : accels) entries.emplace_back(a.flags, a.key, a.id);
  return wxAcceleratorTable(int(entries.size()), entries.data());
}

void createControls(wxWindow* parent, const DialogTemplate& t) {
  for (const Control& c : t.controls) {
    const wxPoint pos(duToPxX(c.x), duToPxY(c.y));
    const wxSize size(duToPxX(c.w), duToPxY(c.h));
    const wxString text = wxString::FromUTF8(c.text);
    wxWindow* w = nullptr;
    switch (c.kind) {
      case ControlKind::Static: w = new wxStaticText(parent, c.id, text, pos, size); break;
      case ControlKind::CheckBox: w = new wxCheckBox(parent, c.id, text, pos, size); break;
      case ControlKind::Radio:
        w = new wxRadioButton(parent, c.id, text, pos, size, c.groupStart ? wxRB_GROUP : 0);
        break;
      case ControlKind::Edit: w = new wxTextCtrl(parent, c.id, text, pos, size); break;
      case ControlKind::ReadOnlyEdit: w = new wxTextCtrl(parent, c.id, text, pos, size, wxTE_READONLY); break;
      case ControlKind::Button: w = new wxButton(parent, c.id, text, pos, size); break;
      case ControlKind::DefaultButton: {
        auto* b = new wxButton(parent, c.id, text, pos, size);
        b->SetDefault();
        w = b;
        break;
      }
      case ControlKind::Line: w = new wxStaticLine(parent, c.id, pos, size); break;
      case ControlKind::DropList: {
        wxArrayString items = wxSplit(text, '\n', 0);
        w = new wxChoice(parent, c.id, pos, size, items);
        break;
      }
      case ControlKind::GroupBox: w = new wxStaticBox(parent, c.id, text, pos, size); break;
      case ControlKind::OwnerDraw: w = new wxWindow(parent, c.id, pos, size, wxBORDER_SIMPLE); break;
    }
    if (w && c.disabled) w->Disable();
  }
}

}  // namespace docview
