// The service's C entry points, exported by name for the hosts and initiators that bind them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/iscsi/common/handle_registry.h"
#include "platform/iscsi/common/pass_through.h"
#include "platform/iscsi/common/scsi_exchange.h"
#include "platform/iscsi/initiator_service/initiator_api.h"
#include "platform/iscsi/initiator_service/records.h"
#include "platform/iscsi/initiator_service/service.h"
#include "platform/iscsi/initiator_service/service_session.h"
#include "platform/os/error.h"

// C linkage keeps the names unmangled and default visibility keeps them in the dynamic symbol
// table, even in a build that hides symbols by default. Lookup by name at run time needs both.
#define SERVICE_EXPORT extern "C" __attribute__((visibility("default")))

using namespace initiator::service;

namespace {

// An open device: the session and address behind a port number at the time it was opened.
struct OpenPort {
  // A copy taken at open time. Its session is a weak reference (SessionFor locks it), so an open
  // handle does not keep a session alive.
  PortBinding binding;
};

// Created on first use, which the language makes thread-safe, and never deleted, so no destructor
// runs at process exit while another thread may still be using a handle.
initiator::HandleRegistry<ScsiPort, OpenPort>& Ports() {
  static auto* ports = new initiator::HandleRegistry<ScsiPort, OpenPort>;
  return *ports;
}

InitiatorService& Service() { return InitiatorService::Instance(); }

// The list protocol: copies `items` when `room` records fit, else says how many are needed.
template <typename Record>
uint32_t HandOutByCount(const std::vector<Record>& items, uint32_t* count, Record* out) {
  if (count == nullptr) return os::kErrorInvalidParameter;
  // The caller's room is read before the same variable is overwritten with the number needed. With
  // 3 items and room for 2, *count becomes 3, nothing is copied and the call answers
  // kErrorInsufficientBuffer, so the caller can allocate and ask again.
  const uint32_t room = *count;
  *count = uint32_t(items.size());
  // An empty list succeeds even with a null `out`, since there is nothing to copy.
  if (items.empty()) return os::kErrorSuccess;
  if (room < items.size() || out == nullptr) return os::kErrorInsufficientBuffer;
  std::copy(items.begin(), items.end(), out);
  return os::kErrorSuccess;
}

// The same protocol with the room given in bytes. `count` is an output only and may be null; it
// never limits what is copied.
template <typename Record>
uint32_t HandOutBySize(const std::vector<Record>& items, uint32_t* size, uint32_t* count, Record* out) {
  if (size == nullptr) return os::kErrorInvalidParameter;
  const uint32_t room = *size;
  // Whole records including their padding, so the caller must size its buffer with the same struct
  // layout. Two TargetPortal records of 514 bytes need 1028.
  const uint32_t needed = uint32_t(items.size() * sizeof(Record));
  *size = needed;
  if (count != nullptr) *count = uint32_t(items.size());
  if (items.empty()) return os::kErrorSuccess;
  // All or nothing: a buffer that would hold some of the records gets none of them, though the
  // size and count are already set.
  if (room < needed || out == nullptr) return os::kErrorInsufficientBuffer;
  std::copy(items.begin(), items.end(), out);
  return os::kErrorSuccess;
}

// Texts each ended by NUL, then one more NUL.
uint32_t HandOutTexts(const std::vector<std::string>& texts, uint32_t* size, char* out) {
  if (size == nullptr) return os::kErrorInvalidParameter;
  std::string joined;
  // "ab" and "c" become ab, NUL, c, NUL, and the NUL added after the loop makes 6 bytes. A reader
  // stops at the empty text, so an empty string among `texts` would look like the end of the list.
  for (const std::string& text : texts) joined += text + '\0';
  joined += '\0';
  const uint32_t room = *size;
  *size = uint32_t(joined.size());
  // An empty list still needs one byte for its closing NUL, so unlike the record lists it is
  // refused when the room is 0 or `out` is null.
  if (room < joined.size() || out == nullptr) return os::kErrorInsufficientBuffer;
  std::memcpy(out, joined.data(), joined.size());
  return os::kErrorSuccess;
}

// Constructing a std::string from a null pointer is undefined, so optional text arguments pass
// through here and null becomes the empty string.
std::string TextOr(const char* text) { return text == nullptr ? std::string() : std::string(text); }

}  // namespace

