// The kind-2 transport's operations that need no object: the device core's persistent mounts
// with their session and persistence checks, the node name, and the start-up removal of the
// sessions and persistent logins an earlier run of the plug-in left in the initiator.
#include <inttypes.h>

#include <string>
#include <vector>

#include "mirror_plugin/link/transport/os_initiator_api.h"
#include "mirror_plugin/link/transport/os_initiator_transport.h"
#include "mirror_plugin/link/transport/record_fields.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

// Reads the persistent logins, growing the buffer for as long as the service asks for more.
uint32_t ReadPersistentLogins(std::vector<svc::PersistentLoginInfo>* logins) {
  uint32_t size = 0;
  uint32_t count = 0;
  return ReadGrowingList(logins, &size, false, [&](uint32_t* s, svc::PersistentLoginInfo* records) {
    return OsApi().ReportPersistentLogins(&count, records, s);
  });
}

void RemovePluginPersistentLogins(const char* name) {
  uint32_t size = 0;
  uint32_t count = 0;
  const uint32_t asked = OsApi().ReportPersistentLogins(&count, nullptr, &size);
  if (asked == os::kErrorSuccess) {
    LogDetail("%s: Call of m_fpReportIScsiPersistentLogins() for getting buffer size return "
              "ERROR_SUCCESS, possible list of persistent login targets is empty.",
              name);
    return;
  }
  if (asked != os::kErrorInsufficientBuffer) {
    LogAlways("%s: m_fpReportIScsiPersistentLogins() failed, error code %d(0x%X)", name,
              static_cast<int>(asked), asked);
    return;
  }
  std::vector<svc::PersistentLoginInfo> logins;
  if (size != 0) {
    const uint32_t read = ReadPersistentLogins(&logins);
    if (read != os::kErrorSuccess) {
      LogAlways("%s: m_fpReportIScsiPersistentLogins() failed, error code %d(0x%X)", name,
                static_cast<int>(read), read);
      return;
    }
  }
  if (logins.empty()) {
    LogDetail("%s: List of persistent login targets is empty.", name);
    return;
  }
  for (size_t i = 0; i < logins.size(); ++i) {
    const svc::PersistentLoginInfo& login = logins[i];
    const std::string target = Field(login.TargetName);
    const std::string instance = Field(login.InitiatorInstance);
    LogDetail("%s: Persistent login info[%d]: TargetName = %s, IsInformationalSession = %u, "
              "InitiatorInstance = %s, InitiatorPortNumber = %u",
              name, static_cast<int>(i), target.c_str(), login.IsInformationalSession,
              instance.c_str(), login.InitiatorPortNumber);
    if (login.MaximumConnections != kPluginMaximumConnections) continue;
    LogDetail("%s: Try to remove persistent login for target...", name);
    const uint32_t removed = OsApi().RemovePersistentTarget(
        instance.empty() ? nullptr : instance.c_str(), login.InitiatorPortNumber, target.c_str(),
        &login.Portal);
    if (removed == os::kErrorSuccess) {
      LogDetail("%s: Persistent login for target removed successfully!", name);
    } else {
      LogAlways("%s: EXITing with failure,m_fpRemoveIscsiPersistentTarget() failed, dwError = "
                "0x%X!",
                name, removed);
    }
  }
}

void LogOutPluginSessions(const char* name, const std::string& prefix) {
  std::vector<svc::SessionInfo> sessions;
  uint32_t size = 0;
  uint32_t count = 0;
  const uint32_t read = ReadGrowingList(&sessions, &size, true, [&](uint32_t* s, auto* records) {
    return OsApi().GetSessionList(s, &count, records);
  });
  if (read != os::kErrorSuccess) {
    LogAlways("%s: m_fpGetIScsiSessionList() failed, buffer size = %u, count = %u, dwError = 0x%X!",
              name, size, count, read);
    return;
  }
  if (sessions.empty()) {
    LogDetail("%s: Old sessions are not found.", name);
    return;
  }
  LogDetail("%s: Report old sessions:", name);
  for (size_t i = 0; i < sessions.size(); ++i) {
    const svc::SessionInfo& session = sessions[i];
    const std::string initiator = Field(session.InitiatorName);
    const std::string target = Field(session.TargetName);
    const uint8_t* isid = session.Isid;
    LogDetail("%s: Sessions[%d]: SessionId.AdapterUnique = 0x%" PRIX64
              ", SessionId.AdapterSpecific= 0x%" PRIX64
              ", InitiatorName = %s, TargetName = %s, TargetNodeName = %s, "
              "ISID = 0x%02X%02X%02X%02X%02X%02X, ConnectionCount = %d",
              name, static_cast<int>(i), session.SessionId.AdapterUnique,
              session.SessionId.AdapterSpecific, initiator.c_str(), target.c_str(),
              target.c_str(), isid[0], isid[1], isid[2], isid[3], isid[4], isid[5],
              static_cast<int>(session.ConnectionCount));
    if (prefix.empty() || initiator.find(prefix) == std::string::npos) continue;
    LogDetail("%s: Try to unmount target...", name);
    const uint32_t result = OsApi().LogoutTarget(&session.SessionId);
    if (result == svc::kStatusInvalidSessionId) {
      LogAlways("%s: m_fpLogoutIScsiTarget() failed, return error ISDSC_INVALID_SESSION_ID. "
                "Session will be cleared and UnmountDevice() complete with success!",
                name);
    } else if (result != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, m_fpLogoutIScsiTarget failed, dwError = 0x%X!", name,
                result);
    } else {
      LogDetail("%s: Target unmount successfully!", name);
    }
  }
}

}  // namespace

