// The extended copy filter's dispatch, its reading of the EXTENDED COPY parameter list, what it
// learns from completed commands and its probe of the device.
#include "mirror_plugin/copy_offload/extended_copy_filter.h"

#include <algorithm>

#include "mirror_plugin/copy_offload/third_party_copy_descriptors.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint8_t kOpReadCapacity10 = 0x25;
constexpr uint8_t kAscParameterListLengthError = 0x1A;
// The ASCQs of INVALID FIELD IN PARAMETER LIST that tell an initiator which limit a list broke.
constexpr uint8_t kAscqTooManyCscds = 0x06;
constexpr uint8_t kAscqUnsupportedCscdType = 0x07;
constexpr uint8_t kAscqTooManySegments = 0x08;
constexpr uint8_t kAscqUnsupportedSegmentType = 0x09;
constexpr uint32_t kLid1HeaderLength = 16;
constexpr uint32_t kLid4HeaderLength = 48;
constexpr uint8_t kLid4ParameterListFormat = 0x01;
constexpr uint8_t kListIdUsageRefused = 1;
constexpr uint8_t kListIdUsageNone = 3;
constexpr uint32_t kSegmentDescriptorLength = 28;
constexpr uint8_t kMaxDesignatorLength = 20;
constexpr uint32_t kProbeInquiryLength = 104;
constexpr uint8_t kDirectAccess = 0x00;
constexpr uint8_t kSimplifiedDirectAccess = 0x0E;

uint8_t ServiceAction(const ssc::LUMIVANE_SCSI_COMMAND& command) { return command.m_Cdb[1] & 0x1F; }

// The client's parameter data: the first data buffer and its size, 0 without one.
uint32_t ParameterData(const ssc::LUMIVANE_SCSI_COMMAND& command, const uint8_t** data) {
  if (command.m_DataBuffers.Count == 0 || command.m_DataBuffers.Buffers == nullptr ||
      command.m_DataBuffers.Buffers[0].Ptr == nullptr) {
    *data = nullptr;
    return 0;
  }
  *data = static_cast<const uint8_t*>(command.m_DataBuffers.Buffers[0].Ptr);
  return command.m_DataBuffers.Buffers[0].Size;
}

void RefuseLength(ssc::LUMIVANE_SCSI_COMMAND* command) {
  SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscParameterListLengthError, 0);
}

void RefuseParameter(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t ascq) {
  SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, ascq);
}

}  // namespace

SscFilterExtendedCopy::SscFilterExtendedCopy(SscScsiCommandExecutorEx* executor)
    : SscFilter(executor) {}

uint32_t SscFilterExtendedCopy::onBeforeExec(ssc::LUMIVANE_SCSI_COMMAND* command) {
  switch (command->m_Cdb[0]) {
    case kOpInquiry:
      return onBeforeInquiry(command) ? kFilterAnswered : kFilterNotMine;
    case kOpThirdPartyCopyOut: {
      const uint8_t action = ServiceAction(*command);
      LogDetail("XCOPY (action 0x%X)...", action);
      if (action == 0x00) return CopyOperationStart(command, false);
      if (action == 0x01) return CopyOperationStart(command, true);
      if (action == 0x1C) return CopyOperationAbort(command);
      LogAlways("XCOPY (action 0x%X) is not supported.", action);
      SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
      return kFilterAnswered;
    }
    case kOpThirdPartyCopyIn: {
      const uint8_t action = ServiceAction(*command);
      LogDetail("RECEIVE COPY RESULTS (action 0x%X)...", action);
      if (action == 0x00) return onReceiveCopyStatus(command);
      if (action == 0x03) return onReceiveCopyOperatingParameters(command);
      LogAlways("RECEIVE COPY RESULTS (action 0x%X) is not supported.", action);
      return RefuseServiceAction(command);
    }
    default:
      return kFilterNotMine;
  }
}

uint32_t SscFilterExtendedCopy::RefuseServiceAction(ssc::LUMIVANE_SCSI_COMMAND* command) {
  SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  return kFilterAnswered;
}

uint32_t SscFilterExtendedCopy::CopyOperationAbort(ssc::LUMIVANE_SCSI_COMMAND* command) {
  SetGood(command);
  return kFilterAnswered;
}

