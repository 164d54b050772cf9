#include "console/controller/background_refresh.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_refresh.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "console/model/update_manager.h"
#include "console/services/log_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/logging/execution_time_tracer.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/os/waitable.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/window/window.h"

// What the worker shares with the stop; the worker holds it too, so a worker left running
// after the stop's limit still has it.
struct BackgroundRefreshState {
  explicit BackgroundRefreshState(ConsoleFrontController& owner) : controller(owner) {}

  ConsoleFrontController& controller;
  std::atomic<bool> stop{false};
  os::Event wake{os::EventReset::kManual, false};  // set by the stop: ends the pause at once
  std::mutex lock;                                 // guards busyHost
  std::optional<HostID> busyHost;                  // the server a command waits on
};

namespace {

// The four commands in the order of the result's texts and of the stored digests.
constexpr const char* kRefreshCommandNames[] = {"GetListTargets", "getTargetStatistic",
                                                "GetListDevice", "GetListPermissions"};

// Digests are kept per server and selected item, so the statistics of one target are never
// compared with another's: an item is known by its kind and its target.
std::string DigestName(const char* command, const ConsoleRefreshRequest& request) {
  return std::string(command)
      .append("@")
      .append(std::to_string(request.kind))
      .append(":")
      .append(request.targetId);
}

class RefreshCycle {
 public:
  explicit RefreshCycle(BackgroundRefreshState& shared) : shared_(shared) {}

  void Run() {
    IConsoleTreeViewController* tree = shared_.controller.GetTreeViewController();
    if (tree == nullptr) return;
    ExecutionTimeTracer tracer("ConsoleFrontController::BackgroundRefreshThread");
    RunFor(tree->GetWindowHandle());
    GetLogManager().LogInfo("%s %llu ms", tracer.SectionName().c_str(),
                            static_cast<unsigned long long>(tracer.ElapsedMilliseconds()));
  }

 private:
  void RunFor(ui::WindowHandle window) {
    ConsoleRefreshRequest request;
    ui::Window::Send(window, kConsoleRefreshRequestMessage, 0,
                     reinterpret_cast<intptr_t>(&request));
    if (shared_.stop ||
        (request.kind != SnapinItem::kDevice && request.kind != SnapinItem::kTarget)) {
      return;
    }
    const bool targetItem = request.kind == SnapinItem::kTarget;
    const std::string key = request.host.GetValueText();
    UpdateManager& updates = GetUpdateManager();
    CLVResponse replies[4];
    for (int i = 0; i < 4; ++i) {
      const SharedPtr<UpdateManager::Digest> stored =
          updates.GetReplyDigest(key, DigestName(kRefreshCommandNames[i], request));
      if (stored.Get() != nullptr) replies[i].SetPreviousDigest(*stored);
    }
    ConsoleRefreshResult result;
    result.request = request;
    const HostID& host = request.host;
    if (!Fetch(
            host, replies[ConsoleRefreshResult::kTargets],
            result.texts[ConsoleRefreshResult::kTargets],
            [&](CLVResponse* reply) { return LumivaneFacade::GetListTargets(host, reply, 0); }) ||
        !Fetch(host, replies[ConsoleRefreshResult::kDevices],
               result.texts[ConsoleRefreshResult::kDevices],
               [&](CLVResponse* reply) {
                 return LumivaneFacade::GetListDevice(host, reply, false, 0);
               }) ||
        !Fetch(host, replies[ConsoleRefreshResult::kPermissions],
               result.texts[ConsoleRefreshResult::kPermissions], [&](CLVResponse* reply) {
                 return LumivaneFacade::GetListPermissions(host, reply, 0);
               })) {
      return;
    }
    if (targetItem &&
        !Fetch(host, replies[ConsoleRefreshResult::kStatistic],
               result.texts[ConsoleRefreshResult::kStatistic], [&](CLVResponse* reply) {
                 return LumivaneFacade::GetTargetStatistic(host, reply, request.targetId);
               })) {
      return;
    }
    const bool changed = replies[ConsoleRefreshResult::kTargets].HasChanged() ||
                         replies[ConsoleRefreshResult::kDevices].HasChanged() ||
                         replies[ConsoleRefreshResult::kPermissions].HasChanged() ||
                         (targetItem && replies[ConsoleRefreshResult::kStatistic].HasChanged());
    if (!changed) return;
    // Sent also when a stop came meanwhile: the stop serves it.
    ui::Window::Send(window, kConsoleRefreshResultMessage, 0, reinterpret_cast<intptr_t>(&result));
    if (shared_.stop) return;
    for (int i = 0; i < 4; ++i) {
      updates.SetReplyDigest(key, DigestName(kRefreshCommandNames[i], request),
                             &replies[i].GetDigest());
    }
  }

