// A partner control command (0xF3) as the service hands it to the device, with the session list
// of the initiator that sent it, for the tests of the dispatch and the receivers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/link/partner_wire.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane::testing {

// A session list as the service builds it: the session entry, and the login's entry when it
// passed CHAP, with its flags (ssc::kAuthentication*: mutual CHAP, a partner link's proof).
struct SessionList {
#pragma pack(push, 1)
  struct {
    ssc::SessionInfoList list;
    ssc::SessionAuthentication login;
  } bytes{};
#pragma pack(pop)
  std::string initiator, chap_user;
  SessionList(const std::string& name, const std::string& user, uint32_t flags = 0)
      : initiator(name), chap_user(user) {
    bytes.list.TotalLength = sizeof bytes.list;
    bytes.list.Session.EntrySize = sizeof(ssc::SessionInfo);
    bytes.list.Session.EntryKind = ssc::kSessionEntry;
    bytes.list.Session.InitiatorName = initiator.c_str();
    if (!user.empty()) {
      bytes.list.Session.LoginChapUser = chap_user.c_str();
      bytes.login = {sizeof(ssc::SessionAuthentication), ssc::kAuthenticationEntry, flags,
                     chap_user.c_str()};
      bytes.list.TotalLength += sizeof bytes.login;
    }
  }
};

// A control command of `code` with `length` data bytes (0xEE) and the CDB parameter `parameter`.
struct Control {
  explicit Control(uint8_t code, uint16_t version = 1, uint32_t length = 0, uint64_t parameter = 0)
      : data(length, 0xEE) {
    EncodePartnerControlCdb({code, version, parameter}, record.m_Cdb);
    record.m_Length = ssc::kScsiCommandLength;
    record.CdbLength = 16;
    record.m_SenseInfoBuffer = sense;
    record.m_SenseInfoBufferLength = sizeof sense;
    record.m_DataTransferLength = length;
    buffer = {length, 0, data.data()};
    record.m_DataBuffers = {length != 0 ? 1u : 0u, 0, &buffer};
  }
  ssc::SenseCode Sense() const { return {uint8_t(sense[2] & 0x0F), sense[12], sense[13]}; }
  ssc::LUMIVANE_SCSI_COMMAND record{};
  uint8_t sense[18] = {};
  std::vector<uint8_t> data;
  ssc::BufferDescriptor buffer{};
};

}  // namespace duplane::testing
