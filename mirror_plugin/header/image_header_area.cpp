#include "mirror_plugin/header/image_header_area.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "mirror_plugin/header/header_limits.h"
#include "mirror_plugin/header/partner_info.h"
#include "platform/os/error.h"
#include "platform/os/file.h"

namespace duplane {
namespace {

// Record layout: tag 0..15, key 16..31, value length 32..35, value from 36.
constexpr size_t kTagSize = 16;
constexpr size_t kKeySize = 16;
constexpr size_t kLengthOffset = kTagSize + kKeySize;
constexpr size_t kValueOffset = kLengthOffset + 4;
constexpr char kTag[kTagSize] = "LUMIVANE";
constexpr char kSizeKey[] = "HEADER_SIZE";
// The longest address text of a channel and the longest CHAP text, without the NUL.
constexpr size_t kAddressLength = sizeof ChannelAddress{}.partner_address - 1;
constexpr size_t kCredentialLength = kCredentialSize - 1;

// What an older configuration record fills.
enum class Field {
  kIgnored,
  kHeaderType,
  kNodePriority,
  kTargetName,
  kPartnerAddress,
  kHeartbeatAddress,
  kPort,
  kAutoSync,
  kShut,
  kAuthType,
  kLogin,
  kPassword,
  kMutualName,
  kMutualSecret,
  kSyncDelay,
  kSessions,
};

constexpr struct {
  const char* key;
  Field field;
} kRecords[] = {
    {"HEADER_TYPE", Field::kHeaderType},     {"HEADER_VER", Field::kIgnored},
    {"NODE_PRIORITY", Field::kNodePriority}, {"INITIALIZED", Field::kIgnored},
    {"P_TARGET_NAME", Field::kTargetName},   {"P_IP", Field::kPartnerAddress},
    {"HB_P_IP", Field::kHeartbeatAddress},   {"P_PORT", Field::kPort},
    {"P_SYNCH_STATUS", Field::kIgnored},     {"SYNCH_HASH", Field::kIgnored},
    {"AUTOSYNCH", Field::kAutoSync},         {"NODE_SHUTDOWNED", Field::kShut},
    {"CHAP_TYPE", Field::kAuthType},         {"AUTH_TYPE", Field::kAuthType},
    {"CHAP_LOGIN", Field::kLogin},           {"AUTH_LOGIN", Field::kLogin},
    {"CHAP_PASSWORD", Field::kPassword},     {"AUTH_PASSWORD", Field::kPassword},
    {"MCHAP_NAME", Field::kMutualName},      {"MCHAP_SECRET", Field::kMutualSecret},
    {"SYNCH_DELAY", Field::kSyncDelay},      {"SESSIONS_COUNT", Field::kSessions},
};

bool IsCredential(Field field) {
  return field == Field::kLogin || field == Field::kPassword || field == Field::kMutualName ||
         field == Field::kMutualSecret;
}

uint32_t Failed(uint32_t error) {
  os::SetThreadError(error);
  return 0;
}

size_t WholePages(size_t bytes) {
  return (bytes + kHeaderPageSize - 1) / kHeaderPageSize * kHeaderPageSize;
}

// A little-endian number of `width` bytes at the value's start; a shorter value reads as if
// padded with zeros.
uint32_t NumberOf(std::string_view value, size_t width) {
  uint8_t bytes[4] = {};
  std::memcpy(bytes, value.data(), std::min({value.size(), width, sizeof bytes}));
  uint32_t number;
  std::memcpy(&number, bytes, sizeof number);
  return number;
}

std::string_view TextOf(std::string_view value) { return value.substr(0, value.find('\0')); }

// The first `bytes` of the image (fewer when the file is shorter).
uint32_t ReadStart(os::File* image, size_t bytes, std::string* start) {
  start->assign(bytes, '\0');
  size_t done = 0;
  if (const os::ErrorCode error = image->ReadAt(0, start->data(), start->size(), &done)) {
    return error;
  }
  start->resize(done);
  return 0;
}

struct Record {
  size_t at = 0;  // the record's offset in the area
  std::string_view key;
  std::string_view value;
};

// Visits the records after the size record of `area` in their order until the end of the area
// or a record of all zeros: 0; 1392 for a record without the tag or one that reaches past the
// area; else the first non-zero result of `visit`, which stops the walk. `*count` counts the
// records visited with result 0.
uint32_t WalkRecords(std::string_view area, const std::function<uint32_t(const Record&)>& visit,
                     uint32_t* count) {
  *count = 0;
  const auto length_at = [&](size_t at) { return NumberOf(area.substr(at + kLengthOffset, 4), 4); };
  if (area.size() < kValueOffset) return os::kErrorFileCorrupt;
  size_t at = kValueOffset + length_at(0);
  while (at < area.size()) {
    if (area.size() - at < kValueOffset) return os::kErrorFileCorrupt;
    const std::string_view head = area.substr(at, kValueOffset);
    if (head.substr(0, kTagSize) != std::string_view(kTag, kTagSize)) {
      if (head.find_first_not_of('\0') == std::string_view::npos) return 0;
      return os::kErrorFileCorrupt;
    }
    const uint32_t length = length_at(at);
    if (length > area.size() - at - kValueOffset) return os::kErrorFileCorrupt;
    Record record;
    record.at = at;
    record.key = TextOf(head.substr(kTagSize, kKeySize));
    record.value = area.substr(at + kValueOffset, length);
    if (const uint32_t error = visit(record)) return error;
    ++*count;
    at += kValueOffset + length;
  }
  return 0;
}

Field FieldOf(std::string_view key, bool* known) {
  const auto found = std::find_if(std::begin(kRecords), std::end(kRecords),
                                  [&](const auto& record) { return key == record.key; });
  *known = found != std::end(kRecords);
  return *known ? found->field : Field::kIgnored;
}

uint32_t CopyAddress(std::string_view value, ChannelAddress* channel) {
  const std::string_view address = TextOf(value);
  if (address.size() > kAddressLength) return os::kErrorFileCorrupt;
  std::memset(channel->partner_address, 0, sizeof channel->partner_address);
  std::memcpy(channel->partner_address, address.data(), address.size());
  return 0;
}

uint32_t CopyCredential(std::string_view value, char (&field)[kCredentialSize]) {
  const std::string_view text = TextOf(value);
  if (text.size() > kCredentialLength) return os::kErrorFileCorrupt;
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), text.size());
  return 0;
}

