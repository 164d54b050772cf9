/*
 * Converts a partner description to and from one flat byte record. Context checks the description,
 * fills a zeroed record field by field at fixed offsets and hands it over whole.
 * ReadPartnerDescriptionRecord takes the same path backwards: it checks length and portal counts,
 * then builds a fresh description and assigns it last. The small Put and Read helpers do no range
 * checks of their own and rely on those two callers for them. They also rely on the zero fill,
 * because text terminators and unused portal slots are never written.
 */
#include "mirror_plugin/header/partner_description_record.h"

#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

namespace layout = description_record;

// The volatile writes must be carried out even when the buffer is never read again; a plain memset
// just before the end of its lifetime may be optimized away, leaving the secrets in memory.
void Wipe(void* data, size_t size) {
  volatile uint8_t* bytes = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) bytes[i] = 0;
}

// A text field of `width` bytes: up to its terminator or its end.
std::string TextAt(const uint8_t* record, size_t offset, size_t width) {
  const char* text = reinterpret_cast<const char*>(record + offset);
  // strnlen stops at `width`, so a field filled to its last byte without a terminator does not run
  // on into the next field.
  return std::string(text, strnlen(text, width));
}

// Copies `text` into a field of `width` bytes, cut to leave room for the terminator.
void PutText(uint8_t* record, size_t offset, size_t width, const char* text, size_t length) {
  std::memcpy(record + offset, text, length < width - 1 ? length : width - 1);
}
void PutText(uint8_t* record, size_t offset, const std::string& text) {
  PutText(record, offset, layout::kTextWidth, text.data(), text.size());
}
// A credential field as the description keeps it (a decoded secret may fill it without a
// terminator): 260 bytes copied whole, both ways.
void PutCredential(uint8_t* record, size_t offset, const char (&field)[kCredentialSize]) {
  // The array reference fixes the size at compile time: a shorter buffer or a bare pointer does
  // not compile. PutText would not do here, since it would drop the last byte of a full field.
  std::memcpy(record + offset, field, kCredentialSize);
}
void ReadCredential(const uint8_t* record, size_t offset, char (&field)[kCredentialSize]) {
  std::memcpy(field, record + offset, kCredentialSize);
}

// Writes the count and then one 20-byte slot per portal. The caller must have limited the list to
// 16: the synchronization slots run from 268 to 588, where the heartbeat count starts, so a 17th
// would overwrite it. Local addresses and ports have no place in a slot.
void PutPortals(uint8_t* record, size_t count_at, size_t portals_at,
                const std::vector<ChannelAddress>& portals) {
  PutLittleEndian(record + count_at, portals.size(), 4);
  uint8_t* portal = record + portals_at;
  for (const ChannelAddress& address : portals) {
    PutText(portal, 0, layout::kPortalAddressWidth, address.partner_address,
            strnlen(address.partner_address, sizeof address.partner_address));
    PutLittleEndian(portal + layout::kPortalPort, address.partner_port, 2);
    PutLittleEndian(portal + layout::kPortalNumber, address.priority, 2);
    portal += layout::kPortalSize;
  }
}

// `count` must already be checked against 16, as it decides both the allocation and how far the
// record is read. The elements start with their default local end, which is left alone.
std::vector<ChannelAddress> ReadPortals(const uint8_t* record, uint32_t count, size_t portals_at) {
  std::vector<ChannelAddress> portals(count);
  const uint8_t* portal = record + portals_at;
  for (ChannelAddress& address : portals) {
    const std::string partner = TextAt(portal, 0, layout::kPortalAddressWidth);
    // The destination is zero-filled by default, so copying at most 15 bytes keeps a terminator
    // even when all 16 address bytes in the record are used.
    std::memcpy(address.partner_address, partner.data(),
                partner.size() < sizeof address.partner_address ? partner.size()
                                                                : sizeof address.partner_address - 1);
    address.partner_port = static_cast<uint16_t>(LittleEndian(portal + layout::kPortalPort, 2));
    address.priority = static_cast<uint16_t>(LittleEndian(portal + layout::kPortalNumber, 2));
    portal += layout::kPortalSize;
  }
  return portals;
}

}  // namespace

// The zero fill is part of the format: it supplies the text terminators, the empty portal slots
// and the missing tail of a shorter generation, and keeps stray memory contents out of a record
// that is sent.
PartnerDescriptionRecord::PartnerDescriptionRecord() { std::memset(bytes, 0, sizeof bytes); }
PartnerDescriptionRecord::~PartnerDescriptionRecord() { Wipe(bytes, sizeof bytes); }
PartnerDescriptionRecord::PartnerDescriptionRecord(const PartnerDescriptionRecord& other) {
  std::memcpy(bytes, other.bytes, sizeof bytes);
}
PartnerDescriptionRecord& PartnerDescriptionRecord::operator=(const PartnerDescriptionRecord& other) {
  // Source and destination would overlap fully on self-assignment, which memcpy does not allow.
  if (this != &other) std::memcpy(bytes, other.bytes, sizeof bytes);
  return *this;
}

// Since each generation is a prefix of the next, the result is also the number of leading bytes to
// take from a full record: version 2 takes the first 2233 of 2493. Check for 0 before using it as
// a length.
size_t DescriptionRecordSize(uint16_t command_version) {
  switch (command_version) {
    case 1: return kDescriptionRecordSizeV1;
    case 2: return kDescriptionRecordSizeV2;
    case 3: return kDescriptionRecordSizeV3;
    default: return 0;
  }
}

