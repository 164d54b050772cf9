// The process-wide core of the kind-2 transport: the binding of the initiator service's entry
// points, the check that the service runs, the session listing and the portal check, and the
// login options every mount fills.
#include <strings.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "mirror_plugin/link/transport/os_initiator_api.h"
#include "mirror_plugin/link/transport/os_initiator_transport.h"
#include "mirror_plugin/link/transport/record_fields.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/error.h"
#include "platform/os/folders.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

struct OsBinding {
  os::DynamicLibrary module;
  OsInitiatorApi api;
  std::atomic<bool> bound{false};
};

OsBinding& TheOsBinding() {
  static auto* binding = new OsBinding;  // lives as long as the process
  return *binding;
}

struct PrefixSetting {
  std::mutex lock;
  std::string prefix = kDefaultInitiatorIqnPrefix;
};

PrefixSetting& ThePrefix() {
  static PrefixSetting setting;
  return setting;
}

// Binds one entry point; a missing one logs its line with the loader's code.
template <typename Function>
bool BindEntry(os::DynamicLibrary& module, Function& function, const char* entry,
               const char* missing_line) {
  function = module.FunctionNamed<Function>(entry);
  if (function != nullptr) return true;
  LogAlways(missing_line, "CMSInitiatorISCSITransport::InitializeMSInitiatorCore",
            static_cast<int>(os::kErrorProcNotFound));
  return false;
}

bool BindTable(os::DynamicLibrary& module, OsInitiatorApi& api) {
  return BindEntry(module, api.GetSessionList, svc::kGetSessionList,
                   "%s: EXITing with failure, GetProcAddress() failed for GetIScsiSessionListA() "
                   "function, error code %d") &&
         BindEntry(module, api.LoginTarget, svc::kLoginTarget,
                   "%s: EXITing with failure,  GetProcAddress() failed for LoginIScsiTargetA() "
                   "function, error code %d") &&
         BindEntry(module, api.LogoutTarget, svc::kLogoutTarget,
                   "%s: EXITing with failure, GetProcAddress() failed for LogoutIScsiTarget() "
                   "function, error code %d") &&
         BindEntry(module, api.AddSendTargetPortal, svc::kAddSendTargetPortal,
                   "%s: EXITing with failure, GetProcAddress() failed for "
                   "AddIScsiSendTargetPortalA() function, error code %d") &&
         BindEntry(module, api.ReportSendTargetPortals, svc::kReportSendTargetPortals,
                   "%s: EXITing with failure, invalid pointer of imported "
                   "ReportIScsiSendTargetPortalsExA() function, error code %d") &&
         BindEntry(module, api.GetDevicesForSession, svc::kGetDevicesForSession,
                   "%s: EXITing with failure, GetProcAddress() failed for "
                   "GetDevicesForIScsiSessionA() function, error code %d") &&
         BindEntry(module, api.SetInitiatorNodeName, svc::kSetInitiatorNodeName,
                   "%s: EXITing with failure, GetProcAddress() failed for "
                   "SetIScsiInitiatorNodeNameA() function, error code %d") &&
         BindEntry(module, api.GetInitiatorNodeName, svc::kGetInitiatorNodeName,
                   "%s: EXITing with failure, GetProcAddress() failed for "
                   "GetIScsiInitiatorNodeNameA() function, error code %d") &&
         BindEntry(module, api.ReportTargets, svc::kReportTargets,
                   "%s: EXITing with failure, GetProcAddress() failed for ReportIScsiTargetsA() "
                   "function, error code %d") &&
         BindEntry(module, api.AddStaticTarget, svc::kAddStaticTarget,
                   "%s: EXITing with failure, GetProcAddress() failed for AddIScsiStaticTargetA() "
                   "function, error code %d") &&
         BindEntry(module, api.RefreshSendTargetPortal, svc::kRefreshSendTargetPortal,
                   "%s: EXITing with failure, GetProcAddress() failed for "
                   "RefreshIScsiSendTargetPortalA() function, error code %d") &&
         BindEntry(module, api.SetInitiatorChapSharedSecret, svc::kSetInitiatorChapSharedSecret,
                   "%s: EXITing with failure, GetProcAddress() failed for "
                   "SetIScsiInitiatorCHAPSharedSecret() function, error code %d") &&
         BindEntry(module, api.ReportPersistentLogins, svc::kReportPersistentLogins,
                   "%s: EXITing with failure, invalid pointer of imported "
                   "ReportIScsiPersistentLoginsA() function, error code %d") &&
         BindEntry(module, api.RemovePersistentTarget, svc::kRemovePersistentTarget,
                   "%s: EXITing with failure, invalid pointer of imported "
                   "RemoveIScsiPersistentTargetA() function, error code %d") &&
         BindEntry(module, api.GetTargetInformation, svc::kGetTargetInformation,
                   "%s: EXITing with failure, invalid pointer of imported "
                   "GetIScsiTargetInformationA() function, error code %d") &&
         BindEntry(module, api.OpenScsiPort, svc::kOpenScsiPort,
                   "%s: EXITing with failure, GetProcAddress() failed for the device open "
                   "function, error code %d") &&
         BindEntry(module, api.ScsiPassThrough, svc::kScsiPassThrough,
                   "%s: EXITing with failure, GetProcAddress() failed for the pass-through "
                   "function, error code %d") &&
         BindEntry(module, api.ScsiPassThroughAsync, svc::kScsiPassThroughAsync,
                   "%s: EXITing with failure, GetProcAddress() failed for the overlapped "
                   "pass-through function, error code %d") &&
         BindEntry(module, api.CloseScsiPort, svc::kCloseScsiPort,
                   "%s: EXITing with failure, GetProcAddress() failed for the device close "
                   "function, error code %d");
}

