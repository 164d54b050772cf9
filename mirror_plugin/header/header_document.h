// HeaderDocument: the header of one mirrored device, the only way other code reaches it. It
// holds the store of the open header (XML; an older binary header is converted to XML as it is
// opened) behind one recursive lock that every operation, and every HeaderNodeRef into the
// document, holds while it works. Any thread may call it. Results are 0 / -1 with errno, a
// value (empty on failure) or a reference that is empty on failure; without an open header
// every operation fails with EFAULT. Changes stay in memory until Save (or until a reference
// that is not in deferred-save mode saves them).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/header/header_node_ref.h"
#include "mirror_plugin/header/header_records.h"
#include "mirror_plugin/runtime/locks.h"
#include "mirror_plugin/runtime/string_buf.h"

namespace ssc {
struct NameValuePair;
}

namespace duplane {

class HeaderStore;
struct Lv_Partner_Info;

inline constexpr uint32_t kHeaderVersion = 0x00010000;  // "1.0"
// Every header this system writes carries it; a device opens no header without it.
inline constexpr char kHeaderSignature[] = "Lumivane";
inline constexpr char kLocalNodeName[] = "Duplane";

class HeaderDocument {
 public:
  HeaderDocument();
  ~HeaderDocument();
  HeaderDocument(const HeaderDocument&) = delete;
  HeaderDocument& operator=(const HeaderDocument&) = delete;

  // Opens the header at `path` (a path without the "lvdsk" extension names the header file
  // beside it): an XML header, or a binary one, which is converted to XML and saved in its
  // place. The previous header is closed first. -1 leaves the document closed.
  int Open(const char* path, bool read_only);
  int Close();
  // A new header in memory from device creation pairs (see creation_parameters.h); nothing is
  // written. -1 leaves the document closed.
  int CreateFromParameters(const char* path, const ssc::NameValuePair* pairs, uint32_t count);
  StringBuf GetPath();
  // The store's save; 0 without writing for a read-only header.
  int Save();
  bool IsOpen();
  // Removes the header file (EACCES for a read-only header); the header is never saved again.
  int DeleteFile();
  int DeleteFileAndClose();
  // This document holds a copy of `source`'s header (same path and mode) in memory, for work
  // that must not touch `source` until it has been saved. The previous header is closed first.
  int OpenCopyOf(HeaderDocument& source);

  StringBuf GetSignature();
  int SetSignature(const char* text);
  uint32_t GetVersion();
  int SetVersion(uint32_t version);
  StringBuf GetName();
  // The device element's name into `*name`: 0, or -1 with EFAULT and `*name` empty when the
  // document has no device element (no open header).
  int GetDeviceName(std::string* name);
  int SetDeviceName(const char* name);
  StringBuf GetDevicePlugin();
  int SetDevicePlugin(const char* plugin);
  bool IsActive();
  // Saves unless `no_save`, putting the old value back when that save fails.
  int SetActive(bool active, bool no_save);

  HeaderNodeRef GetNamedNode(const char* name, bool deferred);
  int ListNodes(HeaderNodeList& list, bool deferred);
  HeaderNodeRef GetStorageByLun(uint16_t lun, bool deferred);
  int ListDeviceStorages(HeaderNodeList& list, bool deferred = true);
  HeaderNodeRef GetStorageByName(const char* name, bool deferred);
  // Storages of one type, or all for -1.
  int ListSystemStorages(HeaderNodeList& list, int32_t type = -1, bool deferred = true);
  int GetNetworkInterfaces(std::vector<Ipv4Endpoint>& list);
  bool HasAsyncReplica();

  // New elements with the smallest identifier their siblings leave free. A step that fails
  // takes the element out again. Nodes and device storages come back in deferred-save mode.
  HeaderNodeRef AddNode(const char* name, HeaderNodeRef* storage, uint64_t flags);
  HeaderNodeRef AddDeviceStorage(const char* name, uint16_t lun, uint64_t size,
                                 const InquiryRecord* inquiry, const DiskGeometry* geometry);
  HeaderNodeRef AddSystemStorage(int32_t type, const char* name, uint16_t lun, uint64_t size,
                                 uint64_t offset, bool deferred);

  // Copies the whole header into `target`'s freshly created one. On failure the target's file
  // is deleted and the target closed.
  int CopyTo(HeaderDocument& target);

  // A partner's storage (remote, with its transport, authentication and links) and node, with
  // the replication mapping an asynchronous local node needs: 0 or 1627; what it added is
  // taken out again on failure. With `deferred` nothing is saved.
  uint32_t AddPartnerNode(uint32_t sessions, const Lv_Partner_Info& description,
                          HeaderNodeRef* snapshots, bool deferred);
  // The "replication" service of the first device storage for an asynchronous replica node:
  // 0 (also for a node of another type), 87 without a node, 183 when the service exists
  // already, 4306 without a device storage, 1627 otherwise.
  uint32_t AddReplicaMapping(HeaderNodeRef& node, HeaderNodeRef* snapshots, uint32_t replicator,
                             bool mapping);

  // The document's lock; references and compound operations hold it while they work.
  CountingCriticalSection& lock() { return lock_; }

 private:
  // A holder of `store` that does not own it (conversion's temporary holder).
  explicit HeaderDocument(HeaderStore* store);
  int ConvertToXml();
  int CloseLocked();
  HeaderNodeRef Reference(std::unique_ptr<HeaderObject> object, bool deferred);
  int FillList(HeaderNodeList& list, HeaderElementList& found, bool deferred);

  bool owns_ = true;
  HeaderStore* store_ = nullptr;
  CountingCriticalSection lock_{LockRank::kHeaderDocument};
};

// Holds the locks of two documents in one fixed order, so that copies in both directions
// between the same two documents cannot wait on each other.
class DocumentPairLock {
 public:
  DocumentPairLock(HeaderDocument* first, HeaderDocument* second);
  ~DocumentPairLock();
  DocumentPairLock(const DocumentPairLock&) = delete;
  DocumentPairLock& operator=(const DocumentPairLock&) = delete;

 private:
  HeaderDocument* low_;
  HeaderDocument* high_;
};

}  // namespace duplane
