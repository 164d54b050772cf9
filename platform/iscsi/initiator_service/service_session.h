// One session of the initiator service: its login settings with the ISID it keeps, its
// connection, the thread that drives the connection and logs in again by itself when it
// breaks, the LUNs found at its first login and the pass-through requests of any number of
// threads.
//
// Threads: the service's lock is never held while a session talks to the network. Every member
// may be called from any thread; Logout (and the destructor) end the driver thread, so they
// must not be called on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/iscsi/common/connection.h"
#include "platform/iscsi/common/login_settings.h"
#include "platform/iscsi/initiator_service/initiator_api.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace initiator::service {

class ServiceLog;

class ServiceSession : public std::enable_shared_from_this<ServiceSession> {
 public:
  // Called once, on the thread that finished the first login, with the LUNs the target
  // reported (none for an informational session).
  using LunsFound = std::function<void(ServiceSession& session, const std::vector<uint8_t>& luns)>;

  // Between two logins after a lost connection the driver pauses 1 s, then each time twice as
  // long up to `retry_limit_ms` (which also bounds the first pause).
  ServiceSession(UniqueId session_id, UniqueId connection_id, LoginSettings settings, bool informational,
                 std::shared_ptr<ServiceLog> log, LunsFound luns_found, uint32_t retry_limit_ms);
  ~ServiceSession();
  ServiceSession(const ServiceSession&) = delete;
  ServiceSession& operator=(const ServiceSession&) = delete;

  // Takes over a connection that LoginTarget logged in, finds the LUNs and starts the driver.
  void StartWith(std::unique_ptr<Connection> connection);
  // Starts the driver, which logs in by itself and tries again until it succeeds or the
  // session logs out (a persistent login replayed at start).
  void StartLoggingIn();
  // Ends the driver, completes what is outstanding and logs out. Idempotent.
  void Logout();

  bool IsConnected() const;
  // Set once the session has logged in for the first time.
  os::Event& first_login() { return first_login_; }

  // Sends a checked pass-through request (output_size bounds its sense area) to the LUN in
  // its Lun field and waits for it; see ScsiPassThroughFunction for the results.
  uint32_t PassThrough(ScsiPassThroughRequest* request, uint32_t output_size);
  // The same without waiting, on the connection the session has now; see
  // ScsiPassThroughAsyncFunction for the results and where `completion` runs.
  uint32_t PassThroughAsync(ScsiPassThroughRequest* request, uint32_t output_size,
                            PassThroughCompletion completion, void* context);

  // Counts a query of the session's devices and gives the number of queries so far.
  uint32_t CountDeviceQuery() { return ++device_queries_; }

  const UniqueId& session_id() const { return session_id_; }
  const UniqueId& connection_id() const { return connection_id_; }
  const LoginSettings& settings() const { return settings_; }

 private:
  class Waiter;
  class Flight;
  void Drive();
  void Adopt(std::unique_ptr<Connection> connection);
  std::vector<uint8_t> FindLuns(Connection& connection);
  std::shared_ptr<Connection> CurrentConnection() const;

  const UniqueId session_id_;
  const UniqueId connection_id_;
  const LoginSettings settings_;
  const bool informational_;
  const std::shared_ptr<ServiceLog> log_;
  LunsFound luns_found_;
  const uint32_t retry_limit_ms_;
  std::atomic<uint32_t> device_queries_{0};
  // When the connection was last lost (monotonic ms). Before any loss it lies so far ahead that
  // a request waits its whole time-out for the first login.
  static constexpr uint64_t kNeverLost = UINT64_MAX / 2;
  std::atomic<uint64_t> lost_at_ms_{kNeverLost};

  os::Event connected_{os::EventReset::kManual, false};
  os::Event closed_{os::EventReset::kManual, false};
  os::Event first_login_{os::EventReset::kManual, false};
  os::Event stop_{os::EventReset::kManual, false};
  os::Thread driver_;

  mutable std::mutex lock_;
  std::shared_ptr<Connection> connection_;  // guarded by lock_
  bool luns_known_ = false;                 // guarded by lock_
  bool logged_out_ = false;                 // guarded by lock_
};

}  // namespace initiator::service
