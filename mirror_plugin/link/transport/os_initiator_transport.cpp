#include "mirror_plugin/link/transport/os_initiator_transport.h"

#include <inttypes.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "mirror_plugin/link/transport/os_initiator_api.h"
#include "mirror_plugin/link/transport/record_fields.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

constexpr char kMountName[] = "CMSInitiatorISCSITransport::MountTarget";

bool IsZero(const svc::UniqueId& id) { return id.AdapterUnique == 0 && id.AdapterSpecific == 0; }

// Adds the send-target portal, trying once more after a failure unless `interrupted` (1223).
uint32_t AddSendPortal(const LoginOptionSet& discovery, const os::Event& interrupted) {
  LogDetail("%s: Add iScsi send portal...", kMountName);
  uint32_t result = os::kErrorSuccess;
  for (int attempt = 0; attempt < 2; ++attempt) {
    result = OsApi().AddSendTargetPortal(nullptr, svc::kAllInitiatorPorts, &discovery.options, 0,
                                         &discovery.portal);
    if (result == os::kErrorSuccess) break;
    LogAlways("%s: EXITing with failure, m_fpAddIScsiSendTargetPortal() failed, dwError = 0x%X!",
              kMountName, result);
    if (interrupted.IsSet()) return os::kErrorCancelled;
    if (attempt == 0) LogAlways("%s: Retry to add iScsi send portal...", kMountName);
  }
  return result;
}

}  // namespace

CMSInitiatorISCSITransport::CMSInitiatorISCSITransport()
    : CISCSITransport(0),
      senders_([this](ScsiPassThroughRequest* request) { return SendCDB2Target(request); },
               kAsyncRequestSenders) {}

CMSInitiatorISCSITransport::~CMSInitiatorISCSITransport() {
  // A mounted target is unmounted by the device's Deinitialize before the transport goes.
  FunctionTracer trace("CMSInitiatorISCSITransport::~CMSInitiatorISCSITransport");
  senders_.Stop();
}

uint32_t CMSInitiatorISCSITransport::CoreInitialization() {
  FunctionTracer trace("CMSInitiatorISCSITransport::CoreInitialization");
  return InitializeMSInitiatorCore();
}

uint32_t CMSInitiatorISCSITransport::CoreDeinitialization() {
  FunctionTracer trace("CMSInitiatorISCSITransport::CoreDeinitialization");
  return DeinitializeMSInitiatorCore();
}

bool CMSInitiatorISCSITransport::IsCoreInitialized() { return IsMSInitiatorCoreInitialized(); }

uint32_t CMSInitiatorISCSITransport::MountTarget(const ConnParams& connection,
                                                 const CHAPAuthParams& chap) {
  FunctionTracer trace(kMountName);
  // This object's mounts one at a time.
  std::lock_guard<std::mutex> mounting(mount_lock_);
  uint32_t result;
  {
    // The discoveries and logins of the process one at a time (run side by side, nodes re-added
    // after a freeze came in step no more); the search for the session's disk after them, which
    // waits up to 30 s for a disk the platform shows late, is left out: held here, one
    // partner's missing disk kept every other link of the node from logging in meanwhile.
    CountingCriticalSectionGuard hold(&OsMountLock());
    result = LogIn(connection, chap);
  }
  if (result == os::kErrorSuccess) result = FindSessionDevice();
  if (result != os::kErrorSuccess) {
    // Whatever failed, the object is left not mounted: a session of its own is logged out.
    if (IsTargetMounted()) UnmountTarget();
    ForgetMount();
    return result;
  }
  LogDetail("%s: EXITing with success", kMountName);
  return os::kErrorSuccess;
}

