#pragma once
// What a reader of the finder's files found and could not take as it stood: a value that is not a
// value of its field, or an entry without a usable code. A document with any of them is refused; the
// configuration file keeps the field's default (and the entry, unlisted) and says what it replaced.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace attract {

class ReadNotes {
 public:
  // replacing: the reader goes on with the defaults (the configuration), and the notes say so.
  explicit ReadNotes(bool replacing) : replacing_(replacing) {}

  // Where the following notes were found: "attractor 2", "History entry 1", "settings".
  void SetPlace(std::string place) { place_ = std::move(place); }
  // name "value" is not `what`; `kept` is the text of the default used instead.
  void BadValue(std::string_view name, std::string_view value, std::string_view what, std::string_view kept);
  // An entry that cannot be shown: `why` says what is wrong with it.
  void UnusableEntry(std::string_view why);

  bool Empty() const { return lines_.empty(); }
  std::size_t Count() const { return lines_.size(); }
  // One line a note, the first `max` of them, then how many more there are.
  std::string Text(std::size_t max = 12) const;

 private:
  bool replacing_;
  std::string place_;
  std::vector<std::string> lines_;
};

// A file's value as a message quotes it: in quotes, cut after 40 characters, characters that would
// not show as themselves (control characters) as '?'.
std::string QuotedValue(std::string_view value);

}  // namespace attract
