#include "xml/document.h"

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "archive/atomic_save.h"
#include "xml/text.h"

namespace figures::xml {
namespace {

// References are left in the values as written, checked, then decoded in the tree (pugixml would
// take "&#1;" or "&foo;" without a word).
// As a fragment, so text outside the document element is kept to be refused rather than dropped.
constexpr unsigned kParseOptions = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_pi |
                                   pugi::parse_comments | pugi::parse_declaration | pugi::parse_fragment;

std::string Str(std::string_view s) { return std::string(s); }

void Require(bool ok, const char* what) {
  if (!ok) throw Error(what);
}

class StringWriter : public pugi::xml_writer {
 public:
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
  std::string text;
};

// pugixml accepts an element with the same attribute twice; such a file is not well-formed XML.
// The names are sorted per element: a hostile element with millions of attributes must not make
// the check quadratic.
bool HasDuplicateAttribute(const pugi::xml_document& doc) {
  struct Check : pugi::xml_tree_walker {
    bool for_each(pugi::xml_node& n) override {
      names.clear();
      for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) names.push_back(a.name());
      if (names.size() < 2) return true;
      std::sort(names.begin(), names.end());
      found = std::adjacent_find(names.begin(), names.end()) != names.end();
      return !found;
    }
    std::vector<std::string_view> names;
    bool found = false;
  } check;
  const_cast<pugi::xml_document&>(doc).traverse(check);
  return check.found;
}

// A character XML 1.0 allows in a document.
bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes one UTF-8 sequence at s[i]; false for a malformed, overlong or surrogate sequence.
bool NextUtf8(std::string_view s, std::size_t& i, char32_t& c) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = b(i);
  int len;
  char32_t min;
  if (b0 < 0x80) {
    c = b0, ++i;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (i + static_cast<std::size_t>(len) > s.size()) return false;
  for (int k = 1; k < len; ++k) {
    if ((b(i + static_cast<std::size_t>(k)) & 0xC0) != 0x80) return false;
    c = (c << 6) | (b(i + static_cast<std::size_t>(k)) & 0x3F);
  }
  i += static_cast<std::size_t>(len);
  return c >= min && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Characters XML allows to begin a name, and within one (pugixml takes any that is not ASCII).
bool IsNameStartChar(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
  return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsXmlName(std::string_view s) {
  if (s.empty()) return false;
  for (std::size_t i = 0; i < s.size();) {
    const bool first = i == 0;
    char32_t c;
    if (!NextUtf8(s, i, c) || !(first ? IsNameStartChar(c) : IsNameChar(c))) return false;
  }
  return true;
}

// The reference at s[i] ('&'): a predefined entity or a character reference to an XML character.
// Returns its length and the character, or 0 when it is none of these.
std::size_t ParseReference(std::string_view s, std::size_t i, char32_t& c) {
  const std::size_t end = s.find(';', i);
  if (end == std::string_view::npos || end - i > 12) return 0;
  const std::string_view ref = s.substr(i + 1, end - i - 1);
  static constexpr std::pair<std::string_view, char32_t> kEntities[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (auto [name, ch] : kEntities)
    if (ref == name) return c = ch, end - i + 1;
  if (ref.size() < 2 || ref[0] != '#') return 0;
  const bool hex = ref[1] == 'x';
  const std::string_view digits = ref.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  std::uint32_t v = 0;
  for (char d : digits) {
    int k;
    if (d >= '0' && d <= '9') k = d - '0';
    else if (hex && d >= 'a' && d <= 'f') k = d - 'a' + 10;
    else if (hex && d >= 'A' && d <= 'F') k = d - 'A' + 10;
    else return 0;
    v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(k);
    if (v > 0x10FFFF) return 0;
  }
  c = v;
  return IsXmlChar(c) ? end - i + 1 : 0;
}

// Text of the document as parsed: UTF-8 of XML characters and, where `references` is set, every
// '&' the start of a reference (and, in an attribute value, no '<').
bool WellFormedText(std::string_view s, bool references, bool attribute = false) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t c;
    if (attribute && s[i] == '<') return false;
    if (references && s[i] == '&') {
      const std::size_t n = ParseReference(s, i, c);
      if (n == 0) return false;
      i += n;
      continue;
    }
    if (!NextUtf8(s, i, c) || !IsXmlChar(c)) return false;
  }
  return true;
}

// What pugixml lets through: bytes that are not UTF-8, characters XML forbids, references to them
// or to entities that no document here declares.
bool WellFormedTree(const pugi::xml_document& doc) {
  struct Check : pugi::xml_tree_walker {
    bool for_each(pugi::xml_node& n) override {
      const bool text = n.type() == pugi::node_pcdata;
      const bool named = n.type() == pugi::node_element || n.type() == pugi::node_pi;
      ok = (named ? IsXmlName(n.name()) : WellFormedText(n.name(), false)) && WellFormedText(n.value(), text);
      for (pugi::xml_attribute a = n.first_attribute(); ok && a; a = a.next_attribute())
        ok = IsXmlName(a.name()) && WellFormedText(a.value(), n.type() == pugi::node_element, true);
      return ok;
    }
    bool ok = true;
  } check;
  const_cast<pugi::xml_document&>(doc).traverse(check);
  return check.ok;
}

// An XML declaration: version, then optionally encoding and standalone, in that order, each as
// the grammar writes it. pugixml reads any attribute-like content there, in any case of "xml".
bool WellFormedDeclaration(const pugi::xml_node& decl) {
  if (std::strcmp(decl.name(), "xml") != 0 || *decl.value() != '\0') return false;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  pugi::xml_attribute a = decl.first_attribute();
  if (!a || std::strcmp(a.name(), "version") != 0) return false;
  const std::string_view version = a.value();
  if (version.size() < 3 || version.substr(0, 2) != "1." || !std::all_of(version.begin() + 2, version.end(), isDigit))
    return false;
  a = a.next_attribute();
  if (a && std::strcmp(a.name(), "encoding") == 0) {
    const std::string_view enc = a.value();
    if (enc.empty() || !isAlpha(enc[0]) || !std::all_of(enc.begin(), enc.end(), [&](char c) {
          return isAlpha(c) || isDigit(c) || c == '.' || c == '_' || c == '-';
        }))
      return false;
    a = a.next_attribute();
  }
  if (a && std::strcmp(a.name(), "standalone") == 0) {
    if (std::strcmp(a.value(), "yes") != 0 && std::strcmp(a.value(), "no") != 0) return false;
    a = a.next_attribute();
  }
  return !a;
}

// Around the document element only comments, processing instructions and white space may stand,
// and a declaration only first. Returns the reason, or nullptr when the prolog and epilog are sound.
const char* OutsideRootError(const pugi::xml_document& doc) {
  int elements = 0;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    switch (n.type()) {
      case pugi::node_element:
        if (++elements > 1) return "Not well-formed: more than one document element";
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata: return "Not well-formed: text outside the document element";
      case pugi::node_declaration:
        if (n != doc.first_child()) return "Not well-formed: an XML declaration that is not at the start";
        if (!WellFormedDeclaration(n)) return "Not well-formed: a broken XML declaration";
        break;
      default: break;
    }
  }
  return nullptr;
}

std::string DecodeReferences(std::string_view s) {
  if (s.find('&') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t c;
    const std::size_t n = s[i] == '&' ? ParseReference(s, i, c) : 0;
    if (n == 0) {
      out += s[i++];
      continue;
    }
    AppendUtf8(out, c);
    i += n;
  }
  return out;
}

// Replaces the checked references of attribute values and text by their characters, once, so the
// tree holds what the document says (and writes it back the same).
void DecodeTree(pugi::xml_document& doc) {
  struct Decode : pugi::xml_tree_walker {
    bool for_each(pugi::xml_node& n) override {
      if (n.type() == pugi::node_pcdata && std::strchr(n.value(), '&'))
        n.set_value(DecodeReferences(n.value()).c_str());
      if (n.type() == pugi::node_element)
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
          if (std::strchr(a.value(), '&')) a.set_value(DecodeReferences(a.value()).c_str());
      return true;
    }
  } decode;
  doc.traverse(decode);
}

void AppendCharReference(std::string& out, unsigned char c) {
  out += "&#";
  out += static_cast<char>('0' + c / 10);
  out += static_cast<char>('0' + c % 10);
  out += ';';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A text, or an attribute value in double quotes, as pugixml escapes it, and more for a text: its
// reader drops a text of white space alone and reads a carriage return as a line feed, so such
// characters are written as references, to read back.
std::string Escape(std::string_view s, bool attribute) {
  const bool blank = !attribute && std::all_of(s.begin(), s.end(), IsBlank);
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '&') out += "&amp;";
    else if (ch == '<') out += "&lt;";
    else if (ch == '>' && !attribute) out += "&gt;";
    else if (ch == '"' && attribute) out += "&quot;";
    else if (blank || (c < 0x20 && (attribute || (ch != '\t' && ch != '\n')))) AppendCharReference(out, c);
    else out += ch;
  }
  return out;
}

}  // namespace

