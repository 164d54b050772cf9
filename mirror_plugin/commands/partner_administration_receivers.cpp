// The receivers of a partner's request to add a node to the device or to remove nodes from it:
// the requester carried the administrator's request to this node, which applies the same local
// step as the requester does after it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/partner_description_record.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/runtime/text_functions.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

const uint8_t* RequestData(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  return static_cast<const uint8_t*>(command.m_DataBuffers.Buffers[0].Ptr);
}

}  // namespace

uint32_t CHADevice::OnScsiOp_CustomControl_AddPartnerRequest(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_AddPartnerRequest";
  FunctionTracer trace(kName);
  const uint16_t version = DecodePartnerControlCdb(command->m_Cdb)->version;
  const size_t length = DescriptionRecordSize(version);
  if (length == 0) return kPartnerResultVersionNotSupported;
  if (command->m_DataTransferLength != length) return kPartnerResultBadLength;
  Lv_Partner_Info description;
  if (ReadPartnerDescriptionRecord(RequestData(*command), length, &description) != 0) {
    return kPartnerResultBadLength;
  }
  const uint32_t added = AddPartner_i(&description);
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
  if (DecodePartnerControlCdb(command->m_Cdb)->version != 1) {
    return kPartnerResultVersionNotSupported;
  }
  const uint8_t* data = RequestData(*command);
  const uint32_t length = command->m_DataTransferLength;
  if (length == 0 || data[length - 1] != 0) return kPartnerResultBadLength;
  std::vector<std::string> names;
  for (std::string& name : SplitText(reinterpret_cast<const char*>(data), ';')) {
    if (!name.empty()) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names.empty()) return kPartnerResultBadLength;
  const uint32_t removed = RemovePartner_i(names);
  if (removed != 0) {
    LogAlways("%s: unable to remove the partners, error code %u.", kName, removed);
    return kPartnerResultFailed;
  }
  return kPartnerResultSuccess;
}

}  // namespace duplane
