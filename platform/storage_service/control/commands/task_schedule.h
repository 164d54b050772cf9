// The service's task scheduler: the scheduled snapshot tasks of its devices, kept in the data
// folder (DIR/config/scheduled-tasks, replaced whole at each change) and run on the current
// clock (os::CurrentClock, so a test moves time on by hand).
//
// A "snap_create" task takes a snapshot of its device at its time, then every `period` seconds
// (0: once), `iterations` times in all (0: without end); runs missed while the service was down
// are one run at the next start. A finished task (its last run done) is purged. A "snap_remove"
// task keeps the newest `preserve` scheduled snapshots of its device and deletes the older ones
// after each scheduled snapshot of it. The snapshots are asked of the device's plug-in as the
// control requests "CreateSnapshot", "GetSnapshotsList" and "DeleteSnapshot" (a mirrored
// device's plug-in takes its snapshot on every node); each is named kScheduledSnapshotName, a
// blank and its time, with the description kScheduledSnapshotDescription, and a removal deletes
// only snapshots so named and described: never one a user took, whatever its name. Every public member is safe from any thread; Start and Stop belong to
// the owner.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace storage_service::control {

struct CommandServices;

inline constexpr char kScheduledTasksFile[] = "config/scheduled-tasks";
inline constexpr char kCreateTask[] = "snap_create";
inline constexpr char kRemoveTask[] = "snap_remove";
inline constexpr char kScheduledSnapshotName[] = "ScheduledTask";
inline constexpr char kScheduledSnapshotDescription[] = "taken by the service's task scheduler";

struct ScheduledTask {
  uint64_t id = 0;
  std::string device;
  std::string type;         // kCreateTask or kRemoveTask
  int64_t time = 0;         // the next run, Unix seconds
  int64_t period = 0;       // seconds between runs; 0: once
  int64_t iterations = 0;   // runs left; 0: without end
  int64_t preserve = 0;     // the scheduled snapshots a removal task keeps
  uint32_t last_error = 0;  // of the last run, 0 when it went well
  uint64_t revision = 0;    // counts the changes, so that a run does not undo one made meanwhile
};

class TaskSchedule {
 public:
  explicit TaskSchedule(CommandServices& services);
  ~TaskSchedule();  // Stop
  TaskSchedule(const TaskSchedule&) = delete;
  TaskSchedule& operator=(const TaskSchedule&) = delete;

  // Reads the kept tasks (a file that cannot be read keeps none and is logged by the caller
  // through `error`, the scheduler still starts) and starts the thread; false when the thread
  // cannot be made.
  bool Start(std::string* error);
  void Stop();

  // The tasks of `device` (without regard to case), or of every device for an empty name.
  std::vector<ScheduledTask> List(const std::string& device) const;
  // Adds a task (its id is drawn here): false with `error` for a task that is not whole.
  bool Add(ScheduledTask task, uint64_t* id, std::string* error);
  // Replaces the fields of task `id` of `device` that `changed` sets (its id, device and type
  // stay): false with `error` for an unknown task or a result that is not whole.
  bool Change(const std::string& device, uint64_t id, const ScheduledTask& changed,
              std::string* error);
  bool Remove(const std::string& device, uint64_t id, std::string* error);
  // Drops every task of `device`, which the service no longer has: its tasks could be neither
  // listed nor removed, yet counted against the node's limit and ran on.
  void ForgetDevice(const std::string& device);

  // Runs the tasks due at the current clock's time now (the thread does so by itself).
  void RunDue();

 private:
  static bool Check(const ScheduledTask& task, std::string* error);
  // Under lock_.
  bool Save(std::string* error) const;
  void Load();
  // The next run of any task, Unix seconds; nothing without tasks. Under lock_.
  std::optional<int64_t> NextRun() const;
  uint32_t TakeSnapshot(const std::string& device, int64_t now) const;
  void RemoveOldSnapshots(const std::string& device, int64_t preserve) const;
  uint32_t Run();

  CommandServices& services_;
  mutable std::mutex lock_;
  std::vector<ScheduledTask> tasks_;  // guarded by lock_
  uint64_t next_id_ = 1;              // guarded by lock_
  os::Event wake_{os::EventReset::kAuto, false};
  os::Event stop_{os::EventReset::kManual, false};
  os::Thread thread_;
  bool running_ = false;
};

}  // namespace storage_service::control
