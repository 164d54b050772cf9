// Feeds arbitrary partner commands to a mirrored device's dispatch and its receivers: the CDB
// (16 bytes), the CDB length, which session sent it (none, the partner with or without its CHAP
// login, a stranger), a transfer length that may claim more than the data that follows, and
// that data, which a receiver reads or answers into. Both the control command and the data
// write are tried.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/testing/partner_nodes.h"
#include "mirror_plugin/fuzz/fuzz_setup.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace {

constexpr char kPartner[] = "iqn.2026-12.local.lumivane:partner";

// A device with one partner and no storage: the receivers run as they do on a node, against
// a storage that answers nothing.
class FuzzDevice final : public duplane::CHADevice {
 public:
  FuzzDevice() {
    partner_lock.enter_writer();
    m_PartnerNodes.push_back(duplane::testing::PartnerNodeFor(this, 1, 1, kPartner));
    m_PartnerNodes.back()->SetLinkChapUser("link-user");
    partner_lock.leave_writer();
  }
};

#pragma pack(push, 1)
struct Sessions {
  ssc::SessionInfoList list;
  ssc::SessionAuthentication login;
};
#pragma pack(pop)

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  duplane::fuzzing::SetUpHeaderFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 22) return 0;
  static FuzzDevice device;
  std::vector<uint8_t> data(input + 22, input + size);
  uint32_t claimed = 0;
  std::memcpy(&claimed, input + 18, 4);

  Sessions sessions{};
  const std::string initiator = (input[17] & 1) != 0 ? kPartner : "iqn.2026-12.local.lumivane:x";
  const std::string user = (input[17] & 2) != 0 ? "link-user" : "other";
  const bool chap_login = (input[17] & 4) != 0;
  sessions.list.TotalLength = sizeof sessions.list + (chap_login ? sizeof sessions.login : 0);
  sessions.list.Session = {sizeof(ssc::SessionInfo), ssc::kSessionEntry, 1, {}, 0,
                           initiator.c_str(), chap_login ? user.c_str() : nullptr, {},
                           nullptr, nullptr, {}, 0, {}};
  sessions.login = {sizeof sessions.login, ssc::kAuthenticationEntry, 0, user.c_str()};

  for (uint8_t opcode : {uint8_t{0xF3}, uint8_t{0xF2}}) {
    uint8_t sense[18] = {};
    ssc::BufferDescriptor buffer{static_cast<uint32_t>(data.size()), 0, data.data()};
    ssc::LUMIVANE_SCSI_COMMAND command{};
    command.m_Length = ssc::kScsiCommandLength;
    std::memcpy(command.m_Cdb, input, 16);
    command.m_Cdb[0] = opcode;
    command.CdbLength = input[16];
    command.m_SenseInfoBuffer = sense;
    command.m_SenseInfoBufferLength = sizeof sense;
    command.m_DataTransferLength = claimed;
    command.m_DataBuffers = {(input[17] & 8) != 0 ? 0u : 1u, 0, &buffer};
    command.m_SessionInfo = (input[17] & 16) != 0 ? nullptr : &sessions;
    if (opcode == 0xF3) {
      device.OnScsiOp_CustomControl(&command);
    } else {
      duplane::CSscRequestTask task;
      task.Initialize(&device, &command, duplane::kSscRequestFromPartner, nullptr, nullptr,
                      nullptr);
      device.OnScsiOp_CustomWrite(&task);
    }
  }
  // No partner asks for the tasks the input started: kept, they would pile up run after run.
  device.DeleteAsyncTasks();
  return 0;
}
