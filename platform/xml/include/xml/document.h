#pragma once
// A small XML document object model: expat reads (it judges what is well-formed), the tree and the
// writer are pugixml's. Every failing operation throws xml::Error, so a file operation (open, save,
// read the configuration...) catches it in one place and reports it.
//
// Node and Element are light handles into their Document and stay valid while it lives.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace figures::xml {

class Error : public figures::Error {
 public:
  using figures::Error::Error;
};

class Element;

// True when text is UTF-8 of characters XML 1.0 allows (what SetAttribute accepts).
bool IsWritableText(std::string_view text);

enum class NodeType { Element, Text, Comment, ProcessingInstruction, Other };

class Node {
 public:
  NodeType Type() const;
  bool IsElement() const { return Type() == NodeType::Element; }
  // Element or processing-instruction name; empty for text and comments.
  std::string Name() const;

  // Child nodes in document order: elements, text (white space between elements is not kept),
  // comments and processing instructions.
  std::size_t ChildCount() const;
  Node Child(std::size_t index) const;  // throws when out of range
  std::vector<Node> Children() const;

  // The element this node is; throws when it is a comment, text or instruction, which have no
  // attributes.
  Element AsElement() const;

 protected:
  explicit Node(const void* handle);
  pugi::xml_node Handle() const;
  const void* handle_;  // pugi::xml_node_struct*
  friend class Document;
};

class Element : public Node {
 public:
  // Attribute text, or nothing when the attribute is absent.
  std::optional<std::string> Attribute(std::string_view name) const;
  // Attribute text when present and not empty (the readers of our files treat both alike).
  std::optional<std::string> NonEmptyAttribute(std::string_view name) const;

  // Throws Error for text that is not UTF-8 of XML characters: nothing is written that a reader
  // would refuse.
  void SetAttribute(std::string_view name, std::string_view value);
  void SetAttribute(std::string_view name, const char* value) { SetAttribute(name, std::string_view(value)); }
  void SetAttribute(std::string_view name, std::int32_t value);
  void SetAttribute(std::string_view name, float value);  // shortest round-trip text; finite only

  Element AppendElement(std::string_view name);
  // Every descendant element of that name, in document order.
  std::vector<Element> ElementsByTagName(std::string_view name) const;

 private:
  using Node::Node;
  friend class Node;
  friend class Document;
};

class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Parses a file. False (with LoadError() telling why) when it is missing, unreadable or not
  // well-formed XML with a document element (invalid UTF-8, characters, names or references XML does not
  // allow included), and for a DOCTYPE that declares anything or names a file of declarations (no
  // entity is expanded) or elements nested more than 1000 deep; the document is then empty. What
  // killed saves left beside the file goes first (archive::removeStaleTemporariesBeside).
  bool Load(const std::filesystem::path& path);
  bool LoadString(std::string_view text);
  const std::string& LoadError() const { return loadError_; }

  // <?target data?> at the end of the document's top level.
  void AppendProcessingInstruction(std::string_view target, std::string_view data);
  // Creates the document element; throws when there is one already.
  Element CreateRoot(std::string_view name);
  Element DocumentElement() const;  // throws when there is none
  std::vector<Element> ElementsByTagName(std::string_view name) const;

  // Text of the document as written (UTF-8, no declaration of its own, two-space indent).
  std::string ToString() const;
  // Writes to a temporary file beside `path` and renames it over `path`; throws on any failure,
  // leaving the old file as it was.
  void Save(const std::filesystem::path& path) const;

 private:
  std::unique_ptr<pugi::xml_document> doc_;
  std::string loadError_;
};

}  // namespace figures::xml
