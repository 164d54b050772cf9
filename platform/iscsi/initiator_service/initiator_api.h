// The operating system's iSCSI initiator service, as the partner transport and the mount of
// local targets use it: a shared library in build/lib (kLibraryFile), loaded at run time and
// bound by the names below. One service per process, whose node name, mutual-CHAP secret,
// send-target portals and persistent logins live in a folder the host names when it starts the
// service (the storage service: DIR/initiator), so nodes on one machine never share them.
//
// The initiator calls: SendTargets discovery, logins and logouts with session and connection
// ids, the session list, the devices of a session (one per LUN, each with a SCSI address whose
// port number is its own), persistent logins (replayed when the service starts in a new
// process) and the node's name and CHAP secret. A dropped connection comes back by itself with
// the same ISID. The device calls open a device by its port number (the "\\.\Scsi%d:" of the
// platform) and send 74-byte pass-through requests, synchronously from many threads at once or
// without waiting, completed later.
//
// The host process ignores SIGPIPE (as the storage service does): libiscsi writes to sockets
// whose target may have gone away.
//
// Threads: every entry point may be called from any thread. Results are Windows error codes or
// the service's status codes below; lists answer kErrorInsufficientBuffer (122) with the count
// or size they need when the caller's room is too small. Records are plain, fixed-size and
// copied; texts are NUL-terminated within their fields. Secrets never reach a log or a record
// the service hands out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace initiator::service {

inline constexpr char kLibraryFile[] = "iscsi_initiator_service.so";

// The service is not running (not started by its host, or kept so by a test hook); callers
// wait for it.
inline constexpr uint32_t kStatusServiceNotRunning = 0xEFFF003E;
// No session has that id (any more); a logout with it has nothing left to do.
inline constexpr uint32_t kStatusInvalidSessionId = 0xEFFF001C;

// Room for an iSCSI name (at most 223 bytes) and its terminator.
inline constexpr size_t kNameSize = 224;
// Room for a portal address, symbolic name or initiator instance and its terminator.
inline constexpr size_t kAddressSize = 256;
// Any initiator port.
inline constexpr uint32_t kAllInitiatorPorts = 0xFFFFFFFF;

// A session's or connection's id; both halves 0 is no id.
struct UniqueId {
  uint64_t AdapterUnique;
  uint64_t AdapterSpecific;
};

struct TargetPortal {
  char SymbolicName[kAddressSize];
  char Address[kAddressSize];  // IPv4 address or host name
  uint16_t Socket;             // TCP port
};

// LoginOptions::InformationSpecified: which fields the caller filled in.
inline constexpr uint32_t kSpecifiedHeaderDigest = 0x01;
inline constexpr uint32_t kSpecifiedDataDigest = 0x02;
inline constexpr uint32_t kSpecifiedMaximumConnections = 0x04;
inline constexpr uint32_t kSpecifiedDefaultTime2Wait = 0x08;
inline constexpr uint32_t kSpecifiedDefaultTime2Retain = 0x10;
inline constexpr uint32_t kSpecifiedUsername = 0x20;
inline constexpr uint32_t kSpecifiedPassword = 0x40;
inline constexpr uint32_t kSpecifiedAuthType = 0x80;
// This login's own initiator name, mutual-CHAP secret and the CHAP name its target must give,
// in place of the node-wide values: a login never changes what other sessions see.
inline constexpr uint32_t kSpecifiedInitiatorName = 0x100;
inline constexpr uint32_t kSpecifiedMutualChapSecret = 0x200;
inline constexpr uint32_t kSpecifiedMutualChapName = 0x400;

inline constexpr uint32_t kLoginFlagMultipathEnabled = 0x2;

inline constexpr uint32_t kAuthNone = 0;
inline constexpr uint32_t kAuthChap = 1;
inline constexpr uint32_t kAuthMutualChap = 2;  // the target proves the mutual-CHAP secret

inline constexpr uint32_t kDigestNone = 0;