bool IsWritableText(std::string_view text) { return WellFormedText(text, false); }

// ---- Node ----

Node::Node(const void* handle) : handle_(handle) {}

pugi::xml_node Node::Handle() const {
  if (!handle_) throw Error("XML: null node");
  return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(handle_)));
}

NodeType Node::Type() const {
  switch (Handle().type()) {
    case pugi::node_element: return NodeType::Element;
    case pugi::node_pcdata:
    case pugi::node_cdata: return NodeType::Text;
    case pugi::node_comment: return NodeType::Comment;
    case pugi::node_pi:
    case pugi::node_declaration: return NodeType::ProcessingInstruction;
    default: return NodeType::Other;
  }
}

std::string Node::Name() const { return Handle().name(); }

std::size_t Node::ChildCount() const {
  std::size_t n = 0;
  for (pugi::xml_node c = Handle().first_child(); c; c = c.next_sibling()) ++n;
  return n;
}

Node Node::Child(std::size_t index) const {
  std::size_t n = 0;
  for (pugi::xml_node c = Handle().first_child(); c; c = c.next_sibling(), ++n)
    if (n == index) return Node(c.internal_object());
  throw Error("XML: child index out of range");
}

std::vector<Node> Node::Children() const {
  std::vector<Node> out;
  for (pugi::xml_node c = Handle().first_child(); c; c = c.next_sibling()) out.push_back(Node(c.internal_object()));
  return out;
}

