// A device's automatic snapshots as its server's task scheduler keeps them ("cmdTaskScheduler"),
// read from the server: a "snap_create" task holds the start time and the period; a
// "snap_remove" task the number of snapshots kept. Any thread; the call waits for the server
// (the control client's 40 s at most).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/host_id/host_id.h"

struct DeviceSchedule {
  std::string createTaskId;  // empty: no creation task
  std::string removeTaskId;  // empty: no removal task
  int64_t startTime = 0;     // Unix seconds
  int64_t period = 0;        // seconds
  int64_t preserve = 0;      // snapshots kept, 0 for none said
};

// The device's schedule on `host`: false when it cannot be read (the reason in `error`).
bool ReadDeviceSchedule(const HostID& host, const std::string& device, DeviceSchedule* schedule,
                        std::string* error);