uint32_t CMSInitiatorISCSITransport::MountPersistentTarget(const ConnParams* connection,
                                                           const CHAPAuthParams* chap, bool mount,
                                                           bool persistent) {
  static const char kName[] = "CMSInitiatorISCSITransport::MountPersistentTarget";
  FunctionTracer trace(kName);
  CountingCriticalSectionGuard hold(&OsMountLock());
  if (connection == nullptr || chap == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kName);
    return os::kErrorInvalidParameter;
  }
  if (!IsMSInitiatorCoreInitialized()) {
    LogAlways("%s: EXITing with failure(failed), core is not initialized! Call InitializeCore() "
              "method before calling this method.",
              kName);
    return os::kErrorGenFailure;
  }
  const std::string address = Field(connection->szIPAddress);
  if (address.empty()) {
    LogAlways("%s: EXITing with failure, IP address('%s') is invalid or not set!", kName,
              address.c_str());
    return os::kErrorInvalidAddress;
  }
  if (address.size() > kPortalAddressLimit) {
    LogAlways("%s: EXITing with failure, IP address('%.32s...') is longer than %zu characters!",
              kName, address.c_str(), kPortalAddressLimit);
    return os::kErrorInvalidParameter;
  }
  LogActiveSessions();
  LoginOptionSet login;
  FillDiscoveryOptions(*connection, &login);
  LogLoginOptions(kName, "for discovery", login);
  LogDetail("%s: Add iScsi send portal...", kName);
  const uint32_t added = OsApi().AddSendTargetPortal(nullptr, svc::kAllInitiatorPorts,
                                                     &login.options, 0, &login.portal);
  if (added != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, m_fpAddIScsiSendTargetPortal() failed, dwError = 0x%X!",
              kName, added);
    return added;
  }
  LogDetail("%s: Refreshing iscsi send portal...", kName);
  const uint32_t refreshed =
      OsApi().RefreshSendTargetPortal(nullptr, svc::kAllInitiatorPorts, &login.portal);
  if (refreshed != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, m_fpRefreshIScsiSendTargetPortal() failed, dwError = "
              "0x%X!",
              kName, refreshed);
    return refreshed;
  }
  LogDetail("%s: REFRESH iscsi send portal complete successfully.", kName);
  FillLoginOptions(*connection, *chap, &login);
  login.options.MaximumConnections = kPersistentMountMaximumConnections;
  LogLoginOptions(kName, "for mount", login);
  const std::string target = Field(connection->szTargetName);
  if (mount) {
    svc::UniqueId session{};
    svc::UniqueId connection_id{};
    const uint32_t result =
        OsApi().LoginTarget(target.c_str(), 0, nullptr, svc::kAllInitiatorPorts, &login.portal, 0,
                            nullptr, &login.options, 0, nullptr, 0, &session, &connection_id);
    if (result != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, m_fpLoginIScsiTarget() failed, dwError = 0x%X!", kName,
                result);
      return result;
    }
    LogDetail("m_fpLoginIScsiTarget(%s) LOGIN complete successfully.", target.c_str());
  }
  if (persistent) {
    svc::UniqueId session{};
    svc::UniqueId connection_id{};
    const uint32_t result =
        OsApi().LoginTarget(target.c_str(), 0, nullptr, svc::kAllInitiatorPorts, &login.portal, 0,
                            nullptr, &login.options, 0, nullptr, 1, &session, &connection_id);
    if (result != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, m_fpLoginIScsiTarget(persistent) failed, dwError = "
                "0x%X!",
                kName, result);
      return result;
    }
    LogDetail("m_fpLoginIScsiTarget(%s) set as persistent successfully.", target.c_str());
  }
  return os::kErrorSuccess;
}

bool CMSInitiatorISCSITransport::IsTargetSessionExist(const char* target_name,
                                                      const char* initiator_name) {
  static const char kName[] = "CMSInitiatorISCSITransport::IsTargetSessionExist";
  FunctionTracer trace(kName);
  if (!IsMSInitiatorCoreInitialized()) return false;
  std::vector<svc::SessionInfo> sessions;
  uint32_t size = 0;
  uint32_t count = 0;
  const uint32_t read = ReadGrowingList(&sessions, &size, false, [&](uint32_t* s, auto* records) {
    return OsApi().GetSessionList(s, &count, records);
  });
  bool found = false;
  if (read != os::kErrorSuccess) {
    // A list that cannot be read is taken as holding the session: nothing is mounted twice.
    LogAlways("%s: EXITing with failure, m_fpGetIScsiSessionList() failed, error code %d!", kName,
              static_cast<int>(read));
    found = true;
  } else {
    const std::string target = target_name != nullptr ? target_name : "";
    const std::string initiator = initiator_name != nullptr ? initiator_name : "";
    for (const svc::SessionInfo& session : sessions) {
      found = found ||
              (Field(session.TargetName) == target && Field(session.InitiatorName) == initiator);
    }
  }
  LogDetail("%s: bResult = %u", kName, found ? 1u : 0u);
  return found;
}

