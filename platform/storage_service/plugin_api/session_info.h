// The service's records of an initiator session.
//
// SessionInfo describes one session; the service passes it to SscPort_RegisterSession when the
// session logs in to a target that holds the device and to SscPort_UnregisterSession when it
// ends, and every command of that session carries a SessionInfoList whose first entry of kind
// kSessionEntry is the same record. The service owns both from registration to unregistration;
// the texts they point to live as long.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ssc {

#pragma pack(push, 1)

struct SessionInfo {
  uint16_t EntrySize;           // 0: sizeof(SessionInfo) in a list
  uint16_t EntryKind;           // 2: kSessionEntry
  uint32_t SessionId;           // 4: the service's number of the session
  uint8_t Isid[6];              // 8: the initiator's session identifier
  uint16_t sessId;              // 14: the target's session handle (TSIH)
  const char* InitiatorName;    // 16: iSCSI name of the initiator
  const char* LoginChapUser;    // 24: the CHAP name the login proved; null without CHAP
  uint8_t Reserved32[8];        // 32
  const char* initiatorNameIsid;  // 40: "<initiator name>,i,0x<ISID in 12 hex digits>"
  const char* TargetName;       // 48: the target the session is logged in to
  uint8_t Reserved56[12];       // 56
  uint32_t InitiatorIpv4;       // 68: initiator's IPv4 address, network byte order; 0 if none
  uint8_t Reserved72[8];        // 72
};

// How a session logged in (kind kAuthenticationEntry): present in a command's list only when the
// login passed CHAP.
struct SessionAuthentication {
  uint16_t EntrySize;    // 0: sizeof(SessionAuthentication)
  uint16_t EntryKind;    // 2: kAuthenticationEntry
  uint32_t Flags;        // 4: kAuthentication* bits
  const char* ChapUser;  // 8: the CHAP name the initiator proved
};

// A command's session information: a total length, then entries from byte 8 on, each starting
// with its size and kind. A list without an entry of kind kSessionEntry, or no list, marks an
// internal command.
struct SessionInfoList {
  uint32_t TotalLength;  // 0: 8 + the entries' sizes
  uint32_t Reserved;     // 4
  SessionInfo Session;   // 8: the entry of kind kSessionEntry
};

#pragma pack(pop)

static_assert(sizeof(SessionInfo) == 80);
static_assert(offsetof(SessionInfo, SessionId) == 4);
static_assert(offsetof(SessionInfo, Isid) == 8);
static_assert(offsetof(SessionInfo, sessId) == 14);
static_assert(offsetof(SessionInfo, InitiatorName) == 16);
static_assert(offsetof(SessionInfo, LoginChapUser) == 24);
static_assert(offsetof(SessionInfo, initiatorNameIsid) == 40);
static_assert(offsetof(SessionInfo, TargetName) == 48);
static_assert(offsetof(SessionInfo, InitiatorIpv4) == 68);
static_assert(sizeof(SessionInfoList) == 88);
static_assert(sizeof(SessionAuthentication) == 16);
static_assert(offsetof(SessionInfoList, Session) == 8);

inline constexpr uint16_t kSessionEntry = 0;
inline constexpr uint16_t kAuthenticationEntry = 1;
inline constexpr uint32_t kAuthenticationMutual = 0x1;  // the target proved itself back
// The CHAP name and secret were those of a partner link that the device registered for its
// target (LV_SET_PARTNER_LINK_LOGINS), proved both ways: no CHAP permission let it in.
inline constexpr uint32_t kAuthenticationPartnerLink = 0x2;

// The initiator name of the sessions that plug-ins open for their own commands.
inline constexpr char kInternalInitiatorName[] = "parent";

// The session entry of a command's list (the first entry of kind kSessionEntry), or null for an
// internal command. Stops at the list's total length.
const SessionInfo* FindSessionEntry(const void* session_info_list);
// The authentication entry of a command's list, or null (no list, or a login without CHAP).
const SessionAuthentication* FindAuthenticationEntry(const void* session_info_list);

}  // namespace ssc
