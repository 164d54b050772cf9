// PartnerDescriptionRecord: the flat form of a partner description (Lv_Partner_Info) that a node
// sends its partners when it adds a node, and its reader. Packed, little-endian, texts
// zero-terminated within fixed fields. The record has three generations, each a prefix of the
// next (kDescriptionRecordSizeV1/V2/V3); a shorter one reads as the full record with the missing
// fields zero. It holds at most kDescriptionRecordPortals portals of each kind.
//
// The record carries the CHAP secrets of the described node: its holder wipes it when it goes
// (the destructor does), and nothing here logs its bytes. A plain value; not shared between
// threads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duplane {

struct Lv_Partner_Info;

// The layout: offset and width of each field.
namespace description_record {
inline constexpr size_t kTargetName = 0, kTextWidth = 260;
inline constexpr size_t kPriority = 260;
inline constexpr size_t kSyncCount = 264, kSyncPortals = 268;
inline constexpr size_t kHeartbeatCount = 588, kHeartbeatPortals = 592;
inline constexpr size_t kPortalSize = 20;        // 16 bytes of address, 16-bit port, 16-bit number
inline constexpr size_t kPortalAddressWidth = 16, kPortalPort = 16, kPortalNumber = 18;
inline constexpr size_t kChap = 912;             // 32-bit type, then four 260-byte texts
inline constexpr size_t kChapType = 912, kChapLogin = 916, kChapPassword = 1176,
                        kMChapName = 1436, kMChapSecret = 1696, kChapSize = 1044;
inline constexpr size_t kNodeType = 1956;
inline constexpr size_t kNodeFlags = 1960;
inline constexpr size_t kReplicator = 1968;
inline constexpr size_t kSnapshotMapping = 1972;
inline constexpr size_t kJournalStorages = 1973;
inline constexpr size_t kTasks = 2233;
}  // namespace description_record

inline constexpr size_t kDescriptionRecordSizeV1 = 1956;  // up to and with the CHAP settings
inline constexpr size_t kDescriptionRecordSizeV2 = 2233;  // adds node type to journal storages
inline constexpr size_t kDescriptionRecordSizeV3 = 2493;  // adds the scheduled tasks
inline constexpr uint32_t kDescriptionRecordPortals = 16;

struct PartnerDescriptionRecord {
  PartnerDescriptionRecord();
  ~PartnerDescriptionRecord();  // wipes the bytes: they hold CHAP secrets
  PartnerDescriptionRecord(const PartnerDescriptionRecord&);
  PartnerDescriptionRecord& operator=(const PartnerDescriptionRecord&);

  uint8_t bytes[kDescriptionRecordSizeV3];
};

// Reads one generation of a record (`length` 1956, 2233 or 2493 bytes) into `*out`, placed in a
// zeroed record first: 0; 87 for a null argument; 1392 (damaged) for another length or a portal
// count above 16, `*out` then untouched. Portals get local address "0.0.0.0" and local port 0;
// the LUN is 0.
uint32_t ReadPartnerDescriptionRecord(const uint8_t* data, size_t length, Lv_Partner_Info* out);

// The generation that command version 1, 2 or 3 of the add-partner request carries; 0 for any
// other version.
size_t DescriptionRecordSize(uint16_t command_version);

}  // namespace duplane
