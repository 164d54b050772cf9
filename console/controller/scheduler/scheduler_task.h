#pragma once

#include <cstdint>

#include "foundation/memory/shared_ptr.h"

// How often a scheduled task runs: a period in seconds (0: never) and when it last became due,
// in seconds since 1970 UTC on the current os clock (set at construction). Used on the
// scheduler's thread.
class SchedulerTimeObject {
 public:
  explicit SchedulerTimeObject(int periodSeconds = 0);
  virtual ~SchedulerTimeObject() = default;

  // True, and the last run set to `now`, when a positive period has passed since the last run.
  bool IsDue(int64_t now);
  int GetPeriod() const { return period_; }
  int64_t GetLastRun() const { return lastRun_; }

 private:
  int64_t lastRun_;
  int period_;
};

// A periodic background task of the console. State: 0 armed (runs when due), 1 new (made with a
// time object, not yet registered), 2 stopped (made without one, paused, removed or stopped).
// Subclasses implement Run, which the scheduler calls on its window's thread; an exception of
// Run ends that timer pass.
class SchedulerTask {
 public:
  enum State : int { kArmed = 0, kNew = 1, kStopped = 2 };

  explicit SchedulerTask(const SharedPtr<SchedulerTimeObject>& timeObject);
  SchedulerTask(const SchedulerTask&) = delete;
  SchedulerTask& operator=(const SchedulerTask&) = delete;
  virtual ~SchedulerTask() = default;

  virtual void Run() = 0;

  int GetState() const { return state_; }
  void SetState(int state) { state_ = state; }
  SharedPtr<SchedulerTimeObject> GetTimeObject() const { return timeObject_; }

 private:
  SharedPtr<SchedulerTimeObject> timeObject_;
  int state_;
};
