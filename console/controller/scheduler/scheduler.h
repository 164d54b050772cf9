#pragma once

#include <cstdint>
#include <map>

#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/critical_section.h"
#include "platform/ui/window/window.h"

class SchedulerTask;

// The console's periodic background tasks: one hidden child window of the main window whose
// 5-second timer runs, on each tick, every armed task whose period has passed. Tasks are
// registered under numeric ids (1 servers on line, 2 server refresh, 3 snapshot refresh,
// 4 storage-server refresh).
//
// Registration (AddTask, ResumeTask, PauseTask, RemoveTask, HasTask) may come from any thread and
// takes the scheduler's lock; the timer pass and the window run on the UI thread. A pass runs
// over a copy of the registrations, so a task that registers, removes or stops tasks from its
// Run changes what the next pass sees and stays alive while it runs. Time is read from the
// current os clock, so a test moves it on with a manual clock.
class Scheduler : public ui::Window {
 public:
  static constexpr uintptr_t kTimerId = 7003;
  static constexpr uint32_t kTimerPeriodMs = 5000;
  static constexpr int kControlId = 901;

  Scheduler();
  ~Scheduler() override;

  // Registers `task` under `id` and arms it; when a task is registered under the id already,
  // that one is re-armed and `task` is not used. Starts the timer. Returns 0.
  int AddTask(unsigned id, const SharedPtr<SchedulerTask>& task);
  // Re-arms a registered task and starts the timer (nothing is registered for an unknown id).
  void ResumeTask(unsigned id);
  // Stops a registered task; it keeps its place.
  void PauseTask(unsigned id);
  // Stops a registered task and forgets it.
  void RemoveTask(unsigned id);
  bool HasTask(unsigned id) const;

  // Starts the timer when none is set.
  void StartTimer();
  // Kills the timer, stops every task and forgets them all; a later AddTask starts a new timer.
  void Stop();

  // 1 once the timer has been started, 2 before.
  int GetRunState() const;

 protected:
  void OnTimer(uintptr_t timerId) override;
  void OnDestroy() override;

 private:
  void RunDueTasks();

  mutable CriticalSection lock_;
  bool timerSet_ = false;                                // guarded by lock_
  int runState_ = 2;                                     // guarded by lock_
  bool idle_ = true;                                     // guarded by lock_
  std::map<unsigned, SharedPtr<SchedulerTask>> tasks_;  // guarded by lock_
};

// Creates the console's scheduler as a hidden child of `mainWindow` (control id 901) unless one
// exists; false when one existed or its window could not be made. UI thread, at start-up.
bool CreateScheduler(ui::Window* mainWindow);
// The console's scheduler; null before CreateScheduler and after DestroyScheduler.
Scheduler* GetScheduler();
// Stops and destroys the console's scheduler. UI thread, at exit.
void DestroyScheduler();