uint32_t SscFilterExtendedCopy::CopyOperationStart(ssc::LUMIVANE_SCSI_COMMAND* command, bool lid4) {
  LV_ASSERT(command->m_DataBuffers.Count == 1);
  const uint32_t list_length = static_cast<uint32_t>(BigEndian(command->m_Cdb + 10, 4));
  if (list_length == 0) {
    LogAlways("XCOPY empty parameter list.");
    command->m_DataTransferLength = 0;
    SetGood(command);
    return kFilterAnswered;
  }
  const uint32_t received = command->m_DataTransferLength;
  if (received < list_length) {
    LogAlways("XCOPY partial parameters (%u from %u bytes)!", received, list_length);
    RefuseLength(command);
    return kFilterAnswered;
  }
  const uint8_t* data = nullptr;
  const uint32_t capacity = ParameterData(*command, &data);
  if (capacity < list_length) {
    // The list would be read past the buffer that holds it.
    LogAlways("XCOPY parameters exceed the data buffer (%u of %u bytes)!", capacity, list_length);
    RefuseLength(command);
    return kFilterAnswered;
  }
  XCopyOperation* operation = allocCopyOperation();
  if (operation == nullptr) {
    LogAlways("XCOPY: memory allocation error!");
    SscScsi_SetSenseData(command, ssc::kSenseNotReady, kAscNotReady, 0);
    return kFilterAnswered;
  }
  operation->command = command;
  operation->internal.record().m_SessionInfo = command->m_SessionInfo;
  operation->internal.record().m_Lun = command->m_Lun;
  operation->internal.record().m_LunAddress = command->m_LunAddress;
  switch (ParseParameters(operation, lid4, data, list_length)) {
    case Parsed::kReady:
      break;
    case Parsed::kParameterError:
      SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
      LogDetailDump(data, list_length, "XCOPY parameters (len %u):", list_length);
      freeCopyOperation(operation);
      return kFilterAnswered;
    case Parsed::kAnswered:
      freeCopyOperation(operation);
      return kFilterAnswered;
  }
  LogDetail("XCOPY: copy operation %p is ready to start.", static_cast<void*>(operation));
  if (doCopyOperation(operation) == kFilterTakenOver) return kFilterTakenOver;
  LogDetail("XCOPY: copy operation %p completed.", static_cast<void*>(operation));
  freeCopyOperation(operation);
  return kFilterAnswered;
}

