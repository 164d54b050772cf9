// The initiator service loaded from the build tree's lib folder with its entry points bound by
// name, as its host and the partner transport bind them. For tests and benchmarks; one owner.
#pragma once

#include <string>

#include "platform/iscsi/initiator_service/initiator_api.h"
#include "platform/os/dynamic_library.h"

namespace initiator::testing {

struct InitiatorServiceLibrary {
  // Loads the service from `folder` ("": the lib folder beside the running program's folder)
  // and binds every entry point. kErrorSuccess, or the loader's code.
  os::ErrorCode Load(const std::string& folder = "");
  const std::string& error_text() const { return library.error_text(); }

  os::DynamicLibrary library;
  service::ServiceStartFunction Start = nullptr;
  service::ServiceStopFunction Stop = nullptr;
  service::ServiceWaitForLoginsFunction WaitForLogins = nullptr;
  service::ServiceSetTestHooksFunction SetTestHooks = nullptr;
  service::ServiceSetRetryLimitFunction SetRetryLimit = nullptr;
  service::ServiceSetNextIsidQualifierFunction SetNextIsidQualifier = nullptr;
  service::GetSessionListFunction GetSessionList = nullptr;
  service::LoginTargetFunction LoginTarget = nullptr;
  service::LogoutTargetFunction LogoutTarget = nullptr;
  service::AddSendTargetPortalFunction AddSendTargetPortal = nullptr;
  service::ReportSendTargetPortalsFunction ReportSendTargetPortals = nullptr;
  service::GetDevicesForSessionFunction GetDevicesForSession = nullptr;
  service::SetInitiatorNodeNameFunction SetInitiatorNodeName = nullptr;
  service::GetInitiatorNodeNameFunction GetInitiatorNodeName = nullptr;
  service::ReportTargetsFunction ReportTargets = nullptr;
  service::AddStaticTargetFunction AddStaticTarget = nullptr;
  service::RefreshSendTargetPortalFunction RefreshSendTargetPortal = nullptr;
  service::SetInitiatorChapSharedSecretFunction SetInitiatorChapSharedSecret = nullptr;
  service::ReportPersistentLoginsFunction ReportPersistentLogins = nullptr;
  service::RemovePersistentTargetFunction RemovePersistentTarget = nullptr;
  service::GetTargetInformationFunction GetTargetInformation = nullptr;
  service::OpenScsiPortFunction OpenScsiPort = nullptr;
  service::ScsiPassThroughFunction ScsiPassThrough = nullptr;
  service::CloseScsiPortFunction CloseScsiPort = nullptr;
};

// A portal record for address:port.
service::TargetPortal PortalRecord(const std::string& address, uint16_t port);

}  // namespace initiator::testing
