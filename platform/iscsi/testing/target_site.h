// An iSCSI target for the initiators' unit tests: the storage service's target engine run in
// this process on 127.0.0.1 (ephemeral port), with three targets over RAM disks: one open, one
// that requires CHAP and one that also proves itself (mutual CHAP). Each disk records the
// sessions that log in to it, so that tests see the initiator name, the ISID and the address.
//
// One test thread owns the site; the engine's threads call the disks.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/storage_service/iscsi/lun_backend.h"
#include "platform/storage_service/iscsi/target_engine.h"
#include "platform/storage_service/iscsi/testing/memory_catalogue.h"
#include "platform/storage_service/iscsi/testing/ram_disk.h"

namespace initiator::testing {

inline constexpr char kOpenTarget[] = "iqn.2026-12.local.lumivane:open";
inline constexpr char kChapTarget[] = "iqn.2026-12.local.lumivane:chap";
inline constexpr char kMutualTarget[] = "iqn.2026-12.local.lumivane:mutual";
inline constexpr char kInitiatorName[] = "iqn.2026-12.local.lumivane:node1";
inline constexpr char kChapName[] = "alice";
inline constexpr char kChapSecret[] = "alice-secret-12";
inline constexpr char kTargetChapName[] = "target-user";
inline constexpr char kTargetChapSecret[] = "target-secret-34";
inline constexpr uint64_t kDiskBlocks = 2048;  // 512-byte blocks: 1 MiB
inline constexpr uint32_t kBlockSize = 512;

// A RAM disk that remembers every session that registered with it.
class RecordingDisk final : public storage_service::iscsi::LunBackend {
 public:
  RecordingDisk(const std::string& name, uint64_t blocks) : disk_(name, blocks) {}

  uint32_t RegisterSession(const storage_service::iscsi::SessionInfo& session) override;
  void UnregisterSession(const storage_service::iscsi::SessionInfo& session) override;
  void Submit(storage_service::iscsi::ScsiTask& task) override { disk_.Submit(task); }
  void Abort(storage_service::iscsi::ScsiTask& task) override { disk_.Abort(task); }

  storage_service::iscsi::RamDisk& disk() { return disk_; }
  // Every session that has logged in so far, in order.
  std::vector<storage_service::iscsi::SessionInfo> Sessions();
  size_t LiveSessions();

 private:
  storage_service::iscsi::RamDisk disk_;
  std::mutex lock_;
  std::vector<storage_service::iscsi::SessionInfo> sessions_;
  size_t live_ = 0;
};

class TargetSite {
 public:
  // `second_lun` adds LUN 1 to the open target.
  explicit TargetSite(bool second_lun = false);
  ~TargetSite();
  TargetSite(const TargetSite&) = delete;
  TargetSite& operator=(const TargetSite&) = delete;

  // Starts the engine; false with the engine's reason. Start again after Stop to model a target
  // that comes back (on a new ephemeral port unless `port` is given).
  bool Start(std::string* error, uint16_t port = 0);
  // Ends every session and stops listening.
  void Stop();

  uint16_t port() const { return port_; }
  RecordingDisk& open_disk() { return *open_disk_; }
  RecordingDisk& chap_disk() { return *chap_disk_; }
  RecordingDisk& mutual_disk() { return *mutual_disk_; }
  RecordingDisk& second_disk() { return *second_disk_; }
  // More targets may be added before the logins that should see them.
  storage_service::iscsi::MemoryCatalogue& catalogue() { return catalogue_; }

 private:
  storage_service::iscsi::MemoryCatalogue catalogue_;
  std::shared_ptr<RecordingDisk> open_disk_, chap_disk_, mutual_disk_, second_disk_;
  std::unique_ptr<storage_service::iscsi::TargetEngine> engine_;
  uint16_t port_ = 0;
};

// "<initiator name>,i,0x<ISID in hex>" of a session, as the target sees it: the ISID part.
std::string IsidOf(const storage_service::iscsi::SessionInfo& session);

}  // namespace initiator::testing
