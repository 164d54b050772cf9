#include "mirror_plugin/header/element_interfaces.h"

#include <cerrno>
#include <limits>

#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

constexpr uint64_t kMax64 = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// The answer of an operation the kind does not support.
template <typename Result>
Result NotSupported(Result failure) {
  errno = errno_value::kNotImplemented;
  return failure;
}

std::nullptr_t NotSupported(std::nullptr_t) {
  errno = errno_value::kNotImplemented;
  return nullptr;
}

}  // namespace

// clang-format off
std::optional<std::string> HeaderNamed::GetName() { return NotSupported(std::nullopt); }
int HeaderNamed::SetName(const char*) { return NotSupported(-1); }
int HeaderNamed::Remove() { return NotSupported(-1); }
uint32_t HeaderElement::GetId() { return NotSupported(0); }
int HeaderElement::SetId(uint32_t) { return NotSupported(-1); }
std::unique_ptr<ParameterElement> HeaderElement::GetParameter(const char*) { return NotSupported(nullptr); }
int HeaderElement::EnumParameters(HeaderElementList&) { return NotSupported(-1); }
std::unique_ptr<ParameterElement> HeaderElement::AddParameter(const char*) { return NotSupported(nullptr); }
bool HeaderElement::HasParameter(const char*) { return NotSupported(false); }
int HeaderElement::RemoveParameter(const char*) { return NotSupported(-1); }
int HeaderValue::GetTime(BrokenDownTime*) { return NotSupported(-1); }
std::optional<std::string> HeaderValue::GetText() { return NotSupported(std::nullopt); }
std::optional<std::string> HeaderValue::GetCharacterData() { return NotSupported(std::nullopt); }
bool HeaderValue::GetBool() { return NotSupported(false); }
char HeaderValue::GetChar() { return NotSupported(0); }
uint64_t HeaderValue::GetUnsigned(int) { return NotSupported(kMax64); }
int64_t HeaderValue::GetSigned(int) { return NotSupported(kMax64); }
int HeaderValue::SetUnsigned(uint64_t, int) { return NotSupported(-1); }
int HeaderValue::SetSigned(int64_t, int) { return NotSupported(-1); }
int HeaderValue::SetChar(char) { return NotSupported(-1); }
int HeaderValue::SetBool(bool) { return NotSupported(-1); }
int HeaderValue::SetTime(const BrokenDownTime&) { return NotSupported(-1); }
int HeaderValue::SetText(const char*) { return NotSupported(-1); }
int HeaderValue::SetCharacterData(const void*, size_t) { return NotSupported(-1); }
size_t HeaderValue::TextLength() { return NotSupported(0); }
std::unique_ptr<StorageRefElement> ReferencingElement::AddStorageRef() { return NotSupported(nullptr); }
int ReferencingElement::EnumStorageRefs(HeaderElementList&) { return NotSupported(-1); }
int32_t StorageElement::GetType() { return NotSupported(-1); }
int StorageElement::SetType(int32_t) { return NotSupported(-1); }
uint16_t StorageElement::GetLun() { return NotSupported(0); }
int StorageElement::SetLun(uint16_t) { return NotSupported(-1); }
InquiryRecord StorageElement::GetInquiry() { return NotSupported(InquiryRecord{}); }
int StorageElement::SetInquiry(const InquiryRecord&) { return NotSupported(-1); }
DiskGeometry StorageElement::GetGeometry() { return NotSupported(DiskGeometry{}); }
int StorageElement::SetGeometry(const DiskGeometry&) { return NotSupported(-1); }
std::unique_ptr<AuthenticationInfo> StorageElement::GetAuthentication() { return NotSupported(nullptr); }
int StorageElement::SetAuthentication(const AuthenticationInfo&) { return NotSupported(-1); }
std::unique_ptr<TransportElement> StorageElement::GetTransport() { return NotSupported(nullptr); }
int StorageElement::EnumCaches(HeaderElementList&) { return NotSupported(-1); }
std::unique_ptr<CacheElement> StorageElement::FindCache(int32_t) { return NotSupported(nullptr); }
std::unique_ptr<CacheElement> StorageElement::AddCache() { return NotSupported(nullptr); }
std::unique_ptr<ServiceElement> StorageElement::FindService(const char*) { return NotSupported(nullptr); }
std::unique_ptr<ServiceElement> StorageElement::AddService() { return NotSupported(nullptr); }
int StorageElement::EnumServices(HeaderElementList&) { return NotSupported(-1); }
std::unique_ptr<SnapshotElement> StorageElement::FindSnapshot(const char*) { return NotSupported(nullptr); }
std::unique_ptr<SnapshotElement> StorageElement::AddSnapshot() { return NotSupported(nullptr); }
int StorageElement::EnumSnapshots(HeaderElementList&, uint32_t) { return NotSupported(-1); }
int StorageElement::EnumAllSnapshots(HeaderElementList&) { return NotSupported(-1); }
uint64_t StorageElement::GetSize() { return NotSupported(kMax64); }
int StorageElement::SetSize(uint64_t) { return NotSupported(-1); }
uint64_t StorageElement::GetOffset() { return NotSupported(kMax64); }
int StorageElement::SetOffset(uint64_t) { return NotSupported(-1); }
uint64_t StorageElement::GetMaxConsumption() { return NotSupported(kMax64); }
int StorageElement::SetMaxConsumption(uint64_t) { return NotSupported(-1); }
uint64_t NodeElement::GetFlags() { return NotSupported(kMax64); }
int NodeElement::SetFlags(uint64_t) { return NotSupported(-1); }
bool NodeElement::GetActive() { return NotSupported(false); }
int NodeElement::SetActive(bool) { return NotSupported(-1); }
bool NodeElement::GetShut() { return NotSupported(false); }
int NodeElement::SetShut(bool) { return NotSupported(-1); }
std::unique_ptr<StorageElement> StorageRefElement::GetStorage() { return NotSupported(nullptr); }
int32_t CacheElement::GetType() { return NotSupported(-1); }
int CacheElement::SetType(int32_t) { return NotSupported(-1); }
uint32_t CacheElement::GetLevel() { return NotSupported(0); }
int CacheElement::SetLevel(uint32_t) { return NotSupported(-1); }
uint64_t CacheElement::GetSize() { return NotSupported(kMax64); }
int CacheElement::SetSize(uint64_t) { return NotSupported(-1); }
uint64_t CacheElement::GetFlags() { return NotSupported(kMax64); }
int CacheElement::SetFlags(uint64_t) { return NotSupported(-1); }
uint32_t CacheElement::GetExpiration() { return NotSupported(0); }
int CacheElement::SetExpiration(uint32_t) { return NotSupported(-1); }
uint32_t CacheElement::GetHighWaterMark() { return NotSupported(0); }
int CacheElement::SetHighWaterMark(uint32_t) { return NotSupported(-1); }
uint32_t CacheElement::GetLowWaterMark() { return NotSupported(0); }
int CacheElement::SetLowWaterMark(uint32_t) { return NotSupported(-1); }
int32_t ServiceElement::GetType() { return NotSupported(-1); }
int ServiceElement::SetType(int32_t) { return NotSupported(-1); }
std::unique_ptr<TaskElement> ServiceElement::FindTask(uint32_t) { return NotSupported(nullptr); }
std::unique_ptr<TaskElement> ServiceElement::AddTask() { return NotSupported(nullptr); }
int ServiceElement::EnumTasks(HeaderElementList&) { return NotSupported(-1); }
std::unique_ptr<SnapshotElement> ServiceElement::FindSnapshotById(uint32_t) { return NotSupported(nullptr); }
std::unique_ptr<SnapshotElement> ServiceElement::FindSnapshotByName(const char*) { return NotSupported(nullptr); }
std::unique_ptr<SnapshotElement> ServiceElement::AddSnapshot() { return NotSupported(nullptr); }
int ServiceElement::EnumSnapshots(HeaderElementList&) { return NotSupported(-1); }
int SnapshotElement::SetAuthor(uint32_t) { return NotSupported(-1); }
std::unique_ptr<ServiceElement> SnapshotElement::GetAuthor() { return NotSupported(nullptr); }
int SnapshotElement::GetTime(BrokenDownTime*) { return NotSupported(-1); }
int SnapshotElement::SetTime(const BrokenDownTime&) { return NotSupported(-1); }
std::optional<std::string> SnapshotElement::GetTitle() { return NotSupported(std::nullopt); }
int SnapshotElement::SetTitle(const char*) { return NotSupported(-1); }
std::optional<std::string> SnapshotElement::GetDescription() { return NotSupported(std::nullopt); }
int SnapshotElement::SetDescription(const char*) { return NotSupported(-1); }
InquiryRecord SnapshotElement::GetInquiry() { return NotSupported(InquiryRecord{}); }
int SnapshotElement::SetInquiry(const InquiryRecord&) { return NotSupported(-1); }
int32_t TaskElement::GetType() { return NotSupported(-1); }
int TaskElement::SetType(int32_t) { return NotSupported(-1); }
int TaskElement::GetTime(BrokenDownTime*) { return NotSupported(-1); }
int TaskElement::SetTime(const BrokenDownTime&) { return NotSupported(-1); }
uint32_t TaskElement::GetPeriod() { return NotSupported(0); }
int TaskElement::SetPeriod(uint32_t) { return NotSupported(-1); }
uint32_t TaskElement::GetDuration() { return NotSupported(0); }
int TaskElement::SetDuration(uint32_t) { return NotSupported(-1); }
uint32_t TaskElement::GetIterations() { return NotSupported(0); }
int TaskElement::SetIterations(uint32_t) { return NotSupported(-1); }
int TaskElement::DecrementIterations() { return NotSupported(-1); }
int32_t TransportElement::GetType() { return NotSupported(-1); }
int TransportElement::SetType(int32_t) { return NotSupported(-1); }
std::unique_ptr<LinkElement> TransportElement::AddLink() { return NotSupported(nullptr); }
int TransportElement::EnumLinks(HeaderElementList&, int32_t) { return NotSupported(-1); }
int32_t LinkElement::GetType() { return NotSupported(-1); }
int LinkElement::SetType(int32_t) { return NotSupported(-1); }
uint16_t LinkElement::GetPriority() { return NotSupported(0); }
int LinkElement::SetPriority(uint16_t) { return NotSupported(-1); }
uint32_t LinkElement::GetConnections() { return NotSupported(0); }
int LinkElement::SetConnections(uint32_t) { return NotSupported(-1); }
Ipv4Endpoint LinkElement::GetLocal() { return NotSupported(Ipv4Endpoint{}); }
int LinkElement::SetLocal(const Ipv4Endpoint&) { return NotSupported(-1); }
Ipv4Endpoint LinkElement::GetPeer() { return NotSupported(Ipv4Endpoint{}); }
int LinkElement::SetPeer(const Ipv4Endpoint&) { return NotSupported(-1); }
// clang-format on

bool HeaderElementList::Append(std::unique_ptr<HeaderObject> object) {
  if (!items_.Append(object.get())) {
    errno = errno_value::kNoMemory;
    return false;
  }
  object.release();
  return true;
}

void HeaderElementList::Clear() {
  for (HeaderObject* object : items_) delete object;
  items_.Clear();
}

}  // namespace duplane
