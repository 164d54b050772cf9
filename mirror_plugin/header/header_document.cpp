/*
 * Forwards header operations to the store behind the document and wraps the elements that the
 * store finds in references bound to this document. Open and OpenCopyOf install a store,
 * CloseLocked drops it, and the accessors work only while store_ is set. The public operations
 * take the recursive lock themselves, so one can call another while holding it, as SetActive does
 * with Save. Work that spans two documents goes through DocumentPairLock, whose fixed order keeps
 * opposite copies from deadlocking.
 */
#include "mirror_plugin/header/header_document.h"

#include <cstring>
#include <functional>

#include "mirror_plugin/header/header_names.h"
#include "mirror_plugin/header/header_store.h"
#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

// Enters the document's lock for the scope.
using Hold = CountingCriticalSectionGuard;

}  // namespace

HeaderDocument::HeaderDocument() = default;
// With owns_ false, neither the destructor nor CloseLocked deletes the store, so whoever owns it
// must keep it alive while this holder uses it.
HeaderDocument::HeaderDocument(HeaderStore* store) : owns_(false), store_(store) {}

HeaderDocument::~HeaderDocument() {
  Hold hold(&lock_);
  if (store_ != nullptr && owns_) {
    store_->Close();
    delete store_;
  }
  store_ = nullptr;
}

// The caller holds lock_. A store that fails to close stays installed, so the document is still
// open and the close can be tried again.
int HeaderDocument::CloseLocked() {
  if (store_ == nullptr) return 0;
  if (store_->Close() != 0) return -1;
  if (owns_) delete store_;
  store_ = nullptr;
  return 0;
}

int HeaderDocument::Close() {
  Hold hold(&lock_);
  return CloseLocked();
}

int HeaderDocument::Open(const char* path, bool read_only) {
  if (path == nullptr) return FailWith(errno_value::kInvalid);
  // `path` may be redirected into this buffer, so it is declared outside the block below and lives
  // until the store has been opened.
  char header_path[kHeaderPathCapacity + 1];
  if (!IsHeaderPath(path)) {
    if (MakeHeaderPath(header_path, path) != 0) return FailWith(errno_value::kNoEntry);
    path = header_path;
  }
  Hold hold(&lock_);
  if (CloseLocked() != 0) return -1;
  std::unique_ptr<HeaderStore> xml = MakeXmlHeaderStore();
  if (!xml) return -1;
  // Cleared first, so that an illegal-sequence code left by earlier work cannot send a failed XML
  // open down the binary route.
  errno = 0;
  if (xml->Open(path, read_only) == 0) {
    store_ = xml.release();
    return 0;
  }
  // Only an illegal sequence, content that does not read as XML, leads to the binary reader. Other
  // failures, such as a file that cannot be opened, end here with their errno.
  if (errno != errno_value::kIllegalSequence) return -1;
  std::unique_ptr<HeaderStore> disk = MakeDiskHeaderStore();
  if (!disk || disk->Open(path, read_only) != 0) return -1;
  store_ = disk.release();
  if (ConvertToXml() != 0) {
    // Kept aside because closing the store may overwrite errno, and the caller should see why the
    // conversion failed.
    const int error = errno;
    CloseLocked();
    return FailWith(error);
  }
  return 0;
}

int HeaderDocument::OpenCopyOf(HeaderDocument& source) {
  DocumentPairLock hold(this, &source);
  if (CloseLocked() != 0) return -1;
  // This document's own header is already closed here, so a source without a header leaves this
  // document closed as well.
  if (source.store_ == nullptr) return FailWith(errno_value::kFault);
  std::unique_ptr<HeaderStore> copy = source.store_->Clone();
  if (!copy) return -1;
  owns_ = true;
  store_ = copy.release();
  return 0;
}

// Expands to plain statements, not a block, so the guard belongs to the calling method and the
// lock is held until that method returns. Use it once, at the top level of a method body.
#define LV_STORE_OR(failure)             \
  Hold hold(&lock_);                     \
  if (store_ == nullptr) {               \
    errno = errno_value::kFault;         \
    return failure;                      \
  }

StringBuf HeaderDocument::GetPath() {
  LV_STORE_OR(StringBuf());
  return StringBuf(store_->GetPath().c_str());
}

bool HeaderDocument::IsOpen() {
  Hold hold(&lock_);
  return store_ != nullptr;
}

int HeaderDocument::Save() {
  LV_STORE_OR(-1);
  if (store_->read_only()) return 0;
  return store_->Save() == 0 ? 0 : -1;
}

int HeaderDocument::DeleteFile() {
  LV_STORE_OR(-1);
  if (store_->read_only()) return FailWith(errno_value::kAccessDenied);
  return store_->DeleteFile();
}

int HeaderDocument::DeleteFileAndClose() {
  // Held across both steps so that no other thread can use the document between the deletion and
  // the close. DeleteFile enters the same lock again, and when it fails the header stays open.
  Hold hold(&lock_);
  if (DeleteFile() != 0) return -1;
  return CloseLocked();
}

