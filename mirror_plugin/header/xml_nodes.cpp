#include "mirror_plugin/header/xml_nodes.h"

#include <libxml/entities.h>
#include <libxml/tree.h>
#include <strings.h>

#include <cerrno>

#include "mirror_plugin/header/value_encoding.h"
#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

bool NameIs(const xmlChar* name, const char* wanted) {
  return name != nullptr && strcasecmp(reinterpret_cast<const char*>(name), wanted) == 0;
}

int NoMemory() {
  errno = errno_value::kNoMemory;
  return -1;
}

// Sets the content of an element or attribute to `text` taken literally.
int SetLiteralContent(xmlNodePtr node, std::string_view text) {
  const std::string value(text);
  xmlChar* encoded = xmlEncodeSpecialChars(node->doc, BAD_CAST value.c_str());
  if (encoded == nullptr) return NoMemory();
  xmlNodeSetContent(node, encoded);
  xmlFree(encoded);
  return 0;
}

bool IsContent(xmlNodePtr node) {
  return node->type == XML_ELEMENT_NODE || node->type == XML_TEXT_NODE ||
         node->type == XML_CDATA_SECTION_NODE;
}

}  // namespace

XmlAttr* FindAttribute(XmlNode* element, const char* name) {
  if (element == nullptr || element->type != XML_ELEMENT_NODE) return nullptr;
  for (xmlAttrPtr attribute = element->properties; attribute != nullptr;
       attribute = attribute->next) {
    if (NameIs(attribute->name, name)) return attribute;
  }
  return nullptr;
}

XmlAttr* GetOrCreateAttribute(XmlNode* element, const char* name) {
  XmlAttr* attribute = FindAttribute(element, name);
  if (attribute != nullptr) return attribute;
  attribute = xmlNewProp(element, BAD_CAST name, nullptr);
  if (attribute == nullptr) errno = errno_value::kNoMemory;
  return attribute;
}

void RemoveAttribute(XmlNode* element, const char* name) {
  if (XmlAttr* attribute = FindAttribute(element, name)) xmlRemoveProp(attribute);
}

std::optional<std::string> AttributeText(XmlNode* element, const char* name) {
  XmlAttr* attribute = FindAttribute(element, name);
  if (attribute == nullptr) return std::nullopt;
  xmlChar* content = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute));
  std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

int SetAttributeText(XmlNode* element, const char* name, std::string_view text) {
  XmlAttr* attribute = GetOrCreateAttribute(element, name);
  if (attribute == nullptr) return -1;
  return SetLiteralContent(reinterpret_cast<xmlNodePtr>(attribute), text);
}

int SetAttributeUnsigned(XmlNode* element, const char* name, uint64_t value) {
  return SetAttributeText(element, name, FormatUnsigned(value));
}

int SetAttributeSigned(XmlNode* element, const char* name, int64_t value) {
  return SetAttributeText(element, name, FormatSigned(value));
}

uint64_t AttributeUnsigned(XmlNode* element, const char* name) {
  const auto text = AttributeText(element, name);
  return text ? ParseUnsigned(text->c_str()) : 0;
}

int64_t AttributeSigned(XmlNode* element, const char* name) {
  const auto text = AttributeText(element, name);
  return text ? ParseSigned(text->c_str()) : 0;
}

bool AttributeBool(XmlNode* element, const char* name) {
  const auto text = AttributeText(element, name);
  return text && ParseBool(text->c_str());
}

XmlNode* FirstChildElement(XmlNode* element, const char* name) {
  if (element == nullptr) return nullptr;
  for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && (name == nullptr || NameIs(child->name, name))) {
      return child;
    }
  }
  return nullptr;
}

XmlNode* AppendChildElement(XmlNode* element, const char* name) {
  if (element == nullptr) {
    errno = errno_value::kFault;
    return nullptr;
  }
  xmlNodePtr child = xmlNewDocNode(element->doc, nullptr, BAD_CAST name, nullptr);
  if (child == nullptr || xmlAddChild(element, child) == nullptr) {
    if (child != nullptr) xmlFreeNode(child);
    errno = errno_value::kNoMemory;
    return nullptr;
  }
  return child;
}

XmlNode* FindOrAppendChild(XmlNode* element, const char* name) {
  XmlNode* child = FirstChildElement(element, name);
  return child != nullptr ? child : AppendChildElement(element, name);
}

int CollectStorageRefs(XmlNode* element, XmlNodeVector& out) {
  out.Clear();
  if (element == nullptr) return 0;
  for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE || !NameIs(child->name, "storage_ref")) continue;
    if (!out.Append(child)) return NoMemory();
  }
  return 0;
}

void RemoveContentChildren(XmlNode* element) {
  xmlNodePtr child = element->children;
  while (child != nullptr) {
    xmlNodePtr next = child->next;
    if (IsContent(child)) UnlinkAndFree(child);
    child = next;
  }
}

void UnlinkAndFree(XmlNode* node) {
  xmlUnlinkNode(node);
  xmlFreeNode(node);
}

int DiscardElement(XmlNode* element) {
  const int error = errno;
  UnlinkAndFree(element);
  errno = error;
  return -1;
}

std::optional<std::string> NodeText(XmlNode* node) {
  if (node == nullptr) return std::nullopt;
  for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE && child->content != nullptr) {
      return std::string(reinterpret_cast<const char*>(child->content));
    }
  }
  return std::nullopt;
}

std::optional<std::string> NodeCharacterData(XmlNode* node) {
  if (node == nullptr) return std::nullopt;
  for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_CDATA_SECTION_NODE && child->content != nullptr) {
      return std::string(reinterpret_cast<const char*>(child->content));
    }
  }
  return NodeText(node);
}

int SetNodeText(XmlNode* node, std::string_view text) { return SetLiteralContent(node, text); }

int SetNodeCharacterData(XmlNode* element, const void* data, size_t size) {
  RemoveContentChildren(element);
  if (data == nullptr) return 0;
  xmlNodePtr section =
      xmlNewCDataBlock(element->doc, static_cast<const xmlChar*>(data), static_cast<int>(size));
  if (section == nullptr || xmlAddChild(element, section) == nullptr) {
    if (section != nullptr) xmlFreeNode(section);
    return NoMemory();
  }
  return 0;
}

}  // namespace duplane