bool CMSInitiatorISCSITransport::IsTargetPersistent(const char* target_name) {
  static const char kName[] = "CMSInitiatorISCSITransport::IsTargetPersistent";
  FunctionTracer trace(kName);
  if (!IsMSInitiatorCoreInitialized()) return false;
  std::vector<svc::PersistentLoginInfo> logins;
  const uint32_t read = ReadPersistentLogins(&logins);
  if (read != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, m_fpReportIscsiPersistentLogins() failed, error code %d!",
              kName, static_cast<int>(read));
    return true;
  }
  const std::string target = target_name != nullptr ? target_name : "";
  for (const svc::PersistentLoginInfo& login : logins) {
    if (Field(login.TargetName) == target) return true;
  }
  return false;
}

uint32_t CMSInitiatorISCSITransport::GetCurrentInitiatorName(std::string* name) {
  static const char kName[] = "CMSInitiatorISCSITransport::GetCurrentInitiatorName";
  FunctionTracer trace(kName);
  if (!IsMSInitiatorCoreInitialized()) return os::kErrorGenFailure;
  CountingCriticalSectionGuard hold(&OsMountLock());
  char buffer[svc::kNameSize] = {};
  const uint32_t result = OsApi().GetInitiatorNodeName(buffer);
  if (result != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, m_fpGetIScsiInitiatorNodeName() failed, dwError = 0x%X!",
              kName, result);
    return result;
  }
  *name = Field(buffer);
  return os::kErrorSuccess;
}

uint32_t CMSInitiatorISCSITransport::UnmountPersistentTarget(const char* target_name) {
  static const char kName[] = "CMSInitiatorISCSITransport::UnmountPersistentTarget";
  FunctionTracer trace(kName);
  if (target_name == nullptr || target_name[0] == '\0') return os::kErrorInvalidParameter;
  std::string node_name;
  if (const uint32_t named = GetCurrentInitiatorName(&node_name); named != os::kErrorSuccess) {
    return named;
  }
  CountingCriticalSectionGuard hold(&OsMountLock());
  uint32_t failure = os::kErrorSuccess;
  const uint32_t removed =
      OsApi().RemovePersistentTarget(nullptr, svc::kAllInitiatorPorts, target_name, nullptr);
  if (removed == os::kErrorSuccess) {
    LogDetail("%s: Persistent logins to the target %s removed.", kName, target_name);
  } else if (removed != os::kErrorNotFound) {
    LogAlways("%s: m_fpRemoveIscsiPersistentTarget(%s) failed, dwError = 0x%X!", kName,
              target_name, removed);
    failure = removed;
  }
  std::vector<svc::SessionInfo> sessions;
  uint32_t size = 0;
  uint32_t count = 0;
  const uint32_t read = ReadGrowingList(&sessions, &size, false, [&](uint32_t* s, auto* records) {
    return OsApi().GetSessionList(s, &count, records);
  });
  if (read != os::kErrorSuccess) {
    LogAlways("%s: m_fpGetIScsiSessionList() failed, error code %d!", kName,
              static_cast<int>(read));
    return failure != os::kErrorSuccess ? failure : read;
  }
  for (const svc::SessionInfo& session : sessions) {
    if (Field(session.TargetName) != target_name || Field(session.InitiatorName) != node_name) {
      continue;
    }
    const uint32_t result = OsApi().LogoutTarget(&session.SessionId);
    if (result == os::kErrorSuccess || result == svc::kStatusInvalidSessionId) {
      LogDetail("%s: Session to the target %s logged out.", kName, target_name);
    } else {
      LogAlways("%s: m_fpLogoutIScsiTarget(%s) failed, dwError = 0x%X!", kName, target_name,
                result);
      if (failure == os::kErrorSuccess) failure = result;
    }
  }
  return failure;
}

uint32_t CMSInitiatorISCSITransport::RemoveTargetsByInitatorNameSubset() {
  static const char kName[] = "CMSInitiatorISCSITransport::RemoveTargetsByInitatorNameSubset";
  FunctionTracer trace(kName);
  if (!IsOsApiBound()) return os::kErrorInvalidHandle;
  const std::string prefix = InitiatorIqnPrefix();
  LogDetail("%s: Check is exist old sessions with substring '%s' in initiator name...", kName,
            prefix.c_str());
  RemovePluginPersistentLogins(kName);
  LogOutPluginSessions(kName, prefix);
  return os::kErrorSuccess;
}

}  // namespace duplane
