#include "console/dialogs/snapshots/device_schedule.h"

#include <utility>
#include <vector>

#include "console/wizards/expressions/replication_task.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

bool Ask(const HostID& host, const std::string& device, const std::string& task, const Fields& fields,
         std::string* error) {
  CLVResponse response;
  if (LumivaneFacade::ScheduleTask(host, &response, device, task, fields) != 0 || !response.IsOK()) {
    *error = response.GetDescription().empty() ? "the server did not answer" : response.GetDescription();
    return false;
  }
  return true;
}

}  // namespace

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

bool WriteDeviceSchedule(const HostID& host, const std::string& device, const DeviceSchedule& held,
                         bool enabled, const DeviceSchedule& wanted, std::string* error) {
  if (!enabled) {
    return (held.createTaskId.empty() || Ask(host, device, "remove", {{"id", held.createTaskId}}, error)) &&
           (held.removeTaskId.empty() || Ask(host, device, "remove", {{"id", held.removeTaskId}}, error));
  }
  const Fields timing = {{"time", std::to_string(wanted.startTime)},
                         {"period", std::to_string(wanted.period)}};
  Fields create = timing;
  if (held.createTaskId.empty()) {
    create.insert(create.begin(), {"type", "snap_create"});
  } else {
    create.insert(create.begin(), {"id", held.createTaskId});
  }
  if (!Ask(host, device, held.createTaskId.empty() ? "add" : "change", create, error)) return false;
  if (wanted.preserve == 0) {
    return held.removeTaskId.empty() || Ask(host, device, "remove", {{"id", held.removeTaskId}}, error);
  }
  const std::string preserve = std::to_string(wanted.preserve);
  if (held.removeTaskId.empty()) {
    return Ask(host, device, "add", {{"type", "snap_remove"}, {"preserve", preserve}}, error);
  }
  return Ask(host, device, "change", {{"id", held.removeTaskId}, {"preserve", preserve}}, error);
}