template <size_t N>
void PutText(char (&field)[N], const char* text) {
  CopyField(field, text, N);
}

}  // namespace

const OsInitiatorApi& OsApi() { return TheOsBinding().api; }

bool IsOsApiBound() { return TheOsBinding().bound; }

CountingCriticalSection& OsCoreLock() {
  static auto* lock = new CountingCriticalSection;
  return *lock;
}

CountingCriticalSection& OsMountLock() {
  static auto* lock = new CountingCriticalSection;
  return *lock;
}

void SetInitiatorIqnPrefix(const std::string& prefix) {
  PrefixSetting& setting = ThePrefix();
  std::lock_guard<std::mutex> hold(setting.lock);
  setting.prefix = prefix;
}

std::string InitiatorIqnPrefix() {
  PrefixSetting& setting = ThePrefix();
  std::lock_guard<std::mutex> hold(setting.lock);
  return setting.prefix;
}

uint32_t CMSInitiatorISCSITransport::InitializeMSInitiatorCore() {
  static const char kName[] = "CMSInitiatorISCSITransport::InitializeMSInitiatorCore";
  FunctionTracer trace(kName);
  CountingCriticalSectionGuard hold(&OsCoreLock());
  OsBinding& binding = TheOsBinding();
  if (binding.bound) {
    LogDetail("%s: iscsidsc.dll already loaded!", kName);
    return os::kErrorSuccess;
  }
  if (binding.module.IsOpen()) {
    binding.bound = true;  // bound before, and kept mapped since
    return os::kErrorSuccess;
  }
  const std::string path = os::ExecutableFolder() + "/../lib/" + svc::kLibraryFile;
  const os::ErrorCode opened = binding.module.Open(path);
  if (opened != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, LoadLibrary(\"%s\") failed, error code %d (%s)", kName,
              path.c_str(), static_cast<int>(opened), binding.module.error_text().c_str());
    return opened;
  }
  if (!BindTable(binding.module, binding.api)) {
    // Unbound, so that a later call tries again.
    binding.api = OsInitiatorApi{};
    binding.module.Close();
    return os::kErrorProcNotFound;
  }
  binding.bound = true;
  return os::kErrorSuccess;
}

uint32_t CMSInitiatorISCSITransport::DeinitializeMSInitiatorCore() {
  static const char kName[] = "CMSInitiatorISCSITransport::DeinitializeMSInitiatorCore";
  FunctionTracer trace(kName);
  CountingCriticalSectionGuard hold(&OsCoreLock());
  OsBinding& binding = TheOsBinding();
  if (!binding.bound) {
    LogAlways("%s: EXITing with failure(failed), invalid iscsidsc.dll module handle!", kName);
    return os::kErrorInvalidHandle;
  }
  // Unbound for every object: no mount, check or housekeeping starts any more. The module
  // stays mapped and its entries valid, since a mounted object's requests may still be on their
  // way through them on other threads.
  binding.bound = false;
  return os::kErrorSuccess;
}