Element Node::AsElement() const {
  Require(Type() == NodeType::Element, "XML: node has no attributes (not an element)");
  return Element(handle_);
}

// ---- Element ----

std::optional<std::string> Element::Attribute(std::string_view name) const {
  pugi::xml_attribute a = Handle().attribute(Str(name).c_str());
  if (!a) return std::nullopt;
  return std::string(a.value());
}

std::optional<std::string> Element::NonEmptyAttribute(std::string_view name) const {
  auto v = Attribute(name);
  if (v && v->empty()) return std::nullopt;
  return v;
}

void Element::SetAttribute(std::string_view name, std::string_view value) {
  pugi::xml_node n = Handle();
  std::string key = Str(name);
  // Never write what a reader would refuse.
  Require(IsWritableText(name) && IsWritableText(value), "XML: text that is not UTF-8 of XML characters");
  pugi::xml_attribute a = n.attribute(key.c_str());
  if (!a) a = n.append_attribute(key.c_str());
  Require(a && a.set_value(Str(value).c_str()), "XML: cannot set attribute");
}

void Element::SetAttribute(std::string_view name, std::int32_t value) {
  SetAttribute(name, std::string_view(FormatInt(value)));
}

void Element::SetAttribute(std::string_view name, float value) {
  Require(std::isfinite(value), "XML: a number that is not finite");
  SetAttribute(name, std::string_view(FormatFloat(value)));
}

Element Element::AppendElement(std::string_view name) {
  pugi::xml_node c = Handle().append_child(pugi::node_element);
  Require(c && c.set_name(Str(name).c_str()), "XML: cannot create element");
  return Element(c.internal_object());
}

std::vector<Element> Element::ElementsByTagName(std::string_view name) const {
  std::vector<Element> out;
  pugi::xml_node root = Handle();
  // Iterative pre-order walk: deep files must not exhaust the stack.
  for (pugi::xml_node n = root.first_child(); n;) {
    if (n.type() == pugi::node_element && name == n.name()) out.push_back(Element(n.internal_object()));
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n != root && !n.next_sibling()) n = n.parent();
    if (n == root) break;
    n = n.next_sibling();
  }
  return out;
}

