// The service's session records (ssc::SessionInfoList) as the host builds them: one per normal
// session of the iSCSI engine that reaches a device, and the internal session of a storage
// interface handed out to a plug-in. A record owns the texts it points to and never moves
// (it is held by unique_ptr), because plug-ins keep its address from registration on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/storage_service/iscsi/lun_backend.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace storage_service {

class SessionRecord {
 public:
  // The record of an engine session.
  static std::unique_ptr<SessionRecord> ForSession(const iscsi::SessionInfo& session);
  // The record of an internal session: initiator "parent", ISID all ones.
  static std::unique_ptr<SessionRecord> Internal(uint32_t session_id);

  SessionRecord(const SessionRecord&) = delete;
  SessionRecord& operator=(const SessionRecord&) = delete;

  // The list begins with the session entry; after it, for a login that passed CHAP, the entry
  // that says so.
  ssc::SessionInfoList* list() { return &lists_.list; }
  ssc::SessionInfo* entry() { return &lists_.list.Session; }

 private:
  SessionRecord() = default;
  void Link();

#pragma pack(push, 1)
  struct Entries {
    ssc::SessionInfoList list;
    ssc::SessionAuthentication authentication;
  };
#pragma pack(pop)
  Entries lists_{};
  std::string initiator_name_;
  std::string initiator_port_name_;
  std::string target_name_;
  std::string chap_user_;
  bool chap_ = false;
  bool mutual_chap_ = false;
  bool partner_link_ = false;
};

// The six ISID bytes of an initiator port name "<name>,i,0x<12 hex digits>"; all zero when the
// name does not end so.
void ParseIsid(const std::string& initiator_port_name, uint8_t isid[6]);

}  // namespace storage_service
