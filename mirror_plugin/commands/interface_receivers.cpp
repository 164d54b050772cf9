// The receivers of a partner's questions about this server's network and control interfaces:
// the lists it shows beside its own and through which it reaches this node. The answer says
// how long the list is, so that a sender whose area was too small asks again with room enough.
#include <cstdint>
#include <cstring>
#include <vector>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/interface_list_buffer.h"
#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr uint32_t kListAnswerHead = 8;

// Writes the list answer into the command's data: 0, the length and the list when it fits,
// else 122 and the length the list needs.
uint32_t AnswerList(const char* name, ssc::LUMIVANE_SCSI_COMMAND* command,
                    const std::vector<uint8_t>& list) {
  const uint32_t length = receiver::Length(*command);
  if (length < kListAnswerHead) return kPartnerResultBadLength;
  uint8_t* answer = receiver::Data(*command);
  const uint32_t available = length - kListAnswerHead;
  const uint32_t needed = static_cast<uint32_t>(list.size());
  PutLittleEndian(answer + 4, needed, 4);
  if (available < needed) {
    LogDetail(
        "%s: Unable to report the list of network interfaces, the data area passed to the "
        "call is too small (%u out of the %u).",
        name, available, needed);
    PutLittleEndian(answer, os::kErrorInsufficientBuffer, 4);
    return kPartnerResultSuccess;
  }
  PutLittleEndian(answer, os::kErrorSuccess, 4);
  if (needed != 0) std::memcpy(answer + kListAnswerHead, list.data(), needed);
  LogDetail("%s: The network interfaces list was successfully reported.", name);
  return kPartnerResultSuccess;
}

}  // namespace

uint32_t CHADevice::OnScsiOp_CustomControl_PartnerNetInterfacesRequest(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_PartnerNetInterfacesRequest";
  FunctionTracer trace(kName);
  const uint16_t version = receiver::Version(*command);
  if (version < 1 || version > 3) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) < kListAnswerHead) return kPartnerResultBadLength;
  NodeInterfaces own;
  GetNetInterfacesList(&own);  // a list the service did not give is reported empty
  return AnswerList(kName, command, InterfaceListBuffer(own, version));
}

uint32_t CHADevice::OnScsiOp_CustomControl_PartnerNetControlInterfacesRequest(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] =
      "CHADevice::OnScsiOp_CustomControl_PartnerNetControlInterfacesRequest";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) < kListAnswerHead) return kPartnerResultBadLength;
  NodeInterfaces own;
  GetNetControlInterfacesList(&own);
  return AnswerList(kName, command, ControlInterfaceListBuffer(own));
}

}  // namespace duplane
