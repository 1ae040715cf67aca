#include "docview/resources.h"

#include "docview/commands.h"

#include <algorithm>
#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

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
      else if (item.check)
        menu->AppendCheckItem(menuId(item.id), wxString::FromUTF8(item.text), strings.prompt(item.id));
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

namespace {

// Check boxes and radio buttons whose disabled state shows: GTK's own theme draws an unticked
// disabled box almost like an enabled one.
constexpr const char* kGreyWhenDisabled =
    "check:disabled:not(:checked), radio:disabled:not(:checked) {"
    " background-image: image(#d3d0cd); border-color: #aaa49e; }";

class CheckBox : public wxCheckBox {
 public:
  CheckBox(wxWindow* parent, int id, const wxString& text, wxPoint pos, wxSize size)
      : wxCheckBox(parent, id, text, pos, size) {
    GTKApplyCssStyle(kGreyWhenDisabled);
  }
};

class RadioButton : public wxRadioButton {
 public:
  RadioButton(wxWindow* parent, int id, const wxString& text, wxPoint pos, wxSize size, long style)
      : wxRadioButton(parent, id, text, pos, size, style) {
    GTKApplyCssStyle(kGreyWhenDisabled);
  }
};

// How far a text starting at r may reach to the right: to the next control beside it on its row,
// or to the edge of the template.
int roomRightOf(const wxRect& r, const std::vector<wxRect>& others, int edge) {
  int right = edge;
  for (const wxRect& o : others)
    if (o.x > r.x && o.y < r.GetBottom() && o.GetBottom() > r.y) right = std::min(right, o.x - 1);
  return std::max(right - r.x, r.width);
}

}  // namespace

wxRect createControls(wxWindow* parent, const DialogTemplate& t) {
  std::vector<std::pair<wxWindow*, const Control*>> made;
  std::vector<wxRect> places;
  for (const Control& c : t.controls) {
    const wxPoint pos(duToPxX(c.x), duToPxY(c.y));
    const wxSize size(duToPxX(c.w), duToPxY(c.h));
    const wxString text = wxString::FromUTF8(c.text);
    wxWindow* w = nullptr;
    switch (c.kind) {
      case ControlKind::Static: w = new wxStaticText(parent, c.id, text, pos, size); break;
      case ControlKind::CheckBox: w = new CheckBox(parent, c.id, text, pos, size); break;
      case ControlKind::Radio: w = new RadioButton(parent, c.id, text, pos, size, c.groupStart ? wxRB_GROUP : 0); break;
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
    if (!w) continue;
    if (c.disabled) w->Disable();
    made.emplace_back(w, &c);
    places.emplace_back(pos, size);
  }
  // Dialog units are sized for a smaller font and smaller check marks than GTK's: a check box or
  // radio button below GTK's minimum size is refused (with warnings on standard error), and a text
  // wider than its place is cut off. Those grow to their best size with the font in use: boxes
  // about their centre, so the mark stays where the template puts it, texts to the right and down.
  wxRect extent;
  for (std::size_t i = 0; i < made.size(); ++i) {
    auto [w, c] = made[i];
    wxRect r = places[i];
    const wxSize best = w->GetBestSize();
    switch (c->kind) {
      case ControlKind::CheckBox:
      case ControlKind::Radio:
        if (best.y > r.height) r.y -= (best.y - r.height) / 2, r.height = best.y;
        if (best.x > r.width) {
          if (c->text.empty()) r.x -= (best.x - r.width) / 2;
          r.width = best.x;
        }
        break;
      case ControlKind::Static:
        if (best.x > r.width) {
          std::vector<wxRect> others;
          for (const wxRect& o : places)
            if (o != places[i]) others.push_back(o);
          r.width = std::min(best.x, roomRightOf(r, others, duToPxX(t.w)));
        }
        r.height = std::max(r.height, best.y);
        break;
      default: break;
    }
    if (r != places[i]) w->SetSize(r);
    extent = extent.IsEmpty() ? r : extent.Union(r);
  }
  return extent;
}

}  // namespace docview