StringBuf HeaderDocument::GetSignature() {
  LV_STORE_OR(StringBuf());
  return StringBuf(store_->GetSignature().c_str());
}
int HeaderDocument::SetSignature(const char* text) {
  LV_STORE_OR(-1);
  return store_->SetSignature(text);
}
uint32_t HeaderDocument::GetVersion() {
  LV_STORE_OR(0u);
  return store_->GetVersion();
}
int HeaderDocument::SetVersion(uint32_t version) {
  LV_STORE_OR(-1);
  return store_->SetVersion(version);
}
StringBuf HeaderDocument::GetName() {
  LV_STORE_OR(StringBuf());
  return StringBuf(store_->GetName().c_str());
}
int HeaderDocument::GetDeviceName(std::string* name) {
  // Emptied before the store check, so a closed document never leaves the caller with an old name.
  name->clear();
  LV_STORE_OR(-1);
  *name = store_->GetName();
  return 0;
}
int HeaderDocument::SetDeviceName(const char* name) {
  LV_STORE_OR(-1);
  return store_->SetName(name);
}
StringBuf HeaderDocument::GetDevicePlugin() {
  LV_STORE_OR(StringBuf());
  return StringBuf(store_->GetPlugin().c_str());
}
int HeaderDocument::SetDevicePlugin(const char* plugin) {
  LV_STORE_OR(-1);
  return store_->SetPlugin(plugin);
}
bool HeaderDocument::IsActive() {
  LV_STORE_OR(false);
  return store_->IsActive();
}

int HeaderDocument::SetActive(bool active, bool no_save) {
  LV_STORE_OR(-1);
  // Read before the change, because a failed save must put memory back to this value.
  const bool old = store_->IsActive();
  if (store_->SetActive(active) != 0) return -1;
  if (!no_save && Save() != 0) {
    const int error = errno;
    store_->SetActive(old);
    return FailWith(error);
  }
  return 0;
}

// A lookup that found nothing passes a null object, which becomes an empty reference; callers need
// no separate test.
HeaderNodeRef HeaderDocument::Reference(std::unique_ptr<HeaderObject> object, bool deferred) {
  return HeaderNodeRef(this, std::move(object), deferred);
}

int HeaderDocument::FillList(HeaderNodeList& list, HeaderElementList& found, bool deferred) {
  // Take moves each element out of `found` into a reference. The list is only appended to, so
  // callers clear it first.
  for (size_t i = 0; i < found.size(); ++i) list.Append(Reference(found.Take(i), deferred));
  found.Clear();
  return 0;
}

HeaderNodeRef HeaderDocument::GetNamedNode(const char* name, bool deferred) {
  LV_STORE_OR(HeaderNodeRef());
  if (name == nullptr || name[0] == '\0') {
    errno = errno_value::kInvalid;
    return HeaderNodeRef();
  }
  return Reference(store_->FindNode(name), deferred);
}

int HeaderDocument::ListNodes(HeaderNodeList& list, bool deferred) {
  list.Clear();
  LV_STORE_OR(-1);
  HeaderElementList found;
  if (store_->ListNodes(found, nullptr) != 0) return -1;
  return FillList(list, found, deferred);
}

HeaderNodeRef HeaderDocument::GetStorageByLun(uint16_t lun, bool deferred) {
  LV_STORE_OR(HeaderNodeRef());
  return Reference(store_->FindStorageByLun(lun), deferred);
}

int HeaderDocument::ListDeviceStorages(HeaderNodeList& list, bool deferred) {
  list.Clear();
  LV_STORE_OR(-1);
  HeaderElementList found;
  if (store_->ListDeviceStorages(found) != 0) return -1;
  return FillList(list, found, deferred);
}

HeaderNodeRef HeaderDocument::GetStorageByName(const char* name, bool deferred) {
  LV_STORE_OR(HeaderNodeRef());
  if (name == nullptr || name[0] == '\0') {
    errno = errno_value::kInvalid;
    return HeaderNodeRef();
  }
  return Reference(store_->FindSystemStorageByName(name), deferred);
}

int HeaderDocument::ListSystemStorages(HeaderNodeList& list, int32_t type, bool deferred) {
  list.Clear();
  LV_STORE_OR(-1);
  HeaderElementList found;
  if (store_->ListSystemStorages(found) != 0) return -1;
  FillList(list, found, deferred);
  if (type == -1) return 0;
  // Filters by swapping the full list into `all`, which leaves `list` empty, then moving the
  // matches back in order. With type 5, only file storages return. A storage whose type cannot be
  // read reports -1 and matches no filter.
  HeaderNodeList all;
  all.Swap(list);
  for (HeaderNodeRef& storage : all) {
    if (storage.GetType() == type) list.Append(std::move(storage));
  }
  return 0;
}

int HeaderDocument::GetNetworkInterfaces(std::vector<Ipv4Endpoint>& list) {
  LV_STORE_OR(-1);
  return store_->GetNetworkInterfaces(list);
}

bool HeaderDocument::HasAsyncReplica() {
  // Taken before listing, so the nodes cannot change between ListNodes and the checks. A closed
  // document or a failed listing counts as having no asynchronous replica.
  Hold hold(&lock_);
  HeaderNodeList nodes;
  if (ListNodes(nodes, true) != 0) return false;
  for (HeaderNodeRef& node : nodes) {
    if (node.IsAsyncReplica()) return true;
  }
  return false;
}

#undef LV_STORE_OR

// std::less gives a total order even for unrelated pointers, so (A, B) and (B, A) both lock the
// same document first. high_ is computed from low_, so low_ must stay declared before it.
DocumentPairLock::DocumentPairLock(HeaderDocument* first, HeaderDocument* second)
    : low_(std::less<HeaderDocument*>()(first, second) ? first : second),
      high_(low_ == first ? second : first) {
  // Null documents are skipped, and one document passed twice is entered once; the destructor
  // repeats these tests so that enters and leaves match.
  if (low_ != nullptr) low_->lock().Enter();
  if (high_ != nullptr && high_ != low_) high_->lock().Enter();
}

DocumentPairLock::~DocumentPairLock() {
  if (high_ != nullptr && high_ != low_) high_->lock().Leave();
  if (low_ != nullptr) low_->lock().Leave();
}

}  // namespace duplane
