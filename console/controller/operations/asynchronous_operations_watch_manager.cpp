#include "console/controller/operations/asynchronous_operations_watch_manager.h"

#include "console/controller/operations/async_operation_controller.h"
#include "console/controller/operations/console_operation.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "platform/ui/window/messages.h"

namespace {

// Carries the first watch's timer request from any thread to the window's own thread.
constexpr uint32_t kStartTimerMessage = ui::msg::kApp + 0x70;

std::atomic<AsynchronousOperationsWatchManager*> instance{nullptr};

}  // namespace

bool AsynchronousOperationsWatchManager::Create(ui::Window* parent) {
  if (instance.load() != nullptr) return false;
  std::unique_ptr<AsynchronousOperationsWatchManager> created(new AsynchronousOperationsWatchManager());
  if (!created->ui::Window::Create(parent, kControlId, "STATIC", "", ui::Rect{}, 0)) {
    return false;
  }
  instance.store(created.release());
  return true;
}

void AsynchronousOperationsWatchManager::Destroy() {
  AsynchronousOperationsWatchManager* watcher = instance.exchange(nullptr);
  if (watcher == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(watcher->lock_);
    watcher->enabled_ = false;
    watcher->StopWatching();
  }
  delete watcher;
}

AsynchronousOperationsWatchManager* AsynchronousOperationsWatchManager::Instance() {
  return instance.load();
}

AsynchronousOperationsWatchManager::AsynchronousOperationsWatchManager() {
  OnMessage(kStartTimerMessage, [this](uintptr_t, intptr_t) {
    std::lock_guard<std::mutex> hold(lock_);
    if (enabled_ && timerId_ == kTimerId) SetTimer(kTimerId, kPeriodMs);
    return 0;
  });
}

// The window goes here, while OnDestroy can still run.
AsynchronousOperationsWatchManager::~AsynchronousOperationsWatchManager() { ui::Window::Destroy(); }

void AsynchronousOperationsWatchManager::Watch(const std::string& operationId,
                                               IAsyncOperationController* sink,
                                               const std::string& statusField,
                                               const std::string& valueField, const HostID& server,
                                               const std::string& deviceId,
                                               OperationExecutionResult* outcome) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!enabled_) {
    // Nothing would ever ask for it: the waiting worker learns so at once.
    if (outcome != nullptr) outcome->SetResultCode(kConnectionFailed);
    return;
  }
  watched_.push_back(std::make_shared<AsynchronousOperationWatchDescriptor>(
      AsynchronousOperationWatchDescriptor{sink, outcome, operationId, statusField, valueField,
                                           false, server, deviceId}));
  if (timerId_ == 0) {
    timerId_ = kTimerId;
    Post(kStartTimerMessage);
  }
}

size_t AsynchronousOperationsWatchManager::WatchedCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return watched_.size();
}

void AsynchronousOperationsWatchManager::OnTimer(uintptr_t timerId) {
  if (timerId == kTimerId && !busy_) {
    std::lock_guard<std::mutex> hold(lock_);
    busy_ = true;
    for (size_t i = watched_.size(); i-- > 0;) {
      if (watched_[i]->done) watched_.erase(watched_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (watched_.empty()) StopWatching();
    for (size_t i = watched_.size(); i-- > 0;) {
      if (!watched_[i]->done) Poll(*watched_[i]);
    }
    busy_ = false;
  }
  ui::Window::OnTimer(timerId);
}

void AsynchronousOperationsWatchManager::Poll(AsynchronousOperationWatchDescriptor& entry) {
  auto deliver = [&entry](int state) {
    entry.done = true;
    if (entry.outcome != nullptr) entry.outcome->SetResultCode(state);
  };
  CLVResponse reply(LumivaneFacade::CurrentProfile());
  if (LumivaneFacade::GetDeviceOperationStatus(entry.server, &reply, entry.deviceId,
                                               entry.operationId) != LumivaneFacade::kResponseOk) {
    return deliver(kConnectionFailed);
  }
  if (!reply.IsOK()) return deliver(kFailed);
  reply.LoadXml();
  const std::string status = reply.GetParamValue(entry.statusField);
  const std::string value = reply.GetParamValue(entry.valueField);
  reply.Unload();
  // A reply without either is no verdict: the operation is asked again on the next tick.
  if (status.empty() || value.empty()) return;
  if (status == "Pending") {
    if (entry.sink != nullptr) entry.sink->SetProgress(StrToInt(value, 0));
    return;
  }
  deliver(status == "Completed" ? kCompleted : kFailed);
}

void AsynchronousOperationsWatchManager::StopWatching() {
  if (timerId_ == 0) return;
  KillTimer(kTimerId);
  timerId_ = 0;
  for (const auto& entry : watched_) {
    if (entry->done) continue;
    entry->done = true;
    if (entry->outcome != nullptr) entry->outcome->SetResultCode(kConnectionFailed);
  }
  watched_.clear();
}

void AsynchronousOperationsWatchManager::OnDestroy() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    enabled_ = false;
    StopWatching();
  }
  ui::Window::OnDestroy();
}
