// CMSInitiatorISCSITransport: the transport over the operating system's initiator service
// (kind 2). A mount logs in through the service's discovery and login calls under this
// plug-in's initiator name, waits for the disk that the session surfaces and opens it by its
// port number; requests go to that device synchronously, many threads at once, and the
// asynchronous ones through the device's overlapped pass-through (or, while the session logs
// in again, through senders of the transport's own), so that a partner link keeps as many
// writes in flight as its round trip needs with no thread waiting for them.
//
// The service's entry points are bound once for the whole process (the core); the class's
// static operations need no object: the binding and the check that the service runs, the
// session listing and portal check, and the housekeeping of the device core and module
// start-up (persistent mounts, session and persistence checks, the node name, the removal of
// what an earlier run left behind). The logins of every mount of the process, the persistent
// mounts and the node-name query run one at a time under the process's mount lock; a mount's
// search for its session's disk after its login (up to 30 s) runs outside it, under a lock of
// the object that keeps its own mounts one at a time.
//
// A login carries its own initiator name and mutual-CHAP secret (the service takes both per
// login), so no mount changes what other sessions of the node see.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "mirror_plugin/link/transport/iscsi_transport.h"
#include "mirror_plugin/link/transport/request_senders.h"
#include "mirror_plugin/runtime/refusal_log_limit.h"
#include "platform/iscsi/initiator_service/initiator_api.h"

namespace duplane {

// The initiator names of this plug-in's own partner sessions contain it; start-up logs out the
// sessions whose initiator name holds it anywhere. A plug-in setting ("InitiatorIqnPrefix").
inline constexpr char kDefaultInitiatorIqnPrefix[] = "iqn.2026-12.local.lumivane.duplane:";

// Tries of the service check and of the device search, and the pause between two tries.
inline constexpr uint32_t kServiceCheckTries = 30;
inline constexpr uint32_t kDeviceSearchTries = 30;
inline constexpr uint32_t kInitiatorPauseMilliseconds = 1000;
// A portal address must fit the portal record.
inline constexpr size_t kPortalAddressLimit = 255;
// The logins this plug-in makes ask for this many connections, which marks its persistent
// logins for the start-up clean-up.
inline constexpr uint32_t kPluginMaximumConnections = 7;
// The persistent mounts of the device core ask for this many instead: they are the node's own
// logins to its devices, kept across restarts until their device is removed, so the start-up
// clean-up must not take them.
inline constexpr uint32_t kPersistentMountMaximumConnections = 1;
// The most asynchronous requests one transport has in flight: a partner's writes at 20,000 a
// second over a round trip of 2 ms need 40.
inline constexpr size_t kAsyncRequestSenders = 64;

void SetInitiatorIqnPrefix(const std::string& prefix);
std::string InitiatorIqnPrefix();

class CMSInitiatorISCSITransport final : public CISCSITransport {
 public:
  CMSInitiatorISCSITransport();
  ~CMSInitiatorISCSITransport() override;

  uint32_t CoreInitialization() override;
  uint32_t CoreDeinitialization() override;
  bool IsCoreInitialized() override;
  uint32_t MountTarget(const ConnParams& connection, const CHAPAuthParams& chap) override;
  uint32_t UnmountTarget() override;
  bool IsTargetMounted() override;
  uint32_t SendCDB2Target(ScsiPassThroughRequest* request) override;
  // Sends the request through the service's overlapped pass-through, so that no thread waits
  // for the partner's answer: 0, and `completion` runs once where `where` admits (a GOOD answer
  // of a kGoodOnLink request on the service's session thread, any other outcome on one of the
  // transport's senders). A request the service does not take so (the session logs in again,
  // the device is not open) goes to the senders (RequestSenders), which send it as the
  // synchronous call does, waiting for the login within its time-out: 0 too.
  uint32_t SendCDB2TargetAsync(ScsiPassThroughRequest* request, ScsiCompletionCallback completion,
                               void* context, CompletionThread where) override;
  // Logs the session out at the service, which fails its requests, those that wait for its
  // next login too.
  void AbortRequests() override;
  bool ConnectionKnownLost() override;

  // The process-wide core.
  static uint32_t InitializeMSInitiatorCore();
  static uint32_t DeinitializeMSInitiatorCore();
  // True once bound and the service answers; waits out a service that is not running yet
  // (30 tries, 1000 ms apart; `interrupt`, when given and set, ends the wait).
  static bool IsMSInitiatorCoreInitialized(os::Event* interrupt = nullptr);
  static void LogActiveSessions();
  static bool IsISCSITargetPortalExist(const initiator::service::TargetPortal& portal);

  // Housekeeping of the device core and module start-up.
  static uint32_t MountPersistentTarget(const ConnParams* connection, const CHAPAuthParams* chap,
                                        bool mount, bool persistent);
  static bool IsTargetSessionExist(const char* target_name, const char* initiator_name);
  static bool IsTargetPersistent(const char* target_name);
  static uint32_t GetCurrentInitiatorName(std::string* name);
  // Undoes the persistent mount of `target_name`: removes every persistent login to the target
  // and logs out the node's own sessions to it (those under the node's initiator name; the
  // plug-in's partner sessions carry names of their own). 0 also when there was nothing to
  // undo; else the first failure, after trying the rest.
  static uint32_t UnmountPersistentTarget(const char* target_name);
  static uint32_t RemoveTargetsByInitatorNameSubset();

 private:
  struct Overlapped;
  // The service's completion of an overlapped request.
  static void OverlappedDone(void* context, uint32_t result);

  // The checks, the portal's discovery and the login; the caller holds the mount lock.
  uint32_t LogIn(const ConnParams& connection, const CHAPAuthParams& chap);
  // Waits for the logged-in session's disk and opens it.
  uint32_t FindSessionDevice();
  void ForgetMount();
  void CloseDevice(const char* name);
  void SetSession(const initiator::service::UniqueId& session,
                  const initiator::service::UniqueId& connection);

  // Around MountTarget.
  std::mutex mount_lock_;
  // The ids change on the mounting thread only; AbortRequests reads them from another.
  std::mutex session_lock_;
  initiator::service::UniqueId session_id_{};
  initiator::service::UniqueId connection_id_{};
  initiator::service::ScsiAddress address_{};
  // Read by senders on any thread while an unmount may close it: a closed handle answers 6.
  std::atomic<initiator::service::ScsiPort*> device_{nullptr};
  // A session that is gone fails each request the moment it is sent.
  RefusalLogLimit failed_requests_;
  // Last: its senders end before the members they send through.
  RequestSenders senders_;
};

}  // namespace duplane