struct LoginOptions {
  uint32_t Version;               // 0
  uint32_t InformationSpecified;  // kSpecified* bits
  uint32_t LoginFlags;            // kLoginFlag* bits
  uint32_t AuthType;              // kAuth*
  uint32_t HeaderDigest;          // only kDigestNone is offered
  uint32_t DataDigest;            // only kDigestNone is offered
  uint32_t MaximumConnections;    // kept and reported; sessions use one connection
  uint32_t DefaultTime2Wait;
  uint32_t DefaultTime2Retain;
  uint32_t UsernameLength;        // the CHAP name, without a terminator
  const char* Username;
  uint32_t PasswordLength;        // the CHAP secret, without a terminator
  const char* Password;
  const char* InitiatorName;      // with kSpecifiedInitiatorName
  uint32_t MutualChapSecretLength;  // with kSpecifiedMutualChapSecret
  const char* MutualChapSecret;
  const char* MutualChapName;     // with kSpecifiedMutualChapName; "" accepts any name
};

struct SessionInfo {
  UniqueId SessionId;
  UniqueId ConnectionId;
  char InitiatorName[kNameSize];
  char TargetName[kNameSize];
  uint8_t Isid[6];
  uint32_t ConnectionCount;  // 1 while connected, 0 while it logs in (again)
  TargetPortal Portal;       // where it logs in
};

struct ScsiAddress {
  uint32_t Length;  // sizeof(ScsiAddress)
  uint8_t PortNumber;
  uint8_t PathId;
  uint8_t TargetId;
  uint8_t Lun;
};

struct DeviceOnSession {
  char InitiatorName[kNameSize];
  char TargetName[kNameSize];
  ScsiAddress Address;
  char DevicePath[32];  // "\\.\Scsi<port number>:"
};

struct SendTargetPortalInfo {
  char InitiatorInstance[kAddressSize];
  uint32_t InitiatorPortNumber;
  TargetPortal Portal;
  uint64_t SecurityFlags;
  uint32_t AuthType;
  char Username[kAddressSize];
};

// A persistent login as reported: its options without any secret.
struct PersistentLoginInfo {
  char TargetName[kNameSize];
  uint8_t IsInformationalSession;
  char InitiatorInstance[kAddressSize];
  uint32_t InitiatorPortNumber;
  TargetPortal Portal;
  uint32_t InformationSpecified;
  uint32_t LoginFlags;
  uint32_t AuthType;
  uint32_t MaximumConnections;
  uint32_t DefaultTime2Wait;
  uint32_t DefaultTime2Retain;
  char Username[kAddressSize];
  char InitiatorName[kNameSize];  // the login's own initiator name; "" for the node name
};

// GetTargetInformation classes.
inline constexpr uint32_t kTargetAlias = 1;      // text
inline constexpr uint32_t kTargetDiscovery = 2;  // "SendTargets:<address>:<port>" or "Static", each
                                                 // ended by NUL, then a NUL
inline constexpr uint32_t kTargetPortals = 3;    // TargetPortal records

// Test hooks of the service, set by its host.
struct TestHooks {
  // The next this many calls answer kStatusServiceNotRunning as if the service were not
  // running yet (0xFFFFFFFF: every call, until the hooks change).
  uint32_t NotRunningAnswers;
  // A new session's devices are reported only from this many queries of GetDevicesForSession
  // on (0xFFFFFFFF: never), as when the platform surfaces a disk late.
  uint32_t DeviceDelayQueries;
};

struct ScsiPort;  // an open device

// Host calls.
//
// ServiceStart(folder): creates the folder as needed, reads the node's state and starts the
// service; persistent logins are logged in again in the background. 0; the folder's error.
using ServiceStartFunction = uint32_t (*)(const char* state_folder);
// ServiceStop(): logs every session out and stops; the state stays in the folder.
using ServiceStopFunction = void (*)();
// ServiceWaitForLogins(ms): waits until every login replayed at start has logged in once. 0;
// kErrorTimeout (1460) when the time ran out first.
using ServiceWaitForLoginsFunction = uint32_t (*)(uint32_t timeout_ms);
using ServiceSetTestHooksFunction = void (*)(const TestHooks* hooks);
// ServiceSetRetryLimit(ms): the longest pause between two logins of a session that lost its
// connection, from its next loss on (the pauses double from 1 s up to it; kDefaultRetryLimitMs
// unless set, 0 taken as 1 ms).
using ServiceSetRetryLimitFunction = void (*)(uint32_t longest_pause_ms);
inline constexpr uint32_t kDefaultRetryLimitMs = 30000;
// ServiceSetNextIsidQualifier(q): the ISID qualifier that the next session or discovery tries
// first (a test seam: the qualifiers wrap after 65,535 and skip those that live sessions hold).
using ServiceSetNextIsidQualifierFunction = void (*)(uint16_t qualifier);

