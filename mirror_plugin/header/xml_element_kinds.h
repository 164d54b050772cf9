// The XML implementations of the typed element interfaces, one class per kind over the shared
// XmlElementBase (name, id and parameters), and the helpers that find, list and add elements of
// a kind. Internal to the header's XML binding; other code reaches them through the interfaces.
#pragma once

#include <cerrno>
#include <memory>
#include <new>
#include <span>

#include "mirror_plugin/header/element_interfaces.h"
#include "mirror_plugin/header/value_encoding.h"
#include "mirror_plugin/header/xml_document.h"
#include "mirror_plugin/header/xml_nodes.h"
#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {

class XmlElementBase : public virtual HeaderElement {
 public:
  std::optional<std::string> GetName() override;
  int SetName(const char* name) override;
  int Remove() override;
  uint32_t GetId() override;
  int SetId(uint32_t id) override;
  std::unique_ptr<ParameterElement> GetParameter(const char* name) override;
  int EnumParameters(HeaderElementList& list) override;
  std::unique_ptr<ParameterElement> AddParameter(const char* name) override;
  bool HasParameter(const char* name) override;
  int RemoveParameter(const char* name) override;

  XmlNode* node() const { return node_; }

 protected:
  explicit XmlElementBase(XmlNode* node) : node_(node) {}
  // The node, or null with EFAULT when the object holds none.
  XmlNode* Node() const;
  XmlDoc* Document() const;
  // Writes an enumeration attribute: EINVAL for a code outside the table.
  int SetEnum(const char* attribute, std::span<const EnumName> table, int32_t code);
  int32_t GetEnum(const char* attribute, std::span<const EnumName> table);
  int SetUnsigned(const char* attribute, uint64_t value);
  uint64_t GetUnsigned(const char* attribute);
  // A date-time attribute: -1 with EFAULT (and a zero time) when it is absent.
  int GetDateTime(const char* attribute, BrokenDownTime* time);
  int SetDateTime(const char* attribute, const BrokenDownTime& time);
  // The `storages` references (shared by nodes, caches, services and snapshots).
  std::unique_ptr<StorageRefElement> AddStorageRefHere();
  int EnumStorageRefsHere(HeaderElementList& list);

  XmlNode* node_;
};

class XmlParameterElement final : public ParameterElement {
 public:
  explicit XmlParameterElement(XmlNode* node) : node_(node) {}
  std::optional<std::string> GetName() override;
  int SetName(const char* name) override;
  int Remove() override;
  int GetTime(BrokenDownTime* time) override;
  std::optional<std::string> GetText() override;
  std::optional<std::string> GetCharacterData() override;
  bool GetBool() override;
  char GetChar() override;
  uint64_t GetUnsigned(int bytes) override;
  int64_t GetSigned(int bytes) override;
  int SetUnsigned(uint64_t value, int bytes) override;
  int SetSigned(int64_t value, int bytes) override;
  int SetChar(char value) override;
  int SetBool(bool value) override;
  int SetTime(const BrokenDownTime& time) override;
  int SetText(const char* text) override;
  int SetCharacterData(const void* data, size_t size) override;
  size_t TextLength() override;

 private:
  int Write(std::string_view text);
  XmlNode* node_;
};

class XmlStorageElement final : public StorageElement, public XmlElementBase {
 public:
  explicit XmlStorageElement(XmlNode* node) : XmlElementBase(node) {}
  int32_t GetType() override;
  int SetType(int32_t type) override;
  uint16_t GetLun() override;
  int SetLun(uint16_t lun) override;
  InquiryRecord GetInquiry() override;
  int SetInquiry(const InquiryRecord& inquiry) override;
  DiskGeometry GetGeometry() override;
  int SetGeometry(const DiskGeometry& geometry) override;
  std::unique_ptr<AuthenticationInfo> GetAuthentication() override;
  int SetAuthentication(const AuthenticationInfo& authentication) override;
  std::unique_ptr<TransportElement> GetTransport() override;
  int EnumCaches(HeaderElementList& list) override;
  std::unique_ptr<CacheElement> FindCache(int32_t level) override;
  std::unique_ptr<CacheElement> AddCache() override;
  std::unique_ptr<ServiceElement> FindService(const char* name) override;
  std::unique_ptr<ServiceElement> AddService() override;
  int EnumServices(HeaderElementList& list) override;
  std::unique_ptr<SnapshotElement> FindSnapshot(const char* name) override;
  std::unique_ptr<SnapshotElement> AddSnapshot() override;
  int EnumSnapshots(HeaderElementList& list, uint32_t author) override;
  int EnumAllSnapshots(HeaderElementList& list) override;
  uint64_t GetSize() override;
  int SetSize(uint64_t bytes) override;
  uint64_t GetOffset() override;
  int SetOffset(uint64_t bytes) override;
  uint64_t GetMaxConsumption() override;
  int SetMaxConsumption(uint64_t bytes) override;

