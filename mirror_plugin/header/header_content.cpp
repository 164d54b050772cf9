// The compound operations of the header document that add nodes and storages with their first
// settings, copy a whole header into another document and convert a binary header to XML.
#include <vector>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/header_store.h"
#include "mirror_plugin/header/node_ref_guard.h"

namespace duplane {
namespace {

using Hold = CountingCriticalSectionGuard;

// Gives `self` the smallest identifier that none of `siblings` (listed before `self` was
// added) carries.
int AssignLowestFreeId(HeaderNodeRef& self, HeaderNodeList& siblings) {
  // Gaps left by removed siblings are filled: with 0, 1 and 3 taken, the new element gets 2.
  std::vector<uint32_t> ids;
  for (HeaderNodeRef& sibling : siblings) ids.push_back(sibling.GetUInt());
  uint32_t id = 0;
  return LowestFreeId(std::move(ids), &id) == 0 ? self.SetId(id) : -1;
}

// Serves functions that return a reference: the reason travels in errno, and the empty reference
// only tells that the call failed.
HeaderNodeRef Empty(int error) {
  errno = error;
  return HeaderNodeRef();
}

}  // namespace

// A null storage means a node without one, while an empty reference is refused, since there is
// nothing in it to link. The name must have at least one character.
HeaderNodeRef HeaderDocument::AddNode(const char* name, HeaderNodeRef* storage, uint64_t flags) {
  if (name == nullptr || name[0] == '\0' || (storage != nullptr && storage->empty())) {
    return Empty(errno_value::kInvalid);
  }
  Hold hold(&lock_);
  if (store_ == nullptr) return Empty(errno_value::kFault);
  HeaderNodeList existing;
  if (ListNodes(existing, true) != 0) return HeaderNodeRef();
  HeaderNodeRef node = Reference(store_->AddNode(), true);
  if (node.empty()) return node;
  // From here each early return takes the new node out of the document again, until Commit is
  // reached. The storages below use the same pattern, so no half-filled element stays behind.
  RemoveUnlessCommitted undo(node);
  if (AssignLowestFreeId(node, existing) != 0 || node.SetName(name) != 0 ||
      node.SetShut(false) != 0 || node.SetNodeActive(true) != 0 ||
      (flags != 0 && node.SetNodeFlags(flags) != 0)) {
    return HeaderNodeRef();
  }
  if (storage != nullptr && node.AddStorageRef(*storage).empty()) return HeaderNodeRef();
  undo.Commit();
  return node;
}

HeaderNodeRef HeaderDocument::AddDeviceStorage(const char* name, uint16_t lun, uint64_t size,
                                               const InquiryRecord* inquiry,
                                               const DiskGeometry* geometry) {
  Hold hold(&lock_);
  if (store_ == nullptr) return Empty(errno_value::kFault);
  HeaderNodeList existing;
  if (ListDeviceStorages(existing, true) != 0) return HeaderNodeRef();
  HeaderNodeRef storage = Reference(store_->AddDeviceStorage(), true);
  if (storage.empty()) return storage;
  RemoveUnlessCommitted undo(storage);
  if (AssignLowestFreeId(storage, existing) != 0 || storage.SetType(kStorageTypeDevice) != 0) {
    return HeaderNodeRef();
  }
  // 0xFFFF stands for no LUN, and a device storage needs both a name and a LUN. The element
  // already exists at this point, so undo removes it.
  if (name == nullptr || lun == 0xFFFF) return Empty(errno_value::kInvalid);
  if (storage.SetName(name) != 0 || storage.SetLun(lun) != 0 ||
      (size != 0 && storage.SetSize(size) != 0) ||
      (inquiry != nullptr && storage.SetInquiry(*inquiry) != 0) ||
      (geometry != nullptr && storage.SetGeometry(*geometry) != 0)) {
    return HeaderNodeRef();
  }
  undo.Commit();
  return GetStorageByLun(lun, true);
}

HeaderNodeRef HeaderDocument::AddSystemStorage(int32_t type, const char* name, uint16_t lun,
                                               uint64_t size, uint64_t offset, bool deferred) {
  if (name == nullptr || name[0] == '\0' || type == -1) return Empty(errno_value::kInvalid);
  Hold hold(&lock_);
  if (store_ == nullptr) return Empty(errno_value::kFault);
  HeaderNodeList existing;
  if (ListSystemStorages(existing, -1, true) != 0) return HeaderNodeRef();
  HeaderNodeRef storage = Reference(store_->AddSystemStorage(), deferred);
  if (storage.empty()) return storage;
  RemoveUnlessCommitted undo(storage);
  if (AssignLowestFreeId(storage, existing) != 0 || storage.SetName(name) != 0 ||
      storage.SetType(type) != 0 || (size != 0 && storage.SetSize(size) != 0) ||
      (offset != 0 && storage.SetOffset(offset) != 0)) {
    return HeaderNodeRef();
  }
  // The LUN counts only for types that have one; for the others the argument is ignored, so 0xFFFF
  // passes there but fails here with kInvalid.
  if (StorageTypeHasLun(type)) {
    if (lun == 0xFFFF) return Empty(errno_value::kInvalid);
    if (storage.SetLun(lun) != 0) return HeaderNodeRef();
  }
  undo.Commit();
  return GetStorageByName(name, deferred);
}

int HeaderDocument::CopyTo(HeaderDocument& target) {
  DocumentPairLock hold(this, &target);
  // Keeps the first error: DeleteFile and Close may change errno, so it is read before them and
  // handed to FailWith afterwards. A failed copy also discards the target's file.
  const auto failed = [&target] {
    const int error = errno;
    if (target.DeleteFile() == 0) target.Close();
    return FailWith(error);
  };
  HeaderNodeList nodes, device_storages, system_storages;
  if (store_ == nullptr) return FailWith(errno_value::kFault);
  if (ListNodes(nodes, true) != 0 || ListDeviceStorages(device_storages, true) != 0 ||
      ListSystemStorages(system_storages, -1, true) != 0) {
    return failed();
  }
  // The version written is the constant kHeaderVersion, not the number that the source holds.
  if (target.SetDeviceName(GetName().c_str()) != 0 ||
      target.SetDevicePlugin(GetDevicePlugin().c_str()) != 0 ||
      target.SetActive(IsActive(), true) != 0 ||
      target.SetSignature(GetSignature().c_str()) != 0 || target.SetVersion(kHeaderVersion) != 0) {
    return failed();
  }
  for (HeaderNodeRef& storage : system_storages) {
    errno = 0;
    uint16_t lun = storage.GetLun();
    // AddSystemStorage refuses 0xFFFF for types that have a LUN, so a source without one is given
    // 0 here instead of ending the copy.
    if (lun == 0xFFFF) lun = 0;
    HeaderNodeRef copy = target.AddSystemStorage(storage.GetType(), storage.GetText().c_str(), lun,
                                                 storage.GetSize(), 0, true);
    if (copy.empty() || storage.CopyStorage(copy) != 0) return failed();
  }
  for (HeaderNodeRef& storage : device_storages) {
    HeaderNodeRef copy = target.AddDeviceStorage(storage.GetText().c_str(), storage.GetLun(),
                                                 storage.GetSize(), nullptr, nullptr);
    if (copy.empty() || storage.CopyStorage(copy) != 0) return failed();
  }
  // Nodes come after both kinds of storage, as a node can hold references to storages. Each is
  // added without storage or flags, which leaves those to CopyNode.
  for (HeaderNodeRef& node : nodes) {
    HeaderNodeRef copy = target.AddNode(node.GetText().c_str(), nullptr, 0);
    if (copy.empty() || node.CopyNode(copy) != 0) return failed();
  }
  return 0;
}

// Builds an XML store at the path of the present one, fills it through a temporary document and
// CopyTo, then puts it in the place of store_. The swap comes only after both the copy and the
// save have succeeded.
int HeaderDocument::ConvertToXml() {
  std::unique_ptr<HeaderStore> xml = MakeXmlHeaderStore();
  if (!xml || xml->Create(store_->GetPath().c_str()) != 0) return -1;
  int copied;
  {
    HeaderDocument temporary(xml.get());
    copied = CopyTo(temporary);
    temporary.store_ = nullptr;  // the store stays ours
  }
  if (copied != 0) return -1;
  // Closed before the save, because both stores were given the same path.
  store_->Close();
  if (xml->Save() != 0) return -1;
  if (owns_) delete store_;
  store_ = xml.release();
  return 0;
}

}  // namespace duplane
