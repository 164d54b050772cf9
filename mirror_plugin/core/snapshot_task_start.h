// The start of a snapshot task of the device: made, set up, run and taken into the device's
// task list, where the task status request finds it. Safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {

// Starts a task set up by `init` and takes it into the device's list: the task's status with its
// error in `*detail`; 1627 with 1359 when it could not be set up or started. `*started` (when
// given) tells the two apart: true once the task runs, whatever its status.
template <class Task, class Init>
uint32_t StartSnapshotTask(CHADevice& device, const char* method, const char* allocation_failed,
                           uint64_t* command_id, uint32_t* detail, Init init,
                           bool* started_task = nullptr) {
  if (started_task != nullptr) *started_task = false;
  *command_id = device.GetUniqueAsyncTaskID();
  std::unique_ptr<Task> task(new (std::nothrow) Task(*command_id));
  if (task == nullptr) {
    LogAlways(allocation_failed, method);
    *detail = os::kErrorInternalError;
    return os::kErrorFunctionFailed;
  }
  if (init(*task) != os::kErrorSuccess || task->Run() != os::kErrorSuccess) {
    *detail = os::kErrorInternalError;
    return os::kErrorFunctionFailed;
  }
  Task* started = task.release();
  if (started_task != nullptr) *started_task = true;
  const uint32_t status = started->GetStatus();
  *detail = started->GetError();
  device.AddAsyncTask(started);
  return status;
}

}  // namespace duplane
