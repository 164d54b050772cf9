#include "platform/image_device/scsi/supported_commands.h"

namespace image_device {
namespace {

constexpr uint8_t kReadWriteFlags = 0xF8;  // RDPROTECT/WRPROTECT, DPO, FUA
constexpr uint8_t kVerifyFlags = 0xF6;     // VRPROTECT/WRPROTECT, DPO, BYTCHK
constexpr uint8_t kWriteSameFlags = 0xF8;  // WRPROTECT, ANCHOR, UNMAP

}  // namespace

const std::vector<SupportedCommand>& SupportedCommands() {
  static const std::vector<SupportedCommand> commands = {
      {0x00, std::nullopt, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // TEST UNIT READY
      {0x03, std::nullopt, {0x03, 0x01, 0x00, 0x00, 0xFF, 0x00}},  // REQUEST SENSE
      {0x08, std::nullopt, {0x08, 0x1F, 0xFF, 0xFF, 0xFF, 0x00}},  // READ(6)
      {0x0A, std::nullopt, {0x0A, 0x1F, 0xFF, 0xFF, 0xFF, 0x00}},  // WRITE(6)
      {0x12, std::nullopt, {0x12, 0x01, 0xFF, 0xFF, 0xFF, 0x00}},  // INQUIRY
      {0x15, std::nullopt, {0x15, 0x11, 0x00, 0x00, 0xFF, 0x00}},  // MODE SELECT(6): PF, SP
      {0x1A, std::nullopt, {0x1A, 0x08, 0xFF, 0xFF, 0xFF, 0x00}},  // MODE SENSE(6)
      {0x25, std::nullopt, {0x25, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
      {0x28, std::nullopt, ssc::BlockUsage10(0x28, kReadWriteFlags)},   // READ(10)
      {0x2A, std::nullopt, ssc::BlockUsage10(0x2A, kReadWriteFlags)},   // WRITE(10)
      {0x2E, std::nullopt, ssc::BlockUsage10(0x2E, kVerifyFlags)},      // WRITE AND VERIFY(10)
      {0x2F, std::nullopt, ssc::BlockUsage10(0x2F, kVerifyFlags)},      // VERIFY(10)
      {0x34, std::nullopt, ssc::BlockUsage10(0x34, 0x02)},              // PRE-FETCH(10): IMMED
      {0x35, std::nullopt, ssc::BlockUsage10(0x35, 0x02)},              // SYNCHRONIZE CACHE(10)
      {0x41, std::nullopt, ssc::BlockUsage10(0x41, kWriteSameFlags)},   // WRITE SAME(10)
      {0x42, std::nullopt, {0x42, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00}},  // UNMAP
      {0x55, std::nullopt, {0x55, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00}},
      {0x5A, std::nullopt, {0x5A, 0x18, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00}},
      {0x88, std::nullopt, ssc::BlockUsage16(0x88, kReadWriteFlags)},   // READ(16)
      // COMPARE AND WRITE: the LBA and NUMBER OF LOGICAL BLOCKS (byte 13).
      {0x89, std::nullopt,
       {0x89, kReadWriteFlags, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00}},
      {0x8A, std::nullopt, ssc::BlockUsage16(0x8A, kReadWriteFlags)},   // WRITE(16)
      {0x8B, std::nullopt, ssc::BlockUsage16(0x8B, kReadWriteFlags)},   // ORWRITE(16)
      {0x8E, std::nullopt, ssc::BlockUsage16(0x8E, kVerifyFlags)},      // WRITE AND VERIFY(16)
      {0x8F, std::nullopt, ssc::BlockUsage16(0x8F, kVerifyFlags)},      // VERIFY(16)
      {0x90, std::nullopt, ssc::BlockUsage16(0x90, 0x02)},              // PRE-FETCH(16): IMMED
      {0x91, std::nullopt, ssc::BlockUsage16(0x91, 0x02)},              // SYNCHRONIZE CACHE(16)
      {0x93, std::nullopt, ssc::BlockUsage16(0x93, uint8_t(kWriteSameFlags | 0x01))},  // WRITE SAME(16)
      {0x9E, 0x10,  // READ CAPACITY(16)
       {0x9E, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {0x9E, 0x12,  // GET LBA STATUS: the LBA and the ALLOCATION LENGTH
       {0x9E, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {kMaintenanceIn, kReportSupportedOpcodes,
       {kMaintenanceIn, 0x1F, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {0xA8, std::nullopt, ssc::BlockUsage12(0xA8, kReadWriteFlags)},   // READ(12)
      {0xAA, std::nullopt, ssc::BlockUsage12(0xAA, kReadWriteFlags)},   // WRITE(12)
      {0xAE, std::nullopt, ssc::BlockUsage12(0xAE, kVerifyFlags)},      // WRITE AND VERIFY(12)
      {0xAF, std::nullopt, ssc::BlockUsage12(0xAF, kVerifyFlags)},      // VERIFY(12)
      // The vendor shadow-copy command: its sub-code and signature.
      {0xF1, std::nullopt,
       {0xF1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  return commands;
}

const std::vector<SupportedCommand>& ReportedCommands() {
  static const std::vector<SupportedCommand> commands = ssc::WithReservationCommands(SupportedCommands());
  return commands;
}

OpcodesAnswer ReportSupportedOpcodes(std::span<const uint8_t> cdb) {
  return ssc::ReportSupportedOpcodes(ReportedCommands(), cdb);
}

}  // namespace image_device
