#include "console/controller/scheduler/scheduler.h"

#include <atomic>
#include <utility>
#include <vector>

#include "console/controller/scheduler/scheduler_task.h"
#include "console/controller/task_manager.h"
#include "foundation/sync/critical_section_owner.h"
#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"

namespace {
std::atomic<Scheduler*> consoleScheduler{nullptr};
}  // namespace

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
  // The window goes first, so that OnDestroy runs while this is still a Scheduler.
  Destroy();
  Stop();
}

int Scheduler::AddTask(unsigned id, const SharedPtr<SchedulerTask>& task) {
  CCriticalSectionOwner guard(&lock_);
  auto registered = tasks_.find(id);
  if (registered != tasks_.end()) {
    registered->second->SetState(SchedulerTask::kArmed);
  } else if (task.Get() != nullptr) {
    task->SetState(SchedulerTask::kArmed);
    tasks_.emplace(id, task);
  }
  StartTimer();
  return 0;
}

void Scheduler::ResumeTask(unsigned id) { AddTask(id, SharedPtr<SchedulerTask>()); }

void Scheduler::PauseTask(unsigned id) {
  CCriticalSectionOwner guard(&lock_);
  auto registered = tasks_.find(id);
  if (registered != tasks_.end()) registered->second->SetState(SchedulerTask::kStopped);
}

void Scheduler::RemoveTask(unsigned id) {
  CCriticalSectionOwner guard(&lock_);
  auto registered = tasks_.find(id);
  if (registered == tasks_.end()) return;
  registered->second->SetState(SchedulerTask::kStopped);
  tasks_.erase(registered);
}

bool Scheduler::HasTask(unsigned id) const {
  CCriticalSectionOwner guard(&lock_);
  return tasks_.count(id) != 0;
}

int Scheduler::GetRunState() const {
  CCriticalSectionOwner guard(&lock_);
  return runState_;
}

void Scheduler::StartTimer() {
  CCriticalSectionOwner guard(&lock_);
  if (timerSet_) return;
  // The timer belongs to the window's thread; a registration from another thread sets it there.
  if (IsCreated()) {
    if (ui::IsUiThread()) {
      timerSet_ = SetTimer(kTimerId, kTimerPeriodMs);
    } else {
      timerSet_ = true;
      const ui::WindowHandle self = handle();
      ui::PostToUiThread([this, self] {
        if (ui::Window::IsWindow(self)) SetTimer(kTimerId, kTimerPeriodMs);
      });
    }
  }
  runState_ = 1;
  idle_ = true;
}

void Scheduler::Stop() {
  CCriticalSectionOwner guard(&lock_);
  if (timerSet_) {
    // Killing a window timer cannot fail while the window exists, and once it is killed no
    // tick of it is delivered any more: there is nothing to retry or to wait for.
    if (IsCreated()) KillTimer(kTimerId);
    timerSet_ = false;
  }
  for (auto& [id, task] : tasks_) task->SetState(SchedulerTask::kStopped);
  tasks_.clear();
}

void Scheduler::OnTimer(uintptr_t timerId) {
  if (timerId == kTimerId) RunDueTasks();
  ui::Window::OnTimer(timerId);
}

void Scheduler::RunDueTasks() {
  if (GetTaskManager().IsBusy()) return;
  std::vector<SharedPtr<SchedulerTask>> pass;
  {
    CCriticalSectionOwner guard(&lock_);
    if (!idle_ || runState_ != 1 || tasks_.empty()) return;
    idle_ = false;
    pass.reserve(tasks_.size());
    for (const auto& [id, task] : tasks_) pass.push_back(task);
  }
  struct BackToIdle {
    Scheduler& scheduler;
    ~BackToIdle() {
      CCriticalSectionOwner guard(&scheduler.lock_);
      scheduler.idle_ = true;
    }
  } backToIdle{*this};
  const int64_t now = os::ToUnixSeconds(os::UtcNow());
  try {
    for (const SharedPtr<SchedulerTask>& task : pass) {
      // A task that an earlier one of this pass stopped or removed does not run.
      if (task->GetState() != SchedulerTask::kArmed) continue;
      SharedPtr<SchedulerTimeObject> time = task->GetTimeObject();
      if (time.Get() != nullptr && time->IsDue(now)) task->Run();
    }
  } catch (...) {
    // A failing task ends this pass; the next tick runs normally.
  }
}

void Scheduler::OnDestroy() {
  Stop();
  ui::Window::OnDestroy();
}

bool CreateScheduler(ui::Window* mainWindow) {
  if (consoleScheduler.load() != nullptr) return false;
  auto* scheduler = new Scheduler();
  consoleScheduler.store(scheduler);
  // A hidden child: no visible style.
  return scheduler->Create(mainWindow, Scheduler::kControlId, "STATIC", "", ui::Rect{}, 0);
}

Scheduler* GetScheduler() { return consoleScheduler.load(); }

void DestroyScheduler() {
  Scheduler* scheduler = consoleScheduler.exchange(nullptr);
  if (scheduler == nullptr) return;
  scheduler->Stop();
  delete scheduler;
}