bool CMSInitiatorISCSITransport::IsMSInitiatorCoreInitialized(os::Event* interrupt) {
  static const char kName[] = "CMSInitiatorISCSITransport::IsMSInitiatorCoreInitialized";
  FunctionTracer trace(kName);
  CountingCriticalSectionGuard hold(&OsCoreLock());
  const OsInitiatorApi& api = OsApi();
  if (!IsOsApiBound()) return false;
  LogDetail("%s: Try to check is ms initiator service started...", kName);
  char node_name[svc::kNameSize] = {};
  uint32_t error = api.GetInitiatorNodeName(node_name);
  bool started = error == os::kErrorSuccess;
  for (uint32_t attempt = 1; !started && error == svc::kStatusServiceNotRunning; ++attempt) {
    LogAlways("%s: m_fpGetIScsiInitiatorNodeName(), returned ISDSC_SERVICE_NOT_RUNNING(0x%X)!",
              kName, error);
    if (attempt > kServiceCheckTries) break;
    LogAlways("%s: Waiting %d msec ...", kName, static_cast<int>(kInitiatorPauseMilliseconds));
    if (interrupt != nullptr) {
      if (os::WaitForOne(*interrupt, kInitiatorPauseMilliseconds) == os::kWaitObject0) break;
    } else {
      os::Sleep(kInitiatorPauseMilliseconds);
    }
    LogAlways("%s: Retry(#%d from %d) to get ms initiator name ....", kName,
              static_cast<int>(attempt), static_cast<int>(kServiceCheckTries));
    error = api.GetInitiatorNodeName(node_name);
    started = error == os::kErrorSuccess;
  }
  if (started) {
    LogDetail("%s: MS initiator service started.", kName);
  } else {
    if (error != svc::kStatusServiceNotRunning) {
      LogAlways("%s: EXITing with failure, m_fpGetIScsiInitiatorNodeName() failed, dwError = 0x%X!",
                kName, error);
    }
    LogAlways("%s: MS initiator service not started, m_fpGetIScsiInitiatorNodeName() failed, "
              "dwError = 0x%X!",
              kName, error);
  }
  LogDetail("%s: bIsInitialized = %s", kName, started ? "TRUE" : "FALSE");
  return started;
}

void CMSInitiatorISCSITransport::LogActiveSessions() {
  static const char kName[] = "CMSInitiatorISCSITransport::LogActiveSessions";
  LogDetail("%s: Get list of active ISCSI sessions...", kName);
  std::vector<svc::SessionInfo> sessions;
  uint32_t size = 0;
  uint32_t count = 0;
  const uint32_t result = ReadGrowingList(&sessions, &size, true, [&](uint32_t* s, auto* records) {
    return OsApi().GetSessionList(s, &count, records);
  });
  if (result != os::kErrorSuccess) {
    LogAlways("%s: m_fpGetIScsiSessionList() failed, buffer size = %u, count = %u, dwError = 0x%X!",
              kName, size, count, result);
    return;
  }
  if (sessions.empty()) {
    LogDetail("%s: Active sessions are not found.", kName);
    return;
  }
  for (size_t i = 0; i < sessions.size(); ++i) {
    LogDetail("%s: Sessions[%d]: InitiatorName = %s, TargetName = %s, ConnectionCount = %d", kName,
              static_cast<int>(i), Field(sessions[i].InitiatorName).c_str(),
              Field(sessions[i].TargetName).c_str(), static_cast<int>(sessions[i].ConnectionCount));
  }
}

bool CMSInitiatorISCSITransport::IsISCSITargetPortalExist(const svc::TargetPortal& portal) {
  static const char kName[] = "CMSInitiatorISCSITransport::IsISCSITargetPortalExist";
  FunctionTracer trace(kName);
  std::vector<svc::SendTargetPortalInfo> portals(1);
  uint32_t count = 1;
  uint32_t result = OsApi().ReportSendTargetPortals(&count, portals.data());
  if (result == os::kErrorInsufficientBuffer) {
    portals.assign(count, svc::SendTargetPortalInfo{});
    result = OsApi().ReportSendTargetPortals(&count, portals.data());
  }
  if (result != os::kErrorSuccess) {
    LogAlways("%s: m_fpReportIScsiSendTargetPortalsEx() failed, dwError = 0x%X!", kName, result);
    return false;
  }
  const std::string address = Field(portal.Address);
  for (uint32_t i = 0; i < count && i < portals.size(); ++i) {
    if (strcasecmp(Field(portals[i].Portal.Address).c_str(), address.c_str()) == 0 &&
        portals[i].Portal.Socket == portal.Socket) {
      return true;
    }
  }
  return false;
}

