// The commands that describe the disk: INQUIRY, MODE SENSE and MODE SELECT, READ CAPACITY and
// REQUEST SENSE.
#include <algorithm>
#include <vector>

#include "platform/image_device/disk/command_context.h"
#include "platform/image_device/scsi/supported_commands.h"
#include "platform/storage_service/plugin_api/command_data.h"
#include "platform/storage_service/plugin_api/mode_select.h"

namespace image_device {

// Sends the shorter of the answer and the initiator's allocation length: a 96-byte answer with an
// allocation of 36 puts out its first 36 bytes and completes GOOD with 36. Truncation is no error,
// and an allocation of 0 still ends GOOD.
void FinishDataIn(ssc::LUMIVANE_SCSI_COMMAND& command, std::span<const uint8_t> data,
                  uint32_t allocation) {
  const size_t length = std::min<size_t>(data.size(), allocation);
  ssc::CommandData(command).CopyIn(0, data.first(length));
  ssc::CompleteGood(command, static_cast<uint32_t>(length));
}

void ExecuteInquiry(const CommandContext& context) {
  const auto& cdb = context.cdb;
  const bool vital_product_data = cdb[1] & 0x01;
  // Bytes 3 and 4, high byte first: 0x01 0x00 allows 256 bytes.
  const uint32_t allocation = uint32_t(ReadBigEndian(cdb, 3, 2));
  if (cdb[1] & 0x02) return context.RefuseField(1, 1);  // CMDDT is obsolete
  if (!vital_product_data) {
    // A page code means something only with the vital product data bit set, so without it byte 2
    // must be 0.
    if (cdb[2] != 0) return context.RefuseField(2);
    return FinishDataIn(context.command, StandardInquiry(context.disk), allocation);
  }
  const auto page = VitalProductData(cdb[2], context.disk);
  if (!page) return context.RefuseField(2);
  FinishDataIn(context.command, *page, allocation);
}

void ExecuteModeSense(const CommandContext& context, bool ten) {
  const auto& cdb = context.cdb;
  // The 10-byte form holds a two-byte length at bytes 7 and 8, the 6-byte form a single byte, so
  // its answer is cut at 255 bytes.
  const uint32_t allocation = ten ? uint32_t(ReadBigEndian(cdb, 7, 2)) : cdb[4];
  const ModeSenseAnswer answer = ModeSense(DecodeModeSense(cdb.data(), ten), context.disk);
  if (answer.refusal) {
    const ssc::FieldPointer field{answer.refused_byte, -1};
    return ssc::CompleteWithSense(context.command, *answer.refusal, nullptr, &field);
  }
  FinishDataIn(context.command, answer.data, allocation);
}

void ExecuteModeSelect(const CommandContext& context, ImageFile& file) {
  std::vector<uint8_t> list(ssc::ModeSelectListLength(context.cdb));
  // The list shrinks to the count CopyOut returns, so the parser sees that many bytes even when
  // the CDB announced more.
  list.resize(ssc::CommandData(context.command).CopyOut(0, list));
  const ssc::ModeSelectRequest request = ssc::ReadModeSelect(
      context.cdb, list, {CurrentModePages(context.disk), context.disk.write_cache_changeable});
  if (request.refusal) return ssc::RefuseModeSelect(context.command, request);
  // A list that leaves the write cache unmentioned, or asks for the state it already has, never
  // reaches the file and so costs no flush.
  if (request.write_cache && *request.write_cache != context.disk.write_back_cache) {
    // Turning the cache off flushes what it holds before the command completes.
    if (const os::ErrorCode error = file.SetWriteBack(*request.write_cache);
        error != os::kErrorSuccess) {
      // The initiator must not see GOOD here: it would take its cached writes to be on the disk.
      return context.Refuse(ssc::kSenseWriteError);
    }
  }
  ssc::CompleteGood(context.command, uint32_t(list.size()));
}

void ExecuteReadCapacity10(const CommandContext& context) {
  const auto& cdb = context.cdb;
  // Without PMI the LOGICAL BLOCK ADDRESS field must be 0.
  if (!(cdb[8] & 0x01) && ReadBigEndian(cdb, 2, 4) != 0) return context.RefuseField(2);
  const auto data = ReadCapacity10(context.disk);
  // This CDB has no allocation length, so the answer's own size is passed and nothing is cut. With
  // PMI set, any block address gets the same answer.
  FinishDataIn(context.command, data, uint32_t(data.size()));
}

void ExecuteServiceActionIn16(const CommandContext& context) {
  const auto& cdb = context.cdb;
  constexpr uint8_t kReadCapacity16 = 0x10, kGetLbaStatus = 0x12;
  // The service action is the low five bits of byte 1; the upper three are ignored, so 0x10 and
  // 0x30 both read the capacity.
  switch (cdb[1] & 0x1F) {
    case kReadCapacity16:
      return FinishDataIn(context.command, ReadCapacity16(context.disk),
                          uint32_t(ReadBigEndian(cdb, 10, 4)));
    case kGetLbaStatus:
      return ExecuteGetLbaStatus(context);
    default:
      return context.RefuseField(1);
  }
}

void ExecuteMaintenanceIn(const CommandContext& context) {
  const auto& cdb = context.cdb;
  if ((cdb[1] & 0x1F) != kReportSupportedOpcodes) return context.RefuseField(1);
  const OpcodesAnswer answer = ReportSupportedOpcodes(cdb);
  if (answer.refused_byte) return context.RefuseField(*answer.refused_byte);
  FinishDataIn(context.command, answer.data, uint32_t(ReadBigEndian(cdb, 6, 4)));
}

void ExecuteRequestSense(const CommandContext& context) {
  // Sense goes out with each failed command, so nothing is pending here: NO SENSE, in the
  // descriptor format when DESC asks for it.
  const auto& cdb = context.cdb;
  const uint32_t allocation = cdb[4];
  if (cdb[1] & 0x01) {
    // Response code 0x72 with sense key 0 and an additional length of 0: the eight-byte header is
    // the whole answer, with no descriptors after it.
    const uint8_t descriptor[8] = {0x72, 0, 0, 0, 0, 0, 0, 0};
    return FinishDataIn(context.command, descriptor, allocation);
  }
  uint8_t fixed[ssc::kFixedSenseLength];
  ssc::WriteFixedSense(fixed, {ssc::kSenseNoSense, 0, 0});
  FinishDataIn(context.command, fixed, allocation);
}

}  // namespace image_device