// The host calls from here to IscsiServiceSetNextIsidQualifier do not ask Gate() first, unlike the
// initiator calls after them: the host must be able to start and configure the service while
// Gate() still refuses.
SERVICE_EXPORT uint32_t IscsiServiceStart(const char* state_folder) {
  if (state_folder == nullptr || state_folder[0] == '\0') return os::kErrorInvalidParameter;
  return Service().Start(state_folder);
}

SERVICE_EXPORT void IscsiServiceStop() { Service().Stop(); }

SERVICE_EXPORT uint32_t IscsiServiceWaitForLogins(uint32_t timeout_ms) { return Service().WaitForLogins(timeout_ms); }

// Null stands for hooks with both numbers 0, which clears whatever was set before.
SERVICE_EXPORT void IscsiServiceSetTestHooks(const TestHooks* hooks) { Service().SetTestHooks(hooks ? *hooks : TestHooks{}); }

SERVICE_EXPORT void IscsiServiceSetRetryLimit(uint32_t longest_pause_ms) { Service().SetRetryLimit(longest_pause_ms); }

SERVICE_EXPORT void IscsiServiceSetNextIsidQualifier(uint16_t qualifier) { Service().SetNextIsidQualifier(qualifier); }

SERVICE_EXPORT uint32_t IscsiGetSessionList(uint32_t* buffer_size, uint32_t* count, SessionInfo* sessions) {
  // Asked before the arguments are looked at, here and in the other initiator calls, so while the
  // gate refuses, its answer is returned even for arguments that are malformed.
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  std::vector<SessionInfo> records;
  for (const auto& session : Service().Sessions()) {
    SessionInfo record{};
    record.SessionId = session->session_id();
    record.ConnectionId = session->connection_id();
    const initiator::LoginSettings& settings = session->settings();
    CopyText(record.InitiatorName, settings.initiator_name);
    CopyText(record.TargetName, settings.target_name);
    // The record's field holds exactly 6 bytes and the copy has no bound of its own, so Bytes()
    // must not yield more.
    const auto isid = settings.isid.Bytes();
    std::copy(isid.begin(), isid.end(), record.Isid);
    // A snapshot: the session can lose or regain its connection before the caller reads the
    // record.
    record.ConnectionCount = session->IsConnected() ? 1 : 0;
    // The login settings carry only an address and a port, so the symbolic name is reported empty.
    record.Portal = RecordOf(Portal{settings.portal_address, settings.portal_port, ""});
    records.push_back(record);
  }
  return HandOutBySize(records, buffer_size, count, sessions);
}

SERVICE_EXPORT uint32_t IscsiLoginTarget(const char* target_name, uint8_t is_informational,
                                         const char* initiator_instance, uint32_t initiator_port,
                                         const TargetPortal* portal, uint64_t, const void* mappings,
                                         const LoginOptions* options, uint32_t key_size, const char* key,
                                         uint8_t is_persistent, UniqueId* session_id, UniqueId* connection_id) {
  // Collects the arguments into a LoginRecipe and leaves the login itself to the service. Any
  // refusal before Service().Login returns without touching the caller's id outputs.
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  if (!IsIscsiName(target_name)) return os::kErrorInvalidParameter;
  // Refused rather than ignored, so a caller is not led to believe that its mappings or key took
  // effect.
  if (mappings != nullptr || key_size != 0 || key != nullptr) return os::kErrorNotSupported;
  LoginRecipe recipe;
  recipe.target_name = target_name;
  recipe.informational = is_informational != 0;
  recipe.initiator_instance = TextOr(initiator_instance);
  recipe.initiator_port = initiator_port;
  // A null portal leaves the recipe's portal empty, which is a valid request; a portal that was
  // given but cannot be converted is an error and does not fall back to the empty case.
  if (portal != nullptr) {
    recipe.portal = PortalOf(portal);
    if (!recipe.portal) return os::kErrorInvalidParameter;
  }
  if (const uint32_t applied = ApplyLoginOptions(options, &recipe); applied != os::kErrorSuccess) return applied;
  // The ids start as zero, which means no id, and are copied out whatever Login answers. A caller
  // may pass null for either one it does not want.
  UniqueId session{}, connection{};
  const uint32_t result = Service().Login(recipe, is_persistent != 0, &session, &connection);
  if (session_id != nullptr) *session_id = session;
  if (connection_id != nullptr) *connection_id = connection;
  return result;
}

