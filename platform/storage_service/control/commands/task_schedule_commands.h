// The device request "TaskScheduler" (the console's "cmdTaskScheduler"), which the service
// answers itself for every device from its task scheduler (task_schedule.h):
//   -TaskScheduler:"list"    the device's tasks, as the reply's document: response / tasks /
//                            device / task, a task with the attributes id, type, time, period,
//                            iterations and lastError, and the element preserve;
//   -TaskScheduler:"add"     -type -time -period -iterations -preserve: "Id" of the new task;
//   -TaskScheduler:"change"  -id and the fields to change;
//   -TaskScheduler:"remove"  -id.
// Numbers are decimal; times are Unix seconds, periods seconds.
#pragma once

#include <string>

#include "platform/storage_service/control/control_reply.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace storage_service::control {

struct CommandServices;

inline constexpr char kTaskSchedulerRequest[] = "TaskScheduler";

ControlReply TaskSchedulerReply(CommandServices& services, const std::string& device,
                                const ssc::Pairs& request);

}  // namespace storage_service::control