// Initiator calls.
//
// GetSessionList(buffer size in bytes in/out, count out, sessions).
using GetSessionListFunction = uint32_t (*)(uint32_t* buffer_size, uint32_t* count, SessionInfo* sessions);
// LoginTarget(target, informational, initiator instance, initiator port, portal or null,
// security flags, mappings (null), options or null, key size (0), key (null), persistent,
// session id out, connection id out). Without a portal a discovered one is used. A persistent
// login is only recorded (logged in at every later start) and gives no ids. 0; 1326 when the
// target refused the credentials or failed to prove the mutual secret; 1168 an unknown target;
// a Winsock code when the portal cannot be reached; 87 for malformed options; 50 for digests,
// mappings or keys.
using LoginTargetFunction = uint32_t (*)(const char* target_name, uint8_t is_informational,
                                         const char* initiator_instance, uint32_t initiator_port,
                                         const TargetPortal* portal, uint64_t security_flags,
                                         const void* mappings, const LoginOptions* options,
                                         uint32_t key_size, const char* key, uint8_t is_persistent,
                                         UniqueId* session_id, UniqueId* connection_id);
// LogoutTarget(session id): 0; kStatusInvalidSessionId for an unknown id.
using LogoutTargetFunction = uint32_t (*)(const UniqueId* session_id);
// AddSendTargetPortal(initiator instance, port, options or null, security flags, portal):
// discovers the portal's targets now and keeps the portal (also when it is there already).
using AddSendTargetPortalFunction = uint32_t (*)(const char* initiator_instance, uint32_t initiator_port,
                                                 const LoginOptions* options, uint64_t security_flags,
                                                 const TargetPortal* portal);
// ReportSendTargetPortals(count in/out, portals).
using ReportSendTargetPortalsFunction = uint32_t (*)(uint32_t* count, SendTargetPortalInfo* portals);
// GetDevicesForSession(session id, count in/out, devices): kStatusInvalidSessionId for an
// unknown id; 0 with no devices while a session has not logged in yet.
using GetDevicesForSessionFunction = uint32_t (*)(const UniqueId* session_id, uint32_t* count,
                                                  DeviceOnSession* devices);
// SetInitiatorNodeName(name or null for the default): 0; 123 for a name that is no iSCSI name.
using SetInitiatorNodeNameFunction = uint32_t (*)(const char* name);
// GetInitiatorNodeName(buffer of kNameSize): 0, or kStatusServiceNotRunning.
using GetInitiatorNodeNameFunction = uint32_t (*)(char* name);
// ReportTargets(refresh first, buffer size in bytes in/out, names each ended by NUL, then NUL).
using ReportTargetsFunction = uint32_t (*)(uint8_t force_update, uint32_t* buffer_size, char* buffer);
// AddStaticTarget(target, alias or null, persist, portal): a target known without discovery.
using AddStaticTargetFunction = uint32_t (*)(const char* target_name, const char* alias, uint8_t persist,
                                             const TargetPortal* portal);
// RefreshSendTargetPortal(initiator instance, port, portal or null for every portal).
using RefreshSendTargetPortalFunction = uint32_t (*)(const char* initiator_instance, uint32_t initiator_port,
                                                     const TargetPortal* portal);
// SetInitiatorChapSharedSecret(length, secret): the node-wide secret targets prove in mutual
// CHAP; length 0 clears it. Stored sealed.
using SetInitiatorChapSharedSecretFunction = uint32_t (*)(uint32_t length, const uint8_t* secret);
// ReportPersistentLogins(count out, logins, buffer size in bytes in/out).
using ReportPersistentLoginsFunction = uint32_t (*)(uint32_t* count, PersistentLoginInfo* logins,
                                                    uint32_t* buffer_size);
// RemovePersistentTarget(initiator instance, port, target, portal or null for any): 0; 1168
// when no persistent login matches.
using RemovePersistentTargetFunction = uint32_t (*)(const char* initiator_instance, uint32_t initiator_port,
                                                    const char* target_name, const TargetPortal* portal);
// GetTargetInformation(target, discovery mechanism or null, class, buffer size in/out, buffer):
// 1168 for an unknown target, 50 for another class.
using GetTargetInformationFunction = uint32_t (*)(const char* target_name, const char* discovery_mechanism,
                                                  uint32_t info_class, uint32_t* buffer_size, void* buffer);

