#include "platform/iscsi/testing/initiator_service_library.h"

#include <cstring>

#include "platform/iscsi/testing/module_binding.h"

namespace initiator::testing {

os::ErrorCode InitiatorServiceLibrary::Load(const std::string& folder) {
  if (const os::ErrorCode opened = OpenModule(&library, folder, service::kLibraryFile); opened != os::kErrorSuccess) {
    return opened;
  }
  SymbolBinder bind(library);
  bind(Start, service::kServiceStart);
  bind(Stop, service::kServiceStop);
  bind(WaitForLogins, service::kServiceWaitForLogins);
  bind(SetTestHooks, service::kServiceSetTestHooks);
  bind(SetRetryLimit, service::kServiceSetRetryLimit);
  bind(SetNextIsidQualifier, service::kServiceSetNextIsidQualifier);
  bind(GetSessionList, service::kGetSessionList);
  bind(LoginTarget, service::kLoginTarget);
  bind(LogoutTarget, service::kLogoutTarget);
  bind(AddSendTargetPortal, service::kAddSendTargetPortal);
  bind(ReportSendTargetPortals, service::kReportSendTargetPortals);
  bind(GetDevicesForSession, service::kGetDevicesForSession);
  bind(SetInitiatorNodeName, service::kSetInitiatorNodeName);
  bind(GetInitiatorNodeName, service::kGetInitiatorNodeName);
  bind(ReportTargets, service::kReportTargets);
  bind(AddStaticTarget, service::kAddStaticTarget);
  bind(RefreshSendTargetPortal, service::kRefreshSendTargetPortal);
  bind(SetInitiatorChapSharedSecret, service::kSetInitiatorChapSharedSecret);
  bind(ReportPersistentLogins, service::kReportPersistentLogins);
  bind(RemovePersistentTarget, service::kRemovePersistentTarget);
  bind(GetTargetInformation, service::kGetTargetInformation);
  bind(OpenScsiPort, service::kOpenScsiPort);
  bind(ScsiPassThrough, service::kScsiPassThrough);
  bind(CloseScsiPort, service::kCloseScsiPort);
  return bind.result();
}

service::TargetPortal PortalRecord(const std::string& address, uint16_t port) {
  service::TargetPortal portal{};
  std::strncpy(portal.Address, address.c_str(), sizeof portal.Address - 1);
  portal.Socket = port;
  return portal;
}

}  // namespace initiator::testing
