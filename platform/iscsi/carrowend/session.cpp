#include "platform/iscsi/carrowend/session.h"

#include "platform/iscsi/carrowend/library_log.h"
#include "platform/iscsi/carrowend/request.h"
#include "platform/iscsi/common/status_codes.h"

namespace carrowend {
namespace {

constexpr uint32_t kLoginTimeoutMs = 10000;
constexpr uint32_t kLogoutTimeoutMs = 5000;
// The longest DispatchEvents waits for the network before it returns.
constexpr uint32_t kDispatchWaitMs = 100;

}  // namespace

Session::Session(std::string initiator_name, std::string target_name) {
  settings_.initiator_name = std::move(initiator_name);
  settings_.target_name = std::move(target_name);
  settings_.login_timeout_ms = kLoginTimeoutMs;
}

Session::~Session() = default;

void Session::SetChap(std::optional<initiator::ChapCredentials> chap,
                      std::optional<initiator::ChapCredentials> mutual_chap) {
  std::lock_guard<std::mutex> lock(lock_);
  settings_.chap = std::move(chap);
  settings_.mutual_chap = std::move(mutual_chap);
}

void Session::SetIsid(initiator::Isid isid) {
  std::lock_guard<std::mutex> lock(lock_);
  settings_.isid = isid;
}

uint32_t Session::Mount(const std::string& local_address, const std::string& address, uint16_t port) {
  uint64_t begun;
  {
    // Counted before the wait for an unmount that runs now, which this mount follows.
    std::lock_guard<std::mutex> lock(lock_);
    begun = unmounts_;
  }
  std::lock_guard<std::mutex> mounting(mount_lock_);
  initiator::LoginSettings settings;
  auto abort = std::make_shared<initiator::LoginAbort>();
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (released_ || unmounts_ != begun) return os::kErrorCancelled;
    if (connection_ && !connection_->IsLost()) return os::kErrorSuccess;
    settings = settings_;
    login_abort_ = abort;
  }
  if (address.empty() || port == 0) {
    std::lock_guard<std::mutex> lock(lock_);
    login_abort_.reset();
    return os::kErrorInvalidParameter;
  }
  settings.local_address = local_address;
  settings.portal_address = address;
  settings.portal_port = port;
  std::unique_ptr<initiator::Connection> opened;
  std::string reason;
  const os::ErrorCode result = initiator::Connection::Open(settings, &opened, &reason, abort.get());
  std::shared_ptr<initiator::Connection> replaced;
  std::lock_guard<std::mutex> lock(lock_);
  login_abort_.reset();
  // An unmount that began while the login ran wins: a login that got through is dropped (its
  // connection ends once this returns) rather than left behind the unmount's back, and one the
  // unmount's abort broke off (whatever the connection said of its end) was cancelled, not lost.
  if (released_ || unmounts_ != begun) {
    LibraryLog(kLogEvents, "login to '" + settings.target_name + "' at " + address + ":" + std::to_string(port) +
                               " ended by an unmount");
    replaced = std::move(opened);
    return os::kErrorCancelled;
  }
  if (result != os::kErrorSuccess) {
    LibraryLog(kLogFailures, reason + " (error " + std::to_string(result) + ")");
    return result;
  }
  LibraryLog(kLogEvents, "logged in to '" + settings.target_name + "' at " + address + ":" + std::to_string(port));
  replaced = std::move(connection_);
  connection_ = std::move(opened);
  loss_logged_ = false;
  return os::kErrorSuccess;
}

uint32_t Session::Unmount(bool release) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    ++unmounts_;
    if (release) released_ = true;
    if (login_abort_) login_abort_->Abort();
  }
  std::lock_guard<std::mutex> mounting(mount_lock_);
  std::shared_ptr<initiator::Connection> connection;
  {
    std::lock_guard<std::mutex> lock(lock_);
    connection = std::move(connection_);
  }
  if (connection) connection->Close(kLogoutTimeoutMs);
  return os::kErrorSuccess;
}

bool Session::IsMounted() const {
  const auto connection = CurrentConnection();
  return connection && !connection->IsLost();
}

uint32_t Session::Send(Request& request, uint32_t timeout_ms) {
  const auto connection = CurrentConnection();
  if (!connection) return os::kErrorDeviceNotConnected;
  return request.Send(connection, timeout_ms);
}

uint32_t Session::Dispatch() {
  const auto connection = CurrentConnection();
  if (!connection) return os::kErrorDeviceNotConnected;
  const os::ErrorCode result = connection->Service(kDispatchWaitMs);
  if (result == initiator::kErrorConnectionLost) {
    std::lock_guard<std::mutex> lock(lock_);
    if (!loss_logged_ && connection == connection_) {
      loss_logged_ = true;
      LibraryLog(kLogEvents, "lost the connection to '" + settings_.target_name + "': " + connection->LossReason());
    }
  }
  return result;
}

uint32_t Session::Outstanding() const {
  const auto connection = CurrentConnection();
  return connection ? uint32_t(connection->Outstanding()) : 0;
}

std::shared_ptr<initiator::Connection> Session::CurrentConnection() const {
  std::lock_guard<std::mutex> lock(lock_);
  return connection_;
}

}  // namespace carrowend
