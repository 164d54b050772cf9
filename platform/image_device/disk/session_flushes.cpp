/*
 * Gives each nexus its own flush reader, created on first use and dropped when its session ends or
 * room is needed.
 */
#include "platform/image_device/disk/session_flushes.h"

namespace image_device {

os::ErrorCode SessionFlushes::SynchronizeCache(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  const ssc::SessionInfo* session = ssc::FindSessionEntry(command.m_SessionInfo);
  const Nexus nexus = session != nullptr ? NexusOf(*session) : Nexus{};
  std::shared_ptr<SharedFlush::WholeFlushReader> reader;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = readers_.find(nexus);
    if (found == readers_.end()) {
      // Drops the lowest nexus in the map's order, not the oldest, before inserting, so the bound
      // holds.
      if (readers_.size() >= kMostNexuses) readers_.erase(readers_.begin());
      found = readers_.emplace(nexus, std::make_shared<SharedFlush::WholeFlushReader>()).first;
    }
    // The copied pointer keeps the reader alive once the lock is released.
    reader = found->second;
  }
  // Outside the lock: the sessions' flushes run side by side and share the file's.
  return file_.Flush(*reader);
}

void SessionFlushes::SessionEnded(const Nexus& nexus) {
  std::lock_guard<std::mutex> hold(lock_);
  readers_.erase(nexus);
}

}  // namespace image_device
