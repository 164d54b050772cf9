#include <libxml/tree.h>
#include <strings.h>

#include <cstring>

#include "mirror_plugin/header/value_encoding.h"
#include "mirror_plugin/header/xml_element_kinds.h"
#include "mirror_plugin/header/xml_elements.h"

namespace duplane {
namespace {

constexpr char kParameters[] = "parameters";

bool IsXmlName(const char* name) {
  return name != nullptr && name[0] != '\0' && xmlValidateName(BAD_CAST name, 0) == 0;
}

XmlNode* FindParameterChild(XmlNode* parameters, const char* name, bool ignore_case) {
  for (xmlNodePtr child = parameters != nullptr ? parameters->children : nullptr; child != nullptr;
       child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    const char* child_name = reinterpret_cast<const char*>(child->name);
    if (name == nullptr) return child;
    if (ignore_case ? strcasecmp(child_name, name) == 0 : std::strcmp(child_name, name) == 0) {
      return child;
    }
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<StorageElement> MakeXmlStorageElement(XmlNode* storage) {
  return MakeKind<XmlStorageElement, StorageElement>(storage);
}

std::unique_ptr<NodeElement> MakeXmlNodeElement(XmlNode* node) {
  return MakeKind<XmlNodeElement, NodeElement>(node);
}

XmlNode* XmlElementBase::Node() const {
  if (node_ == nullptr) errno = errno_value::kFault;
  return node_;
}

XmlDoc* XmlElementBase::Document() const { return node_ != nullptr ? node_->doc : nullptr; }

std::optional<std::string> XmlElementBase::GetName() { return AttributeText(Node(), "name"); }

int XmlElementBase::SetName(const char* name) {
  if (Node() == nullptr) return -1;
  if (name == nullptr) return FailWith(errno_value::kInvalid);
  return SetAttributeText(node_, "name", name);
}

int XmlElementBase::Remove() {
  if (Node() == nullptr) return -1;
  UnlinkAndFree(node_);
  node_ = nullptr;
  return 0;
}

uint32_t XmlElementBase::GetId() { return static_cast<uint32_t>(GetUnsigned("id")); }
int XmlElementBase::SetId(uint32_t id) { return SetUnsigned("id", id); }

int XmlElementBase::SetEnum(const char* attribute, std::span<const EnumName> table, int32_t code) {
  const char* text = EnumText(table, code);
  if (text == nullptr) return FailWith(errno_value::kInvalid);
  if (Node() == nullptr) return -1;
  return SetAttributeText(node_, attribute, text);
}

int32_t XmlElementBase::GetEnum(const char* attribute, std::span<const EnumName> table) {
  const auto text = AttributeText(Node(), attribute);
  return text ? ParseEnum(table, text->c_str()) : -1;
}

int XmlElementBase::SetUnsigned(const char* attribute, uint64_t value) {
  if (Node() == nullptr) return -1;
  return SetAttributeUnsigned(node_, attribute, value);
}

uint64_t XmlElementBase::GetUnsigned(const char* attribute) {
  return AttributeUnsigned(Node(), attribute);
}

int XmlElementBase::GetDateTime(const char* attribute, BrokenDownTime* time) {
  *time = BrokenDownTime{};
  const auto text = AttributeText(Node(), attribute);
  if (!text) return FailWith(errno_value::kFault);
  *time = ParseDateTime(text->c_str());
  return 0;
}

int XmlElementBase::SetDateTime(const char* attribute, const BrokenDownTime& time) {
  if (Node() == nullptr) return -1;
  return SetAttributeText(node_, attribute, FormatDateTime(time));
}

std::unique_ptr<StorageRefElement> XmlElementBase::AddStorageRefHere() {
  if (Node() == nullptr) return nullptr;
  return AddKind<XmlStorageRefElement, StorageRefElement>(node_, "storages", "storage_ref");
}

int XmlElementBase::EnumStorageRefsHere(HeaderElementList& list) {
  if (Node() == nullptr) return -1;
  return ListKind<XmlStorageRefElement>(list, Document(), node_, "./storages/*");
}

// Parameter names are matched by walking the children, not by building an expression from them.
std::unique_ptr<ParameterElement> XmlElementBase::GetParameter(const char* name) {
  if (Node() == nullptr) return nullptr;
  for (xmlNodePtr child = node_->children; child != nullptr && name != nullptr;
       child = child->next) {
    if (child->type != XML_ELEMENT_NODE ||
        std::strcmp(reinterpret_cast<const char*>(child->name), kParameters) != 0) {
      continue;
    }
    if (XmlNode* found = FindParameterChild(child, name, false)) {
      return MakeKind<XmlParameterElement, ParameterElement>(found);
    }
  }
  errno = errno_value::kNoEntry;
  return nullptr;
}

int XmlElementBase::EnumParameters(HeaderElementList& list) {
  if (Node() == nullptr) return -1;
  return ListKind<XmlParameterElement>(list, Document(), node_, "./parameters/*");
}

std::unique_ptr<ParameterElement> XmlElementBase::AddParameter(const char* name) {
  if (!IsXmlName(name)) {
    errno = errno_value::kInvalid;
    return nullptr;
  }
  if (Node() == nullptr) return nullptr;
  return AddKind<XmlParameterElement, ParameterElement>(node_, kParameters, name);
}

bool XmlElementBase::HasParameter(const char* name) {
  XmlNode* parameters = FirstChildElement(Node(), kParameters);
  return FindParameterChild(parameters, name, true) != nullptr;
}

int XmlElementBase::RemoveParameter(const char* name) {
  if (Node() == nullptr) return -1;
  XmlNode* parameters = FirstChildElement(node_, kParameters);
  if (name == nullptr) {
    if (parameters != nullptr) UnlinkAndFree(parameters);
    return 0;
  }
  XmlNode* parameter = FindParameterChild(parameters, name, true);
  if (parameter == nullptr) return FailWith(errno_value::kNoEntry);
  UnlinkAndFree(parameter);
  return 0;
}

std::optional<std::string> XmlParameterElement::GetName() {
  if (node_ == nullptr) {
    errno = errno_value::kFault;
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(node_->name));
}

int XmlParameterElement::SetName(const char* name) {
  if (!IsXmlName(name)) return FailWith(errno_value::kInvalid);
  if (node_ == nullptr) return FailWith(errno_value::kFault);
  xmlNodeSetName(node_, BAD_CAST name);
  return 0;
}

int XmlParameterElement::Remove() {
  if (node_ == nullptr) return FailWith(errno_value::kFault);
  UnlinkAndFree(node_);
  node_ = nullptr;
  return 0;
}

int XmlParameterElement::GetTime(BrokenDownTime* time) {
  *time = BrokenDownTime{};
  const auto text = GetText();
  if (!text) return FailWith(errno_value::kFault);
  *time = ParseDateTime(text->c_str());
  return 0;
}

std::optional<std::string> XmlParameterElement::GetText() { return NodeText(node_); }

std::optional<std::string> XmlParameterElement::GetCharacterData() {
  return NodeCharacterData(node_);
}

bool XmlParameterElement::GetBool() {
  const auto text = GetText();
  return text && ParseBool(text->c_str());
}

char XmlParameterElement::GetChar() {
  const auto text = GetText();
  return text && !text->empty() ? (*text)[0] : '\0';
}

uint64_t XmlParameterElement::GetUnsigned(int bytes) {
  const auto text = GetText();
  return CutUnsigned(text ? ParseUnsigned(text->c_str()) : 0, bytes);
}

int64_t XmlParameterElement::GetSigned(int bytes) {
  const auto text = GetText();
  return CutSigned(text ? ParseSigned(text->c_str()) : 0, bytes);
}

int XmlParameterElement::Write(std::string_view text) {
  if (node_ == nullptr) return FailWith(errno_value::kFault);
  return SetNodeText(node_, text);
}

int XmlParameterElement::SetUnsigned(uint64_t value, int) { return Write(FormatUnsigned(value)); }
int XmlParameterElement::SetSigned(int64_t value, int) { return Write(FormatSigned(value)); }
int XmlParameterElement::SetChar(char value) { return Write(std::string_view(&value, 1)); }
int XmlParameterElement::SetBool(bool value) { return Write(FormatBool(value)); }
int XmlParameterElement::SetTime(const BrokenDownTime& time) { return Write(FormatDateTime(time)); }

int XmlParameterElement::SetText(const char* text) {
  if (text == nullptr) return 0;
  return Write(text);
}

int XmlParameterElement::SetCharacterData(const void* data, size_t size) {
  if (node_ == nullptr) return FailWith(errno_value::kFault);
  return SetNodeCharacterData(node_, data, size);
}

size_t XmlParameterElement::TextLength() {
  const auto data = GetCharacterData();
  return data ? std::strlen(data->c_str()) : 0;
}

}  // namespace duplane
