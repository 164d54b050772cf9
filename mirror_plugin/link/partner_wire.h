// The partner wire format: the two vendor commands through which the nodes of a mirrored device
// reach each other. 0xF3 carries a control request (a command code, a 16-bit version and a 64-bit
// parameter, little-endian, with an optional data phase); 0xF2 writes blocks of the mirror (the
// block address and count big-endian as in WRITE(16), and a write type). A client write's 0xF2
// may carry the 32-bit stamp that orders overlapping writes alike on every node (WriteOrder):
// bit 7 of the write type says so, the stamp's bytes are then CDB bytes 1, 2, 3 and 15 (most
// significant first) and the block address has the 48 bits of bytes 4-9. A node of an older
// protocol version reads those bytes as part of the address, so it is sent no stamp. Bit 6 of
// the write type asks for the blocks on stable storage before GOOD, as FUA of WRITE(16) does;
// an older node would read it as a type of its own, so it is sent none. Pure functions.
#pragma once

#include <cstdint>
#include <optional>

namespace duplane {

inline constexpr uint8_t SCSIOP_LV_HA_CONTROL_COMMAND = 0xF3;
inline constexpr uint8_t SCSIOP_LV_HA_WRITE_COMMAND = 0xF2;
inline constexpr uint8_t kPartnerCdbLength = 16;

// The partner protocol version of this node.
inline constexpr uint32_t kLocalPartnerProtocolVersion = 0x89;
// The first version that reads the stamp of a partner data write.
inline constexpr uint32_t kStampedWritesPartnerVersion = 0x88;
// The first version that reads FUA of a partner data write.
inline constexpr uint32_t kDurableWritesPartnerVersion = 0x89;

// The write types of a partner data write (byte 14).
inline constexpr uint8_t kPartnerWriteSynchronized = 1;   // a client write to a synchronized node
inline constexpr uint8_t kPartnerWriteSynchronization = 2;  // a block the synchronisation copies
inline constexpr uint8_t kPartnerWriteRetransmitted = 3;  // a client write to a node in sync
// Byte 14's bits that mark a stamped write and one with FUA; the type is in the bits below.
inline constexpr uint8_t kPartnerWriteStamped = 0x80;
inline constexpr uint8_t kPartnerWriteFua = 0x40;
// The block addresses a stamped write can carry.
inline constexpr uint64_t kStampedWriteBlockLimit = uint64_t{1} << 48;

// What a receiver returns besides other codes, and how the dispatch answers them.
inline constexpr uint32_t kPartnerResultSuccess = 0;
inline constexpr uint32_t kPartnerResultAccessDenied = 5;
inline constexpr uint32_t kPartnerResultBadLength = 24;
inline constexpr uint32_t kPartnerResultVersionNotSupported = 50;
inline constexpr uint32_t kPartnerResultInvalidParameter = 87;
inline constexpr uint32_t kPartnerResultFailed = 1627;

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
  bool operator==(const PartnerWriteCdb&) const = default;
};

void EncodePartnerControlCdb(const PartnerControlCdb& control, uint8_t cdb[16]);
void EncodePartnerWriteCdb(const PartnerWriteCdb& write, uint8_t cdb[16]);
// The fields of a 16-byte CDB of that operation code; none for another code.
std::optional<PartnerControlCdb> DecodePartnerControlCdb(const uint8_t cdb[16]);
std::optional<PartnerWriteCdb> DecodePartnerWriteCdb(const uint8_t cdb[16]);

}  // namespace duplane
