#include <cstring>

#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/header_secrets.h"
#include "mirror_plugin/header/inquiry_ids.h"
#include "mirror_plugin/header/value_encoding.h"
#include "mirror_plugin/header/xml_element_kinds.h"

namespace duplane {
namespace {

// Writes a size attribute with its unit (`units` removed for plain bytes).
int WriteSize(XmlNode* element, const char* attribute, uint64_t number, SizeUnit unit) {
  if (SetAttributeUnsigned(element, attribute, number) != 0) return -1;
  if (const char* units = UnitText(unit)) return SetAttributeText(element, "units", units);
  RemoveAttribute(element, "units");
  return 0;
}

uint64_t ReadSize(XmlNode* element, const char* attribute, uint32_t sector_size) {
  if (element == nullptr) return 0;
  const auto units = AttributeText(element, "units");
  return AttributeUnsigned(element, attribute) *
         UnitFactor(units ? units->c_str() : nullptr, sector_size);
}

// Appends `name` with its attributes to `parent`; false with errno when it cannot be made.
bool AppendWith(XmlNode* parent, const char* name,
                std::initializer_list<std::pair<const char*, std::string>> attributes) {
  XmlNode* child = AppendChildElement(parent, name);
  if (child == nullptr) return false;
  for (const auto& [attribute, value] : attributes) {
    if (SetAttributeText(child, attribute, value) != 0) return false;
  }
  return true;
}

}  // namespace

int32_t XmlStorageElement::GetType() { return GetEnum("type", kStorageTypes); }
int XmlStorageElement::SetType(int32_t type) { return SetEnum("type", kStorageTypes, type); }
uint16_t XmlStorageElement::GetLun() { return static_cast<uint16_t>(GetUnsigned("lun")); }
int XmlStorageElement::SetLun(uint16_t lun) { return SetUnsigned("lun", lun); }

InquiryRecord XmlStorageElement::GetInquiry() { return ReadInquiry(Node(), false); }

int XmlStorageElement::SetInquiry(const InquiryRecord& inquiry) {
  if (Node() == nullptr) return -1;
  const int32_t type = GetType();
  if (type < 0) return FailWith(errno_value::kInvalid);
  InquiryRecord record = inquiry;
  if (type == kStorageTypeDevice && CompleteInquiryIds(record) != 0) return -1;
  return WriteInquiry(node_, record);
}

DiskGeometry XmlStorageElement::GetGeometry() {
  DiskGeometry geometry{};
  XmlNode* element = FirstChildElement(Node(), "geometry");
  if (element == nullptr) return geometry;
  XmlNode* sector = FirstChildElement(element, "sector");
  XmlNode* track = FirstChildElement(element, "track");
  XmlNode* cylinder = FirstChildElement(element, "cylinder");
  geometry.sector_size = static_cast<uint32_t>(AttributeUnsigned(sector, "size"));
  geometry.physical_sector_size = static_cast<uint32_t>(AttributeUnsigned(sector, "psize"));
  geometry.sectors_per_track = static_cast<uint8_t>(AttributeUnsigned(track, "sectors"));
  geometry.tracks_per_cylinder = static_cast<uint8_t>(AttributeUnsigned(cylinder, "tracks"));
  geometry.cylinders = static_cast<uint16_t>(AttributeUnsigned(cylinder, "count"));
  return geometry;
}

int XmlStorageElement::SetGeometry(const DiskGeometry& geometry) {
  if (Node() == nullptr) return -1;
  XmlNode* element = FindOrAppendChild(node_, "geometry");
  if (element == nullptr) return -1;
  RemoveContentChildren(element);
  const bool written =
      AppendWith(element, "sector",
                 {{"size", FormatUnsigned(geometry.sector_size)},
                  {"psize", FormatUnsigned(geometry.physical_sector_size)}}) &&
      AppendWith(element, "track", {{"sectors", FormatUnsigned(geometry.sectors_per_track)}}) &&
      AppendWith(element, "cylinder",
                 {{"tracks", FormatUnsigned(geometry.tracks_per_cylinder)},
                  {"count", FormatUnsigned(geometry.cylinders)}});
  return written ? 0 : DiscardElement(element);
}

std::unique_ptr<AuthenticationInfo> XmlStorageElement::GetAuthentication() {
  auto info = std::unique_ptr<AuthenticationInfo>(new (std::nothrow) AuthenticationInfo());
  if (!info) {
    errno = errno_value::kNoMemory;
    return nullptr;
  }
  XmlNode* element = FirstChildElement(Node(), "authentication");
  if (element == nullptr) return info;
  const auto type_text = AttributeText(element, "type");
  const int32_t type = type_text ? ParseEnum(kAuthenticationTypes, type_text->c_str()) : 0;
  info->type = type < 0 ? kAuthenticationNone : static_cast<uint32_t>(type);
  if (info->type == kAuthenticationChap || info->type == kAuthenticationMutualChap) {
    XmlNode* chap = FirstChildElement(element, "CHAP");
    if (const auto login = AttributeText(chap, "login")) {
      info->login = *login;
      info->has_login = true;
    }
    TakeHeaderSecret(AttributeText(chap, "passwd"), &info->passwd, &info->has_passwd);
  }
  if (info->type == kAuthenticationMutualChap) {
    XmlNode* mutual = FirstChildElement(element, "MCHAP");
    if (const auto name = AttributeText(mutual, "name")) {
      info->name = *name;
      info->has_name = true;
    }
    TakeHeaderSecret(AttributeText(mutual, "secret"), &info->secret, &info->has_secret);
  }
  return info;
}

int XmlStorageElement::SetAuthentication(const AuthenticationInfo& authentication) {
  const uint32_t type = authentication.type;
  if (type > kAuthenticationBasic) return FailWith(errno_value::kInvalid);
  if (Node() == nullptr) return -1;
  XmlNode* existing = FirstChildElement(node_, "authentication");
  if (type == kAuthenticationNone) {
    if (existing != nullptr) UnlinkAndFree(existing);
    return 0;
  }
  // The secrets are sealed before anything changes.
  std::optional<std::string> passwd, secret;
  if (type != kAuthenticationBasic && !(passwd = SealHeaderSecret(authentication.passwd))) {
    return -1;
  }
  if (type == kAuthenticationMutualChap && !(secret = SealHeaderSecret(authentication.secret))) {
    return -1;
  }
  XmlNode* element = existing != nullptr ? existing : AppendChildElement(node_, "authentication");
  if (element == nullptr) return -1;
  RemoveContentChildren(element);
  bool written = true;
  if (type == kAuthenticationMutualChap) {
    written = AppendWith(element, "MCHAP", {{"name", authentication.name}, {"secret", *secret}});
  }
  if (written && type != kAuthenticationBasic) {
    written = AppendWith(element, "CHAP", {{"login", authentication.login}, {"passwd", *passwd}});
  }
  if (written)
    written = SetAttributeText(element, "type", EnumText(kAuthenticationTypes, type)) == 0;
  return written ? 0 : DiscardElement(element);
}

std::unique_ptr<TransportElement> XmlStorageElement::GetTransport() {
  if (Node() == nullptr) return nullptr;
  XmlNode* existing = FirstChildElement(node_, "transport");
  XmlNode* added = existing == nullptr ? AppendChildElement(node_, "transport") : nullptr;
  if (existing == nullptr && added == nullptr) return nullptr;
  auto transport =
      FindKind<XmlTransportElement, TransportElement>(Document(), node_, "./transport");
  if (!transport && added != nullptr) DiscardElement(added);
  return transport;
}

int XmlStorageElement::EnumCaches(HeaderElementList& list) {
  if (Node() == nullptr) return -1;
  return ListKind<XmlCacheElement>(list, Document(), node_, "./caching/*");
}

std::unique_ptr<CacheElement> XmlStorageElement::FindCache(int32_t level) {
  if (Node() == nullptr) return nullptr;
  return FindKind<XmlCacheElement, CacheElement>(Document(), node_, "./caching/cache[@level=%d]",
                                                 level);
}

std::unique_ptr<CacheElement> XmlStorageElement::AddCache() {
  if (Node() == nullptr) return nullptr;
  return AddKind<XmlCacheElement, CacheElement>(node_, "caching", "cache");
}

std::unique_ptr<ServiceElement> XmlStorageElement::FindService(const char* name) {
  if (Node() == nullptr) return nullptr;
  if (name == nullptr) {
    errno = errno_value::kInvalid;
    return nullptr;
  }
  return FindKind<XmlServiceElement, ServiceElement>(
      Document(), node_, "./services/service[@name=%s]", XPathLiteral(name).c_str());
}

std::unique_ptr<ServiceElement> XmlStorageElement::AddService() {
  if (Node() == nullptr) return nullptr;
  return AddKind<XmlServiceElement, ServiceElement>(node_, "services", "service");
}

int XmlStorageElement::EnumServices(HeaderElementList& list) {
  if (Node() == nullptr) return -1;
  return ListKind<XmlServiceElement>(list, Document(), node_, "./services/*");
}

std::unique_ptr<SnapshotElement> XmlStorageElement::FindSnapshot(const char* name) {
  if (Node() == nullptr) return nullptr;
  if (name == nullptr) {
    errno = errno_value::kInvalid;
    return nullptr;
  }
  return FindKind<XmlSnapshotElement, SnapshotElement>(
      Document(), node_, "./snapshots/snapshot[@name=%s]", XPathLiteral(name).c_str());
}

std::unique_ptr<SnapshotElement> XmlStorageElement::AddSnapshot() {
  if (Node() == nullptr) return nullptr;
  return AddKind<XmlSnapshotElement, SnapshotElement>(node_, "snapshots", "snapshot");
}

int XmlStorageElement::EnumSnapshots(HeaderElementList& list, uint32_t author) {
  if (Node() == nullptr) return -1;
  return ListKind<XmlSnapshotElement>(list, Document(), node_, "./snapshots/snapshot[@author=%u]",
                                      author);
}

int XmlStorageElement::EnumAllSnapshots(HeaderElementList& list) {
  if (Node() == nullptr) return -1;
  return ListKind<XmlSnapshotElement>(list, Document(), node_, "./snapshots/snapshot");
}

uint64_t XmlStorageElement::GetIntervalValue(const char* attribute) {
  return ReadSize(FirstChildElement(Node(), "interval"), attribute, GetGeometry().sector_size);
}

int XmlStorageElement::SetIntervalValue(const char* attribute, const char* other, uint64_t bytes) {
  if (Node() == nullptr) return -1;
  const uint64_t other_bytes = GetIntervalValue(other);
  XmlNode* interval = FindOrAppendChild(node_, "interval");
  if (interval == nullptr) return -1;
  if (other_bytes == 0) {
    const ReducedSize reduced = ReduceSize(bytes);
    return WriteSize(interval, attribute, reduced.number, reduced.unit);
  }
  const CommonSize common = ReduceToCommonUnit(bytes, other_bytes);
  if (SetAttributeUnsigned(interval, other, common.second) != 0) return -1;
  return WriteSize(interval, attribute, common.first, common.unit);
}

uint64_t XmlStorageElement::GetSize() { return GetIntervalValue("size"); }
int XmlStorageElement::SetSize(uint64_t bytes) { return SetIntervalValue("size", "offset", bytes); }
uint64_t XmlStorageElement::GetOffset() { return GetIntervalValue("offset"); }
int XmlStorageElement::SetOffset(uint64_t bytes) {
  return SetIntervalValue("offset", "size", bytes);
}

uint64_t XmlStorageElement::GetMaxConsumption() {
  return ReadSize(FirstChildElement(Node(), "consumption"), "max", GetGeometry().sector_size);
}

int XmlStorageElement::SetMaxConsumption(uint64_t bytes) {
  if (Node() == nullptr) return -1;
  XmlNode* consumption = FindOrAppendChild(node_, "consumption");
  if (consumption == nullptr) return -1;
  const ReducedSize reduced = ReduceSize(bytes);
  return WriteSize(consumption, "max", reduced.number, reduced.unit);
}

}  // namespace duplane