SERVICE_EXPORT uint32_t IscsiLogoutTarget(const UniqueId* session_id) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  if (session_id == nullptr) return os::kErrorInvalidParameter;
  return Service().Logout(*session_id);
}

SERVICE_EXPORT uint32_t IscsiAddSendTargetPortal(const char* initiator_instance, uint32_t initiator_port,
                                                 const LoginOptions* options, uint64_t security_flags,
                                                 const TargetPortal* portal) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  const auto chosen = PortalOf(portal);
  if (!chosen) return os::kErrorInvalidParameter;
  // A scratch recipe that lets the options go through the same parsing as a login's. Only the
  // authentication type, user name and password are carried over to the portal; other options can
  // still make the call fail but are otherwise dropped.
  LoginRecipe credentials;
  if (const uint32_t applied = ApplyLoginOptions(options, &credentials); applied != os::kErrorSuccess) return applied;
  return Service().AddSendTargetPortal(SendTargetPortal{TextOr(initiator_instance), initiator_port, *chosen,
                                                        security_flags, credentials.auth_type, credentials.username,
                                                        credentials.password});
}

SERVICE_EXPORT uint32_t IscsiReportSendTargetPortals(uint32_t* count, SendTargetPortalInfo* portals) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  std::vector<SendTargetPortalInfo> records;
  // Converted to the fixed-size record, which has a user name field but none for the password.
  for (const SendTargetPortal& portal : Service().SendTargetPortals()) records.push_back(RecordOf(portal));
  return HandOutByCount(records, count, portals);
}

SERVICE_EXPORT uint32_t IscsiGetDevicesForSession(const UniqueId* session_id, uint32_t* count,
                                                  DeviceOnSession* devices) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  if (session_id == nullptr) return os::kErrorInvalidParameter;
  // The returned pointer is held to the end of the call, so the settings read in the loop stay
  // valid even if the session is logged out meanwhile.
  const auto session = Service().FindSession(*session_id);
  if (!session) return kStatusInvalidSessionId;
  std::vector<DeviceOnSession> records;
  for (const PortBinding& binding : Service().Devices(session)) {
    DeviceOnSession record{};
    CopyText(record.InitiatorName, session->settings().initiator_name);
    CopyText(record.TargetName, session->settings().target_name);
    record.Address = binding.address;
    // The escaped literal spells two backslashes, a dot, a backslash and Scsi, so port 5 ends in
    // Scsi5:. to_string promotes the 8-bit port to an int and prints digits, not a character. The
    // longest path, for port 255, takes 13 bytes with its NUL and fits the 32-byte field.
    CopyText(record.DevicePath, "\\\\.\\Scsi" + std::to_string(binding.address.PortNumber) + ":");
    records.push_back(record);
  }
  return HandOutByCount(records, count, devices);
}

SERVICE_EXPORT uint32_t IscsiSetInitiatorNodeName(const char* name) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  // Null and empty names skip the syntax check and go on to SetNodeName. The null test has to come
  // first, because the next one reads name[0].
  if (name != nullptr && name[0] != '\0' && !IsIscsiName(name)) return os::kErrorInvalidName;
  return Service().SetNodeName(name);
}

SERVICE_EXPORT uint32_t IscsiGetInitiatorNodeName(char* name) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  if (name == nullptr) return os::kErrorInvalidParameter;
  // The call has no size argument, so the caller's buffer must hold kNameSize (224) bytes.
  CopyText(name, kNameSize, Service().NodeName());
  return os::kErrorSuccess;
}

SERVICE_EXPORT uint32_t IscsiReportTargets(uint8_t force_update, uint32_t* buffer_size, char* buffer) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  // The list is built anew on each call. A caller that first asks for the size and then for the
  // texts should set force_update only on the first call to avoid a second refresh, and must be
  // ready for kErrorInsufficientBuffer again if the list grew in between.
  return HandOutTexts(Service().Targets(force_update != 0), buffer_size, buffer);
}

