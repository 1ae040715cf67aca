#pragma once
// Dialog data exchange: members bound to controls by identifier, copied either way at once.
#include <functional>
#include <vector>

#include <wx/string.h>
#include <wx/window.h>

namespace docview {

class DataExchange {
 public:
  explicit DataExchange(wxWindow* owner) : owner_(owner) {}
  void check(int id, int& value);                // check box, 0 or 1
  void text(int id, wxString& value);            // edit or static text
  void radio(std::vector<int> ids, int& index);  // radio group, index into ids
  // save true: controls -> members; false: members -> controls.
  void exchange(bool save);

 private:
  wxWindow* owner_;
  std::vector<std::function<void(bool)>> links_;
};

}  // namespace docview