 private:
  int SetIntervalValue(const char* attribute, const char* other, uint64_t bytes);
  uint64_t GetIntervalValue(const char* attribute);
};

class XmlNodeElement final : public NodeElement, public XmlElementBase {
 public:
  explicit XmlNodeElement(XmlNode* node) : XmlElementBase(node) {}
  uint64_t GetFlags() override;
  int SetFlags(uint64_t flags) override;
  bool GetActive() override;
  int SetActive(bool active) override;
  bool GetShut() override;
  int SetShut(bool shut) override;
  std::unique_ptr<StorageRefElement> AddStorageRef() override { return AddStorageRefHere(); }
  int EnumStorageRefs(HeaderElementList& list) override { return EnumStorageRefsHere(list); }
};

class XmlStorageRefElement final : public StorageRefElement, public XmlElementBase {
 public:
  explicit XmlStorageRefElement(XmlNode* node) : XmlElementBase(node) {}
  std::unique_ptr<StorageElement> GetStorage() override;
};

class XmlCacheElement final : public CacheElement, public XmlElementBase {
 public:
  explicit XmlCacheElement(XmlNode* node) : XmlElementBase(node) {}
  int32_t GetType() override;
  int SetType(int32_t type) override;
  uint32_t GetLevel() override;
  int SetLevel(uint32_t level) override;
  uint64_t GetSize() override;
  int SetSize(uint64_t bytes) override;
  uint64_t GetFlags() override;
  int SetFlags(uint64_t flags) override;
  uint32_t GetExpiration() override;
  int SetExpiration(uint32_t milliseconds) override;
  uint32_t GetHighWaterMark() override;
  int SetHighWaterMark(uint32_t value) override;
  uint32_t GetLowWaterMark() override;
  int SetLowWaterMark(uint32_t value) override;
  std::unique_ptr<StorageRefElement> AddStorageRef() override { return AddStorageRefHere(); }
  int EnumStorageRefs(HeaderElementList& list) override;
};

class XmlServiceElement final : public ServiceElement, public XmlElementBase {
 public:
  explicit XmlServiceElement(XmlNode* node) : XmlElementBase(node) {}
  int32_t GetType() override;
  int SetType(int32_t type) override;
  std::unique_ptr<TaskElement> FindTask(uint32_t id) override;
  std::unique_ptr<TaskElement> AddTask() override;
  int EnumTasks(HeaderElementList& list) override;
  std::unique_ptr<SnapshotElement> FindSnapshotById(uint32_t id) override;
  std::unique_ptr<SnapshotElement> FindSnapshotByName(const char* name) override;
  std::unique_ptr<SnapshotElement> AddSnapshot() override;
  int EnumSnapshots(HeaderElementList& list) override;
  std::unique_ptr<StorageRefElement> AddStorageRef() override { return AddStorageRefHere(); }
  int EnumStorageRefs(HeaderElementList& list) override { return EnumStorageRefsHere(list); }
};

class XmlSnapshotElement final : public SnapshotElement, public XmlElementBase {
 public:
  explicit XmlSnapshotElement(XmlNode* node) : XmlElementBase(node) {}
  int SetAuthor(uint32_t author) override;
  std::unique_ptr<ServiceElement> GetAuthor() override;
  int GetTime(BrokenDownTime* time) override { return GetDateTime("time", time); }
  int SetTime(const BrokenDownTime& time) override { return SetDateTime("time", time); }
  std::optional<std::string> GetTitle() override;
  int SetTitle(const char* title) override;
  std::optional<std::string> GetDescription() override;
  int SetDescription(const char* description) override;
  InquiryRecord GetInquiry() override;
  int SetInquiry(const InquiryRecord& inquiry) override;
  std::unique_ptr<StorageRefElement> AddStorageRef() override { return AddStorageRefHere(); }
  int EnumStorageRefs(HeaderElementList& list) override { return EnumStorageRefsHere(list); }

 private:
  std::optional<std::string> ChildText(const char* name);
  int SetChildText(const char* name, const char* text);
};

