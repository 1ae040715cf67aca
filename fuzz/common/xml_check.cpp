/*
 * Checks well-formedness in two passes: decodeUtf8 turns the whole text into code points, then
 * Parser walks them once. Parser's methods share pos_ and error_, and fail keeps only the first
 * error with its character offset. Every step that fails just returns false up the chain, and run
 * then reports error_. run skips an optional BOM and reads an XML declaration, then misc, the
 * document element, and misc again; anything left over is an error.
 */
#include "xml_check.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <vector>

namespace fuzz {
namespace {

// XML Char: tab, LF, CR and ranges that leave out other controls, surrogates, U+FFFE and U+FFFF.
bool isChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}
// The gaps at 0xD7, 0xF7 and 0x37E leave out ×, ÷ and the Greek question mark.
bool isNameStart(std::uint32_t c) {
  return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
bool isNameChar(std::uint32_t c) {
  return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

// Decodes the whole text first, so the parser below works on code points.
bool decodeUtf8(std::string_view s, std::vector<std::uint32_t>& out, std::string& error) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = std::uint8_t(s[i]);
    int n;
    std::uint32_t c, min;
    // n counts continuation bytes, c starts with the lead's payload bits, and min is the smallest
    // code point that length may carry. For example, C0 80 decodes to 0, which is below 0x80 and
    // is rejected as overlong.
    if (b < 0x80) {
      n = 0;
      c = b;
      min = 0;
    } else if ((b & 0xE0) == 0xC0) {
      n = 1;
      c = b & 0x1F;
      min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      n = 2;
      c = b & 0x0F;
      min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      n = 3;
      c = b & 0x07;
      min = 0x10000;
    } else {
      error = "invalid UTF-8 lead byte at offset " + std::to_string(i);
      return false;
    }
    for (int k = 1; k <= n; ++k) {
      // Each continuation byte must lie inside s and have the form 10xxxxxx, so a sequence cut off
      // at the end fails here.
      if (i + std::size_t(k) >= s.size() || (std::uint8_t(s[i + std::size_t(k)]) & 0xC0) != 0x80) {
        error = "invalid UTF-8 sequence at offset " + std::to_string(i);
        return false;
      }
      c = (c << 6) | (std::uint8_t(s[i + std::size_t(k)]) & 0x3F);
    }
    // Rejects overlong forms, values above U+10FFFF (from F4 90 upward or the F5–F7 leads) and
    // UTF-16 surrogates.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      error = "invalid UTF-8 sequence at offset " + std::to_string(i);
      return false;
    }
    if (!isChar(c)) {
      error = "character U+" + std::to_string(c) + " is not allowed in XML (offset " + std::to_string(i) + ")";
      return false;
    }
    out.push_back(c);
    // Moves past the lead byte and its n continuation bytes.
    i += std::size_t(n) + 1;
  }
  return true;
}

class Parser {
 public:
  explicit Parser(std::vector<std::uint32_t> t) : t_(std::move(t)) {}

  std::string run() {
    if (pos_ < t_.size() && t_[pos_] == 0xFEFF) ++pos_;
    // '<?xml' counts as a declaration only when white space follows, so '<?xml-stylesheet' is left
    // to misc as an ordinary processing instruction.
    if (starts("<?xml") && pos_ + 5 < t_.size() && isSpace(t_[pos_ + 5])) {
      if (!pi()) return error_;
    }
    misc();
    if (!error_.empty()) return error_;
    // Any DOCTYPE is rejected, which also keeps entity declarations out.
    if (starts("<!DOCTYPE")) return "a DOCTYPE is not expected";
    if (!starts("<")) return "no document element";
    if (!element()) return error_;
    misc();
    if (!error_.empty()) return error_;
    if (pos_ != t_.size()) return at("content after the document element");
    return {};
  }

