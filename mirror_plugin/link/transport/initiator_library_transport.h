// CNIXInitiatorISCSITransport: the transport over the user-mode initiator library (kind 3). One
// library session per partner device; a dispatcher thread per mounted object drives the
// session's network events and completions and, when the connection is lost, logs in again
// with the same session until it succeeds or the target is unmounted (a partner may be away for
// hours and must come back by itself). Requests made while restoring get 5023.
//
// States: 2 not mounted (also the dispatcher's stop signal), 0 mounted, 1 restoring. The
// transport lock serialises the logins, the session's close and the dispatcher's wait; it is
// handed to the library with the calls that may wait. MountTarget and UnmountTarget run one at a
// time, but an UnmountTarget (or an interruption of mounts) from another thread first ends the
// login in progress, a MountTarget's or a restore's, through the library's unmount of the
// session: the login gives 1223 at once, however long the partner keeps silent, so the
// dispatcher always stops by itself and is joined, never killed. Requests in flight at the
// unmount end with 995.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "mirror_plugin/link/transport/iscsi_transport.h"
#include "mirror_plugin/link/transport/request_senders.h"
#include "mirror_plugin/runtime/refusal_log_limit.h"
#include "platform/iscsi/carrowend/carrowend.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace duplane {

inline constexpr uint32_t kTransportMounted = 0;
inline constexpr uint32_t kTransportRestoring = 1;
inline constexpr uint32_t kTransportNotMounted = 2;

// A synchronous request that has not completed after this long fails with 1460.
inline constexpr uint32_t kSynchronousWaitMilliseconds = 10000;
// Pause between two logins of a restore.
inline constexpr uint32_t kRestorePauseMilliseconds = 1000;

class CNIXInitiatorISCSITransport final : public CISCSITransport {
 public:
  explicit CNIXInitiatorISCSITransport(uint32_t session_qualifier);
  ~CNIXInitiatorISCSITransport() override;

  uint32_t CoreInitialization() override;
  uint32_t CoreDeinitialization() override;
  bool IsCoreInitialized() override;
  uint32_t MountTarget(const ConnParams& connection, const CHAPAuthParams& chap) override;
  uint32_t UnmountTarget() override;
  bool IsTargetMounted() override;
  uint32_t SendCDB2Target(ScsiPassThroughRequest* request) override;
  // The library reports a request on the thread that finds it finished (the dispatcher, or a
  // sender inside the transport lock): only a GOOD answer that `where` lets run there completes
  // there; every other completion is handed to a thread of the transport's own, where it may
  // block or send to the partner and wait, while the dispatcher goes on delivering answers.
  uint32_t SendCDB2TargetAsync(ScsiPassThroughRequest* request, ScsiCompletionCallback completion,
                               void* context, CompletionThread where) override;

  // Passes the trace level to the library (when its core is initialised).
  void SetLogLevel(int32_t level);
  uint32_t state() const { return state_.load(); }

 private:
  uint32_t CreateSession(const ConnParams& connection);
  uint32_t CloseSession();
  uint32_t MountTargetInternal();
  uint32_t SendCommand(ScsiPassThroughRequest* request, ScsiCompletionCallback completion,
                       void* context);
  // The library's completion of an asynchronous request: runs the caller's, or hands it over.
  static void Delivered(void* flight, uint32_t status);
  uint32_t RunEventDispatcher();
  uint32_t StopEventDispatcher();
  uint32_t RestoreSession();
  uint32_t EventsDispatcher();
  void WakeDispatcher();
  // The library's login of the session, under the transport lock: 0, or 1223 when an unmount
  // (for MountTarget: one that began after `unmounts_before`) or an interruption came first or
  // ended it. With `restore` the login is a restore's, which state 2 ends too.
  uint32_t LogIn(bool restore, uint64_t unmounts_before);
  // Ends the login in progress, if any, once what ends it (an unmount, the state, an
  // interruption) has been recorded under login_lock_.
  void EndLoginInProgress() override;

  std::atomic<uint32_t> state_{kTransportNotMounted};
  char local_address_[16] = {};
  uint16_t port_ = 0;
  char address_[260] = {};
  os::Thread dispatcher_;
  // Changed only under order_lock_ (and the transport lock); read by requests without either.
  std::atomic<CarrowendSession*> session_{nullptr};
  std::condition_variable_any wake_;
  os::RecursiveMutex lock_;
  os::Event stop_{os::EventReset::kManual, false};  // cuts a restore's pause short
  std::mutex order_lock_;  // one MountTarget or UnmountTarget at a time
  // The login in progress and the unmounts begun: an unmount ends the login it finds here, and
  // a login that registers after an unmount began (of its MountTarget's time) does not start.
  std::mutex login_lock_;
  CarrowendSession* logging_in_ = nullptr;  // guarded by login_lock_
  uint64_t unmounts_ = 0;                   // guarded by login_lock_
  // A session that is gone fails each request the moment it is sent.
  RefusalLogLimit failed_requests_;
  // Where the completions that may block run (stopped, after the unmount, by the destructor).
  RequestSenders completions_;
};

}  // namespace duplane
