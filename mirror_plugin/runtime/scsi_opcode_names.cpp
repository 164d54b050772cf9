#include "mirror_plugin/runtime/scsi_opcode_names.h"

#include <cstdio>

namespace duplane {
namespace {

struct OpcodeName {
  uint8_t code;
  const char* name;
};

constexpr OpcodeName kOpcodeNames[] = {
    {0x00, "SCSIOP_TEST_UNIT_READY"},
    {0x03, "SCSIOP_REQUEST_SENSE"},
    {0x08, "SCSIOP_READ6"},
    {0x0A, "SCSIOP_WRITE6"},
    {0x12, "SCSIOP_INQUIRY"},
    {0x13, "SCSIOP_VERIFY6"},
    {0x15, "SCSIOP_MODE_SELECT"},
    {0x1A, "SCSIOP_MODE_SENSE"},
    {0x1B, "SCSIOP_START_STOP_UNIT"},
    {0x25, "SCSIOP_READ_CAPACITY"},
    {0x28, "SCSIOP_READ"},
    {0x2A, "SCSIOP_WRITE"},
    {0x2E, "SCSIOP_WRITE_VERIFY"},
    {0x2F, "SCSIOP_VERIFY"},
    {0x35, "SCSIOP_SYNCHRONIZE_CACHE"},
    {0x55, "SCSIOP_MODE_SELECT10"},
    {0x88, "SCSIOP_READ16"},
    {0x8A, "SCSIOP_WRITE16"},
    {0x8F, "SCSIOP_VERIFY16"},
    {0x91, "SCSIOP_SYNCHRONIZE_CACHE16"},
    {0x9E, "SCSIOP_READ_CAPACITY16"},
    {0xA0, "SCSIOP_REPORT_LUNS"},
    {0xA3, "SCSIOP_MAINTENANCE_IN"},
};

}  // namespace

const char* ScsiOpcodeName(uint8_t operation_code) {
  for (const OpcodeName& entry : kOpcodeNames) {
    if (entry.code == operation_code) return entry.name;
  }
  thread_local char unknown[32];
  std::snprintf(unknown, sizeof unknown, "SCSI opcode 0x%X", operation_code);
  return unknown;
}

}  // namespace duplane