  // Sends one command, the stop able to abort it; false when the cycle ends here: a transport
  // failure (reported as a lost connection unless the refresh is stopping) or a reply not OK.
  template <class Send>
  bool Fetch(const HostID& host, CLVResponse& reply, std::string& text, Send send) {
    if (shared_.stop) return false;
    {
      std::lock_guard<std::mutex> guard(shared_.lock);
      shared_.busyHost = host;
    }
    const int sent = send(&reply);
    {
      std::lock_guard<std::mutex> guard(shared_.lock);
      shared_.busyHost.reset();
    }
    if (sent == LumivaneFacade::kResponseFailed) {
      // A command the stop aborted is no lost server.
      if (!shared_.stop) shared_.controller.OnHostLoseConnection(host, true, 0);
      return false;
    }
    if (sent != LumivaneFacade::kResponseOk || !reply.IsOK()) return false;
    text = reply.GetXmlText();
    return true;
  }

  BackgroundRefreshState& shared_;
};

uint32_t RunRefreshWorker(const std::shared_ptr<BackgroundRefreshState>& shared) {
  while (!shared->stop) {
    RefreshCycle(*shared).Run();
    os::WaitForOne(shared->wake, BackgroundRefresh::kPeriodMs);
  }
  return 0;
}

}  // namespace

BackgroundRefresh::BackgroundRefresh(ConsoleFrontController& controller)
    : controller_(controller) {}

BackgroundRefresh::~BackgroundRefresh() { Stop(); }

void BackgroundRefresh::Start() {
  if (thread_ != nullptr) return;
  auto shared = std::make_shared<BackgroundRefreshState>(controller_);
  auto thread = std::make_unique<os::Thread>();
  if (thread->Start([shared] { return RunRefreshWorker(shared); },
                    os::ThreadOptions{"background refresh", 0}) != os::kErrorSuccess) {
    GetLogManager().LogError(0, "%s",
                             "ConsoleFrontController>>Failed to start background refresh thread!");
    return;
  }
  shared_ = std::move(shared);
  thread_ = std::move(thread);
}

bool BackgroundRefresh::IsRunning() const { return thread_ != nullptr && thread_->IsRunning(); }

void BackgroundRefresh::Stop() {
  if (thread_ == nullptr) return;
  shared_->stop = true;
  shared_->wake.Set();
  std::optional<HostID> aborted;
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (shared_->busyHost) LumivaneFacade::AbortReceive(*shared_->busyHost, 0);
    aborted = shared_->busyHost;
  }
  bool ended = false;
  if (ui::IsUiThread()) {
    // The worker may wait for this thread (a send to the tree, a lost connection): a watcher
    // waits for it instead and wakes this thread, which serves the worker meanwhile.
    std::atomic<bool> watched{false};
    os::Thread watcher;
    os::Thread& worker = *thread_;
    const bool watching = watcher.Start([&] {
      ended = worker.Join(kStopLimitMs) == os::kWaitObject0;
      watched = true;
      ui::PostToUiThread([] {});
      return 0u;
    }) == os::kErrorSuccess;
    if (watching) {
      ui::WaitRunningHandedWork([&] { return watched.load(); });
      watcher.Join(os::kInfinite);
    } else {
      ended = thread_->Join(kStopLimitMs) == os::kWaitObject0;
    }
  } else {
    ended = thread_->Join(kStopLimitMs) == os::kWaitObject0;
  }
  if (!ended) {
    GetLogManager().LogError(0, "%s",
                             "ConsoleFrontController>>Failed to stop background refresh thread!");
  } else if (aborted) {
    // The worker's command may have ended just before the abort came: the abort is no one
    // else's to end.
    LumivaneFacade::WithdrawAbort(*aborted, 0);
  }
  thread_.reset();
  shared_.reset();
}
