// The typed element interfaces of the device header: one object per element of a kind (storage,
// node, service, snapshot, task, transport, link, cache, storage reference, parameter) whose
// operations read and write the element's values. The XML binding (xml_elements.h) and the view
// of the older binary header (disk_elements.h) implement them. Every operation a kind does not
// support fails with errno ENOSYS and its failure value (null, -1, 0, false, a zero record, or the
// largest signed 64-bit number for 64-bit getters).
//
// An element object holds its node and owns neither the node nor the document; the caller owns
// the object (destroying it leaves the node). Calls are made under the lock of the header
// document that owns the nodes; objects take no locks themselves. Integer results are 0 on
// success and -1 on failure, with errno saying why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "mirror_plugin/header/header_records.h"
#include "mirror_plugin/runtime/growable_array.h"

namespace duplane {

class ParameterElement;
class HeaderElementList;
class StorageElement;
class StorageRefElement;
class TransportElement;
class LinkElement;
class CacheElement;
class ServiceElement;
class SnapshotElement;
class TaskElement;

class HeaderObject {
 public:
  virtual ~HeaderObject() = default;
  HeaderObject(const HeaderObject&) = delete;
  HeaderObject& operator=(const HeaderObject&) = delete;

 protected:
  HeaderObject() = default;
};

class HeaderNamed : public virtual HeaderObject {
 public:
  virtual std::optional<std::string> GetName();
  virtual int SetName(const char* name);
  // Takes the element out of the document and frees it; the object then holds no node.
  virtual int Remove();
};

class HeaderElement : public virtual HeaderNamed {
 public:
  virtual uint32_t GetId();
  virtual int SetId(uint32_t id);
  virtual std::unique_ptr<ParameterElement> GetParameter(const char* name);
  virtual int EnumParameters(HeaderElementList& list);
  virtual std::unique_ptr<ParameterElement> AddParameter(const char* name);
  // With a null name: whether there is any parameter.
  virtual bool HasParameter(const char* name);
  // With a null name: removes every parameter (0 also when there are none).
  virtual int RemoveParameter(const char* name);
};

// The typed value of a node. The width-specific accessors go through the width-generic ones.
class HeaderValue : public virtual HeaderObject {
 public:
  virtual int GetTime(BrokenDownTime* time);
  virtual std::optional<std::string> GetText();
  virtual std::optional<std::string> GetCharacterData();
  virtual bool GetBool();
  virtual char GetChar();
  // The value read as a number of `bytes` bytes (1, 2, 4 or 8), cut to that width.
  virtual uint64_t GetUnsigned(int bytes);
  virtual int64_t GetSigned(int bytes);
  virtual int SetUnsigned(uint64_t value, int bytes);
  virtual int SetSigned(int64_t value, int bytes);
  virtual int SetChar(char value);
  virtual int SetBool(bool value);
  virtual int SetTime(const BrokenDownTime& time);
  // A null text changes nothing.
  virtual int SetText(const char* text);
  // A null pointer leaves the node without a value.
  virtual int SetCharacterData(const void* data, size_t size);
  virtual size_t TextLength();

