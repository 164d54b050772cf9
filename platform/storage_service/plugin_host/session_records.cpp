/*
 * Builds the session records that plug-ins read, either from an engine session or for an internal
 * one. Both factories fill the record's own strings first and then call Link, which points the
 * plug-in structures at those strings and sets the lengths. The numeric fields and the ISID
 * follow, since they depend on no string storage.
 */
#include "platform/storage_service/plugin_host/session_records.h"

#include <cstring>

#include "platform/os/hex_digits.h"

namespace storage_service {

void ParseIsid(const std::string& initiator_port_name, uint8_t isid[6]) {
  std::memset(isid, 0, 6);
  const size_t at = initiator_port_name.rfind(",i,0x");
  // The marker ",i,0x" has 5 characters and exactly 12 must follow it. A name ending in
  // ",i,0x23d000000001" gives the bytes 23 D0 00 00 00 01.
  if (at == std::string::npos || initiator_port_name.size() != at + 5 + 12) return;
  // Digits are collected here first, so a bad one late in the name leaves `isid` all zero rather
  // than half filled.
  uint8_t parsed[6];
  for (size_t i = 0; i < 6; ++i) {
    unsigned value = 0;
    for (size_t k = 0; k < 2; ++k) {
      const int digit = os::HexDigitValue(initiator_port_name[at + 5 + 2 * i + k]);
      if (digit < 0) return;
      value = value * 16 + unsigned(digit);
    }
    parsed[i] = uint8_t(value);
  }
  std::memcpy(isid, parsed, 6);
}

// Runs after the strings and flags are set: a later assignment to a string could move its
// characters and leave the entry with a stale pointer.
void SessionRecord::Link() {
  ssc::SessionInfoList& list = lists_.list;
  list.TotalLength = sizeof(ssc::SessionInfoList);
  if (chap_) {
    ssc::SessionAuthentication& authentication = lists_.authentication;
    authentication.EntrySize = sizeof authentication;
    authentication.EntryKind = ssc::kAuthenticationEntry;
    authentication.Flags = (mutual_chap_ ? ssc::kAuthenticationMutual : 0) |
                           (partner_link_ ? ssc::kAuthenticationPartnerLink : 0);
    authentication.ChapUser = chap_user_.c_str();
    // The authentication entry counts only after a CHAP login; otherwise TotalLength ends before
    // it and readers that honour the length do not reach it.
    list.TotalLength += sizeof authentication;
  }
  ssc::SessionInfo& entry = list.Session;
  entry.EntrySize = sizeof(ssc::SessionInfo);
  entry.EntryKind = ssc::kSessionEntry;
  entry.InitiatorName = initiator_name_.c_str();
  entry.LoginChapUser = chap_ ? chap_user_.c_str() : nullptr;
  entry.initiatorNameIsid = initiator_port_name_.c_str();
  entry.TargetName = target_name_.c_str();
}

std::unique_ptr<SessionRecord> SessionRecord::ForSession(const iscsi::SessionInfo& session) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<SessionRecord> record(new SessionRecord);
  record->initiator_name_ = session.initiator_name;
  record->initiator_port_name_ = session.initiator_port_name;
  record->target_name_ = session.target_name;
  record->chap_ = !session.chap_user.empty();
  record->chap_user_ = session.chap_user;
  record->mutual_chap_ = session.mutual_chap;
  record->partner_link_ = session.partner_link;
  record->Link();
  ssc::SessionInfo& entry = record->lists_.list.Session;
  entry.SessionId = session.session_id;
  entry.sessId = session.session_id;
  ParseIsid(session.initiator_port_name, entry.Isid);
  entry.InitiatorIpv4 = session.initiator_ipv4;
  return record;
}

// No CHAP flag is set here, so Link leaves LoginChapUser null and TotalLength covers the list
// alone. TargetName points to an empty string, not null.
std::unique_ptr<SessionRecord> SessionRecord::Internal(uint32_t session_id) {
  std::unique_ptr<SessionRecord> record(new SessionRecord);
  record->initiator_name_ = ssc::kInternalInitiatorName;
  record->initiator_port_name_ = ssc::kInternalInitiatorName;
  record->Link();
  ssc::SessionInfo& entry = record->lists_.list.Session;
  entry.SessionId = session_id;
  std::memset(entry.Isid, 0xFF, sizeof entry.Isid);
  return record;
}

}  // namespace storage_service
