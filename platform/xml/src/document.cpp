#include "xml/document.h"

#include <expat.h>
#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "archive/atomic_save.h"
#include "xml/text.h"

namespace figures::xml {
namespace {

// No document of ours comes near: deeper nesting is refused rather than built.
constexpr int kMaxDepth = 1000;

std::string Str(std::string_view s) { return std::string(s); }

void Require(bool ok, const char* what) {
  if (!ok) throw Error(what);
}

class StringWriter : public pugi::xml_writer {
 public:
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
  std::string text;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// ---- Reading: expat checks the text, the tree is built from its events ----

// The tree as the layer keeps it: white space alone between elements is dropped (a character
// reference is not white space alone), CDATA sections stay sections, comments and instructions
// stay, a DOCTYPE leaves nothing. What expat judges well-formed is refused only for a DOCTYPE that
// declares anything (entities above all: no expansion is ever made) or names an outside
// definition (unread, it would let undeclared entities pass), and for nesting deeper than
// kMaxDepth.
class TreeBuilder {
 public:
  TreeBuilder(pugi::xml_document& doc, std::string_view text) : text_(text), current_(doc) {}
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;
  ~TreeBuilder() {
    if (parser_) XML_ParserFree(parser_);
  }

  // "" when the text is in the tree, else why it is not. Memory refused is std::bad_alloc.
  std::string Run() {
    parser_ = XML_ParserCreate(nullptr);
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetXmlDeclHandler(parser_, On<&TreeBuilder::Declaration>);
    XML_SetStartDoctypeDeclHandler(parser_, On<&TreeBuilder::Doctype>);
    XML_SetElementHandler(parser_, On<&TreeBuilder::Start>, On<&TreeBuilder::End>);
    XML_SetCharacterDataHandler(parser_, On<&TreeBuilder::Characters>);
    XML_SetCdataSectionHandler(parser_, On<&TreeBuilder::CdataStart>, On<&TreeBuilder::CdataEnd>);
    XML_SetCommentHandler(parser_, On<&TreeBuilder::Comment>);
    XML_SetProcessingInstructionHandler(parser_, On<&TreeBuilder::Instruction>);
    constexpr std::size_t kChunk = std::size_t(1) << 30;  // expat takes an int's worth at a time
    std::size_t at = 0;
    bool ok = true;
    do {
      const std::size_t n = std::min(kChunk, text_.size() - at);
      ok = XML_Parse(parser_, text_.data() + at, int(n), at + n == text_.size()) == XML_STATUS_OK;
      at += n;
    } while (ok && at < text_.size());
    const XML_Error code = XML_GetErrorCode(parser_);
    if (outOfMemory_ || code == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
    if (!refused_.empty()) return refused_;
    if (ok) return {};
    if (code == XML_ERROR_NO_ELEMENTS && !sawElement_) return "No document element";
    if (code == XML_ERROR_DUPLICATE_ATTRIBUTE) return "Duplicate attribute";
    return "Not well-formed: " + std::string(XML_ErrorString(code)) + " (line " +
           std::to_string(XML_GetCurrentLineNumber(parser_)) + ", column " +
           std::to_string(XML_GetCurrentColumnNumber(parser_) + 1) + ")";
  }

 private:
  // Each handler runs inside the C parser: nothing may be thrown through it.
  template <auto Handler, typename... Args>
  static void XMLCALL On(void* self, Args... args) {
    auto* b = static_cast<TreeBuilder*>(self);
    try {
      (b->*Handler)(args...);
    } catch (const std::bad_alloc&) {
      b->outOfMemory_ = true;
      XML_StopParser(b->parser_, XML_FALSE);
    }
  }

  void Refuse(std::string why) {
    if (refused_.empty()) refused_ = std::move(why);
    XML_StopParser(parser_, XML_FALSE);
  }

  pugi::xml_node Append(pugi::xml_node_type type) {
    pugi::xml_node n = current_.append_child(type);
    if (!n) throw std::bad_alloc();
    return n;
  }
  static void Set(bool ok) {
    if (!ok) throw std::bad_alloc();
  }

  void Declaration(const XML_Char* version, const XML_Char* encoding, int standalone) {
    // expat takes any version; XML 1.0 is "1." and digits
    const std::string_view v = version ? version : "";
    if (v.size() < 3 || v.substr(0, 2) != "1." || v.find_first_not_of("0123456789", 2) != std::string_view::npos)
      return Refuse("Not well-formed: a broken XML declaration (version " + Str(v) + ")");
    pugi::xml_node decl = Append(pugi::node_declaration);
    Set(decl.set_name("xml"));
    Set(decl.append_attribute("version").set_value(version));
    if (encoding) Set(decl.append_attribute("encoding").set_value(encoding));
    if (standalone >= 0) Set(decl.append_attribute("standalone").set_value(standalone ? "yes" : "no"));
  }

  void Doctype(const XML_Char*, const XML_Char* systemId, const XML_Char* publicId, int hasInternalSubset) {
    if (systemId || publicId || hasInternalSubset)
      Refuse("Not accepted: a DOCTYPE that declares entities or other definitions, or names a file of them");
  }

  void Start(const XML_Char* name, const XML_Char** attributes) {
    FlushText();
    if (++depth_ > kMaxDepth)
      return Refuse("Not accepted: elements nested more than " + std::to_string(kMaxDepth) + " deep");
    sawElement_ = true;
    current_ = Append(pugi::node_element);
    Set(current_.set_name(name));
    for (const XML_Char** a = attributes; *a; a += 2) Set(current_.append_attribute(a[0]).set_value(a[1]));
  }

  void End(const XML_Char*) {
    FlushText();
    --depth_;
    current_ = current_.parent();
  }

  void Characters(const XML_Char* s, int n) {
    // A reference is an event of its own, which starts at its '&' in the text.
    const XML_Index at = XML_GetCurrentByteIndex(parser_);
    if (at >= 0 && std::size_t(at) < text_.size() && text_[std::size_t(at)] == '&') referenced_ = true;
    pendingText_.append(s, std::size_t(n));
  }

  void FlushText() {
    const bool blank = std::all_of(pendingText_.begin(), pendingText_.end(), IsBlank);
    if (!pendingText_.empty() && (referenced_ || !blank))
      Set(Append(pugi::node_pcdata).set_value(pendingText_.c_str()));
    pendingText_.clear();
    referenced_ = false;
  }

  void CdataStart() { FlushText(); }
  void CdataEnd() {
    Set(Append(pugi::node_cdata).set_value(pendingText_.c_str()));
    pendingText_.clear();
    referenced_ = false;
  }

  void Comment(const XML_Char* data) {
    FlushText();
    Set(Append(pugi::node_comment).set_value(data));
  }

  void Instruction(const XML_Char* target, const XML_Char* data) {
    FlushText();
    pugi::xml_node pi = Append(pugi::node_pi);
    Set(pi.set_name(target));
    Set(pi.set_value(data));
  }

  XML_Parser parser_ = nullptr;
  std::string_view text_;
  pugi::xml_node current_;
  std::string pendingText_;  // character data since the last node
  bool referenced_ = false;  // ... part of it written as a reference
  int depth_ = 0;
  bool sawElement_ = false;
  bool outOfMemory_ = false;
  std::string refused_;
};

// ---- Writing ----

void AppendCharReference(std::string& out, unsigned char c) {
  out += "&#";
  out += static_cast<char>('0' + c / 10);
  out += static_cast<char>('0' + c % 10);
  out += ';';
}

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

bool IsWritableText(std::string_view text) {
  // Plain ASCII needs no reader; anything else is what the reader takes as an attribute's value.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c >= 0x20 && c < 0x7F) || IsBlank(c); })) return true;
  std::string probe = "<a v=\"";
  for (char c : text) {
    if (c == '&') probe += "&amp;";
    else if (c == '<') probe += "&lt;";
    else if (c == '"') probe += "&quot;";
    else probe += c;
  }
  probe += "\"/>";
  pugi::xml_document scratch;
  return TreeBuilder(scratch, probe).Run().empty();
}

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
  archive::removeStaleTemporariesBeside(path);  // what killed saves left there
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
  loadError_ = TreeBuilder(*doc_, text).Run();
  if (loadError_.empty()) return true;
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