void FillDiscoveryOptions(const ConnParams& connection, LoginOptionSet* set) {
  svc::LoginOptions& options = set->options;
  options = svc::LoginOptions{};
  options.Version = 0;
  options.InformationSpecified = svc::kSpecifiedHeaderDigest | svc::kSpecifiedDataDigest |
                                 svc::kSpecifiedMaximumConnections |
                                 svc::kSpecifiedDefaultTime2Wait |
                                 svc::kSpecifiedDefaultTime2Retain | svc::kSpecifiedAuthType;
  options.LoginFlags = svc::kLoginFlagMultipathEnabled;
  options.AuthType = svc::kAuthNone;
  options.HeaderDigest = svc::kDigestNone;
  options.DataDigest = svc::kDigestNone;
  options.MaximumConnections = kPluginMaximumConnections;
  options.DefaultTime2Wait = 0;
  options.DefaultTime2Retain = 60;
  set->portal = svc::TargetPortal{};
  PutText(set->portal.Address, Field(connection.szIPAddress).c_str());
  set->portal.Socket = connection.usPort;
}

void FillLoginOptions(const ConnParams& connection, const CHAPAuthParams& chap,
                      LoginOptionSet* set) {
  svc::LoginOptions& options = set->options;
  set->initiator_name = Field(connection.szInitiatorName);
  if (!set->initiator_name.empty()) {
    options.InformationSpecified |= svc::kSpecifiedInitiatorName;
    options.InitiatorName = set->initiator_name.c_str();
  }
  if (chap.ChapAuthType != kChapOneWay && chap.ChapAuthType != kChapMutual) return;
  set->username = Field(chap.szChapLogin);
  set->password = Field(chap.szChapPassword);
  options.InformationSpecified |= svc::kSpecifiedUsername | svc::kSpecifiedPassword;
  options.AuthType = chap.ChapAuthType == kChapOneWay ? svc::kAuthChap : svc::kAuthMutualChap;
  options.Username = set->username.c_str();
  options.UsernameLength = static_cast<uint32_t>(set->username.size());
  options.Password = set->password.c_str();
  options.PasswordLength = static_cast<uint32_t>(set->password.size());
  if (chap.ChapAuthType == kChapMutual) {
    set->mutual_secret = Field(chap.szMChapInitiatorSecret);
    options.InformationSpecified |= svc::kSpecifiedMutualChapSecret;
    options.MutualChapSecret = set->mutual_secret.c_str();
    options.MutualChapSecretLength = static_cast<uint32_t>(set->mutual_secret.size());
  }
}

void LogLoginOptions(const char* name, const char* purpose, const LoginOptionSet& set) {
  const svc::LoginOptions& o = set.options;
  const std::string user = o.Username != nullptr ? std::string(o.Username, o.UsernameLength) : "";
  LogDetail("%s: IScsiLoginOptions %s: Version = %u, InformationSpecified = 0x%X, LoginFlags = 0x%X, "
            "AuthType = %u, HeaderDigest = %u, DataDigest = %u, MaximumConnections = %u, "
            "DefaultTime2Wait = %u, DefaultTime2Retain = %u, Username = %s, UsernameLength = %u, "
            "PasswordLength = %u, InitiatorName = %s",
            name, purpose, o.Version, o.InformationSpecified, o.LoginFlags, o.AuthType,
            o.HeaderDigest, o.DataDigest, o.MaximumConnections, o.DefaultTime2Wait,
            o.DefaultTime2Retain, user.c_str(), o.UsernameLength, o.PasswordLength,
            o.InitiatorName != nullptr ? o.InitiatorName : "");
  LogDetail("%s: IScsiTargetPortal: SymbolicName = %s, Address = %s, Socket = %d", name,
            Field(set.portal.SymbolicName).c_str(), Field(set.portal.Address).c_str(),
            static_cast<int>(set.portal.Socket));
}

}  // namespace duplane
