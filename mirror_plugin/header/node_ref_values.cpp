// The single values of HeaderNodeRef: reads under the document's lock, writes with save and
// rollback.
#include <optional>
#include <string>

#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/header_limits.h"
#include "mirror_plugin/header/node_ref_guard.h"

namespace duplane {
namespace {

// Nearly every accessor here is a thin call to GuardedRead or GuardedWrite with the element kind
// it needs, so an empty reference gives EFAULT and a wrong kind ENOSYS. Getters then return a
// fallback such as 0, false or an empty text, which can also be a real value; errno has to be
// cleared beforehand to tell them apart. Methods that yield another element wrap it through
// ChildOf, so it shares this reference's document and save mode. Operations that do not fit the
// pattern, such as removals, child lookups and SetGeometry, take the lock themselves.
StringBuf TextOr(const std::optional<std::string>& text) {
  return text ? StringBuf(text->c_str()) : StringBuf();
}

}  // namespace

// The node is released while the document's lock is held, so the document has to outlive its
// references. The lock is declared first and is therefore left only after the reset.
HeaderNodeRef::~HeaderNodeRef() {
  if (node_ && document_ != nullptr) {
    RefLock hold(*this);
    node_.reset();
  }
}

// Returns 0 without saving when saves are deferred or there is no document; with deferral, the
// changes stay in memory until something else saves the document.
int HeaderNodeRef::SaveUnlessDeferred() {
  if (deferred_save_ || document_ == nullptr) return 0;
  return document_->Save();
}

// Returns the element's name, not its value, which GetValueText reads. An element without a name
// gives an empty text.
StringBuf HeaderNodeRef::GetText() {
  return GuardedRead<HeaderNamed>(*this, StringBuf(),
                                  [](HeaderNamed& e) { return TextOr(e.GetName()); });
}

int HeaderNodeRef::SetName(const char* name) {
  if (name == nullptr) return FailWith(errno_value::kInvalid);
  // An element that had no name gets an empty one if the save fails, since the old value is kept
  // as a plain string.
  return GuardedWrite<HeaderNamed>(
      *this, std::string(name), [](HeaderNamed& e) { return e.GetName().value_or(""); },
      [](HeaderNamed& e, const std::string& text) { return e.SetName(text.c_str()); });
}

// Returns the identifier. Since 0 is a valid identifier as well as the fallback, CopyBase clears
// errno before calling this.
uint32_t HeaderNodeRef::GetUInt() {
  return GuardedRead<HeaderElement>(*this, 0u, [](HeaderElement& e) { return e.GetId(); });
}

int HeaderNodeRef::SetId(uint32_t id) {
  return GuardedWrite<HeaderElement>(
      *this, id, [](HeaderElement& e) { return e.GetId(); },
      [](HeaderElement& e, uint32_t value) { return e.SetId(value); });
}

int HeaderNodeRef::Remove() {
  HeaderNamed* named = ElementAs<HeaderNamed>(*this);
  if (named == nullptr) return -1;
  RefLock hold(*this);
  if (named->Remove() != 0) return -1;
  // The reference becomes empty as soon as the element is out of the document, even if the save
  // then fails. The save needs only the document, so it still works, and later calls on this
  // reference fail with EFAULT.
  node_.reset();
  return SaveUnlessDeferred();
}

// Tries the kinds that have a type one after another. SetType holds the same list, so a new kind
// with a type has to be added to both.
int32_t HeaderNodeRef::GetType() {
  if (empty()) return FailWith(errno_value::kFault);
  RefLock hold(*this);
  if (auto* e = As<StorageElement>()) return e->GetType();
  if (auto* e = As<ServiceElement>()) return e->GetType();
  if (auto* e = As<TaskElement>()) return e->GetType();
  if (auto* e = As<TransportElement>()) return e->GetType();
  if (auto* e = As<LinkElement>()) return e->GetType();
  if (auto* e = As<CacheElement>()) return e->GetType();
  return FailWith(errno_value::kNotImplemented);
}

int HeaderNodeRef::SetType(int32_t type) {
  // GetType uses -1 for failure, so it cannot be stored as a type.
  if (type == -1) return FailWith(errno_value::kInvalid);
  // The pointer passed in only selects the template's kind; GuardedWrite looks the element up
  // again itself.
  const auto write = [&](auto* kind) {
    using Kind = std::remove_pointer_t<decltype(kind)>;
    // New values of -1 were refused above, so the setter meets -1 only in a rollback whose old
    // type could not be read. It then writes nothing.
    return GuardedWrite<Kind>(
        *this, type, [](Kind& e) { return e.GetType(); },
        [](Kind& e, int32_t value) { return value == -1 ? 0 : e.SetType(value); });
  };
  if (empty()) return FailWith(errno_value::kFault);
  if (auto* e = As<StorageElement>()) return write(e);
  if (auto* e = As<ServiceElement>()) return write(e);
  if (auto* e = As<TaskElement>()) return write(e);
  if (auto* e = As<TransportElement>()) return write(e);
  if (auto* e = As<LinkElement>()) return write(e);
  if (auto* e = As<CacheElement>()) return write(e);
  return FailWith(errno_value::kNotImplemented);
}

// Reads storages only; a cache's size comes from GetCacheSize.
uint64_t HeaderNodeRef::GetSize() {
  return GuardedRead<StorageElement>(*this, uint64_t{0},
                                     [](StorageElement& e) { return e.GetSize(); });
}

int HeaderNodeRef::SetSize(uint64_t bytes) {
  return GuardedWrite<StorageElement>(
      *this, bytes, [](StorageElement& e) { return e.GetSize(); },
      [](StorageElement& e, uint64_t value) { return e.SetSize(value); });
}

uint64_t HeaderNodeRef::GetOffset() {
  return GuardedRead<StorageElement>(*this, uint64_t{0},
                                     [](StorageElement& e) { return e.GetOffset(); });
}

int HeaderNodeRef::SetOffset(uint64_t bytes) {
  // kAllOnes is refused as an offset, while 0 is accepted.
  if (bytes == kAllOnes) return FailWith(errno_value::kInvalid);
  return GuardedWrite<StorageElement>(
      *this, bytes, [](StorageElement& e) { return e.GetOffset(); },
      [](StorageElement& e, uint64_t value) { return e.SetOffset(value); });
}

uint64_t HeaderNodeRef::GetConsumption() {
  return GuardedRead<StorageElement>(*this, uint64_t{0},
                                     [](StorageElement& e) { return e.GetMaxConsumption(); });
}

uint16_t HeaderNodeRef::GetLun() {
  // 0xFFFF stands for no LUN. A storage whose type has none also gets ENOSYS, as an element of the
  // wrong kind does.
  return GuardedRead<StorageElement>(*this, uint16_t{0xFFFF}, [](StorageElement& e) {
    if (!StorageTypeHasLun(e.GetType())) {
      errno = errno_value::kNotImplemented;
      return uint16_t{0xFFFF};
    }
    return e.GetLun();
  });
}

int HeaderNodeRef::SetLun(uint16_t lun) {
  return GuardedWrite<StorageElement>(
      *this, lun, [](StorageElement& e) { return e.GetLun(); },
      [](StorageElement& e, uint16_t value) { return e.SetLun(value); });
}

uint64_t HeaderNodeRef::GetBlockCount() {
  return GuardedRead<StorageElement>(*this, uint64_t{0}, [](StorageElement& e) -> uint64_t {
    const DiskGeometry geometry = e.GetGeometry();
    // A trailing partial sector is dropped: 1,000,000 bytes at 512 bytes a sector give 1953
    // blocks. Without a sector size the count is 0, which also avoids a division by zero.
    return geometry.sector_size == 0 ? 0 : e.GetSize() / geometry.sector_size;
  });
}

InquiryRecord HeaderNodeRef::GetInquiry() {
  return GuardedRead<StorageElement>(*this, InquiryRecord{},
                                     [](StorageElement& e) { return e.GetInquiry(); });
}

int HeaderNodeRef::SetInquiry(const InquiryRecord& inquiry) {
  return GuardedWrite<StorageElement>(
      *this, inquiry, [](StorageElement& e) { return e.GetInquiry(); },
      [](StorageElement& e, const InquiryRecord& value) { return e.SetInquiry(value); });
}

DiskGeometry HeaderNodeRef::GetGeometry() {
  return GuardedRead<StorageElement>(*this, DiskGeometry{},
                                     [](StorageElement& e) { return e.GetGeometry(); });
}

// Fills in missing fields, fits the storage's size to whole cylinders and only then writes the
// record. The lock is held throughout, so the size cannot change between the calculation and the
// writes.
int HeaderNodeRef::SetGeometry(const DiskGeometry& geometry) {
  StorageElement* storage = ElementAs<StorageElement>(*this);
  if (storage == nullptr) return -1;
  RefLock hold(*this);
  DiskGeometry record = geometry;
  if (record.sector_size == 0) record.sector_size = 512;
  // Has to follow the line above, so that a record with neither sector size ends up with 512 for
  // both.
  if (record.physical_sector_size == 0) record.physical_sector_size = record.sector_size;
  // Values outside 1 to 63 are replaced by 16, not clamped: 64 becomes 16, not 63.
  if (record.sectors_per_track < 1 || record.sectors_per_track > 63) {
    record.sectors_per_track = 16;
  }
  if (record.tracks_per_cylinder == 0) record.tracks_per_cylinder = 32;
  const uint64_t size = storage->GetSize();
  // A storage without a size keeps the cylinder count passed in, and no size is written.
  if (size != 0) {
    // With the defaults a cylinder is 512 * 16 * 32 = 262,144 bytes. A size of 1,000,000,000 gives
    // 3814 cylinders and is rounded down to 999,817,216. The divisors are not 0 here, thanks to
    // the defaults above.
    const uint64_t cylinders =
        size / record.sector_size / record.sectors_per_track / record.tracks_per_cylinder;
    // The first factor is widened so that the whole product is computed in 64 bits.
    const uint64_t rounded = uint64_t{record.sector_size} * record.tracks_per_cylinder *
                             record.sectors_per_track * cylinders;
    // A size smaller than one cylinder, such as 200,000 bytes with the defaults, is refused before
    // anything is written.
    if (rounded == 0) return FailWith(errno_value::kInvalid);
    // Size and geometry are two separate writes, each with its own save and rollback.
    if (SetSize(rounded) != 0) return -1;
    // The field has 16 bits, so the count stops at 65,535 while the size keeps its full value: 32
    // GiB with the defaults has 131,072 cylinders and is stored as 65,535.
    record.cylinders = cylinders > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(cylinders);
  }
  return GuardedWrite<StorageElement>(
      *this, record, [](StorageElement& e) { return e.GetGeometry(); },
      [](StorageElement& e, const DiskGeometry& value) { return e.SetGeometry(value); });
}

// The caller owns the result and has to test it for null, which is also what a failed read
// returns.
std::unique_ptr<AuthenticationInfo> HeaderNodeRef::GetAuthentication() {
  return GuardedRead<StorageElement>(*this, std::unique_ptr<AuthenticationInfo>(),
                                     [](StorageElement& e) { return e.GetAuthentication(); });
}

int HeaderNodeRef::SetAuthentication(const AuthenticationInfo& authentication) {
  const uint32_t type = authentication.type;
  // Mutual CHAP needs name and secret here and, through the next check, login and password too.
  // Both checks come before the element is looked at, so an incomplete record gives EINVAL even on
  // an empty reference.
  if (type == kAuthenticationMutualChap && (!authentication.has_name || !authentication.has_secret)) {
    return FailWith(errno_value::kInvalid);
  }
  // Types not listed here are passed on without a check of their fields.
  if ((type == kAuthenticationChap || type == kAuthenticationMutualChap ||
       type == kAuthenticationBasic) &&
      (!authentication.has_login || !authentication.has_passwd)) {
    return FailWith(errno_value::kInvalid);
  }
  return GuardedWrite<StorageElement>(
      *this, authentication,
      [](StorageElement& e) {
        std::unique_ptr<AuthenticationInfo> old = e.GetAuthentication();
        // With no earlier record, a failed save puts back a default one.
        return old ? *old : AuthenticationInfo{};
      },
      [](StorageElement& e, const AuthenticationInfo& value) {
        return e.SetAuthentication(value);
      });
}

HeaderNodeRef HeaderNodeRef::GetTransport() {
  StorageElement* storage = ElementAs<StorageElement>(*this);
  if (storage == nullptr) return HeaderNodeRef();
  RefLock hold(*this);
  return ChildOf(*this, storage->GetTransport());
}

// The replication element is the storage's service found under this fixed name; the result is
// empty when there is none.
HeaderNodeRef HeaderNodeRef::GetReplication() {
  StorageElement* storage = ElementAs<StorageElement>(*this);
  if (storage == nullptr) return HeaderNodeRef();
  RefLock hold(*this);
  return ChildOf(*this, storage->FindService("replication"));
}

uint64_t HeaderNodeRef::GetNodeFlags() {
  return GuardedRead<NodeElement>(*this, uint64_t{0}, [](NodeElement& e) { return e.GetFlags(); });
}

int HeaderNodeRef::SetNodeFlags(uint64_t flags) {
  return GuardedWrite<NodeElement>(
      *this, flags, [](NodeElement& e) { return e.GetFlags(); },
      [](NodeElement& e, uint64_t value) { return e.SetFlags(value); });
}

// False can also mean that the reference is empty or not a node.
bool HeaderNodeRef::IsNodeActive() {
  return GuardedRead<NodeElement>(*this, false, [](NodeElement& e) { return e.GetActive(); });
}

int HeaderNodeRef::SetNodeActive(bool active) {
  return GuardedWrite<NodeElement>(
      *this, active, [](NodeElement& e) { return e.GetActive(); },
      [](NodeElement& e, bool value) { return e.SetActive(value); });
}

bool HeaderNodeRef::GetShut() {
  return GuardedRead<NodeElement>(*this, false, [](NodeElement& e) { return e.GetShut(); });
}

int HeaderNodeRef::SetShut(bool shut) {
  return GuardedWrite<NodeElement>(
      *this, shut, [](NodeElement& e) { return e.GetShut(); },
      [](NodeElement& e, bool value) { return e.SetShut(value); });
}

// Without a `type` parameter GetChild gives an empty reference, whose GetNumber falls back to 0,
// so the answer is false.
bool HeaderNodeRef::IsAsyncReplica() { return GetChild("type").GetNumber() == 2; }

// Tests only that the parameter exists; its value is not read.
bool HeaderNodeRef::HasReplicator() {
  return GuardedRead<HeaderElement>(*this, false,
                                    [](HeaderElement& e) { return e.HasParameter("replicator"); });
}

int HeaderNodeRef::RemoveReplicator() {
  HeaderElement* element = ElementAs<HeaderElement>(*this);
  if (element == nullptr) return -1;
  RefLock hold(*this);
  // No old value is kept here, so a parameter that was removed stays removed in memory when the
  // save fails.
  if (element->RemoveParameter("replicator") != 0) return -1;
  return SaveUnlessDeferred();
}

uint32_t HeaderNodeRef::GetIterations() {
  return GuardedRead<TaskElement>(*this, 0u, [](TaskElement& e) { return e.GetIterations(); });
}
uint32_t HeaderNodeRef::GetPeriod() {
  return GuardedRead<TaskElement>(*this, 0u, [](TaskElement& e) { return e.GetPeriod(); });
}
uint32_t HeaderNodeRef::GetDuration() {
  return GuardedRead<TaskElement>(*this, 0u, [](TaskElement& e) { return e.GetDuration(); });
}
// 0 is the fallback here, and CopyCache refuses it as a level.
uint32_t HeaderNodeRef::GetCacheLevel() {
  return GuardedRead<CacheElement>(*this, 0u, [](CacheElement& e) { return e.GetLevel(); });
}
uint64_t HeaderNodeRef::GetCacheSize() {
  return GuardedRead<CacheElement>(*this, uint64_t{0}, [](CacheElement& e) { return e.GetSize(); });
}
uint16_t HeaderNodeRef::GetLinkPriority() {
  return GuardedRead<LinkElement>(*this, uint16_t{0},
                                  [](LinkElement& e) { return e.GetPriority(); });
}
uint32_t HeaderNodeRef::GetConnections() {
  return GuardedRead<LinkElement>(*this, 0u, [](LinkElement& e) { return e.GetConnections(); });
}
Ipv4Endpoint HeaderNodeRef::GetLocal() {
  return GuardedRead<LinkElement>(*this, Ipv4Endpoint{},
                                  [](LinkElement& e) { return e.GetLocal(); });
}
Ipv4Endpoint HeaderNodeRef::GetPeer() {
  return GuardedRead<LinkElement>(*this, Ipv4Endpoint{},
                                  [](LinkElement& e) { return e.GetPeer(); });
}
StringBuf HeaderNodeRef::GetTitle() {
  return GuardedRead<SnapshotElement>(*this, StringBuf(),
                                      [](SnapshotElement& e) { return TextOr(e.GetTitle()); });
}
StringBuf HeaderNodeRef::GetDescription() {
  return GuardedRead<SnapshotElement>(
      *this, StringBuf(), [](SnapshotElement& e) { return TextOr(e.GetDescription()); });
}

// Follows a storage reference to the storage it points to, within the same document.
HeaderNodeRef HeaderNodeRef::GetRelated() {
  StorageRefElement* reference = ElementAs<StorageRefElement>(*this);
  if (reference == nullptr) return HeaderNodeRef();
  RefLock hold(*this);
  return ChildOf(*this, reference->GetStorage());
}

// Parameters.
HeaderNodeRef HeaderNodeRef::GetChild(const char* name) {
  // errno is set directly because the result is a reference and not a status; an empty one signals
  // the failure.
  if (name == nullptr || *name == '\0') {
    errno = errno_value::kInvalid;
    return HeaderNodeRef();
  }
  HeaderElement* element = ElementAs<HeaderElement>(*this);
  if (element == nullptr) return HeaderNodeRef();
  RefLock hold(*this);
  return ChildOf(*this, element->GetParameter(name));
}

HeaderNodeRef HeaderNodeRef::GetOrAddChild(const char* name) {
  if (name == nullptr || *name == '\0') {
    errno = errno_value::kInvalid;
    return HeaderNodeRef();
  }
  HeaderElement* element = ElementAs<HeaderElement>(*this);
  if (element == nullptr) return HeaderNodeRef();
  RefLock hold(*this);
  // Lookup and add happen under one lock, so two threads asking for the same name cannot both add
  // it. This method does not save, so a new parameter is stored with the next save, such as that
  // of its first value.
  std::unique_ptr<ParameterElement> parameter = element->GetParameter(name);
  if (!parameter) parameter = element->AddParameter(name);
  return ChildOf(*this, std::move(parameter));
}

std::string HeaderNodeRef::GetValueText() {
  return GuardedRead<HeaderValue>(*this, std::string(),
                                  [](HeaderValue& e) { return e.GetText().value_or(""); });
}

void HeaderNodeRef::SetValueText(const char* text) {
  // A null text leaves the value as it is; an empty text is written.
  if (text == nullptr) return;
  GuardedWrite<HeaderValue>(
      *this, std::string(text), [](HeaderValue& e) { return e.GetText().value_or(""); },
      [](HeaderValue& e, const std::string& value) { return e.SetText(value.c_str()); });
}

int HeaderNodeRef::CopyValueText(HeaderNodeRef& destination) {
  // The temporary string lives until the end of the full statement, so the pointer stays valid
  // during the call. A source without a text writes an empty one.
  destination.SetValueText(GetValueText().c_str());
  return 0;
}

uint32_t HeaderNodeRef::GetNumber() {
  return GuardedRead<HeaderValue>(*this, 0u, [](HeaderValue& e) { return e.GetUInt32(); });
}
int32_t HeaderNodeRef::GetInt32() {
  return GuardedRead<HeaderValue>(*this, 0, [](HeaderValue& e) { return e.GetInt32(); });
}
bool HeaderNodeRef::GetFlag() {
  return GuardedRead<HeaderValue>(*this, false, [](HeaderValue& e) { return e.GetBool(); });
}

int HeaderNodeRef::SetNumber(uint32_t value) {
  return GuardedWrite<HeaderValue>(
      *this, value, [](HeaderValue& e) { return e.GetUInt32(); },
      [](HeaderValue& e, uint32_t v) { return e.SetUInt32(v); });
}

int HeaderNodeRef::SetCount(int32_t value) {
  return GuardedWrite<HeaderValue>(
      *this, value, [](HeaderValue& e) { return e.GetInt32(); },
      [](HeaderValue& e, int32_t v) { return e.SetInt32(v); });
}

int HeaderNodeRef::SetFlag(bool value) {
  return GuardedWrite<HeaderValue>(
      *this, value, [](HeaderValue& e) { return e.GetBool(); },
      [](HeaderValue& e, bool v) { return e.SetBool(v); });
}

// Does nothing on an empty reference and returns the reference itself, so calls can be chained.
// SetNumber's result is not passed on.
HeaderNodeRef& HeaderNodeRef::SetUnsigned32(uint32_t value) {
  if (!empty()) SetNumber(value);
  return *this;
}

}  // namespace duplane