SERVICE_EXPORT uint32_t IscsiAddStaticTarget(const char* target_name, const char* alias, uint8_t persist,
                                             const TargetPortal* portal) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  const auto chosen = PortalOf(portal);
  // Both checks must pass before the next line, which builds a string from target_name and
  // dereferences `chosen`.
  if (!IsIscsiName(target_name) || !chosen) return os::kErrorInvalidParameter;
  return Service().AddStaticTarget(StaticTarget{target_name, TextOr(alias), *chosen}, persist != 0);
}

// The initiator instance and port are accepted for the signature's sake and not used; the portal
// alone selects what is refreshed.
SERVICE_EXPORT uint32_t IscsiRefreshSendTargetPortal(const char*, uint32_t, const TargetPortal* portal) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  const auto chosen = PortalOf(portal);
  // Only a portal that was given and is malformed is refused. Were it let through, the empty
  // `chosen` would be taken for a request to refresh every portal.
  if (portal != nullptr && !chosen) return os::kErrorInvalidParameter;
  return Service().RefreshSendTargetPortal(chosen);
}

SERVICE_EXPORT uint32_t IscsiSetInitiatorChapSharedSecret(uint32_t length, const uint8_t* secret) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  // Tested before the pointer, so clearing the secret works with a null `secret`.
  if (length == 0) return Service().SetMutualSecret(std::nullopt);
  if (secret == nullptr) return os::kErrorInvalidParameter;
  // Built from the explicit length, so the secret needs no terminator and may contain NUL bytes.
  return Service().SetMutualSecret(std::string(reinterpret_cast<const char*>(secret), length));
}

SERVICE_EXPORT uint32_t IscsiReportPersistentLogins(uint32_t* count, PersistentLoginInfo* logins,
                                                    uint32_t* buffer_size) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  std::vector<PersistentLoginInfo> records;
  for (const LoginRecipe& login : Service().PersistentLogins()) records.push_back(RecordOf(login));
  // The room comes from buffer_size, in bytes; whatever the caller left in `count` is overwritten
  // and not read as a limit. The parameter order also differs from IscsiGetSessionList, where the
  // size comes first.
  return HandOutBySize(records, buffer_size, count, logins);
}

// The unnamed initiator instance and port play no part in the match: a login is chosen by target
// name and, when given, portal.
SERVICE_EXPORT uint32_t IscsiRemovePersistentTarget(const char*, uint32_t, const char* target_name,
                                                    const TargetPortal* portal) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  if (!IsIscsiName(target_name)) return os::kErrorInvalidParameter;
  const auto chosen = PortalOf(portal);
  // Without this test a malformed portal would reach the service as an empty one, which means any
  // portal, and could remove logins the caller did not name.
  if (portal != nullptr && !chosen) return os::kErrorInvalidParameter;
  return Service().RemovePersistentTarget(target_name, chosen);
}

SERVICE_EXPORT uint32_t IscsiGetTargetInformation(const char* target_name, const char*, uint32_t info_class,
                                                  uint32_t* buffer_size, void* buffer) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  if (!IsIscsiName(target_name)) return os::kErrorInvalidParameter;
  std::string alias;
  std::vector<std::pair<Portal, std::string>> portals;
  // Looked up before the class is examined, so an unknown target answers kErrorNotFound even when
  // info_class is unsupported too.
  if (!Service().TargetFacts(target_name, &alias, &portals)) return os::kErrorNotFound;
  switch (info_class) {
    case kTargetAlias: {
      if (buffer_size == nullptr) return os::kErrorInvalidParameter;
      // Same order as in the HandOut helpers: read the room, store the need, then compare. The
      // size includes the NUL, so the alias "disk" needs 5 bytes and an empty alias still needs 1.
      const uint32_t room = *buffer_size;
      *buffer_size = uint32_t(alias.size() + 1);
      if (room < alias.size() + 1 || buffer == nullptr) return os::kErrorInsufficientBuffer;
      std::memcpy(buffer, alias.c_str(), alias.size() + 1);
      return os::kErrorSuccess;
    }
    case kTargetDiscovery: {
      std::vector<std::string> mechanisms;
      for (const auto& [portal, mechanism] : portals) {
        // Several portals can share one mechanism, for example two found by the same discovery.
        // Each mechanism is listed once, in the order first met.
        if (std::find(mechanisms.begin(), mechanisms.end(), mechanism) == mechanisms.end()) mechanisms.push_back(mechanism);
      }
      return HandOutTexts(mechanisms, buffer_size, static_cast<char*>(buffer));
    }
    case kTargetPortals: {
      std::vector<TargetPortal> records;
      for (const auto& [portal, mechanism] : portals) records.push_back(RecordOf(portal));
      // This call has no count output, so the caller divides the returned size by
      // sizeof(TargetPortal): 1028 bytes are two portals. The buffer must be aligned for that
      // type.
      return HandOutBySize(records, buffer_size, nullptr, static_cast<TargetPortal*>(buffer));
    }
    default:
      return os::kErrorNotSupported;
  }
}

