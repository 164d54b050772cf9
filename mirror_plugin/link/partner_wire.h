// The partner wire format: the two vendor commands through which the nodes of a mirrored device
// reach each other. 0xF3 carries a control request (a command code, a 16-bit version and a 64-bit
// parameter, little-endian, with an optional data phase); 0xF2 writes blocks of the mirror (the
// block address and count big-endian as in WRITE(16), and a write type). A client write's 0xF2
// may carry the 32-bit stamp that orders overlapping writes alike on every node (WriteOrder):
// bit 7 of the write type says so, the stamp's bytes are then CDB bytes 1, 2, 3 and 15 (most
// significant first) and the block address has the 48 bits of bytes 4-9. A node of an older
// protocol version reads those bytes as part of the address, so it is sent no stamp. Bit 6 of
// the write type asks for the blocks on stable storage before GOOD, as FUA of WRITE(16) does;
// an older node would read it as a type of its own, so it is sent none. A write one node passes
// on for another (to a partner it synchronises) names in bits 2-5 of the write type the node the
// write entered by, as that node's priority + 1, so that a tie of two nodes' clocks is broken
// there as on every other node; an older node is sent none. Pure functions.
#pragma once

#include <cstdint>
#include <optional>

namespace duplane {

inline constexpr uint8_t SCSIOP_LV_HA_CONTROL_COMMAND = 0xF3;
inline constexpr uint8_t SCSIOP_LV_HA_WRITE_COMMAND = 0xF2;
inline constexpr uint8_t kPartnerCdbLength = 16;

// The partner protocol version of this node.
inline constexpr uint32_t kLocalPartnerProtocolVersion = 0x8A;
// The first version that reads the stamp of a partner data write.
inline constexpr uint32_t kStampedWritesPartnerVersion = 0x88;
// The first version that reads FUA of a partner data write.
inline constexpr uint32_t kDurableWritesPartnerVersion = 0x89;
// The first version that reads the origin of a write or UNMAP passed on for another node.
inline constexpr uint32_t kPassedOnOriginPartnerVersion = 0x8A;

// The write types of a partner data write (byte 14).
inline constexpr uint8_t kPartnerWriteSynchronized = 1;   // a client write to a synchronized node
inline constexpr uint8_t kPartnerWriteSynchronization = 2;  // a block the synchronisation copies
inline constexpr uint8_t kPartnerWriteRetransmitted = 3;  // a client write to a node in sync
// Byte 14's bits that mark a stamped write and one with FUA, and those of a passed-on write's
// origin; the type is in the two bits below.
inline constexpr uint8_t kPartnerWriteStamped = 0x80;
inline constexpr uint8_t kPartnerWriteFua = 0x40;
inline constexpr uint8_t kPartnerWriteOriginBits = 0x3C;
inline constexpr int kPartnerWriteOriginShift = 2;
// A passed-on UNMAP (code 80) names its origin the same way in bits 32-35 of its parameter,
// above its stamp.
inline constexpr int kPassedOnUnmapOriginShift = 32;
// The block addresses a stamped write can carry.
inline constexpr uint64_t kStampedWriteBlockLimit = uint64_t{1} << 48;

// What a receiver returns besides other codes, and how the dispatch answers them.
inline constexpr uint32_t kPartnerResultSuccess = 0;
inline constexpr uint32_t kPartnerResultAccessDenied = 5;
inline constexpr uint32_t kPartnerResultBadLength = 24;
inline constexpr uint32_t kPartnerResultVersionNotSupported = 50;
inline constexpr uint32_t kPartnerResultInvalidParameter = 87;
inline constexpr uint32_t kPartnerResultFailed = 1627;
// The sense (NO SENSE, this vendor ASC) of a request to leave refused because the receiver
// serves and counts the asker out: the asker, not the receiver, is the one out of the mirror.
inline constexpr uint8_t kAscAskerCountedOut = 0xA2;

struct PartnerControlCdb {
  uint8_t code = 0;
  uint16_t version = 0;
  uint64_t parameter = 0;
  bool operator==(const PartnerControlCdb&) const = default;
};

struct PartnerWriteCdb {
  uint64_t first_block = 0;
  uint32_t blocks = 0;
  uint8_t write_type = 0;
  uint32_t stamp = 0;  // 0: none (sent so also when the address lies past the 48 bits)
  bool force_unit_access = false;
  uint8_t origin = 0;  // of a passed-on write: PassedOnOrigin of the node it entered by; 0: none
  bool operator==(const PartnerWriteCdb&) const = default;
};

// What a passed-on write or UNMAP carries for the node of `priority` it entered by: the priority
// + 1, or 0 (the passing node stands as the origin) for one past what the four bits hold.
constexpr uint8_t PassedOnOrigin(uint32_t priority) {
  return priority < 15 ? static_cast<uint8_t>(priority + 1) : 0;
}
// The priority of the node that a carried origin (not 0) names.
constexpr uint32_t PriorityOfPassedOnOrigin(uint8_t origin) { return origin - 1u; }

// A passed-on UNMAP's parameter: its stamp and origin; and the two read back (an origin of 0
// and a stamp of 0 for a parameter with bits past the origin's, which no node sends).
constexpr uint64_t UnmapParameter(uint32_t stamp, uint8_t origin) {
  return stamp | uint64_t{origin & 0x0Fu} << kPassedOnUnmapOriginShift;
}
struct UnmapStamp {
  uint32_t stamp = 0;
  uint8_t origin = 0;
};
constexpr UnmapStamp ReadUnmapParameter(uint64_t parameter) {
  if ((parameter >> (kPassedOnUnmapOriginShift + 4)) != 0) return {};
  return {static_cast<uint32_t>(parameter),
          static_cast<uint8_t>(parameter >> kPassedOnUnmapOriginShift & 0x0F)};
}

void EncodePartnerControlCdb(const PartnerControlCdb& control, uint8_t cdb[16]);
void EncodePartnerWriteCdb(const PartnerWriteCdb& write, uint8_t cdb[16]);
// The fields of a 16-byte CDB of that operation code; none for another code.
std::optional<PartnerControlCdb> DecodePartnerControlCdb(const uint8_t cdb[16]);
std::optional<PartnerWriteCdb> DecodePartnerWriteCdb(const uint8_t cdb[16]);

}  // namespace duplane
