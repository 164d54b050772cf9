#include <cerrno>
#include <cstring>
#include <new>

#include "mirror_plugin/header/disk_element_kinds.h"
#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/header_secrets.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/error_mapping.h"

namespace duplane {
namespace {

constexpr char kPluginName[] = "Duplane";
constexpr uint32_t kIdentifierLength = 16;

template <typename Kind, typename Interface, typename... Args>
std::unique_ptr<Interface> MakeView(Args&&... arguments) {
  std::unique_ptr<Interface> view(new (std::nothrow) Kind(std::forward<Args>(arguments)...));
  if (!view) errno = errno_value::kNoMemory;
  return view;
}

template <size_t N>
void CopyOrDefault(char (&to)[N], const char (&from)[N], const char* fallback) {
  std::memcpy(to, from[0] != '\0' ? from : fallback, N);
}

// The node parameters a binary header holds, by name; image 0 holds all, partners the first
// three.
struct NodeParameter {
  const char* name;
  uint32_t code;
  bool partners_too;
};
constexpr NodeParameter kNodeParameters[] = {{"priority", kParamPriority, true},
                                             {"type", kParamNodeType, true},
                                             {"sync_status", kParamSyncStatus, true},
                                             {"auto_sync", kParamAutoSync, false},
                                             {"sync_delay", kParamSyncDelay, false},
                                             {"last_sync_snap_id", kParamLastSyncSnapshot, false},
                                             {"sync_traffic_share", kParamSyncTrafficShare, false}};

}  // namespace

std::unique_ptr<StorageElement> MakeDiskStorageElement(DiskHeaderHolder& holder, int32_t index) {
  return MakeView<DiskStorageElement, StorageElement>(holder, index);
}

std::unique_ptr<NodeElement> MakeDiskNodeElement(DiskHeaderHolder& holder, int32_t index) {
  return MakeView<DiskNodeElement, NodeElement>(holder, index);
}

std::unique_ptr<ParameterElement> MakeDiskParameterElement(DiskHeaderHolder& holder, int32_t index,
                                                           uint32_t code) {
  return MakeView<DiskParameterElement, ParameterElement>(holder, index, code);
}

// Storage.
std::optional<std::string> DiskStorageElement::GetName() {
  if (index() == kDeviceAsWhole) return std::string(kPluginName);
  return FileName();
}

int DiskStorageElement::SetName(const char* name) {
  // The device as a whole has no name in a binary header: its first bytes are the signature.
  if (index() == kDeviceAsWhole) return FailWith(errno_value::kNotImplemented);
  LVDSK_IMAGE* image = Image();
  if (image == nullptr) return -1;
  return Win32ErrorToErrno(ImageDescriptor_SetFileName(Block(), image, name)) == 0 ? 0 : -1;
}

uint32_t DiskStorageElement::GetId() { return index() == kDeviceAsWhole ? 1 : index() + 1; }

std::unique_ptr<ParameterElement> DiskStorageElement::GetParameter(const char*) {
  errno = errno_value::kNoEntry;
  return nullptr;
}

int32_t DiskStorageElement::GetType() {
  if (index() == kDeviceAsWhole) return kStorageTypeDevice;
  return index() == 0 ? kStorageTypeFile : kStorageTypeRemote;
}

uint16_t DiskStorageElement::GetLun() { return 0; }

InquiryRecord DiskStorageElement::GetInquiry() {
  if (index() != kDeviceAsWhole) return StorageElement::GetInquiry();
  InquiryRecord record{};
  const LVDSK_HEADER* block = Block();
  if (block == nullptr) return record;
  std::memcpy(record.serial, block->serial, sizeof record.serial);
  std::memcpy(record.eui64, block->eui64, sizeof record.eui64);
  CopyOrDefault(record.vendor, block->vendor, "TORVEK  ");
  CopyOrDefault(record.product, block->product, "VORLANSET       ");
  CopyOrDefault(record.revision, block->revision, "0001");
  return record;
}

int DiskStorageElement::SetInquiry(const InquiryRecord& inquiry) {
  if (index() != kDeviceAsWhole) return FailWith(errno_value::kNoDevice);
  LVDSK_HEADER* block = Block();
  if (block == nullptr) return -1;
  std::memcpy(block->serial, inquiry.serial, sizeof block->serial);
  std::memcpy(block->eui64, inquiry.eui64, sizeof block->eui64);
  std::memcpy(block->vendor, inquiry.vendor, sizeof block->vendor);
  std::memcpy(block->product, inquiry.product, sizeof block->product);
  std::memcpy(block->revision, inquiry.revision, sizeof block->revision);
  block->identifier_length = kIdentifierLength;
  return 0;
}

DiskGeometry DiskStorageElement::GetGeometry() {
  if (index() != kDeviceAsWhole) return StorageElement::GetGeometry();
  DiskGeometry geometry{};
  const LVDSK_HEADER* block = Block();
  if (block == nullptr) return geometry;
  geometry.sector_size = block->sector_size;
  geometry.physical_sector_size = block->sector_size;
  geometry.sectors_per_track = block->sectors_per_track;
  geometry.tracks_per_cylinder = block->tracks_per_cylinder;
  geometry.cylinders = block->cylinders;
  return geometry;
}

int DiskStorageElement::SetGeometry(const DiskGeometry& geometry) {
  if (index() != kDeviceAsWhole) return StorageElement::SetGeometry(geometry);
  LVDSK_HEADER* block = Block();
  if (block == nullptr) return -1;
  block->sector_size = geometry.sector_size;
  block->sectors_per_track = geometry.sectors_per_track;
  block->tracks_per_cylinder = geometry.tracks_per_cylinder;
  block->cylinders = geometry.cylinders;
  return 0;
}

std::unique_ptr<AuthenticationInfo> DiskStorageElement::GetAuthentication() {
  std::unique_ptr<AuthenticationInfo> info(new (std::nothrow) AuthenticationInfo());
  if (!info) {
    errno = errno_value::kNoMemory;
    return nullptr;
  }
  if (index() < 1) return info;
  const std::optional<uint64_t> type = ParameterValue(kParamAuthenticationType, 4);
  if (!type) return nullptr;
  const int32_t code = static_cast<int32_t>(*type);
  if (code < 0 || code > static_cast<int32_t>(kAuthenticationMutualChap)) {
    errno = errno_value::kNoDevice;
    return nullptr;
  }
  info->type = static_cast<uint32_t>(code);
  if (code >= static_cast<int32_t>(kAuthenticationChap)) {
    if (auto login = ParameterText(kParamChapLogin)) {
      info->login = std::move(*login);
      info->has_login = true;
    }
    TakeHeaderSecret(ParameterText(kParamChapSecret), &info->passwd, &info->has_passwd);
  }
  if (code == static_cast<int32_t>(kAuthenticationMutualChap)) {
    if (auto name = ParameterText(kParamMutualLogin)) {
      info->name = std::move(*name);
      info->has_name = true;
    }
    TakeHeaderSecret(ParameterText(kParamMutualSecret), &info->secret, &info->has_secret);
  }
  return info;
}

int DiskStorageElement::SetAuthentication(const AuthenticationInfo& authentication) {
  if (index() < 1) return StorageElement::SetAuthentication(authentication);
  const uint32_t type = authentication.type;
  if (type == kAuthenticationBasic) return FailWith(errno_value::kInvalid);
  auto write_text = [this](uint32_t code, const std::string& text) {
    return SetParameter(code, text.data(), static_cast<uint32_t>(text.size() + 1));
  };
  auto write_secret = [&](uint32_t code, const std::string& secret) {
    const std::optional<std::string> sealed = SealHeaderSecret(secret);
    return sealed ? write_text(code, *sealed) : -1;
  };
  // A type that no longer carries a login keeps none of the old one, its sealed secret included.
  auto clear_text = [&](uint32_t code) {
    return Parameter(code) == nullptr ? 0 : write_text(code, std::string());
  };
  if (type != kAuthenticationMutualChap &&
      (clear_text(kParamMutualLogin) != 0 || clear_text(kParamMutualSecret) != 0)) {
    return -1;
  }
  if (type == kAuthenticationNone &&
      (clear_text(kParamChapLogin) != 0 || clear_text(kParamChapSecret) != 0)) {
    return -1;
  }
  if (type == kAuthenticationMutualChap &&
      (write_text(kParamMutualLogin, authentication.name) != 0 ||
       write_secret(kParamMutualSecret, authentication.secret) != 0)) {
    return -1;
  }
  if ((type == kAuthenticationChap || type == kAuthenticationMutualChap) &&
      (write_text(kParamChapLogin, authentication.login) != 0 ||
       write_secret(kParamChapSecret, authentication.passwd) != 0)) {
    return -1;
  }
  const uint32_t code = type;
  return SetParameter(kParamAuthenticationType, &code, sizeof code);
}

std::unique_ptr<TransportElement> DiskStorageElement::GetTransport() {
  if (index() < 1) {
    errno = errno_value::kNoEntry;
    return nullptr;
  }
  return MakeView<DiskTransportElement, TransportElement>(holder(), index());
}

uint64_t DiskStorageElement::GetSize() {
  const LVDSK_HEADER* block = Block();
  if (block == nullptr) return 0;
  if (index() == kDeviceAsWhole) return uint64_t{block->sector_size} * block->disk_size;
  const LVDSK_IMAGE* image = Image();
  if (image == nullptr) return 0;
  const uint64_t length = image->length != 0 ? image->length : block->disk_size;
  return uint64_t{image->sector_size} * length;
}

int DiskStorageElement::SetSize(uint64_t bytes) {
  LVDSK_HEADER* block = Block();
  if (block == nullptr) return -1;
  if (index() == kDeviceAsWhole) {
    if (block->sector_size == 0) return FailWith(errno_value::kFault);
    block->disk_size = bytes / block->sector_size;
    return 0;
  }
  LVDSK_IMAGE* image = Image();
  if (image == nullptr) return -1;
  if (image->sector_size == 0) return FailWith(errno_value::kFault);
  image->length = bytes / image->sector_size;
  return 0;
}

uint64_t DiskStorageElement::GetOffset() {
  if (index() != 0) return StorageElement::GetOffset();
  return ParameterValue(kParamImageOffset, 8).value_or(0);
}

int DiskStorageElement::SetOffset(uint64_t bytes) {
  if (index() != 0) return StorageElement::SetOffset(bytes);
  return SetParameter(kParamImageOffset, &bytes, sizeof bytes);
}

uint64_t DiskStorageElement::GetMaxConsumption() { return ~uint64_t{0}; }

// Node.
std::optional<std::string> DiskNodeElement::GetName() {
  if (index() == kDeviceAsWhole) return std::nullopt;
  if (index() == 0) return std::string(kPluginName);
  return FileName();
}

uint32_t DiskNodeElement::GetId() { return index() == kDeviceAsWhole ? 1 : index() + 1; }

std::unique_ptr<ParameterElement> DiskNodeElement::GetParameter(const char* name) {
  if (index() == kDeviceAsWhole) {
    errno = errno_value::kInvalid;
    return nullptr;
  }
  for (const NodeParameter& parameter : kNodeParameters) {
    if (name != nullptr && std::strcmp(name, parameter.name) == 0 &&
        (parameter.partners_too || index() == 0)) {
      return MakeDiskParameterElement(holder(), index(), parameter.code);
    }
  }
  errno = errno_value::kNoEntry;
  return nullptr;
}

int DiskNodeElement::EnumParameters(HeaderElementList& list) {
  list.Clear();
  if (index() == kDeviceAsWhole) {
    errno = errno_value::kInvalid;
    return 0;
  }
  for (const NodeParameter& parameter : kNodeParameters) {
    if (!parameter.partners_too && index() != 0) continue;
    if (!list.Append(MakeDiskParameterElement(holder(), index(), parameter.code))) {
      list.Clear();
      errno = errno_value::kNoMemory;
      return -1;
    }
  }
  return 0;
}

uint64_t DiskNodeElement::GetFlags() {
  if (index() == kDeviceAsWhole) return NodeElement::GetFlags();
  return ParameterValue(kParamNodeFlags, 8).value_or(0);
}

int DiskNodeElement::SetFlags(uint64_t flags) {
  if (index() == kDeviceAsWhole) return NodeElement::SetFlags(flags);
  return SetParameter(kParamNodeFlags, &flags, sizeof flags);
}

bool DiskNodeElement::GetActive() { return true; }

bool DiskNodeElement::GetShut() {
  if (index() == kDeviceAsWhole) return false;
  return ParameterValue(kParamShut, 1).value_or(0) != 0;
}

int DiskNodeElement::EnumStorageRefs(HeaderElementList& list) {
  if (index() == kDeviceAsWhole) return NodeElement::EnumStorageRefs(list);
  list.Clear();
  if (!list.Append(MakeView<DiskStorageRefElement, HeaderObject>(holder(), index()))) {
    errno = errno_value::kNoMemory;
    return -1;
  }
  return 0;
}

// Storage reference: it stands for the storage over the same image.
uint32_t DiskStorageRefElement::GetId() { return index() + 1; }

std::unique_ptr<StorageElement> DiskStorageRefElement::GetStorage() {
  return MakeDiskStorageElement(holder(), index());
}

}  // namespace duplane