// The outs and descriptions one record fills.
struct Reading {
  Lv_Partner_Info* local;
  Lv_Partner_Info* partner;
  bool* auto_sync;
  bool* shut;
  uint32_t* sync_delay;
  uint32_t* sessions;
  uint16_t port = 0;
};

uint32_t Apply(const Record& record, Reading& reading) {
  bool known = false;
  const Field field = FieldOf(record.key, &known);
  if (!known) return os::kErrorFileCorrupt;
  Lv_Partner_Info& partner = *reading.partner;
  const std::string_view value = record.value;
  switch (field) {
    case Field::kIgnored:
      return 0;
    case Field::kHeaderType:
      return strncasecmp(std::string(value).c_str(), kTaggedHeaderType, value.size()) == 0
                 ? 0
                 : os::kErrorInvalidData;
    case Field::kNodePriority: {
      const uint32_t priority = NumberOf(value, 1);
      partner.priority = priority;
      reading.local->priority = priority == 0 ? 1 : 0;
      return 0;
    }
    case Field::kTargetName:
      partner.target_name = std::string(TextOf(value));
      return 0;
    case Field::kPartnerAddress:
      return CopyAddress(value, &partner.sync_channels[0]);
    case Field::kHeartbeatAddress:
      partner.heartbeat_channels.resize(1);
      return CopyAddress(value, &partner.heartbeat_channels[0]);
    case Field::kPort:
      reading.port = static_cast<uint16_t>(NumberOf(value, 2));
      return 0;
    case Field::kAutoSync:
      *reading.auto_sync = NumberOf(value, 1) != 0;
      return 0;
    case Field::kShut:
      *reading.shut = NumberOf(value, 1) != 0;
      return 0;
    case Field::kAuthType:
      return ParseAuthChapType(std::string(TextOf(value)).c_str(), &partner.auth_type) == 0
                 ? 0
                 : os::kErrorFileCorrupt;
    case Field::kLogin:
      return CopyCredential(value, partner.chap_login);
    case Field::kPassword:
      return CopyCredential(value, partner.chap_password);
    case Field::kMutualName:
      return CopyCredential(value, partner.mchap_name);
    case Field::kMutualSecret:
      return CopyCredential(value, partner.mchap_secret);
    case Field::kSyncDelay:
      *reading.sync_delay = NumberOf(value, 4);
      return 0;
    case Field::kSessions:
      *reading.sessions = NumberOf(value, 4);
      return 0;
  }
  return 0;
}

}  // namespace