  uint8_t GetUInt8() { return static_cast<uint8_t>(GetUnsigned(1)); }
  uint16_t GetUInt16() { return static_cast<uint16_t>(GetUnsigned(2)); }
  uint32_t GetUInt32() { return static_cast<uint32_t>(GetUnsigned(4)); }
  uint64_t GetUInt64() { return GetUnsigned(8); }
  int8_t GetInt8() { return static_cast<int8_t>(GetSigned(1)); }
  int16_t GetInt16() { return static_cast<int16_t>(GetSigned(2)); }
  int32_t GetInt32() { return static_cast<int32_t>(GetSigned(4)); }
  int64_t GetInt64() { return GetSigned(8); }
  int SetUInt8(uint8_t value) { return SetUnsigned(value, 1); }
  int SetUInt16(uint16_t value) { return SetUnsigned(value, 2); }
  int SetUInt32(uint32_t value) { return SetUnsigned(value, 4); }
  int SetUInt64(uint64_t value) { return SetUnsigned(value, 8); }
  int SetInt8(int8_t value) { return SetSigned(value, 1); }
  int SetInt16(int16_t value) { return SetSigned(value, 2); }
  int SetInt32(int32_t value) { return SetSigned(value, 4); }
  int SetInt64(int64_t value) { return SetSigned(value, 8); }
};

class ParameterElement : public virtual HeaderNamed, public virtual HeaderValue {};

// The storage references of nodes, caches, services and snapshots.
class ReferencingElement : public virtual HeaderElement {
 public:
  virtual std::unique_ptr<StorageRefElement> AddStorageRef();
  virtual int EnumStorageRefs(HeaderElementList& list);
};

class StorageElement : public virtual HeaderElement {
 public:
  // Storage kinds: RAM 0, disk 1, remote 2, device 3, dir 4, file 5, vtl_trans 6, vtl_stor 7,
  // vtl_impexp 8, vtl_drive 9; -1 unknown.
  virtual int32_t GetType();
  virtual int SetType(int32_t type);
  virtual uint16_t GetLun();
  virtual int SetLun(uint16_t lun);
  virtual InquiryRecord GetInquiry();
  virtual int SetInquiry(const InquiryRecord& inquiry);
  virtual DiskGeometry GetGeometry();
  virtual int SetGeometry(const DiskGeometry& geometry);
  // Null only when the record cannot be made (ENOMEM), or where the kind has none.
  virtual std::unique_ptr<AuthenticationInfo> GetAuthentication();
  virtual int SetAuthentication(const AuthenticationInfo& authentication);
  virtual std::unique_ptr<TransportElement> GetTransport();
  virtual int EnumCaches(HeaderElementList& list);
  virtual std::unique_ptr<CacheElement> FindCache(int32_t level);
  virtual std::unique_ptr<CacheElement> AddCache();
  virtual std::unique_ptr<ServiceElement> FindService(const char* name);
  virtual std::unique_ptr<ServiceElement> AddService();
  virtual int EnumServices(HeaderElementList& list);
  virtual std::unique_ptr<SnapshotElement> FindSnapshot(const char* name);
  virtual std::unique_ptr<SnapshotElement> AddSnapshot();
  // The snapshots whose author is exactly `author`.
  virtual int EnumSnapshots(HeaderElementList& list, uint32_t author);
  // Every snapshot of the storage, whoever made it.
  virtual int EnumAllSnapshots(HeaderElementList& list);
  virtual uint64_t GetSize();
  virtual int SetSize(uint64_t bytes);
  virtual uint64_t GetOffset();
  virtual int SetOffset(uint64_t bytes);
  virtual uint64_t GetMaxConsumption();
  virtual int SetMaxConsumption(uint64_t bytes);
};

class NodeElement : public virtual ReferencingElement {
 public:
  virtual uint64_t GetFlags();
  virtual int SetFlags(uint64_t flags);
  virtual bool GetActive();
  virtual int SetActive(bool active);
  virtual bool GetShut();
  virtual int SetShut(bool shut);
};

class StorageRefElement : public virtual HeaderElement {
 public:
  virtual std::unique_ptr<StorageElement> GetStorage();
};

class CacheElement : public virtual ReferencingElement {
 public:
  // write-through 0, write-back 1.
  virtual int32_t GetType();
  virtual int SetType(int32_t type);
  virtual uint32_t GetLevel();
  virtual int SetLevel(uint32_t level);
  virtual uint64_t GetSize();
  virtual int SetSize(uint64_t bytes);
  virtual uint64_t GetFlags();
  virtual int SetFlags(uint64_t flags);
  virtual uint32_t GetExpiration();
  virtual int SetExpiration(uint32_t milliseconds);
  virtual uint32_t GetHighWaterMark();
  virtual int SetHighWaterMark(uint32_t value);
  virtual uint32_t GetLowWaterMark();
  virtual int SetLowWaterMark(uint32_t value);
};

class ServiceElement : public virtual ReferencingElement {
 public:
  // replication 1, snapshotting 2.
  virtual int32_t GetType();
  virtual int SetType(int32_t type);
  virtual std::unique_ptr<TaskElement> FindTask(uint32_t id);
  virtual std::unique_ptr<TaskElement> AddTask();
  virtual int EnumTasks(HeaderElementList& list);
  // The snapshots of this service, kept with its storage and tagged with its id as author.
  virtual std::unique_ptr<SnapshotElement> FindSnapshotById(uint32_t id);
  virtual std::unique_ptr<SnapshotElement> FindSnapshotByName(const char* name);
  virtual std::unique_ptr<SnapshotElement> AddSnapshot();
  virtual int EnumSnapshots(HeaderElementList& list);
};

class SnapshotElement : public virtual ReferencingElement {
 public:
  virtual int SetAuthor(uint32_t author);
  virtual std::unique_ptr<ServiceElement> GetAuthor();
  virtual int GetTime(BrokenDownTime* time);
  virtual int SetTime(const BrokenDownTime& time);
  virtual std::optional<std::string> GetTitle();
  // A null text removes the title.
  virtual int SetTitle(const char* title);
  virtual std::optional<std::string> GetDescription();
  virtual int SetDescription(const char* description);
  virtual InquiryRecord GetInquiry();
  virtual int SetInquiry(const InquiryRecord& inquiry);
};

class TaskElement : public virtual HeaderElement {
 public:
  // run 0, suspend 1, resume 2, stop 3, snap_create 4, snap_remove 5.
  virtual int32_t GetType();
  virtual int SetType(int32_t type);
  virtual int GetTime(BrokenDownTime* time);
  virtual int SetTime(const BrokenDownTime& time);
  virtual uint32_t GetPeriod();
  virtual int SetPeriod(uint32_t seconds);
  virtual uint32_t GetDuration();
  virtual int SetDuration(uint32_t seconds);
  virtual uint32_t GetIterations();
  // 0 removes the attribute.
  virtual int SetIterations(uint32_t iterations);
  virtual int DecrementIterations();
};

class TransportElement : public virtual HeaderElement {
 public:
  // iSCSI 0.
  virtual int32_t GetType();
  virtual int SetType(int32_t type);
  virtual std::unique_ptr<LinkElement> AddLink();
  // Link type 0 data, 1 control, 2 mixed, -1 all.
  virtual int EnumLinks(HeaderElementList& list, int32_t type);
};

class LinkElement : public virtual HeaderElement {
 public:
  // data 0, control 1, mixed 2.
  virtual int32_t GetType();
  virtual int SetType(int32_t type);
  virtual uint16_t GetPriority();
  virtual int SetPriority(uint16_t priority);
  virtual uint32_t GetConnections();
  virtual int SetConnections(uint32_t connections);
  virtual Ipv4Endpoint GetLocal();
  virtual int SetLocal(const Ipv4Endpoint& endpoint);
  virtual Ipv4Endpoint GetPeer();
  virtual int SetPeer(const Ipv4Endpoint& endpoint);
};

// A list of element objects that it owns; its array comes from the default allocator. One
// owner; not safe for concurrent use.
class HeaderElementList {
 public:
  HeaderElementList() = default;
  ~HeaderElementList() { Clear(); }
  HeaderElementList(const HeaderElementList&) = delete;
  HeaderElementList& operator=(const HeaderElementList&) = delete;

  size_t size() const { return items_.size(); }
  HeaderObject* at(size_t index) const { return items_[index]; }
  template <typename Kind>
  Kind* Get(size_t index) const {
    return dynamic_cast<Kind*>(items_[index]);
  }
  // Takes the object; false with ENOMEM (the object is destroyed) when the list cannot grow.
  bool Append(std::unique_ptr<HeaderObject> object);
  // Hands the object at `index` to the caller; its place then holds nothing.
  std::unique_ptr<HeaderObject> Take(size_t index) {
    std::unique_ptr<HeaderObject> object(items_[index]);
    items_[index] = nullptr;
    return object;
  }
  void Clear();

 private:
  GrowableArray<HeaderObject*> items_;
};

}  // namespace duplane
