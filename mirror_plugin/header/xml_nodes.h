// Attributes and children of header elements, found by name without regard to ASCII case, and
// the texts of nodes. Values are stored literally: markup characters are escaped on the way in
// and come back unchanged. Called under the lock of the header document that owns the nodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mirror_plugin/header/xml_document.h"

struct _xmlAttr;

namespace duplane {

using XmlAttr = _xmlAttr;

XmlAttr* FindAttribute(XmlNode* element, const char* name);
// The attribute, created without a value when missing; null with ENOMEM.
XmlAttr* GetOrCreateAttribute(XmlNode* element, const char* name);
void RemoveAttribute(XmlNode* element, const char* name);

// The attribute's text; nullopt when the element has no such attribute.
std::optional<std::string> AttributeText(XmlNode* element, const char* name);
// Writes the attribute (created when missing): 0, or -1 with ENOMEM.
int SetAttributeText(XmlNode* element, const char* name, std::string_view text);
int SetAttributeUnsigned(XmlNode* element, const char* name, uint64_t value);
int SetAttributeSigned(XmlNode* element, const char* name, int64_t value);
// The header's reading of numbers and booleans; 0 / false when absent.
uint64_t AttributeUnsigned(XmlNode* element, const char* name);
int64_t AttributeSigned(XmlNode* element, const char* name);
bool AttributeBool(XmlNode* element, const char* name);

// The first child element named `name` (ignoring case), or the first child element when `name`
// is null; null when none.
XmlNode* FirstChildElement(XmlNode* element, const char* name);
// A new empty child element appended at the end; null with ENOMEM.
XmlNode* AppendChildElement(XmlNode* element, const char* name);
// FirstChildElement, or a new one appended when none.
XmlNode* FindOrAppendChild(XmlNode* element, const char* name);
// The child elements named "storage_ref", in document order (the vector grows to 4, then
// doubles). 0, or -1 with ENOMEM.
int CollectStorageRefs(XmlNode* element, XmlNodeVector& out);
// Removes the element's child elements, texts and character-data sections.
void RemoveContentChildren(XmlNode* element);
// Unlinks a node from its document and frees it.
void UnlinkAndFree(XmlNode* node);
// Unlinks and frees an element that could not be completed: -1, errno kept as it was.
int DiscardElement(XmlNode* element);

// The first text child's content (of an element, or an attribute's value); nullopt when none.
std::optional<std::string> NodeText(XmlNode* node);
// The first character-data section's bytes, else the first text.
std::optional<std::string> NodeCharacterData(XmlNode* node);
// Replaces the node's content with the text (stored literally): 0, or -1 with ENOMEM.
int SetNodeText(XmlNode* node, std::string_view text);
// Replaces the element's content by one character-data section of these bytes.
int SetNodeCharacterData(XmlNode* element, const void* data, size_t size);

}  // namespace duplane