// ---- Document ----

Document::Document() : doc_(std::make_unique<pugi::xml_document>()) {}
Document::~Document() = default;

bool Document::Load(const std::filesystem::path& path) {
  doc_->reset();
  // Read it ourselves: only a regular file is parsed (a folder or a pipe is not a document, and
  // a folder's bogus size would make the parser ask for an impossible buffer).
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    loadError_ = fd < 0 ? std::strerror(errno) : "Not a regular file";
    if (fd >= 0) close(fd);
    return false;
  }
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  text.resize(got);  // a file that shrank while being read is parsed as far as it goes
  return LoadString(text);
}

bool Document::LoadString(std::string_view text) {
  doc_->reset();
  const pugi::xml_parse_result r = doc_->load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
  // A zero byte ends a value where pugixml reads it; in UTF-8 it is never part of a document.
  if (r && r.encoding == pugi::encoding_utf8 && text.find('\0') != std::string_view::npos) {
    doc_->reset();
    loadError_ = "Not well-formed: a zero byte";
    return false;
  }
  // The tree drops white space (and a DOCTYPE) before a declaration; the text must begin with it.
  if (r && r.encoding == pugi::encoding_utf8 && doc_->first_child().type() == pugi::node_declaration) {
    const std::string_view start = text.substr(text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0);
    if (start.substr(0, 2) != "<?") {
      doc_->reset();
      loadError_ = "Not well-formed: an XML declaration that is not at the start";
      return false;
    }
  }
  return Finish(r);
}

bool Document::Finish(const pugi::xml_parse_result& r) {
  if (!r) loadError_ = r.description();
  else if (!doc_->document_element()) loadError_ = "No document element";
  else if (const char* why = OutsideRootError(*doc_)) loadError_ = why;
  else if (!WellFormedTree(*doc_))
    loadError_ = "Not well-formed: invalid UTF-8, a character, a name or a reference XML does not allow";
  else if (HasDuplicateAttribute(*doc_)) loadError_ = "Duplicate attribute";
  else {
    DecodeTree(*doc_);
    loadError_.clear();
    return true;
  }
  doc_->reset();
  return false;
}

void Document::AppendProcessingInstruction(std::string_view target, std::string_view data) {
  pugi::xml_node pi = doc_->append_child(pugi::node_pi);
  Require(pi && pi.set_name(Str(target).c_str()) && pi.set_value(Str(data).c_str()),
          "XML: cannot create processing instruction");
}

Element Document::CreateRoot(std::string_view name) {
  Require(!doc_->document_element(), "XML: document element exists already");
  pugi::xml_node root = doc_->append_child(pugi::node_element);
  Require(root && root.set_name(Str(name).c_str()), "XML: cannot create document element");
  return Element(root.internal_object());
}

Element Document::DocumentElement() const {
  pugi::xml_node root = doc_->document_element();
  Require(static_cast<bool>(root), "XML: no document element");
  return Element(root.internal_object());
}

std::vector<Element> Document::ElementsByTagName(std::string_view name) const {
  return Element(doc_->internal_object()).ElementsByTagName(name);
}

std::string Document::ToString() const {
  // pugixml cannot be told to write a reference, so a copy holds the escaped values, written as they stand.
  pugi::xml_document escaped;
  escaped.reset(*doc_);
  struct Escaper : pugi::xml_tree_walker {
    bool for_each(pugi::xml_node& n) override {
      if (n.type() == pugi::node_pcdata) n.set_value(Escape(n.value(), false).c_str());
      if (n.type() == pugi::node_element)
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
          a.set_value(Escape(a.value(), true).c_str());
      return true;
    }
  } escaper;
  escaped.traverse(escaper);
  StringWriter w;
  escaped.save(w, "  ", pugi::format_default | pugi::format_no_declaration | pugi::format_no_escapes,
               pugi::encoding_utf8);
  return std::move(w.text);
}

void Document::Save(const std::filesystem::path& path) const {
  const std::string text = ToString();
  // The layer's one error type: the archive's failure becomes an xml::Error here, naming the file.
  try {
    archive::atomicSave(path, text);
  } catch (const archive::Error& e) {
    throw Error(std::string("XML: ") + e.what(), path.string());
  }
}

}  // namespace figures::xml