class XmlTaskElement final : public TaskElement, public XmlElementBase {
 public:
  explicit XmlTaskElement(XmlNode* node) : XmlElementBase(node) {}
  int32_t GetType() override;
  int SetType(int32_t type) override;
  int GetTime(BrokenDownTime* time) override { return GetDateTime("time", time); }
  int SetTime(const BrokenDownTime& time) override { return SetDateTime("time", time); }
  uint32_t GetPeriod() override;
  int SetPeriod(uint32_t seconds) override;
  uint32_t GetDuration() override;
  int SetDuration(uint32_t seconds) override;
  uint32_t GetIterations() override;
  int SetIterations(uint32_t iterations) override;
  int DecrementIterations() override;
};

class XmlTransportElement final : public TransportElement, public XmlElementBase {
 public:
  explicit XmlTransportElement(XmlNode* node) : XmlElementBase(node) {}
  int32_t GetType() override;
  int SetType(int32_t type) override;
  std::unique_ptr<LinkElement> AddLink() override;
  int EnumLinks(HeaderElementList& list, int32_t type) override;
};

class XmlLinkElement final : public LinkElement, public XmlElementBase {
 public:
  explicit XmlLinkElement(XmlNode* node) : XmlElementBase(node) {}
  int32_t GetType() override;
  int SetType(int32_t type) override;
  uint16_t GetPriority() override;
  int SetPriority(uint16_t priority) override;
  uint32_t GetConnections() override;
  int SetConnections(uint32_t connections) override;
  Ipv4Endpoint GetLocal() override { return GetEndpoint("local"); }
  int SetLocal(const Ipv4Endpoint& endpoint) override;
  Ipv4Endpoint GetPeer() override { return GetEndpoint("peer"); }
  int SetPeer(const Ipv4Endpoint& endpoint) override;

 private:
  Ipv4Endpoint GetEndpoint(const char* child);
};

// The `inquiry` child of a storage or snapshot as a record (absent parts zero). With
// `add_missing_ids` an empty `id` is made on `vendor` and `product`, and `revision` on `product`.
InquiryRecord ReadInquiry(XmlNode* owner, bool add_missing_ids);
// Rewrites the `inquiry` child from the record as given: 0, or -1 with errno.
int WriteInquiry(XmlNode* owner, const InquiryRecord& inquiry);

// An element object of kind `Impl` for `node`, returned as `Interface`; null with ENOMEM.
template <typename Impl, typename Interface = Impl>
std::unique_ptr<Interface> MakeKind(XmlNode* node) {
  std::unique_ptr<Interface> object(new (std::nothrow) Impl(node));
  if (!object) errno = errno_value::kNoMemory;
  return object;
}

// The queries below forward the format of their callers, which is a literal at every call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

// The first node the query finds, as an element object; null with ENOENT when it finds none.
template <typename Impl, typename Interface, typename... Args>
std::unique_ptr<Interface> FindKind(XmlDoc* document, XmlNode* context, const char* format,
                                    Args... arguments) {
  XmlNodeVector found;
  if (XmlQuery(document, context, found, format, arguments...) != 0) return nullptr;
  if (found.empty()) {
    errno = errno_value::kNoEntry;
    return nullptr;
  }
  return MakeKind<Impl, Interface>(found[0]);
}

// One element object per node the query finds, in document order. -1 with the list unchanged
// when the query fails; -1 with ENOMEM and an empty list when an object cannot be made.
template <typename Impl, typename... Args>
int ListKind(HeaderElementList& list, XmlDoc* document, XmlNode* context, const char* format,
             Args... arguments) {
  XmlNodeVector found;
  if (XmlQuery(document, context, found, format, arguments...) != 0) return -1;
  list.Clear();
  for (XmlNode* node : found) {
    if (!list.Append(MakeKind<Impl, HeaderObject>(node))) {
      list.Clear();
      errno = errno_value::kNoMemory;
      return -1;
    }
  }
  return 0;
}

#pragma GCC diagnostic pop

// Appends an element `name` to the child `container` of `parent` (found or made) and wraps it;
// a wrapper that cannot be made takes the new element out again. Null with errno.
template <typename Impl, typename Interface>
std::unique_ptr<Interface> AddKind(XmlNode* parent, const char* container, const char* name) {
  XmlNode* holder = FindOrAppendChild(parent, container);
  if (holder == nullptr) return nullptr;
  XmlNode* element = AppendChildElement(holder, name);
  if (element == nullptr) return nullptr;
  std::unique_ptr<Interface> object = MakeKind<Impl, Interface>(element);
  if (!object) {
    UnlinkAndFree(element);
    errno = errno_value::kNoMemory;
  }
  return object;
}

}  // namespace duplane
