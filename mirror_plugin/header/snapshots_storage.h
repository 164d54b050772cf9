// The check of a journal (snapshots) storage path against the storage roots and its volume's
// free space, shared by header creation and partner addition. Safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/os/error.h"
#include "platform/os/file_system.h"

namespace duplane {

inline constexpr uint64_t kSnapshotsMinimumFree = 0x10000000;  // 256 MiB

// 0 with the resolved path in `*resolved`; 13 when the path lies in no root that allows
// folders and journal files, or does not exist; 1359 when its volume cannot be read; 6628 with
// less than 256 MiB free. `function` names the caller in the log lines.
uint32_t CheckSnapshotsStorage(const char* function, const char* path, std::string* resolved);

// How the check learns the free space of the volume that holds a journal path; without one set
// (or after null) it asks the file system (os::QueryDiskSpace).
using SnapshotsVolumeSpaceQuery =
    std::function<os::ErrorCode(const std::string& host_path, os::DiskSpace*)>;
void SetSnapshotsVolumeSpaceQuery(SnapshotsVolumeSpaceQuery query);

}  // namespace duplane
