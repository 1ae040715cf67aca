/*
 * Gathers user-facing notes about problems found while reading entries, each prefixed with the
 * current place_. replacing_ decides whether a note adds what is used instead or that the entry is
 * kept. Text joins the collected lines for display and caps how many are shown.
 */
#include "attract/read_notes.h"

namespace attract {

std::string QuotedValue(std::string_view value) {
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  std::size_t shown = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    // Counts characters, not bytes, so a multi-byte UTF-8 character is never split. The
    // continuation bytes of the 40th character are still copied.
    if (c < 0x80 || c >= 0xc0) {  // a character begins: not a UTF-8 continuation byte
      if (shown == kShown) {
        out += "...";
        break;
      }
      ++shown;
    }
    // Control bytes and DEL become '?' so the value cannot break the message's line layout.
    out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
  }
  return out + "\"";
}

void ReadNotes::BadValue(std::string_view name, std::string_view value, std::string_view what, std::string_view kept) {
  std::string line = place_ + ": " + std::string(name) + " " + QuotedValue(value) + " is not " + std::string(what);
  if (replacing_) line += ", " + std::string(kept) + " is used instead";
  lines_.push_back(std::move(line));
}

void ReadNotes::UnusableEntry(std::string_view why) {
  std::string line = place_ + ": " + std::string(why);
  if (replacing_) line += "; the entry is kept but not listed";
  lines_.push_back(std::move(line));
}

std::string ReadNotes::Text(std::size_t max) const {
  std::string text;
  // Each note ends with a period, and notes are separated by newlines.
  for (std::size_t i = 0; i < lines_.size() && i < max; ++i) text += (i ? "\n" : "") + lines_[i] + ".";
  // With 12 notes and max 10, this adds "... and 2 more.".
  if (lines_.size() > max) text += "\n... and " + std::to_string(lines_.size() - max) + " more.";
  return text;
}

}  // namespace attract