uint32_t TaggedHeader_GetSize(os::File* image) {
  if (image == nullptr || !image->IsOpen()) return Failed(os::kErrorInvalidParameter);
  uint64_t size = 0;
  if (image->Size(&size) != os::kErrorSuccess || size < kImageHeaderMinimumFile) {
    return Failed(os::kErrorFileInvalid);
  }
  std::string page;
  if (const uint32_t error = ReadStart(image, kHeaderPageSize, &page)) return Failed(error);
  if (page.size() < kValueOffset + 4 ||
      std::string_view(page).substr(0, kTagSize) != std::string_view(kTag, kTagSize)) {
    return Failed(os::kErrorNotFound);
  }
  const uint32_t area = NumberOf(std::string_view(page).substr(kValueOffset, 4), 4);
  // A damaged size would have the area's readers hold, and its rewrite clear, bytes the file
  // does not have.
  if (area > size) return Failed(os::kErrorFileCorrupt);
  os::SetThreadError(0);
  return area;
}

uint32_t TaggedHeader_SetSize(os::File* image, uint32_t size) {
  if (size % 512 != 0) return os::kErrorInvalidParameter;
  uint32_t current = TaggedHeader_GetSize(image);
  if (current == 0 && os::ThreadError() != os::kErrorNotFound) return os::ThreadError();
  if (current == size) return os::kErrorSuccess;
  const size_t span = std::max(current, size);
  std::string block;
  if (const uint32_t error = ReadStart(image, WholePages(span), &block)) return error;
  block.resize(WholePages(span), '\0');
  std::fill_n(block.begin(), span, '\0');
  if (size != 0) {
    std::memcpy(block.data(), kTag, kTagSize);
    std::memcpy(block.data() + kTagSize, kSizeKey, sizeof kSizeKey);
    const uint32_t length = 4;
    std::memcpy(block.data() + kLengthOffset, &length, sizeof length);
    std::memcpy(block.data() + kValueOffset, &size, sizeof size);
  }
  return image->WriteAt(0, block.data(), block.size());
}

uint32_t TaggedHeader_ReadPartners(os::File* image, uint32_t area_size, bool* auto_sync, bool* shut,
                                   uint32_t* sync_delay, uint32_t* sessions,
                                   std::vector<Lv_Partner_Info>* descriptions) {
  const size_t bytes = WholePages(area_size);
  if (bytes == 0 || image == nullptr || !image->IsOpen() || auto_sync == nullptr ||
      shut == nullptr || sync_delay == nullptr || sessions == nullptr || descriptions == nullptr) {
    return Failed(os::kErrorInvalidParameter);
  }
  std::string area;
  if (const uint32_t error = ReadStart(image, bytes, &area)) return Failed(error);
  area.resize(std::min<size_t>(area.size(), area_size));

  descriptions->assign(2, Lv_Partner_Info());
  for (Lv_Partner_Info& description : *descriptions) description.node_type = kSynchMirror;
  Reading reading{&(*descriptions)[0], &(*descriptions)[1], auto_sync, shut, sync_delay, sessions};
  reading.partner->sync_channels.resize(1);
  *sync_delay = 50;
  *sessions = 4;

  uint32_t count = 0;
  uint32_t error = WalkRecords(
      area, [&](const Record& record) { return Apply(record, reading); }, &count);
  Lv_Partner_Info& partner = *reading.partner;
  if (error == 0 && (reading.port == 0 || partner.target_name.empty() ||
                     partner.sync_channels[0].partner_address[0] == '\0')) {
    error = os::kErrorFileCorrupt;
  }
  if (error == 0) {
    partner.sync_channels[0].partner_port = reading.port;
    if (!partner.heartbeat_channels.empty()) {
      partner.heartbeat_channels[0].partner_port = reading.port;
    }
  }
  os::SetThreadError(error);
  return count;
}

uint32_t TaggedHeader_WipeCredentials(os::File* image) {
  const uint32_t area_size = TaggedHeader_GetSize(image);
  if (area_size == 0) return os::ThreadError();
  std::string area;
  if (const uint32_t error = ReadStart(image, area_size, &area)) return error;
  std::string wiped = area;
  uint32_t count = 0;
  WalkRecords(
      area,
      [&](const Record& record) {
        bool known = false;
        if (IsCredential(FieldOf(record.key, &known))) {
          std::fill_n(wiped.begin() + record.at + kValueOffset, record.value.size(), '\0');
        }
        return 0u;
      },
      &count);
  if (wiped == area) return 0;
  return image->WriteAt(0, wiped.data(), wiped.size());
}

}  // namespace duplane