uint32_t CMSInitiatorISCSITransport::LogIn(const ConnParams& connection,
                                           const CHAPAuthParams& chap) {
  if (MountsInterrupted()) return os::kErrorCancelled;
  if (!IsMSInitiatorCoreInitialized(&mount_interrupt())) {
    if (MountsInterrupted()) return os::kErrorCancelled;
    LogAlways("%s: EXITing with failure(failed), core is not initialized! Call InitializeCore() "
              "method before calling this method.",
              kMountName);
    return os::kErrorGenFailure;
  }
  if (IsTargetMounted()) {
    LogAlways("%s: EXITing with failure, target already mounted!", kMountName);
    return os::kErrorGenFailure;
  }
  const std::string address = Field(connection.szIPAddress);
  if (address.empty()) {
    LogAlways("%s: EXITing with failure, IP address('%s') is invalid or not set!", kMountName,
              address.c_str());
    return os::kErrorInvalidAddress;
  }
  if (address.size() > kPortalAddressLimit) {
    LogAlways("%s: EXITing with failure, IP address('%.32s...') is longer than %zu characters!",
              kMountName, address.c_str(), kPortalAddressLimit);
    return os::kErrorInvalidParameter;
  }
  LogActiveSessions();
  const std::string target = Field(connection.szTargetName);
  LogDetail("%s: Try to mount target ('%s')(ip %s) through ms initiator ('%s')", kMountName,
            target.c_str(), address.c_str(), Field(connection.szInitiatorName).c_str());

  LoginOptionSet login;
  FillDiscoveryOptions(connection, &login);
  LogLoginOptions(kMountName, "for discovery", login);
  // A portal the service does not know yet is added (which discovers its targets); one it
  // knows is refreshed, so that the login finds the target behind it.
  // Each call to the service below may wait its own time limit at a partner that hangs; a
  // stopping channel ends the mount before the next one.
  if (!IsISCSITargetPortalExist(login.portal)) {
    const uint32_t added = AddSendPortal(login, mount_interrupt());
    if (added != os::kErrorSuccess) return added;
  }
  if (MountsInterrupted()) return os::kErrorCancelled;
  LogDetail("%s: Refreshing iscsi send portal...", kMountName);
  const uint32_t refreshed =
      OsApi().RefreshSendTargetPortal(nullptr, svc::kAllInitiatorPorts, &login.portal);
  if (refreshed != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, m_fpRefreshIScsiSendTargetPortal() failed, dwError = "
              "0x%X!",
              kMountName, refreshed);
  } else {
    LogDetail("%s: REFRESH iscsi send portal complete successfully.", kMountName);
  }

  if (MountsInterrupted()) return os::kErrorCancelled;
  FillLoginOptions(connection, chap, &login);
  LogLoginOptions(kMountName, "for mount", login);
  svc::UniqueId session{}, connection_id{};
  const uint32_t logged_in = OsApi().LoginTarget(
      target.c_str(), 0, nullptr, svc::kAllInitiatorPorts, &login.portal, 0, nullptr,
      &login.options, 0, nullptr, 0, &session, &connection_id);
  if (logged_in != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, m_fpLoginIScsiTarget() failed, dwError = 0x%X!",
              kMountName, logged_in);
    SetSession({}, {});
    return logged_in;
  }
  SetSession(session, connection_id);
  LogDetail("m_fpLoginIScsiTarget(%s) LOGIN complete successfully.", target.c_str());
  LogDetail("%s: UniqueSessionId = 0x%" PRIX64 ":0x%" PRIX64 ", UniqueConnectionId = 0x%" PRIX64
            ":0x%" PRIX64,
            kMountName, session_id_.AdapterUnique, session_id_.AdapterSpecific,
            connection_id_.AdapterUnique, connection_id_.AdapterSpecific);
  return os::kErrorSuccess;
}