// Device calls.
//
// OpenScsiPort(port number, handle out): 0; 2 when no device has that port number.
using OpenScsiPortFunction = uint32_t (*)(uint32_t port_number, ScsiPort** port);
// ScsiPassThrough(port, request, input size, output size, returned size out): sends the
// 74-byte request (initiator::ScsiPassThroughRequest; PathId and TargetId those of the port's
// address, Lun the LUN on the session) and returns when it has completed or its TimeOutValue
// (0: 60 seconds) has run out. While the session logs in again after losing its connection, the
// request waits for the login no longer than its TimeOutValue counted from the loss. 0 with the
// SCSI status, sense and transferred length in the request; 1460 timed out (the request was
// aborted at the target, or waited for the login until then); 1167 the session was lost or
// logged out meanwhile, or had lost its connection longer than the TimeOutValue ago; 87 a
// malformed request; 6 a stale handle.
using ScsiPassThroughFunction = uint32_t (*)(ScsiPort* port, void* request, uint32_t input_size,
                                             uint32_t output_size, uint32_t* returned_size);
// ScsiPassThroughAsync(port, request, input size, output size, completion, context): the same
// request without waiting for it, as the platform's overlapped pass-through. 0 when it is on
// its way: `completion(context, result)` is then called exactly once with ScsiPassThrough's
// results (the request, its sense and its data buffer the caller's until then), on the
// session's own thread or on this one before the call returns; a completion must neither block
// nor make a synchronous call of the same session, whose answers that thread delivers. Any
// other result, and the completion is never called: 21 while the session has no connection
// (it logs in again, or has logged out: ScsiPassThrough waits for the login, or says 1167),
// 87 a malformed request, 6 a stale handle, 8 no memory.
using PassThroughCompletion = void (*)(void* context, uint32_t result);
using ScsiPassThroughAsyncFunction = uint32_t (*)(ScsiPort* port, void* request, uint32_t input_size,
                                                  uint32_t output_size, PassThroughCompletion completion,
                                                  void* context);
using CloseScsiPortFunction = uint32_t (*)(ScsiPort* port);

inline constexpr char kServiceStart[] = "IscsiServiceStart";
inline constexpr char kServiceStop[] = "IscsiServiceStop";
inline constexpr char kServiceWaitForLogins[] = "IscsiServiceWaitForLogins";
inline constexpr char kServiceSetTestHooks[] = "IscsiServiceSetTestHooks";
inline constexpr char kServiceSetRetryLimit[] = "IscsiServiceSetRetryLimit";
inline constexpr char kServiceSetNextIsidQualifier[] = "IscsiServiceSetNextIsidQualifier";
inline constexpr char kGetSessionList[] = "IscsiGetSessionList";
inline constexpr char kLoginTarget[] = "IscsiLoginTarget";
inline constexpr char kLogoutTarget[] = "IscsiLogoutTarget";
inline constexpr char kAddSendTargetPortal[] = "IscsiAddSendTargetPortal";
inline constexpr char kReportSendTargetPortals[] = "IscsiReportSendTargetPortals";
inline constexpr char kGetDevicesForSession[] = "IscsiGetDevicesForSession";
inline constexpr char kSetInitiatorNodeName[] = "IscsiSetInitiatorNodeName";
inline constexpr char kGetInitiatorNodeName[] = "IscsiGetInitiatorNodeName";
inline constexpr char kReportTargets[] = "IscsiReportTargets";
inline constexpr char kAddStaticTarget[] = "IscsiAddStaticTarget";
inline constexpr char kRefreshSendTargetPortal[] = "IscsiRefreshSendTargetPortal";
inline constexpr char kSetInitiatorChapSharedSecret[] = "IscsiSetInitiatorChapSharedSecret";
inline constexpr char kReportPersistentLogins[] = "IscsiReportPersistentLogins";
inline constexpr char kRemovePersistentTarget[] = "IscsiRemovePersistentTarget";
inline constexpr char kGetTargetInformation[] = "IscsiGetTargetInformation";
inline constexpr char kOpenScsiPort[] = "IscsiOpenScsiPort";
inline constexpr char kScsiPassThrough[] = "IscsiScsiPassThrough";
inline constexpr char kScsiPassThroughAsync[] = "IscsiScsiPassThroughAsync";
inline constexpr char kCloseScsiPort[] = "IscsiCloseScsiPort";

}  // namespace initiator::service
