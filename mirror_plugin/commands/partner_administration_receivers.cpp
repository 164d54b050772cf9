// The receivers of a partner's administration of the device: a node to add or nodes to remove
// (the requester carried the administrator's request to this node, which applies the same local
// step as the requester does after it), this node abandoned by its partners, and the capacity
// and disk of this node's storage.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/partner_description_record.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/runtime/text_functions.h"
#include "platform/os/error.h"
#include "platform/os/file_system.h"
#include "platform/os/host.h"
#include "platform/os/windows_path.h"

namespace duplane {
namespace {

constexpr uint16_t kEventNodeSwitched = 792;

// The secrets a description carries, gone once the partner is added.
void WipeCredentials(Lv_Partner_Info* description) {
  WipeSecret(description->chap_login, sizeof description->chap_login);
  WipeSecret(description->chap_password, sizeof description->chap_password);
  WipeSecret(description->mchap_name, sizeof description->mchap_name);
  WipeSecret(description->mchap_secret, sizeof description->mchap_secret);
}

}  // namespace

uint32_t CHADevice::OnScsiOp_CustomControl_AddPartnerRequest(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_AddPartnerRequest";
  FunctionTracer trace(kName);
  const uint32_t length = receiver::Length(*command);
  // Any generation of the record, whatever the version: an older sender's fields read as 0.
  if (length != kDescriptionRecordSizeV1 && length != kDescriptionRecordSizeV2 &&
      length != kDescriptionRecordSizeV3) {
    return kPartnerResultBadLength;
  }
  uint8_t* data = receiver::Data(*command);
  Lv_Partner_Info description;
  const uint32_t read = ReadPartnerDescriptionRecord(data, length, &description);
  WipeSecret(data, length);
  if (read != 0) return kPartnerResultBadLength;
  const uint32_t added = AddPartner_i(&description);
  WipeCredentials(&description);
  // The same node again is this request a second time: its first answer was lost on one
  // channel and it came again on the other, and the requester takes a refusal for a failure
  // that it reverts everywhere else.
  if (added == os::kErrorAlreadyExists) return kPartnerResultSuccess;
  if (added != 0) {
    LogAlways("%s: unable to add the partner %s, error code %u.", kName,
              description.target_name.c_str(), added);
    return kPartnerResultFailed;
  }
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_RemovePartner(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_RemovePartner";
  FunctionTracer trace(kName);
  const uint8_t* data = receiver::Data(*command);
  const uint32_t length = receiver::Length(*command);
  // The list ends at its first NUL or at the end of the data.
  const std::string text =
      data == nullptr ? std::string()
                      : std::string(reinterpret_cast<const char*>(data),
                                    std::find(data, data + length, 0) - data);
  std::vector<std::string> names;
  for (std::string& name : SplitText(text.c_str(), ';')) {
    if (!name.empty()) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names.empty()) {
    LogAlways("%s: EXITing with error: partner name was not specified.", kName);
    return kPartnerResultInvalidParameter;
  }
  // This node's administrator removes the same nodes at this moment, and that removal waits for
  // the requester's answer: it applies this step itself once its partners answered.
  if (removals_under_way_.Join(names)) {
    LogAlways("%s: the removal of %s is under way here already; the request joins it.", kName,
              text.c_str());
    return kPartnerResultSuccess;
  }
  if (const uint32_t removed = RemovePartner_i(names); removed != 0) {
    LogAlways("%s: Unable to remove the %s partner node!", kName, text.c_str());
    return kPartnerResultFailed;
  }
  return kPartnerResultSuccess;
}

bool CHADevice::RemovalNoticeStands(const std::string& sender, const char* name) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(sender);
  if (requester == nullptr || !requester->FellSilent()) return true;
  LogAlways("%s: the removal notice of '%s' came after a silence past the loss time: its sender "
            "gave it up long before, and may have added this node back since; it is passed over, "
            "and this node serves nothing until its partners count it in step.",
            name, sender.c_str());
  return false;
}

uint32_t CHADevice::OnScsiOp_CustomControl_AbandonedNotification(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_AbandonedNotification";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (!RemovalNoticeStands(receiver::SenderName(*command), kName)) return kPartnerResultSuccess;
  if (get_is_node_active() || node_type() == ASYNCH_REPLICA) {
    ReportEventA(kEventNodeSwitched, {TargetName(), receiver::SenderName(*command)});
  }
  bool written = false;
  if (header_) {
    CountingCriticalSectionGuard hold(&header_->lock());
    // The header's device status: 0 is the abandoned device's, which no restart serves.
    written = header_->SetActive(false, false) == 0;
  }
  if (!written) {
    LogAlways("%s: unable to write an \"Abandoned\" status to the header file.", kName);
  }
  ShutdownCurrentNode(true, false, nullptr, true);
  if (const uint32_t removed = RemoveTargetAndDevices(1, 1, 0, 1); removed != 0) {
    LogAlways("%s: Unable to remove the target and device(s) (0x%x)!", kName, removed);
  }
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_DeleteTargetDevices(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_DeleteTargetDevices";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != kDeleteTargetFlagsSize) return kPartnerResultBadLength;
  const uint8_t* flags = receiver::Data(*command);
  uint32_t value[4];
  for (int k = 0; k < 4; ++k) value[k] = static_cast<uint32_t>(LittleEndian(flags + 4 * k, 4));
  LogDetail("%s: bDeleteTarget = %u, bDeleteTargetsDevices = %u, bDeleteStoredDataFlag = %u, "
            "bDeleteServiceDataFlag = %u",
            kName, value[0], value[1], value[2], value[3]);
  // The removal runs on a thread of its own: the partner's command does not wait for it.
  if (const uint32_t removed = RemoveTargetAndDevices(value[0], value[1], value[2], value[3]);
      removed != 0) {
    LogAlways("%s: Unable to remove the target and device(s) (0x%x)!", kName, removed);
  }
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_ReserveRequest(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_ReserveRequest");
  if (node_type() != SYNCH_MIRROR) return kPartnerResultAccessDenied;
  if (receiver::Length(*command) != 4) return kPartnerResultBadLength;
  PutLittleEndian(receiver::Data(*command), Reserve_i(receiver::CdbField(*command, 6, 8)), 4);
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_ResizeRequest(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_ResizeRequest");
  if (receiver::Length(*command) != 4) return kPartnerResultBadLength;
  const uint64_t before = HeaderDeviceSize();
  const uint32_t status = Resize_i(receiver::CdbField(*command, 6, 8));
  PutLittleEndian(receiver::Data(*command), status, 4);
  // Grown now, this node keeps the size to pass on: its asker may not live to reach every node.
  if (const uint64_t grown = HeaderDeviceSize(); status == os::kErrorSuccess && grown > before) {
    NoteResizeByPartner(receiver::SenderName(*command), grown, before);
  }
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_GetDiskInfo(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_GetDiskInfo");
  if (receiver::Length(*command) != kDiskInfoRecordSize) return kPartnerResultBadLength;
  DiskInformation info;
  if (GetDiskInfo(&info) != os::kErrorSuccess) return kPartnerResultFailed;
  EncodeDiskInformation(info, receiver::Data(*command));
  return kPartnerResultSuccess;
}

}  // namespace duplane