SERVICE_EXPORT uint32_t IscsiOpenScsiPort(uint32_t port_number, ScsiPort** port) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  if (port == nullptr) return os::kErrorInvalidParameter;
  // The range is tested before the number is narrowed to 8 bits; otherwise 256 would become 0 and
  // open another port's device.
  const auto binding = port_number <= 0xFF ? Service().Port(uint8_t(port_number)) : std::nullopt;
  if (!binding) return os::kErrorFileNotFound;
  *port = Ports().Register(std::make_shared<OpenPort>(OpenPort{*binding}));
  return os::kErrorSuccess;
}

namespace {

// The session behind an open port for a pass-through request that the port's address and the
// request's own sizes admit: 0 with the session, else the refusal.
uint32_t SessionFor(ScsiPort* port, void* request, uint32_t input_size, uint32_t output_size,
                    std::shared_ptr<ServiceSession>* session) {
  if (const uint32_t gate = Service().Gate(); gate != os::kErrorSuccess) return gate;
  const auto open = Ports().Find(port);
  if (!open) return os::kErrorInvalidHandle;
  auto* pass_through = static_cast<initiator::ScsiPassThroughRequest*>(request);
  // The order matters: the pointer and both sizes are tested before Length is read, since only
  // then is a whole header known to be there. CheckRequest is given output_size as the room of the
  // request. The path and target must equal those of the opened address; Lun is not compared here.
  if (pass_through == nullptr || input_size < initiator::kPassThroughHeaderLength ||
      output_size < initiator::kPassThroughHeaderLength ||
      pass_through->Length != initiator::kPassThroughHeaderLength ||
      initiator::CheckRequest(*pass_through, output_size) != os::kErrorSuccess ||
      pass_through->PathId != open->binding.address.PathId || pass_through->TargetId != open->binding.address.TargetId) {
    return os::kErrorInvalidParameter;
  }
  *session = open->binding.session.lock();
  // The lock fails once the session object is gone, so a handle that is still registered can
  // answer kErrorDeviceNotConnected. On success the caller's shared pointer keeps the session
  // alive while it is used.
  return *session ? os::kErrorSuccess : os::kErrorDeviceNotConnected;
}

}  // namespace

SERVICE_EXPORT uint32_t IscsiScsiPassThrough(ScsiPort* port, void* request, uint32_t input_size,
                                             uint32_t output_size, uint32_t* returned_size) {
  std::shared_ptr<ServiceSession> session;
  if (const uint32_t refused = SessionFor(port, request, input_size, output_size, &session);
      refused != os::kErrorSuccess) {
    return refused;
  }
  auto* pass_through = static_cast<initiator::ScsiPassThroughRequest*>(request);
  const uint32_t result = session->PassThrough(pass_through, output_size);
  // Reports the full output_size on success, not the bytes the device moved; those are in the
  // request's own transfer length. When SessionFor refuses, *returned_size is left as it was.
  if (returned_size != nullptr) *returned_size = result == os::kErrorSuccess ? output_size : 0;
  return result;
}

SERVICE_EXPORT uint32_t IscsiScsiPassThroughAsync(ScsiPort* port, void* request, uint32_t input_size,
                                                  uint32_t output_size, PassThroughCompletion completion,
                                                  void* context) {
  // Checked ahead of the gate and the handle, so a null completion gives kErrorInvalidParameter
  // whatever the service's state.
  if (completion == nullptr) return os::kErrorInvalidParameter;
  std::shared_ptr<ServiceSession> session;
  // A refusal returns before the completion is handed on, so it cannot be called for a request
  // turned down here.
  if (const uint32_t refused = SessionFor(port, request, input_size, output_size, &session);
      refused != os::kErrorSuccess) {
    return refused;
  }
  return session->PassThroughAsync(static_cast<initiator::ScsiPassThroughRequest*>(request), output_size,
                                   completion, context);
}

