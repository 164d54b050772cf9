/*
 * Sends one SCSI request to a disk over an iSCSI session opened for that request alone. SendToDisk
 * builds the login from the disk's entry, rewrites two header fields, submits a Waiter and
 * services the connection on the calling thread until the Waiter is done, then restores the fields
 * and closes. InstallDiskPassThrough registers it as the handler.
 */
#include "platform/iscsi/disk_pass_through/disk_pass_through.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "platform/iscsi/common/connection.h"
#include "platform/os/device.h"
#include "platform/os/host.h"
#include "platform/os/naming_authority.h"
#include "platform/os/sync.h"

namespace initiator {
namespace {

constexpr uint32_t kServiceWaitMs = 200;
constexpr uint32_t kLogoutWaitMs = 2000;
// Keeps the conversion to milliseconds within 32 bits: 86,400 s gives 86,400,000 ms, while an
// uncapped 4,294,968 s would wrap.
constexpr uint32_t kMaxTimeOutSeconds = 24 * 3600;

// Each request logs in with an ISID of its own, so requests in flight at once (from threads of
// this process) are separate sessions rather than reinstatements of one another.
std::atomic<uint16_t> g_next_qualifier{0};

class Waiter final : public PendingRequest {
 public:
  using PendingRequest::PendingRequest;
  void Completed(os::ErrorCode status) override {
    // Stored before the event is set, so whoever sees done() return true reads the final status.
    status_ = status;
    done_.Set();
  }
  bool done() const { return done_.IsSet(); }
  os::ErrorCode status() const { return status_; }

 private:
  os::Event done_{os::EventReset::kManual, false};
  os::ErrorCode status_ = os::kErrorIoPending;
};

}  // namespace

std::string DiskPassThroughInitiatorName() {
  return std::string(os::kIqnNamingAuthority).append(":disks.").append(os::HostName());
}

os::ErrorCode SendToDisk(const os::DiskEntry& disk, void* request, std::size_t size) {
  if (size < kPassThroughHeaderLength) return os::kErrorInvalidParameter;
  LoginSettings settings;
  settings.initiator_name = DiskPassThroughInitiatorName();
  settings.target_name = disk.target;
  settings.portal_address = disk.portal_address;
  settings.portal_port = disk.portal_port;
  if (disk.chap_name && disk.chap_secret) settings.chap = ChapCredentials{*disk.chap_name, *disk.chap_secret};
  // The low 24 bits of the process id help tell processes apart; the qualifier wraps to 0 after
  // 65,535.
  settings.isid = Isid{uint32_t(::getpid()) & 0xFFFFFF, g_next_qualifier++};
  std::unique_ptr<Connection> connection;
  const os::ErrorCode opened = Connection::Open(settings, &connection);
  if (opened != os::kErrorSuccess) return opened;

  auto* header = static_cast<ScsiPassThroughRequest*>(request);
  const uint8_t asked_lun = header->Lun;
  const uint8_t asked_direction = header->DataIn;
  // The header is the caller's memory, so both changed fields are put back below, whether or not
  // Submit succeeds.
  header->Lun = disk.lun;
  if (header->DataIn == kNoData && header->DataTransferLength > 0) header->DataIn = kDataIn;
  Waiter waiter(header);
  const uint32_t timeout_ms = std::min(header->TimeOutValue, kMaxTimeOutSeconds) * 1000;
  os::ErrorCode result = connection->Submit(&waiter, timeout_ms, size);
  // A request that Submit refused is not waited for; its error is returned after the same cleanup.
  if (result == os::kErrorSuccess) {
    while (!waiter.done()) connection->Service(kServiceWaitMs);
    result = waiter.status();
  }
  header->Lun = asked_lun;
  header->DataIn = asked_direction;
  connection->Close(kLogoutWaitMs);
  return result;
}

void InstallDiskPassThrough() { os::SetScsiPassThroughHandler(&SendToDisk); }

}  // namespace initiator
