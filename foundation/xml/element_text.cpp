/*
 * Reads and replaces an element's text, and reads the text or attributes of a child found by name.
 * The readers build on GetText(std::string&), whose bool result separates content that could be
 * read from content that could not; the conversions work on the copied string after the lock is
 * released. The child getters first fetch a handle with GetChild and fall back to the caller's
 * default, an empty string, zero or false when it is empty.
 */
#include <libxml/tree.h>

#include <mutex>

#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/decimal_text.h"
#include "foundation/xml/document_state.h"
#include "foundation/xml/element.h"
#include "foundation/xml/tree_ops.h"
#include "foundation/xml/xml_error.h"

// The element's own text and its named children's values.

namespace xml {

// Joins the text of the whole subtree: "x", then a child holding "y", then "z" gives "xyz", where
// GetOwnText gives "xz". On failure `text` keeps what it held.
bool XmlElement::GetText(std::string& text) const {
  xmlNode* node = RequireNode("XmlElement::GetText");
  std::lock_guard lock(Ref().State()->Mutex());
  xmlChar* content = xmlNodeGetContent(node);
  if (content == nullptr) return false;
  text = reinterpret_cast<const char*>(content);
  // xmlNodeGetContent returns a fresh buffer that the caller owns, hence the copy before this.
  xmlFree(content);
  return true;
}

// Failure and empty text look the same here; GetTextBstr tells them apart.
std::string XmlElement::GetText() const {
  std::string text;
  GetText(text);
  return text;
}

std::optional<std::string> XmlElement::GetTextBstr() const {
  std::string text;
  if (!GetText(text)) return std::nullopt;
  return text;
}

// True means that text was read, not that it was a number; on false `value` is untouched.
bool XmlElement::GetTextInt(int32_t& value) const {
  std::string text;
  if (!GetText(text)) return false;
  value = detail::DecimalToInt32(text);
  return true;
}

bool XmlElement::GetTextInt64(int64_t& value) const {
  std::string text;
  if (!GetText(text)) return false;
  value = detail::DecimalToInt64(text);
  return true;
}

// The result says whether the text was recognised, `value` what it means: "7" and "YES" give true
// with value true, "0" and "No" give true with value false. Other text that converts to 0 gives
// false, with value false.
bool XmlElement::GetTextBool(bool& value) const {
  value = false;
  std::string text;
  if (!GetText(text)) return false;
  if (detail::DecimalToInt32(text) != 0 || EqualsIgnoringCase(text, "yes")) {
    value = true;
    return true;
  }
  return EqualsIgnoringCase(text, "no") || text == "0";
}

std::string XmlElement::GetOwnText() const {
  xmlNode* node = RequireNode("XmlElement::GetOwnText");
  std::lock_guard lock(Ref().State()->Mutex());
  std::string text;
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    // Only direct text nodes count; CDATA sections have a node type of their own and are left out,
    // though GetText includes them.
    if (child->type == XML_TEXT_NODE && child->content != nullptr) {
      text += reinterpret_cast<const char*>(child->content);
    }
  }
  return text;
}

bool XmlElement::SetText(std::string_view text) {
  xmlNode* node = RequireNode("XmlElement::SetText");
  // Checked before the children are detached, so text that is refused leaves the element as it
  // was.
  detail::RequireXmlText(text, "XmlElement::SetText");
  std::lock_guard lock(Ref().State()->Mutex());
  detail::DocumentState& state = *Ref().State();
  while (node->children != nullptr) state.Detach(node->children);
  // Empty text leaves the element without children rather than with an empty text node. Otherwise
  // the text is stored literally, so an ampersand needs no escaping by the caller.
  if (!text.empty()) {
    xmlNode* textNode = xmlNewDocTextLen(state.Doc(), reinterpret_cast<const xmlChar*>(text.data()),
                                         static_cast<int>(text.size()));
    if (textNode == nullptr) return false;
    xmlAddChild(node, textNode);
  }
  state.NoteChange();
  return true;
}

std::string XmlElement::GetChildText(std::string_view name, std::string_view defaultText) const {
  const XmlElement child = GetChild(name);
  std::string text;
  // A child whose text is empty yields "", not the default.
  if (child.IsValid() && child.GetText(text)) return text;
  return std::string(defaultText);
}

bool XmlElement::GetChildText(std::string_view name, std::string& text) const {
  const XmlElement child = GetChild(name);
  return child.IsValid() && child.GetText(text);
}

int32_t XmlElement::GetChildInt(std::string_view name, int32_t defaultValue) const {
  const XmlElement child = GetChild(name);
  int32_t value = 0;
  if (child.IsValid() && child.GetTextInt(value)) return value;
  return defaultValue;
}

bool XmlElement::GetChildBool(std::string_view name, bool defaultValue) const {
  const XmlElement child = GetChild(name);
  std::string text;
  if (!child.IsValid() || !child.GetText(text)) return defaultValue;
  // Unlike GetAttributeBool, this hands the default on to ParseBool as well.
  return ParseBool(text, defaultValue);
}

// A missing child gives 0, which the caller cannot tell from a child that holds "0".
uint64_t XmlElement::GetChildUInt64(std::string_view name) const {
  const XmlElement child = GetChild(name);
  std::string text;
  if (!child.IsValid() || !child.GetText(text)) return 0;
  return StrToUInt64(text);
}

std::string XmlElement::GetChildAttribute(std::string_view childName,
                                          std::string_view attributeName) const {
  const XmlElement child = GetChild(childName);
  if (!child.IsValid()) return {};
  return child.GetAttribute(attributeName, {});
}

bool XmlElement::GetChildAttributeBool(std::string_view childName, std::string_view attributeName,
                                       bool defaultValue) const {
  const XmlElement child = GetChild(childName);
  if (!child.IsValid()) return defaultValue;
  // The default covers a missing child and a missing attribute alike.
  return child.GetAttributeBool(attributeName, defaultValue);
}

}  // namespace xml
