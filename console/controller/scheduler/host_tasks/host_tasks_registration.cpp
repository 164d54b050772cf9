/*
 * Gives the scheduler two armed tasks, each with its own period object, under the ids their
 * classes declare.
 */
#include "console/controller/scheduler/host_tasks/host_tasks_registration.h"

#include "console/controller/scheduler/host_tasks/host_tasks.h"
#include "console/controller/scheduler/scheduler.h"

namespace {

template <class Task>
void Register(Scheduler& scheduler) {
  const SharedPtr<SchedulerTimeObject> period(new SchedulerTimeObject(Task::kPeriodSeconds));
  // If the id is taken, AddTask only re-arms the registered task and this new one is dropped.
  scheduler.AddTask(Task::kId, SharedPtr<SchedulerTask>(new Task(period)));
}

}  // namespace

void HostTasksRegistration::RegisterHostTasks() {
  Scheduler* scheduler = GetScheduler();
  if (scheduler == nullptr) return;
  Register<RefreshHostTask>(*scheduler);
  Register<TestHostsOnLineTask>(*scheduler);
}
