/*
 * Decides whether a journal path may be used, in a fixed order: the resolver must accept it, the
 * resolved folder must exist, its volume must answer, and enough space must be free. Resolver and
 * space query are process-wide callbacks, set by the two setters and shared under one lock.
 * Without a resolver every path is refused, so one has to be set before the first check.
 */
#include "mirror_plugin/header/snapshots_storage.h"

#include <mutex>

#include "mirror_plugin/header/header_creation.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"

namespace duplane {
namespace {

constexpr uint32_t kVolumeUnreadable = 1359;

struct ResolverState {
  std::mutex lock;
  SnapshotsRootResolver resolver;
  SnapshotsVolumeSpaceQuery space_query;
};

// A static inside the function is built on first use, so the setters work even during the start-up
// of other static objects.
ResolverState& Resolver() {
  static ResolverState state;
  return state;
}

}  // namespace

void SetSnapshotsRootResolver(SnapshotsRootResolver resolver) {
  std::lock_guard hold(Resolver().lock);
  Resolver().resolver = std::move(resolver);
}

void SetSnapshotsVolumeSpaceQuery(SnapshotsVolumeSpaceQuery query) {
  std::lock_guard hold(Resolver().lock);
  Resolver().space_query = std::move(query);
}

uint32_t CheckSnapshotsStorage(const char* function, const char* path, std::string* resolved) {
  SnapshotsRootResolver resolver;
  SnapshotsVolumeSpaceQuery space_query;
  {
    // The callbacks are copied under the lock and called outside it, so a slow one does not hold
    // up other threads and one that calls a setter does not deadlock.
    std::lock_guard hold(Resolver().lock);
    resolver = Resolver().resolver;
    space_query = Resolver().space_query;
  }
  if (!space_query) space_query = &os::QueryDiskSpace;
  SnapshotsRoot root;
  if (!resolver || path == nullptr || !resolver(path, &root) || !root.can_create_folders ||
      !root.allows_journal_files) {
    LogAlways(
        "%s: The snapshots storage path (%s) is invalid or we don't have a permission to store "
        "snapshot files there.",
        function, path != nullptr ? path : "");
    return os::kErrorInvalidData;
  }
  const os::HostPath host = os::ToHostPath(root.resolved_path);
  os::FileInfo info;
  if (!host || os::QueryFileInfo(host.path, &info) != os::kErrorSuccess) {
    LogAlways("%s: The specified storage path (%s) does not exist.", function,
              root.resolved_path.c_str());
    return os::kErrorInvalidData;
  }
  os::DiskSpace space;
  if (const os::ErrorCode error = space_query(host.path, &space)) {
    LogAlways("%s: Unable to obtain the snapshots storage (%s) characteristics (%u).", function,
              root.resolved_path.c_str(), error);
    return kVolumeUnreadable;
  }
  // Exactly 256 MiB free is still enough.
  if (space.free_to_caller < kSnapshotsMinimumFree) return os::kErrorLogFull;
  *resolved = root.resolved_path;
  return 0;
}

}  // namespace duplane
