/*
 * Runs one worker thread that repeats a round: refresh the jobs, post to the current page's
 * window, post to each follower, then wait for the period or for a stop. Start, Stop and IsRunning
 * share lock_, while the followers have a lock of their own, so a round can finish while Stop
 * holds lock_ and joins the thread. The worker works on shared pointers to its state and the
 * followers and does not touch the manager.
 */
#include "console/shell/job_manager.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/console_page.h"
#include "console/services/log_manager.h"
#include "foundation/sync/critical_section_owner.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/ui/window/window.h"

struct JobManager::WorkerState {
  std::atomic<bool> running{false};
  os::Event wake{os::EventReset::kManual, false};
};

struct JobManager::Followers {
  std::mutex lock;
  std::vector<ui::WindowHandle> windows;  // guarded by lock

  // Posts the message to each window that is still there and forgets the others.
  void Nudge() {
    // Held for the whole pass, so after Unfollow returns no later post goes to that window.
    std::lock_guard<std::mutex> hold(lock);
    std::erase_if(windows, [](ui::WindowHandle window) {
      return !ui::Window::Post(window, JobManager::kPageRefreshMessage, 0, 0);
    });
  }
};

namespace {

void NudgePage(ConsoleFrontController& controller) {
  const SharedPtr<ConsolePage> page = controller.GetCurrentPage();
  if (page.Get() == nullptr) return;
  const ui::WindowHandle window = page->GetSafeHwnd();
  if (window != 0 && ui::Window::IsWindow(window)) {
    ui::Window::Post(window, JobManager::kPageRefreshMessage, 0, 0);
  }
}

// True when the jobs were refreshed and the page told, so the followers are told too.
bool RefreshOnce(const std::atomic<bool>& running) {
  ConsoleFrontController* controller = GetFrontController();
  // Without a front controller the round does nothing, and the worker tries again in the next one.
  if (controller == nullptr) return false;
  try {
    controller->GetBackupActions().RefreshJobs();
  } catch (const std::exception& error) {
    // A failed refresh is logged and the round goes on: the page and the followers are still told,
    // and the worker lives on.
    GetLogManager().LogError(0, "JobManager>>the refresh of backup jobs failed: %s", error.what());
  } catch (...) {
    GetLogManager().LogError(0, "JobManager>>the refresh of backup jobs failed");
  }
  // A stop asked during the refresh ends the round here.
  if (!running) return false;
  NudgePage(*controller);
  return true;
}

}  // namespace

JobManager::JobManager() : state_(std::make_shared<WorkerState>()), followers_(std::make_shared<Followers>()) {}

JobManager::~JobManager() { Stop(); }

void JobManager::Start() {
  CCriticalSectionOwner hold(&lock_);
  if (state_->running) return;
  // A worker left to end on its own still holds the old state; this one starts afresh.
  if (thread_.IsRunning()) state_ = std::make_shared<WorkerState>();
  std::shared_ptr<WorkerState> state = state_;
  // The event is manual-reset and stays set after a stop. Without the reset, a reused state would
  // make each wait return at once and the rounds would follow one another without pause.
  state->wake.Reset();
  state->running = true;
  const os::ErrorCode started = thread_.Start(
      [state, followers = followers_]() -> uint32_t {
        while (state->running) {
          if (RefreshOnce(state->running)) followers->Nudge();
          os::WaitForOne(state->wake, kRefreshPeriodMs);
        }
        return 0;
      },
      {"job manager"});
  if (started != os::kErrorSuccess) {
    // Taken back so that IsRunning tells the truth and a later Start can try again.
    state->running = false;
    GetLogManager().LogError(started, "JobManager::Start>>the worker thread did not start");
  }
}

void JobManager::Stop() {
  CCriticalSectionOwner hold(&lock_);
  if (!state_->running) return;
  state_->running = false;
  // Ends the wait between rounds at once; otherwise a stop could take up to 5 s more.
  state_->wake.Set();
  // lock_ stays held during the join, so Start and IsRunning on other threads may wait here for up
  // to 10 s.
  if (thread_.Join(kStopWaitMs) != os::kWaitObject0) {
    GetLogManager().LogError(0,
                             "JobManager::Stop>>the worker did not end within %u ms; it is left to "
                             "end on its own",
                             kStopWaitMs);
  }
}

bool JobManager::IsRunning() const {
  CCriticalSectionOwner hold(&lock_);
  return state_->running;
}

void JobManager::Follow(std::uint64_t window) {
  std::lock_guard<std::mutex> hold(followers_->lock);
  if (std::find(followers_->windows.begin(), followers_->windows.end(), window) == followers_->windows.end()) {
    followers_->windows.push_back(window);
  }
}

void JobManager::Unfollow(std::uint64_t window) {
  std::lock_guard<std::mutex> hold(followers_->lock);
  std::erase(followers_->windows, window);
}

bool JobManager::IsFollowed(std::uint64_t window) const {
  std::lock_guard<std::mutex> hold(followers_->lock);
  return std::find(followers_->windows.begin(), followers_->windows.end(), window) != followers_->windows.end();
}

namespace {
std::mutex g_managerLock;
std::unique_ptr<JobManager> g_manager;
}  // namespace

JobManager& GetJobManager() {
  std::lock_guard<std::mutex> hold(g_managerLock);
  if (!g_manager) g_manager = std::make_unique<JobManager>();
  return *g_manager;
}

void ReleaseJobManager() {
  std::unique_ptr<JobManager> manager;
  {
    std::lock_guard<std::mutex> hold(g_managerLock);
    // Only the move happens under the lock. The manager is destroyed when the function returns,
    // because its destructor may wait for the worker and would otherwise block GetJobManager
    // meanwhile.
    manager = std::move(g_manager);
  }
}