SERVICE_EXPORT uint32_t IscsiCloseScsiPort(ScsiPort* port) {
  // There is no gate, so handles can be closed while the service refuses other calls. Closing does
  // not end a pass-through already under way, which holds its own reference to the session.
  // Closing a handle that is no longer registered answers kErrorInvalidHandle.
  return Ports().Unregister(port) ? uint32_t(os::kErrorSuccess) : uint32_t(os::kErrorInvalidHandle);
}

// The entry points keep the types their users bind them with.
static_assert(std::is_same_v<decltype(&IscsiServiceStart), ServiceStartFunction>);
// C symbols carry no type information, so a changed signature would still be found by name and
// then called with the wrong arguments. These checks turn that into a build error.
static_assert(std::is_same_v<decltype(&IscsiServiceStop), ServiceStopFunction>);
static_assert(std::is_same_v<decltype(&IscsiServiceWaitForLogins), ServiceWaitForLoginsFunction>);
static_assert(std::is_same_v<decltype(&IscsiServiceSetTestHooks), ServiceSetTestHooksFunction>);
static_assert(std::is_same_v<decltype(&IscsiServiceSetRetryLimit), ServiceSetRetryLimitFunction>);
static_assert(std::is_same_v<decltype(&IscsiServiceSetNextIsidQualifier), ServiceSetNextIsidQualifierFunction>);
static_assert(std::is_same_v<decltype(&IscsiGetSessionList), GetSessionListFunction>);
// Only types are compared. The names used for lookup are string constants in initiator_api.h, so a
// renamed entry point needs its constant changed too, and no assertion here will notice if it is
// not.
static_assert(std::is_same_v<decltype(&IscsiLoginTarget), LoginTargetFunction>);
static_assert(std::is_same_v<decltype(&IscsiLogoutTarget), LogoutTargetFunction>);
static_assert(std::is_same_v<decltype(&IscsiAddSendTargetPortal), AddSendTargetPortalFunction>);
static_assert(std::is_same_v<decltype(&IscsiReportSendTargetPortals), ReportSendTargetPortalsFunction>);
static_assert(std::is_same_v<decltype(&IscsiGetDevicesForSession), GetDevicesForSessionFunction>);
static_assert(std::is_same_v<decltype(&IscsiSetInitiatorNodeName), SetInitiatorNodeNameFunction>);
static_assert(std::is_same_v<decltype(&IscsiGetInitiatorNodeName), GetInitiatorNodeNameFunction>);
static_assert(std::is_same_v<decltype(&IscsiReportTargets), ReportTargetsFunction>);
static_assert(std::is_same_v<decltype(&IscsiAddStaticTarget), AddStaticTargetFunction>);
static_assert(std::is_same_v<decltype(&IscsiRefreshSendTargetPortal), RefreshSendTargetPortalFunction>);
static_assert(std::is_same_v<decltype(&IscsiSetInitiatorChapSharedSecret), SetInitiatorChapSharedSecretFunction>);
static_assert(std::is_same_v<decltype(&IscsiReportPersistentLogins), ReportPersistentLoginsFunction>);
static_assert(std::is_same_v<decltype(&IscsiRemovePersistentTarget), RemovePersistentTargetFunction>);
static_assert(std::is_same_v<decltype(&IscsiGetTargetInformation), GetTargetInformationFunction>);
static_assert(std::is_same_v<decltype(&IscsiOpenScsiPort), OpenScsiPortFunction>);
// Neighbouring parameters of one type are not told apart: swapping input_size and output_size
// would still pass. A new entry point needs an assertion of its own in this list.
static_assert(std::is_same_v<decltype(&IscsiScsiPassThrough), ScsiPassThroughFunction>);
static_assert(std::is_same_v<decltype(&IscsiScsiPassThroughAsync), ScsiPassThroughAsyncFunction>);
static_assert(std::is_same_v<decltype(&IscsiCloseScsiPort), CloseScsiPortFunction>);
