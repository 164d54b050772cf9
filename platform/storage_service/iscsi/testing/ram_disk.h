// A LUN backend that keeps a plain disk in memory: the test double against which the engine
// and the conformance suite run. It executes the block commands (READ, WRITE, WRITE AND
// VERIFY, VERIFY, WRITE SAME, SYNCHRONIZE CACHE), TEST UNIT READY, REQUEST SENSE, INQUIRY with
// its VPD pages, READ CAPACITY(10/16) and MODE SENSE(6/10), completing each on the calling
// thread. Thread-safe; a test may hold tasks in flight (HoldTasks) to exercise task management.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/image_device/scsi/disk_description.h"
#include "platform/storage_service/iscsi/lun_backend.h"

namespace storage_service::iscsi {

class RamDisk final : public LunBackend {
 public:
  RamDisk(const std::string& name, uint64_t blocks);

  uint32_t RegisterSession(const SessionInfo& session) override;
  void UnregisterSession(const SessionInfo& session) override;
  void Submit(ScsiTask& task) override;
  void Abort(ScsiTask& task) override;

  // While holding, commands (not resets) wait in the disk until ReleaseHeld or an abort.
  void HoldTasks(bool hold);
  // Blocks until at least count tasks are held.
  void WaitUntilHeld(size_t count);
  // Executes and completes every held task.
  void ReleaseHeld();
  // The task attributes of the held tasks, in the order they arrived.
  std::vector<TaskAttribute> HeldAttributes();

  // Counters for the tests' checks.
  struct Counts {
    size_t sessions = 0;       // registered now
    size_t aborts = 0;         // Abort calls for held tasks
    size_t resets = 0;         // reset functions received
    size_t commands = 0;       // commands received (held ones included)
    size_t partner_link_sessions = 0;  // registered ever that proved a partner link's login
  };
  Counts counts();

 private:
  void Execute(ScsiTask& task);

  image_device::DiskDescription disk_;
  std::mutex mutex_;
  std::condition_variable held_changed_;
  std::vector<uint8_t> blocks_;
  bool holding_ = false;
  std::vector<ScsiTask*> held_;
  Counts counts_;
};

}  // namespace storage_service::iscsi
