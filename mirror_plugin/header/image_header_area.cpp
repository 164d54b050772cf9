#include "mirror_plugin/header/header_limits.h"
#include "mirror_plugin/header/image_header_area.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "mirror_plugin/header/partner_info.h"
#include "platform/os/error.h"
#include "platform/os/file.h"

namespace duplane {
namespace {

constexpr char kMarker[] = "LUMIVANE";
// Record layout: marker 0..15, name 16..31, value length 32..35, value from 36.
constexpr size_t kMarkerSize = 16;
constexpr size_t kNameSize = 16;
constexpr size_t kLengthOffset = kMarkerSize + kNameSize;
constexpr size_t kValueOffset = kLengthOffset + 4;

constexpr char kHeaderSize[] = "HEADER_SIZE";

// The records an older image's area may hold, and where each value goes.
enum class Field {
  kHeaderSize,
  kHeaderType,
  kLocalPriority,
  kTargetName,
  kPartnerAddresses,
  kHeartbeatAddresses,
  kPort,
  kPartnerPriority,
  kAuthType,
  kLogin,
  kPassword,
  kMutualName,
  kMutualSecret,
  kAutoSync,
  kShut,
  kSyncDelay,
  kSessions,
};

constexpr struct {
  const char* name;
  Field field;
} kRecords[] = {
    {kHeaderSize, Field::kHeaderSize},
    {"HEADER_TYPE", Field::kHeaderType},
    {"PRIORITY", Field::kLocalPriority},
    {"TARGET_NAME", Field::kTargetName},
    {"PARTNER_ADDRS", Field::kPartnerAddresses},
    {"HEARTBEAT_ADDRS", Field::kHeartbeatAddresses},
    {"PORT", Field::kPort},
    {"PARTNER_PRIORITY", Field::kPartnerPriority},
    {"AUTH_TYPE", Field::kAuthType},
    {"LOGIN", Field::kLogin},
    {"PASSWORD", Field::kPassword},
    {"MUTUAL_NAME", Field::kMutualName},
    {"MUTUAL_SECRET", Field::kMutualSecret},
    {"AUTO_SYNC", Field::kAutoSync},
    {"SHUT", Field::kShut},
    {"SYNC_DELAY", Field::kSyncDelay},
    {"SESSIONS", Field::kSessions},
};

uint32_t Failed(uint32_t error) {
  os::SetThreadError(error);
  return 0;
}

uint32_t LoadU32(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// A number record: its first 4 bytes (fewer read as zeros).
uint32_t NumberOf(std::string_view value) {
  uint8_t bytes[4] = {};
  std::memcpy(bytes, value.data(), std::min(value.size(), sizeof bytes));
  return LoadU32(bytes);
}

std::string TextOf(std::string_view value) { return std::string(value.substr(0, value.find('\0'))); }

void CopyCredential(std::string_view value, char (&field)[kCredentialSize]) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, value.data(), std::min(value.size(), kCredentialSize - 1));
}

// Comma-separated IPv4 addresses of one kind of channel, all on the partner port.
void AddChannels(const std::string& addresses, std::vector<ChannelAddress>& channels) {
  size_t start = 0;
  while (start <= addresses.size()) {
    const size_t comma = std::min(addresses.find(',', start), addresses.size());
    const std::string address = addresses.substr(start, comma - start);
    if (!address.empty() && address.size() < sizeof ChannelAddress{}.partner_address) {
      ChannelAddress channel;
      std::memcpy(channel.partner_address, address.data(), address.size());
      channels.push_back(channel);
    }
    start = comma + 1;
  }
}

}  // namespace

uint32_t FindImageHeaderArea(os::File* image) {
  if (image == nullptr || !image->IsOpen()) return Failed(os::kErrorInvalidParameter);
  uint64_t size = 0;
  if (image->Size(&size) != os::kErrorSuccess || size < kImageHeaderMinimumFile) {
    return Failed(os::kErrorFileInvalid);
  }
  uint8_t page[kHeaderPageSize];
  size_t done = 0;
  if (const os::ErrorCode error = image->ReadAt(0, page, sizeof page, &done)) return Failed(error);
  if (done < kValueOffset + 4 || std::memcmp(page, kMarker, sizeof kMarker) != 0) {
    return Failed(os::kErrorNotFound);
  }
  os::SetThreadError(0);
  return LoadU32(page + kValueOffset);
}