uint32_t CMSInitiatorISCSITransport::FindSessionDevice() {
  // Room for one device at first: a session with one LUN is found by the query that sees it.
  std::vector<svc::DeviceOnSession> devices(1);
  for (uint32_t attempt = 1;; ++attempt) {
    uint32_t count = static_cast<uint32_t>(devices.size());
    const uint32_t result = OsApi().GetDevicesForSession(&session_id_, &count, devices.data());
    if (result == os::kErrorSuccess && count > 0) {
      LogDetail("%s: m_fpGetDevicesForiSCSISession() report %d devices.", kMountName,
                static_cast<int>(count));
      for (uint32_t i = 0; i < count; ++i) {
        const svc::DeviceOnSession& device = devices[i];
        LogDetail("%s: Device[%u]: InitiatorName = %s, TargetName = %s, ScsiAddress = %u:%u:%u:%u, "
                  "DevicePath = %s",
                  kMountName, i, Field(device.InitiatorName).c_str(),
                  Field(device.TargetName).c_str(), device.Address.PortNumber,
                  device.Address.PathId, device.Address.TargetId, device.Address.Lun,
                  Field(device.DevicePath).c_str());
      }
      address_ = devices[0].Address;
      svc::ScsiPort* port = nullptr;
      const uint32_t opened = OsApi().OpenScsiPort(address_.PortNumber, &port);
      if (opened != os::kErrorSuccess) {
        LogAlways("%s: EXITing with failure, CreateFile(\\\\.\\Scsi%d:) failed, dwError = 0x%X!",
                  kMountName, static_cast<int>(address_.PortNumber), opened);
        return opened;
      }
      device_ = port;
      return os::kErrorSuccess;
    }
    if (result == os::kErrorSuccess) {
      LogAlways("%s: m_fpGetDevicesForiSCSISession() return success, but report ZERO device count!",
                kMountName);
    } else if (result == os::kErrorInsufficientBuffer) {
      LogDetail("%s: m_fpGetDevicesForiSCSISession() return ERROR_INSUFFICIENT_BUFFER, "
                "ulDeviceCount = %d.",
                kMountName, static_cast<int>(count));
      devices.assign(count, svc::DeviceOnSession{});
    } else {
      LogAlways("%s: m_fpGetDevicesForiSCSISession() failed, dwError = 0x%X!", kMountName, result);
    }
    LogDetail("%s: Getting device for iScsi session sleep %u ms ...", kMountName,
              kInitiatorPauseMilliseconds);
    if (os::WaitForOne(mount_interrupt(), kInitiatorPauseMilliseconds) == os::kWaitObject0) {
      return os::kErrorCancelled;
    }
    if (attempt >= kDeviceSearchTries) break;
    LogDetail("%s: Retry #%u to get device for iScsi session...", kMountName, attempt);
  }
  LogAlways("%s: EXITing with failure(failed), device info was not found!", kMountName);
  return os::kErrorNotFound;
}

void CMSInitiatorISCSITransport::ForgetMount() {
  CloseDevice(kMountName);
  address_ = {};
}

void CMSInitiatorISCSITransport::CloseDevice(const char* name) {
  svc::ScsiPort* port = device_.exchange(nullptr);
  if (port == nullptr) return;
  const uint32_t closed = OsApi().CloseScsiPort(port);
  if (closed != os::kErrorSuccess) {
    LogAlways("%s: CloseHandle() failed with error %d!", name, static_cast<int>(closed));
  }
}

uint32_t CMSInitiatorISCSITransport::UnmountTarget() {
  static const char kName[] = "CMSInitiatorISCSITransport::UnmountTarget";
  FunctionTracer trace(kName);
  if (!IsTargetMounted()) {
    LogDetail("%s: Target is already unmounted!", kName);
    return os::kErrorSuccess;
  }
  CloseDevice(kName);
  LogDetail("%s: Try to unmount iscsi target...", kName);
  const uint32_t result = OsApi().LogoutTarget(&session_id_);
  if (result == svc::kStatusInvalidSessionId) {
    LogAlways("%s: m_fpLogoutIScsiTarget() failed, return error ISDSC_INVALID_SESSION_ID. Session "
              "will be cleared and UnmountTargetDevice() complete with success!",
              kName);
  } else if (result != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure,m_fpLogoutIScsiTarget failed, dwError = 0x%X!", kName,
              result);
    return result;
  } else {
    LogDetail("%s: Target unmount successfully!", kName);
  }
  SetSession({}, {});
  address_ = {};
  return os::kErrorSuccess;
}

void CMSInitiatorISCSITransport::SetSession(const svc::UniqueId& session,
                                            const svc::UniqueId& connection) {
  std::lock_guard<std::mutex> hold(session_lock_);
  session_id_ = session;
  connection_id_ = connection;
}

void CMSInitiatorISCSITransport::AbortRequests() {
  svc::UniqueId session;
  {
    std::lock_guard<std::mutex> hold(session_lock_);
    session = session_id_;
  }
  if (IsZero(session)) return;
  // The unmount that follows finds the session gone, which it counts as logged out.
  const uint32_t result = OsApi().LogoutTarget(&session);
  LogDetail("%s: the session's requests were ended (logout 0x%X).",
            "CMSInitiatorISCSITransport::AbortRequests", result);
}

