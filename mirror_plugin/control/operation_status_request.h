// The status of one of a device's asynchronous tasks, asked by the console while it shows the
// task's progress. Control request thread.
#pragma once

#include "mirror_plugin/control/device_request_scan.h"

namespace duplane {

// "GetOperationStatus" with the task's id as its value: answers "Status" ("Pending",
// "Completed" or the failure text) and "Progress" (0 to 100: the task reports none of its
// own, so 0 until it has ended, then 100).
ScanResult GetOperationStatus(DeviceRequestScan& scan);

}  // namespace duplane
