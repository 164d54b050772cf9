// The start of an asynchronous task that a partner's command asked for: the task runs on its
// own thread and waits in the device's task list until the partner asks for its status.
#pragma once

#include <cstdint>
#include <memory>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/async_task.h"

namespace duplane::receiver {

// Starts `task` and hands it to the device's list: 0, or Run's error with the task destroyed.
inline uint32_t RunAndKeep(CHADevice* device, std::unique_ptr<CAsyncTaskCustom> task) {
  const uint32_t run = task->Run();
  if (run == 0) device->AddAsyncTask(task.release());
  return run;
}

}  // namespace duplane::receiver
