// HeaderNodeRef: a reference to one element of a header document, through which everything
// outside the header reads and changes it. Every operation takes the document's lock for its
// duration; a reference without an element fails with errno EFAULT and the operation's default
// instead of crashing. A changing operation saves the document unless the reference is in
// deferred-save mode, and puts the old value back (or takes a new child out again) when that
// save fails, keeping the save's errno. Results are 0 / -1, a value with its default, or a
// reference that is empty on failure, with errno saying why (EINVAL a bad argument, ENOSYS an
// operation the element kind does not have, EILSEQ malformed text, ENOENT, ENOMEM, ERANGE).
//
// A reference owns its element object and is moved, not copied; it names an element of a
// document that outlives it. Any thread may use a reference. HeaderNodeList holds several.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mirror_plugin/header/element_interfaces.h"
#include "mirror_plugin/header/header_records.h"
#include "mirror_plugin/runtime/string_buf.h"

namespace duplane {

class HeaderDocument;
class HeaderNodeList;
struct Lv_Partner_Info;

class HeaderNodeRef {
 public:
  HeaderNodeRef() = default;
  HeaderNodeRef(HeaderDocument* document, std::unique_ptr<HeaderObject> node, bool deferred)
      : deferred_save_(deferred), document_(document), node_(std::move(node)) {}
  HeaderNodeRef(HeaderNodeRef&&) noexcept = default;
  HeaderNodeRef& operator=(HeaderNodeRef&&) noexcept = default;
  HeaderNodeRef(const HeaderNodeRef&) = delete;
  HeaderNodeRef& operator=(const HeaderNodeRef&) = delete;
  ~HeaderNodeRef();

  bool empty() const { return node_ == nullptr; }
  explicit operator bool() const { return node_ != nullptr; }
  bool deferred() const { return deferred_save_; }
  void SetDeferred(bool deferred) { deferred_save_ = deferred; }
  HeaderDocument* document() const { return document_; }
  HeaderObject* object() const { return node_.get(); }

  // Name and identifier of any element kind.
  StringBuf GetText();
  int SetName(const char* name);
  uint32_t GetUInt();  // the identifier; 0 and EFAULT without an element
  int SetId(uint32_t id);
  // Takes the element out of the document; saves unless deferred. The reference is empty after.
  int Remove();

  // The `type` of a storage, service, task, transport, link or cache; -1 on failure.
  int32_t GetType();
  int SetType(int32_t type);

  // Storages.
  uint64_t GetSize();
  int SetSize(uint64_t bytes);
  uint64_t GetOffset();
  int SetOffset(uint64_t bytes);  // all ones is refused with EINVAL
  uint64_t GetConsumption();
  // For storages of type remote, device or vtl_drive; else ENOSYS and 0xFFFF.
  uint16_t GetLun();
  int SetLun(uint16_t lun);
  uint64_t GetBlockCount();
  InquiryRecord GetInquiry();
  int SetInquiry(const InquiryRecord& inquiry);
  DiskGeometry GetGeometry();
  // Fills defaults (sector 512, physical as logical, 16 sectors, 32 tracks), rounds a non-zero
  // size down to whole cylinders (EINVAL when that leaves nothing) and writes both.
  int SetGeometry(const DiskGeometry& geometry);
  // Null without an element or a record; the record belongs to the caller.
  std::unique_ptr<AuthenticationInfo> GetAuthentication();
  // Mutual CHAP needs both mutual texts; CHAP, mutual CHAP and basic need login and secret
  // (EINVAL otherwise).
  int SetAuthentication(const AuthenticationInfo& authentication);
  HeaderNodeRef GetTransport();
  HeaderNodeRef GetReplication();  // the storage's service named "replication"

  // Nodes.
  uint64_t GetNodeFlags();
  int SetNodeFlags(uint64_t flags);
  bool IsNodeActive();
  int SetNodeActive(bool active);
  bool GetShut();
  int SetShut(bool shut);
  bool IsAsyncReplica();  // its `type` parameter is 2
  bool HasReplicator();
  int RemoveReplicator();
  // A partner description from a partner node, its storage, transport and links: 0 / -1
  // (EINVAL without a storage reference).
  int GetPartnerInfo(Lv_Partner_Info& description);

  // Tasks and caches.
  uint32_t GetIterations();
  uint32_t GetPeriod();
  uint32_t GetDuration();
  uint32_t GetCacheLevel();
  uint64_t GetCacheSize();

  // Links.
  uint16_t GetLinkPriority();
  uint32_t GetConnections();
  Ipv4Endpoint GetLocal();
  Ipv4Endpoint GetPeer();

  // Snapshots.
  StringBuf GetTitle();
  StringBuf GetDescription();

  // Storage references: the storage the reference points to.
  HeaderNodeRef GetRelated();
  // Nodes: the storage that the node's first storage reference points to; empty when it has
  // none or they cannot be listed.
  HeaderNodeRef GetFirstNodeStorage();

  // Parameters (the children of an element's `parameters`) and their values.
  // A null or empty name gives an empty reference with EINVAL.
  HeaderNodeRef GetChild(const char* name);       // empty (ENOENT) when there is none
  HeaderNodeRef GetOrAddChild(const char* name);  // added when missing (not saved)
  HeaderNodeRef GetSnapshotsNode() { return GetChild("snapshots"); }

