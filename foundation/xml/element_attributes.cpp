/*
 * Looks up, adds, replaces and removes an element's attributes directly in libxml2's linked
 * property list, under the document's mutex. RequireNode runs before the lock is taken, because an
 * empty handle has no document state to lock. The typed getters all go through GetAttributeNode
 * and convert the text of the handle it returns; the typed setters turn their value into text for
 * the string_view overload of SetAttribute, which does the linking. That method and
 * GetAttributeNode build a NodeRef while holding the lock, and its constructor locks the same
 * mutex, so the mutex has to be recursive.
 */
#include <libxml/tree.h>

#include <mutex>

#include "foundation/text/number_text.h"
#include "foundation/xml/attribute.h"
#include "foundation/xml/decimal_text.h"
#include "foundation/xml/document_state.h"
#include "foundation/xml/element.h"
#include "foundation/xml/tree_ops.h"
#include "foundation/xml/xml_error.h"

// The element's attributes.

namespace xml {

bool XmlElement::HasAttribute(std::string_view name) const {
  if (name.empty()) return false;
  xmlNode* node = RequireNode("XmlElement::HasAttribute");
  std::lock_guard lock(Ref().State()->Mutex());
  return detail::FindAttribute(node, name) != nullptr;
}

void XmlElement::RemoveAttribute(std::string_view name) {
  xmlNode* node = RequireNode("XmlElement::RemoveAttribute");
  std::lock_guard lock(Ref().State()->Mutex());
  // An XmlAtttribute handle may still hold this node, so it goes to the document state instead of
  // being freed here. A name that is not found is no error.
  if (_xmlAttr* attribute = detail::FindAttribute(node, name)) Ref().State()->Detach(reinterpret_cast<xmlNode*>(attribute));
}

XmlAttribute XmlElement::GetAttributeNode(std::string_view name) const {
  xmlNode* node = RequireNode("XmlElement::GetAttributeNode");
  std::lock_guard lock(Ref().State()->Mutex());
  xmlAttr* attribute = detail::FindAttribute(node, name);
  if (attribute == nullptr) return XmlAttribute();
  return XmlAttribute(detail::NodeRef(Ref().State(), reinterpret_cast<xmlNode*>(attribute)));
}

XmlAttribute XmlElement::CreateAttribute(std::string_view name) { return SetAttribute(name, ""); }

XmlAttribute XmlElement::SetAttribute(std::string_view name, std::string_view value) {
  xmlNode* node = RequireNode("XmlElement::SetAttribute");
  detail::RequireValidName(name, "XmlElement::SetAttribute");
  detail::RequireXmlText(value, "XmlElement::SetAttribute");
  // libxml2 wants a null-terminated name, which a string_view does not guarantee.
  const std::string text(name);
  std::lock_guard lock(Ref().State()->Mutex());
  detail::DocumentState& state = *Ref().State();
  // A new node, so that handles on a replaced attribute keep its old value, as a DOM's would.
  xmlAttr* fresh = xmlNewDocProp(state.Doc(), reinterpret_cast<const xmlChar*>(text.c_str()),
                                 nullptr);
  if (fresh == nullptr) throw XmlError(kResultOutOfMemory, "no attribute '" + text + "'");
  detail::ReplaceAttributeValue(fresh, value);
  fresh->parent = node;
  xmlAttr* old = detail::FindAttribute(node, name);
  if (old != nullptr) {
    // The new attribute takes the old one's place in the attribute order.
    fresh->prev = old->prev;
    fresh->next = old->next;
    if (old->prev != nullptr) {
      old->prev->next = fresh;
    } else {
      // Without a predecessor the old attribute was the head of the list, so the element's own
      // pointer has to move to the new one.
      node->properties = fresh;
    }
    if (old->next != nullptr) old->next->prev = fresh;
    // The neighbours already point at the new attribute. Clearing the old one's links first keeps
    // its detaching from rewriting them: with a, b, c and a new b, the list stays a, new b, c.
    old->prev = nullptr;
    old->next = nullptr;
    old->parent = nullptr;
    state.Detach(reinterpret_cast<xmlNode*>(old));
  } else if (node->properties == nullptr) {
    node->properties = fresh;
  } else {
    // The list has no tail pointer, so appending walks it to the end, and attributes keep the
    // order in which they were added.
    xmlAttr* last = node->properties;
    while (last->next != nullptr) last = last->next;
    last->next = fresh;
    fresh->prev = last;
  }
  state.NoteChange();
  return XmlAttribute(detail::NodeRef(Ref().State(), reinterpret_cast<xmlNode*>(fresh)));
}

// Without this overload a string literal would choose the bool one, since pointer to bool is a
// standard conversion and ranks above the conversion to string_view; "no" would then be stored as
// "1". Null is stored as empty text.
XmlAttribute XmlElement::SetAttribute(std::string_view name, const char* value) {
  return SetAttribute(name, std::string_view(value != nullptr ? value : ""));
}

XmlAttribute XmlElement::SetAttribute(std::string_view name, bool value) {
  return SetAttribute(name, std::string_view(value ? "1" : "0"));
}

std::string XmlElement::GetAttribute(std::string_view name, std::string_view defaultText) const {
  const XmlAttribute attribute = GetAttributeNode(name);
  return attribute.IsValid() ? attribute.GetText() : std::string(defaultText);
}

bool XmlElement::GetAttributeBool(std::string_view name, bool defaultValue) const {
  const XmlAttribute attribute = GetAttributeNode(name);
  // The default stands in only for a missing attribute; for one that is present, ParseBool gets
  // false as its fallback, whatever defaultValue is.
  return attribute.IsValid() ? ParseBool(attribute.GetText(), false) : defaultValue;
}

int32_t XmlElement::GetAttributeInt(std::string_view name, int32_t defaultValue) const {
  const XmlAttribute attribute = GetAttributeNode(name);
  // A present attribute is converted whatever its text is, so defaultValue does not cover text
  // that is no number.
  return attribute.IsValid() ? detail::DecimalToInt32(attribute.GetText()) : defaultValue;
}

uint32_t XmlElement::GetAttributeUInt(std::string_view name, uint32_t defaultValue) const {
  const XmlAttribute attribute = GetAttributeNode(name);
  return attribute.IsValid() ? detail::DecimalToUInt32(attribute.GetText()) : defaultValue;
}

int64_t XmlElement::GetAttributeInt64(std::string_view name, int64_t defaultValue) const {
  const XmlAttribute attribute = GetAttributeNode(name);
  return attribute.IsValid() ? detail::DecimalToInt64(attribute.GetText()) : defaultValue;
}

// Copies names and values in list order under one lock, so the result stays usable after the
// element changes.
std::vector<std::pair<std::string, std::string>> XmlElement::GetAttributes() const {
  xmlNode* node = RequireNode("XmlElement::GetAttributes");
  std::lock_guard lock(Ref().State()->Mutex());
  std::vector<std::pair<std::string, std::string>> attributes;
  for (xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
    xmlNode* attributeNode = reinterpret_cast<xmlNode*>(attribute);
    attributes.emplace_back(detail::QualifiedName(attributeNode), detail::NodeText(attributeNode));
  }
  return attributes;
}

}  // namespace xml
