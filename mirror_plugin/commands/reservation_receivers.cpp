// The receivers of the reservation mirror: a client session that a partner registered or ended,
// a client command a partner replays so that this node's reservation state sees it too, and a
// partner that takes over this node's reservation state or its COMPARE AND WRITE block locks.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/internal_scsi_command.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr size_t kSessionTarget = 0, kSessionId = 256, kSessionInitiator = 260,
                 kSessionNameWidth = 256;
constexpr uint32_t kSessionIdMask = 0xFFFF;

}  // namespace

uint32_t CHADevice::OnScsiOp_CustomControl_ResRegisterSession(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_ResRegisterSession";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != kSessionRecordSize) return kPartnerResultBadLength;
  const uint8_t* record = receiver::Data(*command);
  bool registered = false;
  if (reservation_engine_) {
    registered =
        reservation_engine_
            ->registerSession(
                receiver::FieldText(record + kSessionTarget, kSessionNameWidth).c_str(),
                static_cast<uint32_t>(LittleEndian(record + kSessionId, 4)) & kSessionIdMask,
                receiver::FieldText(record + kSessionInitiator, kSessionNameWidth).c_str(), false)
            .get() != nullptr;
  }
  if (registered) return kPartnerResultSuccess;
  LogAlways("%s: Unable to register a new iSCSI session within the %p reservation object!", kName,
            static_cast<void*>(reservation_engine_.get()));
  SscPort_BuildErrorSense(command, 0, 0, 0);
  return receiver::kSetStatus;
}

uint32_t CHADevice::OnScsiOp_CustomControl_ResUnregisterSession(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_ResUnregisterSession";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != kSessionRecordSize) return kPartnerResultBadLength;
  const uint8_t* record = receiver::Data(*command);
  if (reservation_engine_ &&
      reservation_engine_->cleanupSession(
          receiver::FieldText(record + kSessionTarget, kSessionNameWidth).c_str(),
          static_cast<uint32_t>(LittleEndian(record + kSessionId, 4)) & kSessionIdMask)) {
    return kPartnerResultSuccess;
  }
  LogAlways("%s: Unable to deregister an old iSCSI session from the %p reservation object!", kName,
            static_cast<void*>(reservation_engine_.get()));
  SscPort_BuildErrorSense(command, 0, 0, 0);
  return receiver::kSetStatus;
}

uint32_t CHADevice::OnScsiOp_CustomControl_ResRequest(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_ResRequest";
  FunctionTracer trace(kName);
  namespace at = reservation_request;
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  const uint32_t length = receiver::Length(*command);
  const uint8_t* record = receiver::Data(*command);
  // The sense and data lengths are the partner's: the record must hold them before either is
  // read.
  if (length < at::kHeader) return kPartnerResultBadLength;
  const uint64_t sense_length = LittleEndian(record + at::kSenseLength, 4);
  const uint64_t data_length = LittleEndian(record + at::kDataLength, 4);
  if (at::kHeader + sense_length + data_length > length) return kPartnerResultBadLength;
  if (!reservation_engine_ || !get_is_node_active()) return kPartnerResultSuccess;
  CInternalScsiCommand replay;
  if (!replay.LoadSerialized(record + at::kCommand, at::kSenseLength - at::kCommand)) {
    return kPartnerResultBadLength;
  }
  const uint8_t* sense = record + at::kHeader;
  const size_t copied = std::min<uint64_t>(sense_length, ssc::kFixedSenseLength);
  std::memcpy(const_cast<uint8_t*>(replay.sense()), sense, copied);
  replay.record().m_SenseInfoBufferLength = static_cast<uint8_t>(sense_length);
  if (replay.record().m_SenseInfoBufferLength > ssc::kFixedSenseLength) {
    replay.record().m_SenseInfoBufferLength = ssc::kFixedSenseLength;
  }
  if (data_length == 0) {
    replay.record().m_DataTransferLength = 0;
  } else {
    if (!replay.AttachDataBuffer(static_cast<uint32_t>(data_length))) {
      LogAlways("%s: Unable to allocate a data memory buffer to execute the request.", kName);
      SscPort_BuildErrorSense(command, 0, 0, 0);
      return receiver::kSetStatus;
    }
    std::memcpy(replay.record().m_DataBuffers.Buffers[0].Ptr, sense + sense_length, data_length);
    // The replayed command never reads past the data that came with it.
    replay.record().m_DataTransferLength = std::min(
        ssc::TransferLength(replay.record()), static_cast<uint32_t>(data_length));
  }
  reservation_engine_->processRequest(
      receiver::FieldText(record + at::kTargetName, at::kNameWidth).c_str(),
      static_cast<uint32_t>(LittleEndian(record + at::kSessionId, 4)), &replay.record());
  // A PREEMPT AND ABORT is answered once this node's tasks of the sessions it preempted ended:
  // the requester's GOOD comes after every node's.
  task_fence_.WaitForPreempted();
  KeepReservations();
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_ImportResRequest(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_ImportResRequest";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  uint32_t length = receiver::Length(*command);
  bool exported = false;
  if (reservation_engine_) {
    // The asking node's own sessions, which this node keeps as internal records, go back to it:
    // a node restored keeps the registrations made through it.
    const std::string asking = receiver::SenderName(*command);
    exported = reservation_engine_->ExportState(receiver::Data(*command), &length, {asking.c_str(), false});
  } else {
    // A device without reservations hands over an empty state.
    ResLunReservationEx empty(TargetName().c_str());
    exported = empty.exportState_CMD_V1(receiver::Data(*command), &length);
  }
  if (!exported) {
    LogAlways("%s: Unable to export the state of the reservation object!", kName);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0x21, 0);
    return receiver::kSetStatus;
  }
  command->m_DataTransferLength = length;
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_ImportVaaiCAWRequest(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_ImportVaaiCAWRequest";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  uint8_t* state = receiver::Data(*command);
  if (state == nullptr) {
    LogAlways("%s: Unable to export the state of the VAAI CAW object!", kName);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0x21, 0);
    return receiver::kSetStatus;
  }
  // A node without the filter hands over an empty list, from a filter made for the purpose.
  std::unique_ptr<CHADeviceSscFilterCompareAndWrite> empty;
  CHADeviceSscFilterCompareAndWrite* filter = m_pHASscFilterCompareAndWrite.get();
  if (filter == nullptr) {
    empty = std::make_unique<CHADeviceSscFilterCompareAndWrite>(this, nullptr);
    filter = empty.get();
  }
  uint32_t length = std::min(receiver::Length(*command), ssc::SizeOf(command->m_DataBuffers.Buffers[0]));
  if (!filter->exportState_CMD_V1(state, &length)) {
    LogAlways("%s: Unable to export the state of the VAAI CAW object!", kName);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0x21, 0);
    return receiver::kSetStatus;
  }
  command->m_DataTransferLength = length;
  return kPartnerResultSuccess;
}

}  // namespace duplane
