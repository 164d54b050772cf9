#include <libxml/tree.h>

#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/inquiry_ids.h"
#include "mirror_plugin/header/value_encoding.h"
#include "mirror_plugin/header/xml_element_kinds.h"

namespace duplane {
// Node.
uint64_t XmlNodeElement::GetFlags() { return GetUnsigned("flags"); }
int XmlNodeElement::SetFlags(uint64_t flags) { return SetUnsigned("flags", flags); }
bool XmlNodeElement::GetActive() { return AttributeBool(Node(), "active"); }
bool XmlNodeElement::GetShut() { return AttributeBool(Node(), "shut"); }

int XmlNodeElement::SetActive(bool active) {
  if (Node() == nullptr) return -1;
  return SetAttributeText(node_, "active", FormatBool(active));
}

int XmlNodeElement::SetShut(bool shut) {
  if (Node() == nullptr) return -1;
  return SetAttributeText(node_, "shut", FormatBool(shut));
}

// Storage reference.
std::unique_ptr<StorageElement> XmlStorageRefElement::GetStorage() {
  if (Node() == nullptr) return nullptr;
  return FindKind<XmlStorageElement, StorageElement>(
      Document(), nullptr, "//header/system/resources/storages/storage[@id=%u]", GetId());
}

// Cache.
int32_t XmlCacheElement::GetType() { return GetEnum("type", kCacheTypes); }
int XmlCacheElement::SetType(int32_t type) { return SetEnum("type", kCacheTypes, type); }
uint32_t XmlCacheElement::GetLevel() { return static_cast<uint32_t>(GetUnsigned("level")); }
int XmlCacheElement::SetLevel(uint32_t level) { return SetUnsigned("level", level); }
uint64_t XmlCacheElement::GetFlags() { return GetUnsigned("flags"); }
int XmlCacheElement::SetFlags(uint64_t flags) { return SetUnsigned("flags", flags); }
uint32_t XmlCacheElement::GetExpiration() {
  return static_cast<uint32_t>(GetUnsigned("expiration"));
}
int XmlCacheElement::SetExpiration(uint32_t milliseconds) {
  return SetUnsigned("expiration", milliseconds);
}
uint32_t XmlCacheElement::GetHighWaterMark() { return static_cast<uint32_t>(GetUnsigned("hwm")); }
int XmlCacheElement::SetHighWaterMark(uint32_t value) { return SetUnsigned("hwm", value); }
uint32_t XmlCacheElement::GetLowWaterMark() { return static_cast<uint32_t>(GetUnsigned("lwm")); }
int XmlCacheElement::SetLowWaterMark(uint32_t value) { return SetUnsigned("lwm", value); }

uint64_t XmlCacheElement::GetSize() {
  const auto units = AttributeText(Node(), "units");
  // A cache's size knows no "sector" unit: with a sector size of 1 it counts as bytes.
  return GetUnsigned("size") * UnitFactor(units ? units->c_str() : nullptr, 1);
}

int XmlCacheElement::SetSize(uint64_t bytes) {
  if (Node() == nullptr) return -1;
  const ReducedSize reduced = ReduceSize(bytes);
  if (SetAttributeUnsigned(node_, "size", reduced.number) != 0) return -1;
  if (const char* units = UnitText(reduced.unit)) return SetAttributeText(node_, "units", units);
  RemoveAttribute(node_, "units");
  return 0;
}

int XmlCacheElement::EnumStorageRefs(HeaderElementList& list) {
  if (Node() == nullptr) return -1;
  // References of the older layout stand directly below the cache: move them into `storages`.
  XmlNodeVector direct;
  if (CollectStorageRefs(node_, direct) != 0) return -1;
  if (!direct.empty()) {
    XmlNode* storages = FindOrAppendChild(node_, "storages");
    if (storages == nullptr) return -1;
    for (XmlNode* reference : direct) {
      xmlUnlinkNode(reference);
      if (xmlAddChild(storages, reference) == nullptr && xmlAddChild(node_, reference) == nullptr) {
        xmlFreeNode(reference);
        return FailWith(errno_value::kNoMemory);
      }
    }
  }
  return EnumStorageRefsHere(list);
}

// Service.
int32_t XmlServiceElement::GetType() { return GetEnum("type", kServiceTypes); }
int XmlServiceElement::SetType(int32_t type) { return SetEnum("type", kServiceTypes, type); }

std::unique_ptr<TaskElement> XmlServiceElement::FindTask(uint32_t id) {
  if (Node() == nullptr) return nullptr;
  return FindKind<XmlTaskElement, TaskElement>(Document(), node_, "./schedule/task[@id=%u]", id);
}

std::unique_ptr<TaskElement> XmlServiceElement::AddTask() {
  if (Node() == nullptr) return nullptr;
  return AddKind<XmlTaskElement, TaskElement>(node_, "schedule", "task");
}

int XmlServiceElement::EnumTasks(HeaderElementList& list) {
  if (Node() == nullptr) return -1;
  return ListKind<XmlTaskElement>(list, Document(), node_, "./schedule/*");
}

std::unique_ptr<SnapshotElement> XmlServiceElement::FindSnapshotById(uint32_t id) {
  if (Node() == nullptr) return nullptr;
  return FindKind<XmlSnapshotElement, SnapshotElement>(
      Document(), node_, "../../snapshots/snapshot[@author=%u and @id=%u]", GetId(), id);
}

std::unique_ptr<SnapshotElement> XmlServiceElement::FindSnapshotByName(const char* name) {
  if (Node() == nullptr) return nullptr;
  if (name == nullptr) {
    errno = errno_value::kInvalid;
    return nullptr;
  }
  return FindKind<XmlSnapshotElement, SnapshotElement>(
      Document(), node_, "../../snapshots/snapshot[@author=%u and @name=%s]", GetId(),
      XPathLiteral(name).c_str());
}

std::unique_ptr<SnapshotElement> XmlServiceElement::AddSnapshot() {
  if (Node() == nullptr) return nullptr;
  // The snapshots of a service live with the storage that holds the services container.
  XmlNode* storage = node_->parent != nullptr ? node_->parent->parent : nullptr;
  if (storage == nullptr || storage->type != XML_ELEMENT_NODE) {
    errno = errno_value::kNoEntry;
    return nullptr;
  }
  return AddKind<XmlSnapshotElement, SnapshotElement>(storage, "snapshots", "snapshot");
}

int XmlServiceElement::EnumSnapshots(HeaderElementList& list) {
  if (Node() == nullptr) return -1;
  return ListKind<XmlSnapshotElement>(list, Document(), node_,
                                      "../../snapshots/snapshot[@author=%u]", GetId());
}

// Snapshot.
int XmlSnapshotElement::SetAuthor(uint32_t author) { return SetUnsigned("author", author); }

std::unique_ptr<ServiceElement> XmlSnapshotElement::GetAuthor() {
  if (Node() == nullptr) return nullptr;
  return FindKind<XmlServiceElement, ServiceElement>(Document(), node_,
                                                     "../../services/service[@id=%u]",
                                                     static_cast<uint32_t>(GetUnsigned("author")));
}

std::optional<std::string> XmlSnapshotElement::ChildText(const char* name) {
  return NodeText(FirstChildElement(Node(), name));
}

int XmlSnapshotElement::SetChildText(const char* name, const char* text) {
  if (Node() == nullptr) return -1;
  XmlNode* child = FirstChildElement(node_, name);
  if (text == nullptr) {
    if (child != nullptr) UnlinkAndFree(child);
    return 0;
  }
  if (child == nullptr && (child = AppendChildElement(node_, name)) == nullptr) return -1;
  return SetNodeText(child, text);
}

std::optional<std::string> XmlSnapshotElement::GetTitle() { return ChildText("title"); }
int XmlSnapshotElement::SetTitle(const char* title) { return SetChildText("title", title); }
std::optional<std::string> XmlSnapshotElement::GetDescription() { return ChildText("description"); }
int XmlSnapshotElement::SetDescription(const char* description) {
  return SetChildText("description", description);
}

InquiryRecord XmlSnapshotElement::GetInquiry() { return ReadInquiry(Node(), true); }

int XmlSnapshotElement::SetInquiry(const InquiryRecord& inquiry) {
  if (Node() == nullptr) return -1;
  InquiryRecord record = inquiry;
  if (CompleteInquiryIds(record) != 0) return -1;
  return WriteInquiry(node_, record);
}

// Task.
int32_t XmlTaskElement::GetType() { return GetEnum("type", kTaskTypes); }
int XmlTaskElement::SetType(int32_t type) { return SetEnum("type", kTaskTypes, type); }

uint32_t XmlTaskElement::GetPeriod() {
  const auto text = AttributeText(Node(), "period");
  return text ? ParseDuration(text->c_str()) : 0;
}

int XmlTaskElement::SetPeriod(uint32_t seconds) {
  if (Node() == nullptr) return -1;
  return SetAttributeText(node_, "period", FormatDuration(seconds));
}

uint32_t XmlTaskElement::GetDuration() {
  const auto text = AttributeText(Node(), "duration");
  return text ? ParseDuration(text->c_str()) : 0;
}

int XmlTaskElement::SetDuration(uint32_t seconds) {
  if (Node() == nullptr) return -1;
  return SetAttributeText(node_, "duration", FormatDuration(seconds));
}

uint32_t XmlTaskElement::GetIterations() {
  return static_cast<uint32_t>(GetUnsigned("iterations"));
}

int XmlTaskElement::SetIterations(uint32_t iterations) {
  if (Node() == nullptr) return -1;
  if (iterations == 0) {
    RemoveAttribute(node_, "iterations");
    return 0;
  }
  return SetUnsigned("iterations", iterations);
}

int XmlTaskElement::DecrementIterations() {
  if (Node() == nullptr) return -1;
  const uint32_t remaining = GetIterations() - 1;
  if (remaining == 0) {
    RemoveAttribute(node_, "iterations");
    return 0;
  }
  return SetUnsigned("iterations", remaining);
}

}  // namespace duplane
