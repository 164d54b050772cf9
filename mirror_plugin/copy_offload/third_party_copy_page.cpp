// The extended copy filter's announcement of copy offload: the third-party copy page, the
// operating parameters and the copy status it serves, and its adjustments of the device's
// INQUIRY answers.
#include <algorithm>
#include <cstring>
#include <optional>

#include "mirror_plugin/copy_offload/extended_copy_filter.h"
#include "mirror_plugin/copy_offload/third_party_copy_descriptors.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_inquiry.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint8_t kSupportedPagesPage = 0x00;
constexpr uint8_t kThreePcBit = 0x08;
constexpr uint32_t kMinimumRoom = 4;
constexpr uint32_t kCopyStatusLength = 12;
constexpr uint8_t kCopyCompletedWithoutErrors = 0x01;
constexpr uint8_t kCopyCompletedWithErrors = 0x02;
// The bytes an answer may fill (0 without a buffer): the first data buffer, cut at the CDB's
// ALLOCATION LENGTH (INQUIRY's in bytes 3-4, the copy results' in bytes 10-13), since the
// initiator may offer a longer transfer than it allocated.
uint32_t Room(const ssc::LUMIVANE_SCSI_COMMAND& command, uint8_t** data) {
  LV_ASSERT(command.m_DataBuffers.Buffers != nullptr);
  LV_ASSERT(command.m_DataBuffers.Count == 1);
  if (command.m_DataBuffers.Buffers == nullptr || command.m_DataBuffers.Count == 0 ||
      command.m_DataBuffers.Buffers[0].Ptr == nullptr) {
    *data = nullptr;
    return 0;
  }
  *data = static_cast<uint8_t*>(command.m_DataBuffers.Buffers[0].Ptr);
  if (command.m_Cdb[0] == kOpInquiry) return InquiryAllocation(command);
  return std::min(ssc::SizeOf(command.m_DataBuffers.Buffers[0]), static_cast<uint32_t>(BigEndian(command.m_Cdb + 10, 4)));
}

// Copies min(room, length) bytes of `source` as the command's answer; false when the room is 3
// bytes or less (the command then ends with INVALID FIELD IN CDB).
bool Answer(ssc::LUMIVANE_SCSI_COMMAND* command, const uint8_t* source, uint32_t length,
            const char* what) {
  uint8_t* data = nullptr;
  const uint32_t room = Room(*command, &data);
  if (room < kMinimumRoom) {
    LogAlways("%s: buffer too small (%u)!", what, room);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return false;
  }
  const uint32_t count = std::min(room, length);
  std::memcpy(data, source, count);
  command->m_DataTransferLength = count;
  if (count < length) LogAlways("%s: return partial data (%u of %u).", what, count, length);
  SetGood(command);
  LogDetailDump(data, count, "%s: return data (%u bytes):", what, count);
  return true;
}

// Page 0x8F in the supported pages list of an answer that has room for it.
void InsertThirdPartyCopyPage(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t* page, uint32_t room) {
  if (room < 4) return;
  const uint32_t listed = page[3];
  const uint32_t returned = command->m_DataTransferLength;
  if (std::min(returned, room) < listed + 4) {
    // A cut answer: a longer page length makes the initiator ask again with more room.
    if (returned >= 4 && listed < 255) page[3] = static_cast<uint8_t>(listed + 1);
    LogAlways("VPD_SUPPORTED_PAGES: partial data returned (%u of %u).", returned, page[3] + 4u);
    return;
  }
  uint8_t* first = page + 4;
  uint8_t* end = first + listed;
  if (std::find(first, end, kThirdPartyCopyPage) != end) {
    LogDetailDump(page, returned, "VPD_SUPPORTED_PAGES: LUN supports VPD_XCOPY.");
    return;
  }
  if (listed == 255) {
    LogAlways("VPD_SUPPORTED_PAGES: no room in the list for VPD_XCOPY.");
    return;
  }
  uint8_t* place = std::find_if(first, end, [](uint8_t code) { return code > kThirdPartyCopyPage; });
  if (returned < room) {
    std::memmove(place + 1, place, static_cast<size_t>(end - place));
    *place = kThirdPartyCopyPage;
    page[3] = static_cast<uint8_t>(listed + 1);
    command->m_DataTransferLength = returned + 1;
    LogDetailDump(page, returned + 1, "VPD_SUPPORTED_PAGES: VPD_XCOPY added to the list.");
    return;
  }
  // No room for one more code: the answer is the whole list cut at the room, its page among the
  // others in ascending order and the last code left out, with the whole list's length.
  if (place != end) {
    std::memmove(place + 1, place, static_cast<size_t>(end - place - 1));
    *place = kThirdPartyCopyPage;
  }
  page[3] = static_cast<uint8_t>(listed + 1);
  LogDetailDump(page, returned, "VPD_SUPPORTED_PAGES: no room in the list for VPD_XCOPY.");
}

}  // namespace