 private:
  static bool isSpace(std::uint32_t c) { return c == 0x20 || c == 0x9 || c == 0xD || c == 0xA; }
  bool starts(std::string_view s) const {
    // The length test comes first, so the compare loop never reads past t_.
    if (t_.size() - pos_ < s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (t_[pos_ + i] != std::uint8_t(s[i])) return false;
    return true;
  }
  // Keeps only the first error, so outer callers failing in turn do not overwrite the deeper
  // cause.
  bool fail(const std::string& why) {
    if (error_.empty()) error_ = at(why);
    return false;
  }
  std::string at(const std::string& why) const { return why + " at character " + std::to_string(pos_); }
  void spaces() {
    while (pos_ < t_.size() && isSpace(t_[pos_])) ++pos_;
  }
  bool name(std::vector<std::uint32_t>& out) {
    out.clear();
    if (pos_ >= t_.size() || !isNameStart(t_[pos_])) return fail("a name expected");
    while (pos_ < t_.size() && isNameChar(t_[pos_])) out.push_back(t_[pos_++]);
    return true;
  }
  // Comments, processing instructions and white space outside the document element.
  void misc() {
    // Returns at the first thing that is not white space, a comment or a PI, leaving pos_ there.
    // After an error, error_ is set for run to check.
    for (;;) {
      spaces();
      if (starts("<!--")) {
        if (!comment()) return;
      } else if (starts("<?")) {
        if (!pi()) return;
      } else {
        return;
      }
    }
  }
  bool comment() {
    pos_ += 4;
    for (; pos_ < t_.size(); ++pos_) {
      // Any '--' must close the comment, so '--' not followed by '>' is an error.
      if (starts("--")) {
        if (!starts("-->")) return fail("\"--\" inside a comment");
        pos_ += 3;
        return true;
      }
    }
    return fail("unterminated comment");
  }
  bool pi() {
    pos_ += 2;
    std::vector<std::uint32_t> target;
    if (!name(target)) return false;
    // (c | 0x20) turns ASCII upper case into lower case, so 'XML' and 'Xml' also count as the
    // reserved target.
    const bool xmlTarget =
        target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l';
    if (xmlTarget && pos_ != 5) return fail("an XML declaration not at the start");
    // The target must be followed by '?>' or white space; for example, '<?a!x?>' fails here.
    if (!starts("?>") && (pos_ >= t_.size() || !isSpace(t_[pos_]))) return fail("a bad processing instruction");
    for (; pos_ < t_.size(); ++pos_)
      if (starts("?>")) {
        pos_ += 2;
        return true;
      }
    return fail("unterminated processing instruction");
  }
  bool reference() {
    ++pos_;  // '&'
    if (starts("#x")) {
      pos_ += 2;
      std::uint64_t v = 0;
      int digits = 0;
      // isxdigit sees only code points below 128; others are passed as 0, which ends the run. v
      // saturates at 0x7FFFFFFF, so a long digit run cannot wrap into a valid Char. For example,
      // &#x1000000041; stays at 0x7FFFFFFF and fails isChar.
      for (; pos_ < t_.size() && std::isxdigit(int(t_[pos_] < 128 ? t_[pos_] : 0)); ++pos_, ++digits)
        v = std::min<std::uint64_t>(
            v * 16 + std::uint64_t(std::isdigit(int(t_[pos_])) ? t_[pos_] - '0' : (t_[pos_] | 0x20) - 'a' + 10),
            0x7FFFFFFF);
      // digits of zero catches '&#x;'.
      if (!digits || !starts(";")) return fail("a bad character reference");
      if (!isChar(std::uint32_t(v))) return fail("a character reference to a non-character");
    } else if (starts("#")) {
      ++pos_;
      std::uint64_t v = 0;
      int digits = 0;
      for (; pos_ < t_.size() && t_[pos_] >= '0' && t_[pos_] <= '9'; ++pos_, ++digits)
        v = std::min<std::uint64_t>(v * 10 + (t_[pos_] - '0'), 0x7FFFFFFF);
      if (!digits || !starts(";")) return fail("a bad character reference");
      if (!isChar(std::uint32_t(v))) return fail("a character reference to a non-character");
    } else {
      std::vector<std::uint32_t> n;
      if (!name(n)) return false;
      const std::string s(n.begin(), n.end());
      if (s != "lt" && s != "gt" && s != "amp" && s != "apos" && s != "quot")
        return fail("an undeclared entity &" + s + ";");
      if (!starts(";")) return fail("an entity reference without ';'");
    }
    // Steps over the ';' that every branch has checked for.
    ++pos_;
    return true;
  }
  bool attributeValue() {
    if (pos_ >= t_.size() || (t_[pos_] != '"' && t_[pos_] != '\'')) return fail("an unquoted attribute value");
    // The opening quote is remembered, so the other quote kind may appear inside the value.
    const std::uint32_t q = t_[pos_++];
    while (pos_ < t_.size() && t_[pos_] != q) {
      if (t_[pos_] == '<') return fail("'<' in an attribute value");
      if (t_[pos_] == '&') {
        if (!reference()) return false;
      } else {
        ++pos_;
      }
    }
    // The input ended before the closing quote.
    if (pos_ >= t_.size()) return fail("unterminated attribute value");
    ++pos_;
    return true;
  }
  // open holds the names of the elements still open. The loop returns true once the root's closing
  // tag empties open, or at once for a self-closing root.
  bool element() {
    // Iterative over the open-tag stack, so deep nesting cannot exhaust the call stack.
    std::vector<std::vector<std::uint32_t>> open;
    do {
      if (starts("</")) {
        pos_ += 2;
        std::vector<std::uint32_t> n;
        if (!name(n)) return false;
        // Names compare as code-point vectors, so a match must be exact.
        if (open.empty() || n != open.back()) return fail("a closing tag that does not match");
        open.pop_back();
        spaces();
        if (!starts(">")) return fail("'>' expected");
        ++pos_;
        if (open.empty()) return true;
      } else if (starts("<!--")) {
        if (!comment()) return false;
      } else if (starts("<![CDATA[")) {
        // Here open is empty only before the root's start tag has been read.
        if (open.empty()) return fail("CDATA outside the element");
        pos_ += 9;
        while (pos_ < t_.size() && !starts("]]>")) ++pos_;
        if (pos_ >= t_.size()) return fail("unterminated CDATA section");
        pos_ += 3;
      } else if (starts("<?")) {
        if (!pi()) return false;
      } else if (starts("<")) {
        ++pos_;
        std::vector<std::uint32_t> n;
        if (!name(n)) return false;
        std::set<std::vector<std::uint32_t>> seen;
        for (;;) {
          // before marks where white space would start, so an attribute name that directly follows
          // the tag name or a value is caught.
          const std::size_t before = pos_;
          spaces();
          if (starts("/>")) {
            pos_ += 2;
            if (open.empty()) return true;
            break;
          }
          if (starts(">")) {
            ++pos_;
            open.push_back(n);
            break;
          }
          if (pos_ == before) return fail("white space expected between attributes");
          std::vector<std::uint32_t> a;
          if (!name(a)) return false;
          // seen holds this tag's attribute names; insert fails on a repeat.
          if (!seen.insert(a).second) return fail("a repeated attribute");
          spaces();
          if (!starts("=")) return fail("'=' expected");
          ++pos_;
          spaces();
          if (!attributeValue()) return false;
        }
      } else if (open.empty()) {
        // Text before the root's start tag.
        return fail("'<' expected");
      } else if (t_[pos_] == '&') {
        if (!reference()) return false;
      } else {
        // ']]>' is not allowed in character data.
        if (starts("]]>")) return fail("\"]]>\" in text");
        ++pos_;
      }
    } while (pos_ < t_.size());
    // The input ran out while at least one element was still open.
    return fail("the document ends inside an element");
  }

  std::vector<std::uint32_t> t_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

// Bad UTF-8 or a non-Char is reported before any parsing. An empty result means well formed.
std::string xmlWellFormedError(std::string_view text) {
  std::vector<std::uint32_t> cps;
  std::string error;
  if (!decodeUtf8(text, cps, error)) return error;
  return Parser(std::move(cps)).run();
}

}  // namespace fuzz
