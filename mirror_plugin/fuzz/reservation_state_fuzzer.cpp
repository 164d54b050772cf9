// Feeds arbitrary bytes to the import of a partner's reservation state, in a buffer of exactly
// their size so that any read past it is caught, then works on what was imported: the state is
// exported again (into a roomy and a tight buffer), read with READ KEYS and READ RESERVATION,
// and a session of this node registers and reserves against it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace {

using namespace duplane;

constexpr char kTarget[] = "iqn.t:fuzz";

// Runs one client command of session 1 with its data buffer (the parameter list or the room for
// the answer).
void Run(ResLunReservationEx& reservation, std::vector<uint8_t> cdb, std::vector<uint8_t> data) {
  ssc::LUMIVANE_SCSI_COMMAND command;
  std::memset(&command, 0, sizeof command);
  std::memcpy(command.m_Cdb, cdb.data(), cdb.size());
  ssc::BufferDescriptor descriptor{uint32_t(data.size()), 0, data.data()};
  uint8_t sense[18] = {};
  command.m_Length = ssc::kScsiCommandLength;
  command.m_DataTransferLength = uint32_t(data.size());
  command.m_DataBuffers.Count = 1;
  command.m_DataBuffers.Buffers = &descriptor;
  command.m_SenseInfoBuffer = sense;
  command.m_SenseInfoBufferLength = sizeof sense;
  reservation.processRequest(kTarget, 1, &command);
}

std::vector<uint8_t> ParameterList(uint64_t key, uint64_t service_action_key) {
  std::vector<uint8_t> list(24, 0);
  for (int i = 0; i < 8; ++i) {
    list[i] = uint8_t(key >> (56 - 8 * i));
    list[8 + i] = uint8_t(service_action_key >> (56 - 8 * i));
  }
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  duplane::SetTraceLogLevel(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  ResLunReservationEx reservation(kTarget);
  std::vector<uint8_t> state(input, input + size);
  reservation.importState_CMD_V1(state.empty() ? nullptr : state.data(), uint32_t(state.size()));

  for (const uint32_t room : {uint32_t(kReservationStateBufferSize), uint32_t(size / 2 + 1)}) {
    std::vector<uint8_t> exported(room);
    uint32_t length = room;
    reservation.exportState_CMD_V1(exported.data(), &length);
  }
  // Session 1 of a port that the state may already know.
  reservation.registerSession(kTarget, 1, "i", false);
  for (int pass = 0; pass < 2; ++pass) {  // the first command meets POWER ON OCCURRED
    Run(reservation, {0x5E, 0x00, 0, 0, 0, 0, 0, 0x01, 0x00, 0}, std::vector<uint8_t>(256));
    Run(reservation, {0x5E, 0x01, 0, 0, 0, 0, 0, 0x00, 0x18, 0}, std::vector<uint8_t>(24));
  }
  Run(reservation, {0x5F, 0x06, 0, 0, 0, 0, 0, 0, 24, 0}, ParameterList(0, 0x1234));
  Run(reservation, {0x5F, 0x01, 0x05, 0, 0, 0, 0, 0, 24, 0}, ParameterList(0x1234, 0));
  Run(reservation, {0x5F, 0x04, 0x06, 0, 0, 0, 0, 0, 24, 0}, ParameterList(0x1234, 0));
  Run(reservation, {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {});
  reservation.resetLun(kTarget, 0, nullptr);
  reservation.cleanupSession(kTarget, 1);
  return 0;
}
