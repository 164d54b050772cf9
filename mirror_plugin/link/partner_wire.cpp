#include "mirror_plugin/link/partner_wire.h"

#include <cstring>

namespace duplane {
namespace {

uint64_t ReadLittle(const uint8_t* at, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}
uint64_t ReadBig(const uint8_t* at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | at[i];
  return value;
}
void WriteLittle(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void WriteBig(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

}  // namespace

void EncodePartnerControlCdb(const PartnerControlCdb& control, uint8_t cdb[16]) {
  std::memset(cdb, 0, kPartnerCdbLength);
  cdb[0] = SCSIOP_LV_HA_CONTROL_COMMAND;
  cdb[1] = control.code;
  WriteLittle(cdb + 2, control.version, 2);
  WriteLittle(cdb + 6, control.parameter, 8);
}

void EncodePartnerWriteCdb(const PartnerWriteCdb& write, uint8_t cdb[16]) {
  std::memset(cdb, 0, kPartnerCdbLength);
  cdb[0] = SCSIOP_LV_HA_WRITE_COMMAND;
  WriteBig(cdb + 2, write.first_block, 8);
  WriteBig(cdb + 10, write.blocks, 4);
  cdb[14] = write.write_type;
}

std::optional<PartnerControlCdb> DecodePartnerControlCdb(const uint8_t cdb[16]) {
  if (cdb[0] != SCSIOP_LV_HA_CONTROL_COMMAND) return std::nullopt;
  PartnerControlCdb control;
  control.code = cdb[1];
  control.version = static_cast<uint16_t>(ReadLittle(cdb + 2, 2));
  control.parameter = ReadLittle(cdb + 6, 8);
  return control;
}

std::optional<PartnerWriteCdb> DecodePartnerWriteCdb(const uint8_t cdb[16]) {
  if (cdb[0] != SCSIOP_LV_HA_WRITE_COMMAND) return std::nullopt;
  PartnerWriteCdb write;
  write.first_block = ReadBig(cdb + 2, 8);
  write.blocks = static_cast<uint32_t>(ReadBig(cdb + 10, 4));
  write.write_type = cdb[14];
  return write;
}

}  // namespace duplane
