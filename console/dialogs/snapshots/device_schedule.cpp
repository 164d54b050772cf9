/*
 * Turns the task list a server returns for one device into a DeviceSchedule: a creation task gives
 * the start and the period, a removal task the number kept.
 */
#include "console/dialogs/snapshots/device_schedule.h"

#include <vector>

#include "console/wizards/expressions/replication_task.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"


bool ReadDeviceSchedule(const HostID& host, const std::string& device, DeviceSchedule* schedule,
                        std::string* error) {
  *schedule = DeviceSchedule{};
  CLVResponse response;
  if (LumivaneFacade::ListScheduledTasks(host, &response, device) != 0 || !response.IsOK()) {
    *error = response.GetDescription();
    return false;
  }
  std::vector<SharedPtr<ReplicationTask>> tasks;
  ParseScheduledTasks(response.GetXmlText(), tasks);
  for (const SharedPtr<ReplicationTask>& task : tasks) {
    // Once a non-empty id is taken, later tasks of that type are passed over: of two snap_create
    // tasks with periods 7200 and 3600, the first listed gives 7200.
    if (task->type == "snap_create" && schedule->createTaskId.empty()) {
      schedule->createTaskId = task->id;
      schedule->startTime = task->GetTime();
      schedule->period = task->GetPeriod();
    } else if (task->type == "snap_remove" && schedule->removeTaskId.empty()) {
      schedule->removeTaskId = task->id;
      schedule->preserve = task->GetPreserve();
    }
  }
  return true;
}