void SscFilterExtendedCopy::BuildXCopyVpdPage() {
  StorePage(BuildExtendedCopyPage(vpd_page_, peripheral_byte_));
}

void SscFilterExtendedCopy::StorePage(uint32_t length) {
  vpd_page_length_ = length;
  // One line: the page is built while the device is set up, whose log takes no dumps.
  LogDetail("VPD_XCOPY: generated page data (%u bytes).", vpd_page_length_);
}

void SscFilterExtendedCopy::BuildXCopyOperationParams() {
  std::memset(operation_params_, 0, sizeof operation_params_);
  operation_params_length_ = WriteCopyOperatingParameters(operation_params_);
  LogDetail("XCOPY operation params: generated data (%u bytes).", operation_params_length_);
}

bool SscFilterExtendedCopy::onBeforeInquiry(ssc::LUMIVANE_SCSI_COMMAND* command) {
  if ((command->m_Cdb[1] & 0x01) == 0 || command->m_Cdb[2] != kThirdPartyCopyPage) return false;
  Answer(command, vpd_page_, vpd_page_length_, "VPD_XCOPY");
  return true;
}

uint32_t SscFilterExtendedCopy::onReceiveCopyOperatingParameters(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  LogDetail("VAAI RECEIVE COPY OPERATING PARAMETERS...");
  Answer(command, operation_params_, operation_params_length_, "XCOPY params");
  return kFilterAnswered;
}

void SscFilterExtendedCopy::RecordCopyStatus(const CopyStatusRecord& record) {
  std::lock_guard hold(statuses_lock_);
  std::erase_if(statuses_, [&](const CopyStatusRecord& kept) {
    return kept.session == record.session && kept.list_id == record.list_id;
  });
  statuses_.push_back(record);
  if (statuses_.size() > kKeptCopyStatuses) statuses_.pop_front();
}

void SscFilterExtendedCopy::ForgetSession(const void* session_info) {
  std::lock_guard hold(statuses_lock_);
  std::erase_if(statuses_, [&](const CopyStatusRecord& kept) { return kept.session == session_info; });
}

uint32_t SscFilterExtendedCopy::onReceiveCopyStatus(ssc::LUMIVANE_SCSI_COMMAND* command) {
  const uint8_t list_id = command->m_Cdb[2];
  std::optional<CopyStatusRecord> found;
  {
    std::lock_guard hold(statuses_lock_);
    for (const CopyStatusRecord& kept : statuses_) {
      if (kept.session == command->m_SessionInfo && kept.list_id == list_id) found = kept;
    }
  }
  if (!found) {
    LogAlways("RECEIVE COPY STATUS: no copy with list identifier %u.", list_id);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return kFilterAnswered;
  }
  uint8_t status[kCopyStatusLength] = {};
  PutBigEndian(status, kCopyStatusLength - 4, 4);
  status[4] = found->good ? kCopyCompletedWithoutErrors : kCopyCompletedWithErrors;
  PutBigEndian(status + 5, found->good ? 1 : 0, 2);  // segments processed
  status[7] = 0;                                    // the transfer count is in bytes
  PutBigEndian(status + 8, found->bytes, 4);
  Answer(command, status, sizeof status, "RECEIVE COPY STATUS");
  return kFilterAnswered;
}

void SscFilterExtendedCopy::onAfterInquiry(ssc::LUMIVANE_SCSI_COMMAND* command) {
  uint8_t* data = nullptr;
  const uint32_t room = Room(*command, &data);
  if (data == nullptr) return;
  const bool failed = EndedWithSense(*command);
  const bool vital = (command->m_Cdb[1] & 0x01) != 0;
  if (!vital) {
    if (!failed && command->m_DataTransferLength >= 6 && room >= 6) data[5] |= kThreePcBit;
    return;
  }
  if (command->m_Cdb[2] != kSupportedPagesPage) return;
  if (failed) {
    LogAlways("VPD_SUPPORTED_PAGES: returned check condition (%x/%x/%x).", SenseKeyOf(*command),
              AscOf(*command), AscqOf(*command));
    return;
  }
  InsertThirdPartyCopyPage(command, data, room);
}

}  // namespace duplane