uint32_t ReadImageHeaderArea(os::File* image, uint32_t area_size, bool* auto_sync, bool* shut,
                             uint32_t* sync_delay, uint32_t* sessions,
                             std::vector<Lv_Partner_Info>* descriptions) {
  if (image == nullptr || auto_sync == nullptr || shut == nullptr || sync_delay == nullptr ||
      sessions == nullptr || descriptions == nullptr) {
    return Failed(os::kErrorInvalidParameter);
  }
  *sync_delay = 50;
  *sessions = 4;
  descriptions->assign(2, Lv_Partner_Info());
  Lv_Partner_Info& local = (*descriptions)[0];
  Lv_Partner_Info& partner = (*descriptions)[1];

  const size_t bytes = (static_cast<size_t>(area_size) + kHeaderPageSize - 1) / kHeaderPageSize * kHeaderPageSize;
  std::string area(bytes, '\0');
  size_t done = 0;
  if (const os::ErrorCode error = image->ReadAt(0, area.data(), area.size(), &done)) {
    return Failed(error);
  }
  area.resize(std::min<size_t>(done, area_size));

  uint32_t records = 0;
  uint16_t port = 0;
  std::string partner_addresses, heartbeat_addresses;
  size_t at = 0;
  while (at + kValueOffset <= area.size() &&
         std::memcmp(area.data() + at, kMarker, sizeof kMarker) == 0) {
    const std::string name = TextOf(std::string_view(area).substr(at + kMarkerSize, kNameSize));
    const uint32_t length = LoadU32(reinterpret_cast<const uint8_t*>(area.data()) + at +
                                    kLengthOffset);
    if (length > area.size() - at - kValueOffset) return Failed(os::kErrorFileCorrupt);
    const std::string_view value = std::string_view(area).substr(at + kValueOffset, length);
    const auto known = std::find_if(std::begin(kRecords), std::end(kRecords),
                                    [&](const auto& record) { return name == record.name; });
    if (known == std::end(kRecords)) return Failed(os::kErrorFileCorrupt);
    switch (known->field) {
      case Field::kHeaderSize:
        break;
      case Field::kHeaderType:
        if (NumberOf(value) != kImageHeaderTypeImageFile) return Failed(os::kErrorInvalidData);
        break;
      case Field::kLocalPriority:
        local.priority = NumberOf(value);
        break;
      case Field::kTargetName:
        partner.target_name = TextOf(value);
        break;
      case Field::kPartnerAddresses:
        partner_addresses = TextOf(value);
        break;
      case Field::kHeartbeatAddresses:
        heartbeat_addresses = TextOf(value);
        break;
      case Field::kPort:
        port = static_cast<uint16_t>(NumberOf(value));
        break;
      case Field::kPartnerPriority:
        partner.priority = NumberOf(value);
        break;
      case Field::kAuthType:
        partner.auth_type = NumberOf(value);
        break;
      case Field::kLogin:
        CopyCredential(value, partner.chap_login);
        break;
      case Field::kPassword:
        CopyCredential(value, partner.chap_password);
        break;
      case Field::kMutualName:
        CopyCredential(value, partner.mchap_name);
        break;
      case Field::kMutualSecret:
        CopyCredential(value, partner.mchap_secret);
        break;
      case Field::kAutoSync:
        *auto_sync = NumberOf(value) != 0;
        break;
      case Field::kShut:
        *shut = NumberOf(value) != 0;
        break;
      case Field::kSyncDelay:
        *sync_delay = NumberOf(value);
        break;
      case Field::kSessions:
        *sessions = NumberOf(value);
        break;
    }
    ++records;
    at += kValueOffset + length;
  }
  AddChannels(partner_addresses, partner.sync_channels);
  AddChannels(heartbeat_addresses, partner.heartbeat_channels);
  for (auto* channels : {&partner.sync_channels, &partner.heartbeat_channels}) {
    for (ChannelAddress& channel : *channels) channel.partner_port = port;
  }
  if (partner.target_name.empty() || partner.sync_channels.empty()) {
    return Failed(os::kErrorFileCorrupt);
  }
  os::SetThreadError(0);
  return records;
}

uint32_t WriteImageHeaderArea(os::File* image, uint32_t size) {
  if (image == nullptr || !image->IsOpen() || size % 512 != 0) {
    return os::kErrorInvalidParameter;
  }
  const uint32_t current = FindImageHeaderArea(image);
  if (current == size) return os::kErrorSuccess;
  const uint32_t span = std::max(current, size);
  if (span != 0) {
    const std::string zeros(span, '\0');
    if (const os::ErrorCode error = image->WriteAt(0, zeros.data(), zeros.size())) return error;
  }
  if (size == 0) return os::kErrorSuccess;
  uint8_t record[kValueOffset + 4] = {};
  std::memcpy(record, kMarker, sizeof kMarker);
  std::memcpy(record + kMarkerSize, kHeaderSize, sizeof kHeaderSize);
  const uint32_t length = 4;
  std::memcpy(record + kLengthOffset, &length, sizeof length);
  std::memcpy(record + kValueOffset, &size, sizeof size);
  return image->WriteAt(0, record, sizeof record);
}

}  // namespace duplane
