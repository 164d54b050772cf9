// One session of the library: the names, CHAP settings and ISID a mount logs in with, and the
// connection of the current mount.
//
// Every member may be called from any thread. Mounts and unmounts of one session run one at a
// time, except that an unmount first ends a mount in progress at once (it gives 1223): a login
// to a target that never answers would otherwise hold the unmount for its whole time limit.
// Requests, dispatching and counting go on meanwhile on the connection they find.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/iscsi/common/connection.h"
#include "platform/iscsi/common/login_abort.h"
#include "platform/iscsi/common/login_settings.h"

namespace carrowend {

class Request;

class Session {
 public:
  Session(std::string initiator_name, std::string target_name);
  ~Session();  // unmounts without a logout
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void SetChap(std::optional<initiator::ChapCredentials> chap,
               std::optional<initiator::ChapCredentials> mutual_chap);
  void SetIsid(initiator::Isid isid);

  // 0 mounted; 1223 when an unmount began meanwhile, or the session was released; else the
  // login's failure.
  uint32_t Mount(const std::string& local_address, const std::string& address, uint16_t port);
  // Ends a mount in progress, completes what is outstanding with 995 and logs out. With
  // `release` the session takes no mount any more (its handle is going).
  uint32_t Unmount(bool release);
  bool IsMounted() const;

  uint32_t Send(Request& request, uint32_t timeout_ms);
  uint32_t Dispatch();
  uint32_t Outstanding() const;

 private:
  std::shared_ptr<initiator::Connection> CurrentConnection() const;

  std::mutex mount_lock_;  // one mount or unmount at a time

  mutable std::mutex lock_;
  initiator::LoginSettings settings_;                  // guarded by lock_
  std::shared_ptr<initiator::Connection> connection_;  // guarded by lock_; the current mount's
  bool loss_logged_ = false;                           // guarded by lock_
  uint64_t unmounts_ = 0;                              // guarded by lock_; unmounts begun
  bool released_ = false;                              // guarded by lock_
  std::shared_ptr<initiator::LoginAbort> login_abort_;  // guarded by lock_; the mount's in progress
};

}  // namespace carrowend
