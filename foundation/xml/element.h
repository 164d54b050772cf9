#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/xml/attribute.h"
#include "foundation/xml/node_ref.h"
#include "foundation/xml/xml_error.h"

struct _xmlNode;

namespace xml {

class XmlNodeList;

// A handle on one element of a document: typed readers of its text, of its children's texts and
// of its attributes, and writers that add children, attributes and text.
//
// Ownership: every handle holds one counted reference to its node, which keeps the node and its
// document alive; copies share the node and see each other's changes. A handle built from nothing,
// or from a node that is no element (text, CDATA, comment, attribute, ...), is empty.
//
// Failures: operations that read or change the element raise XmlError with
// kResultInvalidPointer on an empty handle (except IsValid, IsEmpty, GetNodePtr and Clear), and
// XmlError naming the value for an invalid XPath expression or XML name. Missing children and
// attributes are no error: they give the caller's default.
//
// Names of children are XPath 1.0 expressions relative to the element: a plain name selects the
// direct child elements of that name; paths, predicates, descendant and absolute paths work too.
// A selected node that is no element gives an empty element.
//
// Thread safety: handles on one document may be used on different threads at once (the
// document serialises them); one handle object is not shared between threads without a lock.
class XmlElement {
 public:
  XmlElement() = default;
  // Internal: a handle on the node of `ref`; empty when that node is no element.
  explicit XmlElement(detail::NodeRef ref);
  virtual ~XmlElement() = default;
  XmlElement(const XmlElement&) = default;
  XmlElement(XmlElement&&) noexcept = default;
  XmlElement& operator=(const XmlElement&) = default;
  XmlElement& operator=(XmlElement&&) noexcept = default;

  // Structure and navigation.

  // False for an empty element (and for a comment node); never raises.
  bool IsValid() const;
  // True for an empty element and for an element without child nodes and attributes.
  bool IsEmpty() const;
  // The tag name with any prefix.
  std::string GetName() const;
  // A new counted reference to the node (it keeps the node alive); null for an empty element.
  std::shared_ptr<_xmlNode> GetNodePtr() const;
  // The node for reading it through the XML library directly. Changes go through this class, so
  // that other handles and node lists stay sound.
  _xmlNode* operator->() const;
  // Drops the node; the element becomes empty.
  void Clear();

  XmlElement GetChild(std::string_view xpath) const;
  XmlNodeList GetChildren(std::string_view xpath) const;
  // Every direct child node, of every kind.
  XmlNodeList GetChildNodes() const;
  // Walks the names of `path` ("a/b/c") from this element, taking the first existing child of
  // each name and appending it where it is missing; returns the last one. Doubled slashes count
  // as one; a path that begins with "/" is looked up as one expression.
  XmlElement GetOrAppendPath(std::string_view path);
  // Appends a new element of that name as the last child and returns it.
  XmlElement AppendChild(std::string_view name);
  // Moves `node` (taken out of its place, or a clone not yet attached) to the end of this
  // element's children and returns a handle on it there. A node of another document is copied
  // into this one and taken out of its own. Raises when `node` is this element or an ancestor.
  XmlElement AppendChild(const XmlElement& node);
  // Moves every child node of `source` (elements, texts, CDATA sections, ...), in order, to the
  // end of this element's children.
  void AppendChildNodesOf(const XmlElement& source);
  // Appends a CDATA section holding `text` unchanged (a "]]>" inside is written split over two
  // sections, so the text can never end the section early).
  void AppendCData(std::string_view text);
  // A child element named `name` holding `value` as one CDATA section (also when empty). Never
  // raises: an XML error is written to the console log and the child, or an empty element when
  // it could not be made, is returned. The console's form only (foundation_xml_console).
  XmlElement CreateNodeText(std::string_view name, std::string_view value);
  XmlElement CreateNodeText(std::string_view name, const char* value);
  // Writes "1" for true and "0" for false.
  XmlElement CreateNodeText(std::string_view name, bool value);
  // A copy of the element (with all descendants when `deep`), attached nowhere.
  XmlElement Clone(bool deep) const;
  // Raises when the element has no parent.
  void RemoveFromParent();
  void RemoveChildren();
  void RemoveAttributes();
  // Removes the attribute of that name; nothing when the element has none.
  void RemoveAttribute(std::string_view name);
  // The element's XML text, without declaration.
  std::string GetXml() const;

