// The operating system's initiator service as the kind-2 transport binds it: one table of entry
// points for the whole process, its two locks, and the login options and portal every mount of
// the transport fills the same way. Shared by the transport's mount, its housekeeping and its
// core; not for other users.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/link/transport/iscsi_transport.h"
#include "mirror_plugin/runtime/locks.h"
#include "platform/iscsi/initiator_service/initiator_api.h"

namespace duplane {

namespace svc = initiator::service;

struct OsInitiatorApi {
  svc::GetSessionListFunction GetSessionList = nullptr;
  svc::LoginTargetFunction LoginTarget = nullptr;
  svc::LogoutTargetFunction LogoutTarget = nullptr;
  svc::AddSendTargetPortalFunction AddSendTargetPortal = nullptr;
  svc::ReportSendTargetPortalsFunction ReportSendTargetPortals = nullptr;
  svc::GetDevicesForSessionFunction GetDevicesForSession = nullptr;
  svc::SetInitiatorNodeNameFunction SetInitiatorNodeName = nullptr;
  svc::GetInitiatorNodeNameFunction GetInitiatorNodeName = nullptr;
  svc::ReportTargetsFunction ReportTargets = nullptr;
  svc::AddStaticTargetFunction AddStaticTarget = nullptr;
  svc::RefreshSendTargetPortalFunction RefreshSendTargetPortal = nullptr;
  svc::SetInitiatorChapSharedSecretFunction SetInitiatorChapSharedSecret = nullptr;
  svc::ReportPersistentLoginsFunction ReportPersistentLogins = nullptr;
  svc::RemovePersistentTargetFunction RemovePersistentTarget = nullptr;
  svc::GetTargetInformationFunction GetTargetInformation = nullptr;
  // The device calls (the platform's device open and direct pass-through, waited for or
  // overlapped).
  svc::OpenScsiPortFunction OpenScsiPort = nullptr;
  svc::ScsiPassThroughFunction ScsiPassThrough = nullptr;
  svc::ScsiPassThroughAsyncFunction ScsiPassThroughAsync = nullptr;
  svc::CloseScsiPortFunction CloseScsiPort = nullptr;
};

// The table; its entries stay valid once bound, also after the core is deinitialised.
const OsInitiatorApi& OsApi();
// Whether the core is initialised (the table bound and not released since).
bool IsOsApiBound();
// Around binding, releasing and checking the table.
CountingCriticalSection& OsCoreLock();
// Around the logins of every mount (not their disk searches), the persistent mounts, their
// undoing and the node-name query.
CountingCriticalSection& OsMountLock();

// One login's options with the texts they point into; filled in place, never copied.
struct LoginOptionSet {
  LoginOptionSet() = default;
  LoginOptionSet(const LoginOptionSet&) = delete;
  LoginOptionSet& operator=(const LoginOptionSet&) = delete;

  svc::LoginOptions options{};
  svc::TargetPortal portal{};
  std::string initiator_name;
  std::string username;
  std::string password;
  std::string mutual_secret;
};

// The options "for discovery" (no authentication) of a mount to `connection`'s portal; the
// address has been checked to fit.
void FillDiscoveryOptions(const ConnParams& connection, LoginOptionSet* set);
// Adds `chap` to the options for the login itself: CHAP name and secret for types 1 and 2, and
// for type 2 the secret the target must prove; `connection`'s initiator name goes with it.
void FillLoginOptions(const ConnParams& connection, const CHAPAuthParams& chap,
                      LoginOptionSet* set);
// The options and portal at the detailed level, the secrets left out.
void LogLoginOptions(const char* name, const char* purpose, const LoginOptionSet& set);

// Reads a list the service hands out by size in bytes, growing the buffer to the size it names
// for as long as it answers 122 (`once`: only one more try). The service's result.
template <typename Record, typename Call>
uint32_t ReadGrowingList(std::vector<Record>* records, uint32_t* size, bool once, Call call) {
  records->assign(1, Record{});
  *size = sizeof(Record);
  for (;;) {
    const uint32_t result = call(size, records->data());
    if (result != 122) {
      if (result == 0) records->resize(*size / sizeof(Record));
      return result;
    }
    records->assign(*size / sizeof(Record) == 0 ? 1 : *size / sizeof(Record), Record{});
    if (once) {
      const uint32_t again = call(size, records->data());
      if (again == 0) records->resize(*size / sizeof(Record));
      return again;
    }
  }
}

}  // namespace duplane