uint32_t Lv_Partner_Info::Context(PartnerDescriptionRecord* out) const {
  static const char kName[] = "Lv_Partner_Info::Context";
  if (out == nullptr) {
    LogAlways("%s: EXITing with failure, invalid parameter passed!", kName);
    return os::kErrorInvalidParameter;
  }
  // The record has room for 16 portals of each kind; a longer list must not be cut silently.
  if (sync_channels.size() > kDescriptionRecordPortals ||
      heartbeat_channels.size() > kDescriptionRecordPortals) {
    LogAlways("%s: EXITing with failure, the node '%s' has %zu synchronization and %zu heartbeat "
              "channels, at most %u of each kind can be sent!",
              kName, target_name.c_str(), sync_channels.size(), heartbeat_channels.size(),
              kDescriptionRecordPortals);
    return os::kErrorInvalidParameter;
  }
  // Built in a local record, so `*out` changes only by the final assignment, and the destructor
  // wipes this working copy of the secrets.
  PartnerDescriptionRecord flat;
  uint8_t* record = flat.bytes;
  PutText(record, layout::kTargetName, target_name);
  PutLittleEndian(record + layout::kPriority, priority, 4);
  PutPortals(record, layout::kSyncCount, layout::kSyncPortals, sync_channels);
  PutPortals(record, layout::kHeartbeatCount, layout::kHeartbeatPortals, heartbeat_channels);
  PutLittleEndian(record + layout::kChapType, auth_type, 4);
  PutCredential(record, layout::kChapLogin, chap_login);
  PutCredential(record, layout::kChapPassword, chap_password);
  PutCredential(record, layout::kMChapName, mchap_name);
  PutCredential(record, layout::kMChapSecret, mchap_secret);
  PutLittleEndian(record + layout::kNodeType, node_type, 4);
  PutLittleEndian(record + layout::kNodeFlags, node_flags, 8);
  PutLittleEndian(record + layout::kReplicator, replicator, 4);
  record[layout::kSnapshotMapping] = snapshot_mapping ? 1 : 0;
  PutText(record, layout::kJournalStorages, journal_storages);
  PutText(record, layout::kTasks, tasks);
  *out = flat;
  return os::kErrorSuccess;
}

uint32_t ReadPartnerDescriptionRecord(const uint8_t* data, size_t length, Lv_Partner_Info* out) {
  static const char kName[] = "ReadPartnerDescriptionRecord";
  if (data == nullptr || out == nullptr) {
    LogAlways("%s: EXITing with failure, invalid parameter passed!", kName);
    return os::kErrorInvalidParameter;
  }
  // Besides telling the generations apart, this bounds the copy below: the longest accepted
  // length, 2493, is exactly the size of the record.
  if (length != kDescriptionRecordSizeV1 && length != kDescriptionRecordSizeV2 &&
      length != kDescriptionRecordSizeV3) {
    LogAlways("%s: EXITing with failure, a partner description of %zu bytes is damaged!", kName,
              length);
    return os::kErrorFileCorrupt;
  }
  PartnerDescriptionRecord flat;
  std::memcpy(flat.bytes, data, length);
  const uint8_t* record = flat.bytes;
  const uint32_t sync_count = static_cast<uint32_t>(LittleEndian(record + layout::kSyncCount, 4));
  const uint32_t heartbeat_count =
      static_cast<uint32_t>(LittleEndian(record + layout::kHeartbeatCount, 4));
  // Must come before ReadPortals. With 16 entries the heartbeat portals end at 592 + 16 * 20 =
  // 912, where the CHAP type begins; a larger count would read credentials as addresses.
  if (sync_count > kDescriptionRecordPortals || heartbeat_count > kDescriptionRecordPortals) {
    LogAlways("%s: EXITing with failure, a partner description with %u synchronization and %u "
              "heartbeat channels is damaged!",
              kName, sync_count, heartbeat_count);
    return os::kErrorFileCorrupt;
  }
  Lv_Partner_Info description(TextAt(record, layout::kTargetName, layout::kTextWidth).c_str());
  description.priority = static_cast<uint32_t>(LittleEndian(record + layout::kPriority, 4));
  description.sync_channels = ReadPortals(record, sync_count, layout::kSyncPortals);
  description.heartbeat_channels = ReadPortals(record, heartbeat_count, layout::kHeartbeatPortals);
  description.auth_type = static_cast<uint32_t>(LittleEndian(record + layout::kChapType, 4));
  ReadCredential(record, layout::kChapLogin, description.chap_login);
  ReadCredential(record, layout::kChapPassword, description.chap_password);
  ReadCredential(record, layout::kMChapName, description.mchap_name);
  ReadCredential(record, layout::kMChapSecret, description.mchap_secret);
  // In a 1956-byte record everything from here on is zero, not the default of Lv_Partner_Info:
  // node type 0 is none of the known types, the replicator is 0 instead of kNotSet, and snapshot
  // mapping is off.
  description.node_type = static_cast<uint32_t>(LittleEndian(record + layout::kNodeType, 4));
  description.node_flags = LittleEndian(record + layout::kNodeFlags, 8);
  description.replicator = static_cast<uint32_t>(LittleEndian(record + layout::kReplicator, 4));
  description.snapshot_mapping = record[layout::kSnapshotMapping] != 0;
  description.journal_storages = TextAt(record, layout::kJournalStorages, layout::kTextWidth);
  description.tasks = TextAt(record, layout::kTasks, layout::kTextWidth);
  description.lun = 0;
  *out = description;
  // `*out` has its own copy by now; the local description has no wiping destructor, unlike `flat`,
  // so its passwords are cleared by hand.
  Wipe(description.chap_password, kCredentialSize);
  Wipe(description.mchap_secret, kCredentialSize);
  return os::kErrorSuccess;
}

}  // namespace duplane