  // The element's own text: the character data of the element and all its descendants.

  // True and the text when it can be read; false with `text` untouched otherwise.
  bool GetText(std::string& text) const;
  // The text, empty when it cannot be read.
  std::string GetText() const;
  // The text, or no value when it cannot be read.
  std::optional<std::string> GetTextBstr() const;
  // The text as a decimal 32-bit number (leading blanks and one sign accepted, reading stops at
  // the first other character, 0 without digits, saturated at the 32-bit limits); false with
  // `value` untouched when the text cannot be read.
  bool GetTextInt(int32_t& value) const;
  bool GetTextInt64(int64_t& value) const;
  // Sets `value` to false, then: a text whose leading number is not 0 gives true, and "yes",
  // "no", "0" (case ignored) give true, false, false; each of these answers true (recognised).
  // Any other text ("true" and "false" included) answers false.
  bool GetTextBool(bool& value) const;
  // The direct child text nodes' values only, concatenated (no CDATA, comments or descendants).
  std::string GetOwnText() const;
  // Replaces the element's content by the text.
  bool SetText(std::string_view text);

  // A named child's values (the name may be any expression, as for GetChild).

  // The child's text, also when empty; `defaultText` when the child is missing or unreadable.
  std::string GetChildText(std::string_view name, std::string_view defaultText) const;
  // True and the child's text when found and read; false with `text` untouched otherwise.
  bool GetChildText(std::string_view name, std::string& text) const;
  // The child's text as by GetTextInt (an empty text gives 0); `defaultValue` when missing.
  int32_t GetChildInt(std::string_view name, int32_t defaultValue) const;
  // "true", "1", "yes" give true, "false", "0", "no" false (case ignored); any other text, an
  // empty one and a missing child give `defaultValue`.
  bool GetChildBool(std::string_view name, bool defaultValue) const;
  // The child's leading unsigned decimal number; 0 when missing, unreadable or empty.
  uint64_t GetChildUInt64(std::string_view name) const;
  // The child's attribute, empty when the child or the attribute is missing.
  std::string GetChildAttribute(std::string_view childName, std::string_view attributeName) const;
  bool GetChildAttributeBool(std::string_view childName, std::string_view attributeName,
                             bool defaultValue) const;

  // Attributes (plain attribute names, not expressions).

  // False for the empty name.
  bool HasAttribute(std::string_view name) const;
  // An empty handle when the attribute is missing.
  XmlAttribute GetAttributeNode(std::string_view name) const;
  // Sets a new attribute with an empty value, replacing one of the same name in its place.
  XmlAttribute CreateAttribute(std::string_view name);
  XmlAttribute SetAttribute(std::string_view name, std::string_view value);
  XmlAttribute SetAttribute(std::string_view name, const char* value);
  // Writes "1" for true and "0" for false.
  XmlAttribute SetAttribute(std::string_view name, bool value);
  // The attribute's text, also when empty; `defaultText` when it is missing.
  std::string GetAttribute(std::string_view name, std::string_view defaultText) const;
  // Missing: `defaultValue`. Present: "true", "1", "yes" give true, any other text false.
  bool GetAttributeBool(std::string_view name, bool defaultValue) const;
  int32_t GetAttributeInt(std::string_view name, int32_t defaultValue) const;
  // The unsigned 32-bit decimal value: a leading minus negates modulo 2^32, values out of range
  // give 4294967295.
  uint32_t GetAttributeUInt(std::string_view name, uint32_t defaultValue) const;
  int64_t GetAttributeInt64(std::string_view name, int64_t defaultValue) const;
  // Every attribute's name (with any prefix) and text, in document order.
  std::vector<std::pair<std::string, std::string>> GetAttributes() const;

 protected:
  // The node, raising on an empty handle; `operation` names the caller.
  _xmlNode* RequireNode(const char* operation) const;
  const detail::NodeRef& Ref() const { return ref_; }

 private:
  detail::NodeRef ref_;
};

}  // namespace xml