  // Any getter of the element kind `Kind` (a member-function pointer), under the document's
  // lock: its value, or `fallback` (EFAULT / ENOSYS) without such an element.
  template <typename Kind, typename Getter, typename Value>
  Value GetValue(Getter getter, Value fallback);
  // Any getter and setter pair of `Kind`: sets `value` and saves unless deferred, putting the
  // old value back when the save fails: 0 / -1.
  template <typename Kind, typename Getter, typename Setter, typename Value>
  int SetValue(const Value& value, Getter getter, Setter setter);
  int ListParameters(HeaderNodeList& list);
  std::string GetValueText();
  // A null text, or a reference without an element, does nothing.
  void SetValueText(const char* text);
  int CopyValueText(HeaderNodeRef& destination);
  uint32_t GetNumber();
  int32_t GetInt32();
  bool GetFlag();
  int SetNumber(uint32_t value);
  int SetCount(int32_t value);
  int SetFlag(bool value);
  HeaderNodeRef& SetUnsigned32(uint32_t value);

  // The values the change tracker keeps in a device's `replication` element (its state, frozen
  // time, page progress and journal entries). A removal saves unless deferred and is not undone
  // when the save fails (the save's result is the result); ENOENT when there is no such child.
  HeaderNodeRef GetStateChild() { return GetChild("state"); }
  int RemoveChild(const char* name);
  int RemoveMounted() { return RemoveChild("mounted"); }
  int64_t GetInt64();   // 0 and EFAULT without an element
  uint16_t GetUInt16();  // 0 and EFAULT without an element
  // Without an element nothing happens and the result is 0 with errno untouched (a value the
  // caller looked up may be absent); a failed save puts the old value back and gives -1.
  int SetInt64(int64_t value);
  // A task's start time (a replication schedule's): 0 / -1 (EFAULT, ENOSYS for another kind).
  int GetTaskTime(BrokenDownTime* time);
  // A text of `Kind` read through `getter` and written through `setter` (which takes null as
  // "no text"), saved unless deferred and put back when the save fails; a null text gives EINVAL.
  template <typename Kind>
  int SetTextValue(const char* text, std::optional<std::string> (Kind::*getter)(),
                   int (Kind::*setter)(const char*));

  // Lists (emptied first; EFAULT and an empty list without an element).
  int ListTasks(HeaderNodeList& list);
  int ListServiceStorages(HeaderNodeList& list);
  int ListServiceSnapshots(HeaderNodeList& list);
  int ListLinks(HeaderNodeList& list, int32_t type);  // -1: every type
  int ListStorageSnapshots(HeaderNodeList& list);
  int ListNodeStorages(HeaderNodeList& list);
  int ListCaches(HeaderNodeList& list);
  int ListServices(HeaderNodeList& list);

  // New children, each with the smallest identifier its siblings leave free. On failure the
  // partly made child is taken out again and the reference is empty.
  // `time` equal to the broken-down UTC form of time 0 means no time.
  HeaderNodeRef AddTask(int32_t type, const BrokenDownTime& time, uint32_t duration,
                        uint32_t period, uint32_t iterations);
  HeaderNodeRef AddStorageRef(HeaderNodeRef& target);
  HeaderNodeRef AddSnapshot(HeaderNodeRef& target, const char* name, const BrokenDownTime* time);
  HeaderNodeRef AddLink(int32_t type, uint16_t priority, uint32_t connections,
                        const Ipv4Endpoint* local, const Ipv4Endpoint* peer);
  HeaderNodeRef AddCache(HeaderNodeRef& target, uint64_t size, uint32_t level, int32_t type,
                         uint64_t flags, uint32_t expiration, uint32_t hwm, uint32_t lwm);
  HeaderNodeRef AddReplicationService();
  // Removes every snapshot of this service whose name is one of `names`: -1 only when the
  // snapshots cannot be listed.
  int RemoveSnapshotsByName(const std::vector<std::string>& names);
  // Tasks from "type:time:duration:period:iterations[:name=value[::name=value...]]" items
  // separated by ",": 0; -1 at the first item that fails (EILSEQ for a malformed parameter).
  int ParseTaskList(const char* text);

  // Copies of this element's content into `destination`, which may lie in another document:
  // 0, or -1 at the first failing step (values already written stay).
  int CopyName(HeaderNodeRef& destination);
  int CopyBase(HeaderNodeRef& destination);
  int CopyStorageBase(HeaderNodeRef& destination);
  int CopyTask(HeaderNodeRef& destination);
  int CopyLink(HeaderNodeRef& destination);
  int CopyCache(HeaderNodeRef& destination);
  int CopySnapshot(HeaderNodeRef& destination);
  int CopyService(HeaderNodeRef& destination);
  int CopyTransport(HeaderNodeRef& destination);
  int CopyNode(HeaderNodeRef& destination);
  int CopyStorage(HeaderNodeRef& destination);

  // A new reference to the same kind of access: same document and mode, another object.
  HeaderNodeRef Derive(std::unique_ptr<HeaderObject> node) const {
    return HeaderNodeRef(document_, std::move(node), deferred_save_);
  }

  template <typename Kind>
  Kind* As() const {
    return dynamic_cast<Kind*>(node_.get());
  }

  // Saves the document unless deferred: 0 or -1.
  int SaveUnlessDeferred();

 private:
  bool deferred_save_ = false;
  HeaderDocument* document_ = nullptr;
  std::unique_ptr<HeaderObject> node_;
};

// References to several elements, in order. One owner.
class HeaderNodeList {
 public:
  HeaderNodeList() = default;
  HeaderNodeList(const HeaderNodeList&) = delete;
  HeaderNodeList& operator=(const HeaderNodeList&) = delete;

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  HeaderNodeRef& operator[](size_t index) { return items_[index]; }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  void Append(HeaderNodeRef reference) { items_.push_back(std::move(reference)); }
  void Clear() { items_.clear(); }
  void Swap(HeaderNodeList& other) { items_.swap(other.items_); }

 private:
  std::vector<HeaderNodeRef> items_;
};

}  // namespace duplane
