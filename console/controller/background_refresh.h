#pragma once

#include <cstdint>
#include <memory>

namespace os {
class Thread;
}
class ConsoleFrontController;
struct BackgroundRefreshState;

// The console's background refresh: one worker thread that, every 3000 ms of the current clock,
// asks the navigation tree for its selected item and, for a device or a target item, reads the
// item's server's target, device and permission lists (and a target's statistics) on the
// server's main connection. Only when a reply differs from the one stored last for that server
// and item (the update manager's digests) does it hand the replies to the tree, which passes
// them to the item if it is still selected. The worker reaches the tree only through the two
// synchronous messages of console/controller/console_refresh.h and the controller only for its views
// and lost connections; it never touches a window itself.
//
// Start and Stop belong to the UI thread (Stop also works from another thread, without serving
// the worker's messages). Owned by the controller.
class BackgroundRefresh {
 public:
  static constexpr uint32_t kPeriodMs = 3000;
  static constexpr uint32_t kStopLimitMs = 15000;

  explicit BackgroundRefresh(ConsoleFrontController& controller);
  // Stops the worker.
  ~BackgroundRefresh();
  BackgroundRefresh(const BackgroundRefresh&) = delete;
  BackgroundRefresh& operator=(const BackgroundRefresh&) = delete;

  // Starts the worker unless one runs already; its first cycle comes at once.
  void Start();
  // Asks the worker to stop, aborts the command it is waiting on and waits for it while the UI
  // thread goes on serving what the worker sends it (its questions to the tree, a lost
  // connection), so a worker blocked in a send still ends. A worker still running after
  // 15000 ms is logged ("ConsoleFrontController>>Failed to stop background refresh thread!")
  // and left to end on its own; it then sends and reports nothing more. Nothing when none runs.
  void Stop();
  bool IsRunning() const;

 private:
  ConsoleFrontController& controller_;
  std::shared_ptr<BackgroundRefreshState> shared_;
  std::unique_ptr<os::Thread> thread_;
};