SscFilterExtendedCopy::Parsed SscFilterExtendedCopy::ParseParameters(XCopyOperation* operation,
                                                                     bool lid4,
                                                                     const uint8_t* data,
                                                                     uint32_t list_length) {
  ssc::LUMIVANE_SCSI_COMMAND* command = operation->command;
  const uint32_t header = lid4 ? kLid4HeaderLength : kLid1HeaderLength;
  if (list_length < header) {
    LogAlways("XCOPY: parameter list of %u bytes is shorter than its header (%u)!", list_length,
              header);
    RefuseLength(command);
    return Parsed::kAnswered;
  }
  const uint8_t usage = (data[1] >> 3) & 0x03;
  uint32_t cscd_length = 0, segment_length = 0, list_id = 0;
  if (lid4) {
    if (data[0] != kLid4ParameterListFormat) {
      LogAlways("XCOPY: LID4 unsupported parameters' format (%u)!", data[0]);
      return Parsed::kParameterError;
    }
    list_id = static_cast<uint32_t>(BigEndian(data + 20, 4));
    cscd_length = static_cast<uint32_t>(BigEndian(data + 42, 2));
    segment_length = static_cast<uint32_t>(BigEndian(data + 44, 2));
  } else {
    list_id = data[0];
    cscd_length = static_cast<uint32_t>(BigEndian(data + 2, 2));
    segment_length = static_cast<uint32_t>(BigEndian(data + 8, 4));
  }
  if (usage == kListIdUsageRefused || (usage == kListIdUsageNone && list_id != 0)) {
    LogAlways(lid4 ? "XCOPY: LID4 invalid ListIdUsage (%u)!" : "XCOPY: LID1 invalid ListIdUsage (%u)!",
              usage);
    return Parsed::kParameterError;
  }
  operation->keeps_status = !lid4 && usage != kListIdUsageNone;
  operation->list_id = static_cast<uint8_t>(list_id);
  operation->session = command->m_SessionInfo;
  if (uint64_t{cscd_length} + segment_length > kMaxDescriptorListLength) {
    LogAlways("XCOPY: descriptor lists of %u bytes exceed the maximum of %u!",
              cscd_length + segment_length, kMaxDescriptorListLength);
    RefuseLength(command);
    return Parsed::kAnswered;
  }
  if (cscd_length % kCscdDescriptorLength != 0) {
    LogAlways("XCOPY: invalid CscdDescListLength (%u)!", cscd_length);
    return Parsed::kParameterError;
  }
  operation->cscd_count = cscd_length / kCscdDescriptorLength;
  if (operation->cscd_count > kMaxCscdDescriptors) {
    LogAlways("XCOPY: too many CSCD descriptors (%u)!", operation->cscd_count);
    RefuseParameter(command, kAscqTooManyCscds);
    return Parsed::kAnswered;
  }
  if (uint64_t{header} + cscd_length > list_length) {
    // The CSCD descriptors would be read past the bytes the client sent.
    LogAlways("XCOPY: CSCD descriptors end past the parameter list (%u bytes)!", list_length);
    RefuseLength(command);
    return Parsed::kAnswered;
  }
  operation->cscd_descriptors = data + header;
  for (uint32_t i = 0; i < operation->cscd_count; ++i) {
    const uint8_t* descriptor = operation->cscd_descriptors + i * kCscdDescriptorLength;
    if (descriptor[0] != kIdentificationCscd) {
      LogAlways("XCOPY: CSCD[%u] unsupported descriptor type (%u)!", i, descriptor[0]);
      RefuseParameter(command, kAscqUnsupportedCscdType);
      return Parsed::kAnswered;
    }
    const uint8_t device_type = descriptor[1] & 0x1F;
    if (device_type != kDirectAccess && device_type != kSimplifiedDirectAccess) {
      // A block-to-block copy cannot read or write a device of another kind.
      LogAlways("XCOPY: CSCD[%u] names a device of type 0x%x!", i, device_type);
      RefuseParameter(command, kAscqUnsupportedCscdType);
      return Parsed::kAnswered;
    }
    if (descriptor[7] == 0 || descriptor[7] > kMaxDesignatorLength) {
      LogAlways("XCOPY: invalid DesignatorLength (%u)!", descriptor[7]);
      return Parsed::kParameterError;
    }
    operation->luns[i] = executor()->openDeviceLun(descriptor);
    if (operation->luns[i] == nullptr) {
      LogDetailDump(descriptor, kCscdDescriptorLength, "XCOPY: DeviceLun not found for CSCD[%u]!", i);
      SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscCopyTarget,
                           kAscqTargetNotReachable);
      return Parsed::kAnswered;
    }
    LogDetailDump(descriptor, kCscdDescriptorLength, "XCOPY: DeviceLun %p found for CSCD[%u]:",
                  operation->luns[i], i);
  }
  // A segment of another type has a length of its own: its type is what the list breaks.
  const uint8_t* first_segment = data + header + cscd_length;
  if (segment_length != 0 && header + cscd_length < list_length &&
      first_segment[0] != kBlockToBlockSegment) {
    LogAlways("XCOPY: pSegmentDescList[0] not supported segment descriptor type (0x%x)!",
              first_segment[0]);
    RefuseParameter(command, kAscqUnsupportedSegmentType);
    return Parsed::kAnswered;
  }
  if (segment_length == 0 || segment_length % kSegmentDescriptorLength != 0) {
    LogAlways("XCOPY: invalid SegmentDescListLength (%u)!", segment_length);
    return Parsed::kParameterError;
  }
  operation->segment_count = segment_length / kSegmentDescriptorLength;
  if (operation->segment_count > kMaxSegmentDescriptors) {
    LogAlways("XCOPY: too many segment descriptors (%u)!", operation->segment_count);
    RefuseParameter(command, kAscqTooManySegments);
    return Parsed::kAnswered;
  }
  if (uint64_t{header} + cscd_length + segment_length > list_length) {
    // The descriptors would be read past the bytes the client sent.
    LogAlways("XCOPY: descriptor lists end past the parameter list (%u bytes)!", list_length);
    RefuseLength(command);
    return Parsed::kAnswered;
  }
  operation->segment_descriptors = data + header + cscd_length;
  for (uint32_t i = 0; i < operation->segment_count; ++i) {
    const uint8_t* segment = operation->segment_descriptors + i * kSegmentDescriptorLength;
    if (segment[0] != kBlockToBlockSegment) {
      LogDetailDump(segment, kSegmentDescriptorLength,
                    "XCOPY: pSegmentDescList[i] not supported segment descriptor type (0x%x)!",
                    segment[0]);
      RefuseParameter(command, kAscqUnsupportedSegmentType);
      return Parsed::kAnswered;
    }
    const uint16_t ids[2] = {static_cast<uint16_t>(BigEndian(segment + 4, 2)),
                             static_cast<uint16_t>(BigEndian(segment + 6, 2))};
    for (int end = 0; end < 2; ++end) {
      if (ids[end] < operation->cscd_count || ids[end] == kOwnDeviceCscd) continue;
      LogDetailDump(segment, kSegmentDescriptorLength,
                    end == 0 ? "XCOPY: pSegmentDescList[%u] referenced an invalid source CSCD (0x%x)!"
                             : "XCOPY: pSegmentDescList[%u] referenced an invalid destination CSCD (0x%x)!",
                    i, ids[end]);
      // The list itself was taken: the copy of its segment is what cannot be done.
      SscScsi_SetSenseData(command, kSenseCopyAborted, kAscCopyTarget, kAscqTargetNotReachable);
      return Parsed::kAnswered;
    }
  }
  return Parsed::kReady;
}

