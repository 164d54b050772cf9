#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/values/host_id/host_id.h"
#include "platform/ui/window/window.h"

class IAsyncOperationController;
class OperationExecutionResult;

// The one watcher of server-side asynchronous operations: a hidden window whose timer asks, once
// a second, each watched operation's server for its status ("getDeviceOperationStatus" on the
// main connection), hands a pending operation's progress to its progress sink and delivers the
// final outcome into the waiting worker's OperationExecutionResult: 1 completed, 3 any other
// status or an error reply, 5 the query could not be sent or got no answer. Stopping the watcher
// gives every open entry 5, so no worker waits for it in vain, and a watch after that gets 5 at
// once.
//
// Create, Destroy and the ticks run on the UI thread (the queries block it, one after the other,
// with the lock held); Watch may be called from any thread, and waits while a tick runs.
class AsynchronousOperationsWatchManager : public ui::Window {
 public:
  static constexpr int kControlId = 900;
  static constexpr uintptr_t kTimerId = 7000;
  static constexpr uint32_t kPeriodMs = 1000;
  // Outcome states.
  static constexpr int kCompleted = 1;
  static constexpr int kFailed = 3;
  static constexpr int kConnectionFailed = 5;

  // Creates the instance and its hidden child window `kControlId` of `parent` (start-up gives
  // the main window; null makes a hidden top-level window). False when the instance exists
  // already (it stays) or the window cannot be made.
  static bool Create(ui::Window* parent);
  // Stops watching (every open entry gets 5) and deletes the instance. Nothing without one.
  static void Destroy();
  // The instance, or null before Create and after Destroy.
  static AsynchronousOperationsWatchManager* Instance();

  ~AsynchronousOperationsWatchManager() override;

  // Follows `operationId` on `server`: the reply value `statusField` holds its status
  // ("Pending", "Completed" or another, compared exactly) and `valueField` its progress.
  // `outcome` (the caller's, kept until its state is not 0) receives the final state; `sink`
  // (may be null; kept until then too) the progress, on the UI thread.
  void Watch(const std::string& operationId, IAsyncOperationController* sink,
             const std::string& statusField, const std::string& valueField, const HostID& server,
             const std::string& deviceId, OperationExecutionResult* outcome);
  // How many operations are watched now.
  size_t WatchedCount() const;

 protected:
  void OnTimer(uintptr_t timerId) override;
  void OnDestroy() override;

 private:
  struct AsynchronousOperationWatchDescriptor {
    IAsyncOperationController* sink;
    OperationExecutionResult* outcome;
    std::string operationId;
    std::string statusField;
    std::string valueField;
    bool done;
    HostID server;
    std::string deviceId;
  };

  AsynchronousOperationsWatchManager();
  // Asks the server of `entry` once and delivers what the reply says.
  void Poll(AsynchronousOperationWatchDescriptor& entry);
  // Kills the timer and ends every entry with 5. Called with lock_ held.
  void StopWatching();

  mutable std::mutex lock_;  // guards the members below
  std::vector<std::shared_ptr<AsynchronousOperationWatchDescriptor>> watched_;
  uintptr_t timerId_ = 0;  // kTimerId once asked for, 0 when stopped
  bool enabled_ = true;
  bool busy_ = false;
};
