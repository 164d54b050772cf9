// A device's automatic snapshots as its server's task scheduler keeps them ("cmdTaskScheduler"):
// the schedule read from the server and written back. A "snap_create" task holds the start
// time and the period; a "snap_remove" task the number of snapshots kept. Any thread; each call
// waits for the server (the control client's 40 s at most).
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

// Writes `wanted` over `held` (what ReadDeviceSchedule gave): the tasks changed, added, or,
// with `enabled` false, removed; `preserve` 0 removes the removal task. False with the server's
// reason in `error` at the first refusal.
bool WriteDeviceSchedule(const HostID& host, const std::string& device, const DeviceSchedule& held,
                         bool enabled, const DeviceSchedule& wanted, std::string* error);
