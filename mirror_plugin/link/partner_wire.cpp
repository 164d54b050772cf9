/*
 * Lays out the two partner commands as 16-byte CDBs and reads them back; a decoder answers another
 * operation code with nullopt. Control fields are little-endian, the write's block address and
 * count big-endian. Byte 14 of a write holds its type together with the flag and origin bits, and
 * its stamped bit decides how bytes 1, 2, 3 and 15 are read.
 */
#include "mirror_plugin/link/partner_wire.h"

#include <cstring>

#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/core/little_endian.h"

namespace duplane {

void EncodePartnerControlCdb(const PartnerControlCdb& control, uint8_t cdb[16]) {
  std::memset(cdb, 0, kPartnerCdbLength);
  cdb[0] = SCSIOP_LV_HA_CONTROL_COMMAND;
  cdb[1] = control.code;
  PutLittleEndian(cdb + 2, control.version, 2);
  PutLittleEndian(cdb + 6, control.parameter, 8);
}

void EncodePartnerWriteCdb(const PartnerWriteCdb& write, uint8_t cdb[16]) {
  std::memset(cdb, 0, kPartnerCdbLength);
  cdb[0] = SCSIOP_LV_HA_WRITE_COMMAND;
  PutBigEndian(cdb + 2, write.first_block, 8);
  PutBigEndian(cdb + 10, write.blocks, 4);
  cdb[14] = static_cast<uint8_t>(
      write.write_type | (write.force_unit_access ? kPartnerWriteFua : 0) |
      ((write.origin << kPartnerWriteOriginShift) & kPartnerWriteOriginBits));
  // A stamp takes the top two address bytes, so a write at or beyond the limit goes out without
  // its stamp.
  if (write.stamp == 0 || write.first_block >= kStampedWriteBlockLimit) return;
  cdb[14] |= kPartnerWriteStamped;
  cdb[1] = static_cast<uint8_t>(write.stamp >> 24);
  // Must follow the address, whose top bytes it replaces: stamp 0x11223344 puts 11 in byte 1, 22
  // 33 in bytes 2 and 3, and 44 in byte 15.
  PutBigEndian(cdb + 2, (write.stamp >> 8) & 0xFFFF, 2);
  cdb[15] = static_cast<uint8_t>(write.stamp);
}

std::optional<PartnerControlCdb> DecodePartnerControlCdb(const uint8_t cdb[16]) {
  if (cdb[0] != SCSIOP_LV_HA_CONTROL_COMMAND) return std::nullopt;
  PartnerControlCdb control;
  control.code = cdb[1];
  control.version = static_cast<uint16_t>(LittleEndian(cdb + 2, 2));
  control.parameter = LittleEndian(cdb + 6, 8);
  return control;
}

std::optional<PartnerWriteCdb> DecodePartnerWriteCdb(const uint8_t cdb[16]) {
  if (cdb[0] != SCSIOP_LV_HA_WRITE_COMMAND) return std::nullopt;
  PartnerWriteCdb write;
  write.first_block = BigEndian(cdb + 2, 8);
  write.blocks = static_cast<uint32_t>(BigEndian(cdb + 10, 4));
  write.write_type = static_cast<uint8_t>(
      cdb[14] & ~(kPartnerWriteStamped | kPartnerWriteFua | kPartnerWriteOriginBits));
  write.force_unit_access = (cdb[14] & kPartnerWriteFua) != 0;
  write.origin = static_cast<uint8_t>((cdb[14] & kPartnerWriteOriginBits) >> kPartnerWriteOriginShift);
  if ((cdb[14] & kPartnerWriteStamped) == 0) return write;
  // Read again from the low six bytes, since the eight read above include the stamp's middle.
  write.first_block = BigEndian(cdb + 4, 6);
  write.stamp = static_cast<uint32_t>(cdb[1]) << 24 |
                static_cast<uint32_t>(BigEndian(cdb + 2, 2)) << 8 | cdb[15];
  return write;
}

}  // namespace duplane