void SscFilterExtendedCopy::onAfterExec(ssc::LUMIVANE_SCSI_COMMAND* command) {
  LV_ASSERT(command->m_SenseInfoBuffer != nullptr);
  if (command->m_SenseInfoBuffer == nullptr) return;
  LearnFromCompleted(command);
}

void SscFilterExtendedCopy::LearnFromCompleted(ssc::LUMIVANE_SCSI_COMMAND* command) {
  const bool failed = EndedWithSense(*command);
  if (failed && SenseKeyOf(*command) == ssc::kSenseUnitAttention) return;
  if (command->m_Cdb[0] == kOpInquiry) {
    onAfterInquiry(command);
    return;
  }
  if (command->m_Cdb[0] != kOpReadCapacity10 || failed || command->m_DataBuffers.Count == 0 ||
      command->m_DataBuffers.Buffers == nullptr || command->m_DataBuffers.Buffers[0].Size != 8 ||
      command->m_DataBuffers.Buffers[0].Ptr == nullptr) {
    return;
  }
  const auto* reply = static_cast<const uint8_t*>(command->m_DataBuffers.Buffers[0].Ptr);
  const uint32_t length = static_cast<uint32_t>(BigEndian(reply + 4, 4));
  // A block length of 0 would size every copy to nothing and report it done.
  if (length == 0 || length == block_size_.load()) return;
  LogDetail("XCOPY filter: sectorSize = %u.", length);
  block_size_.store(length);
}

void SscFilterExtendedCopy::SetUpForDevice(uint8_t peripheral_byte, uint32_t block_size) {
  peripheral_byte_ = peripheral_byte;
  if (block_size != 0) block_size_.store(block_size);
  BuildXCopyVpdPage();
  BuildXCopyOperationParams();
}

bool SscFilterExtendedCopy::isActive() {
  uint8_t reply[kProbeInquiryLength] = {};
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND inquiry;
  InitFilterCommand(&inquiry, 6, ssc::kDataIn, reply, kProbeInquiryLength, sense, sizeof sense);
  inquiry.m_Cdb[0] = kOpInquiry;
  inquiry.m_Cdb[4] = kProbeInquiryLength;
  const bool answered = executor()->execScsiCommand(&inquiry) &&
                        inquiry.m_ScsiStatus != ssc::kScsiCheckCondition &&
                        inquiry.m_DataTransferLength >= kProbeInquiryLength;
  if (answered) {
    peripheral_byte_ = reply[0];
    const uint8_t type = reply[0] & 0x1F;
    if (type != kDirectAccess && type != kSimplifiedDirectAccess) {
      LogDetail("EXTENDED_COPY works only with hard disks.");
      return false;
    }
    if ((reply[5] & 0x08) != 0) {
      LogAlways("* EXTENDED_COPY is supported by the LUN.");
      return false;
    }
  }
  LogAlways("LUN does not support EXTENDED_COPY. We will emulate it...");
  BuildXCopyVpdPage();
  BuildXCopyOperationParams();
  return true;
}

}  // namespace duplane