bool CMSInitiatorISCSITransport::ConnectionKnownLost() {
  svc::UniqueId session;
  {
    std::lock_guard<std::mutex> hold(session_lock_);
    session = session_id_;
  }
  if (IsZero(session)) return false;
  std::vector<svc::SessionInfo> sessions;
  uint32_t size = 0;
  uint32_t count = 0;
  if (ReadGrowingList(&sessions, &size, true, [&](uint32_t* s, auto* records) {
        return OsApi().GetSessionList(s, &count, records);
      }) != os::kErrorSuccess) {
    return false;
  }
  return std::any_of(sessions.begin(), sessions.end(), [&](const svc::SessionInfo& each) {
    return each.SessionId.AdapterUnique == session.AdapterUnique &&
           each.SessionId.AdapterSpecific == session.AdapterSpecific && each.ConnectionCount == 0;
  });
}

bool CMSInitiatorISCSITransport::IsTargetMounted() {
  static const char kName[] = "CMSInitiatorISCSITransport::IsTargetMounted";
  if (IsZero(session_id_)) {
    LogDetail("%s: Target is not mounted", kName);
    return false;
  }
  LogDetail("%s: Target already mounted (m_UniqueSessionId.AdapterUnique = 0x%" PRIX64
            ", m_UniqueSessionId.AdapterSpecific = 0x%" PRIX64 ")",
            kName, session_id_.AdapterUnique, session_id_.AdapterSpecific);
  return true;
}

namespace {

constexpr char kSendName[] = "CMSInitiatorISCSITransport::SendCDB2Target";
constexpr char kPassThroughFailed[] =
    "%s: EXITing with failure, DeviceIoControl( IOCTL_SCSI_PASS_THROUGH_DIRECT ) failed, ERROR = "
    "%u!";
constexpr uint8_t kScsiGood = 0;

}  // namespace

// An overlapped request on its way, until its completion has been handed on.
struct CMSInitiatorISCSITransport::Overlapped {
  CMSInitiatorISCSITransport* transport;
  ScsiPassThroughRequest* request;
  ScsiCompletionCallback completion;
  void* context;
  CompletionThread where;
};

uint32_t CMSInitiatorISCSITransport::SendCDB2Target(ScsiPassThroughRequest* request) {
  if (request == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kSendName);
    return os::kErrorInvalidParameter;
  }
  svc::ScsiPort* port = device_.load();
  if (port == nullptr) {
    LogAlways("%s: EXITing with failure(failed), target not mounted or device not opened "
              "(m_hDevice == INVALID_HANDLE_VALUE)!",
              kSendName);
    return os::kErrorInvalidHandle;
  }
  request->PathId = address_.PathId;
  request->TargetId = address_.TargetId;
  uint32_t returned = 0;
  const uint32_t result =
      OsApi().ScsiPassThrough(port, request, sizeof *request, sizeof *request, &returned);
  if (result != os::kErrorSuccess) LogFailure(failed_requests_, result, kPassThroughFailed, kSendName, result);
  return result;
}

uint32_t CMSInitiatorISCSITransport::SendCDB2TargetAsync(ScsiPassThroughRequest* request,
                                                         ScsiCompletionCallback completion,
                                                         void* context, CompletionThread where) {
  if (request == nullptr || completion == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!",
              "CMSInitiatorISCSITransport::SendCDB2TargetAsync");
    return os::kErrorInvalidParameter;
  }
  if (svc::ScsiPort* port = device_.load(); port != nullptr) {
    request->PathId = address_.PathId;
    request->TargetId = address_.TargetId;
    if (auto* flight = new (std::nothrow) Overlapped{this, request, completion, context, where}) {
      if (OsApi().ScsiPassThroughAsync(port, request, sizeof *request, sizeof *request,
                                       &OverlappedDone, flight) == os::kErrorSuccess) {
        return os::kErrorSuccess;
      }
      delete flight;
    }
  }
  // Sent as the synchronous call sends it: it waits for the session's next login, and says
  // what fails.
  return senders_.Submit(request, completion, context);
}

void CMSInitiatorISCSITransport::OverlappedDone(void* context, uint32_t result) {
  const std::unique_ptr<Overlapped> flight(static_cast<Overlapped*>(context));
  if (result != os::kErrorSuccess) {
    LogFailure(flight->transport->failed_requests_, result, kPassThroughFailed, kSendName, result);
  }
  // The caller's hold of the transport lasts until its completion has run, so the senders are
  // still there.
  if (flight->where == CompletionThread::kGoodOnLink && result == os::kErrorSuccess &&
      flight->request->ScsiStatus == kScsiGood) {
    flight->completion(flight->context, result);
    return;
  }
  flight->transport->senders_.Complete(flight->completion, flight->context, result);
}

}  // namespace duplane
