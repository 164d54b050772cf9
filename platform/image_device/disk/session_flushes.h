// What each I_T nexus has been told of the image's failed writebacks, so that each initiator
// learns of a writeback that lost its cached writes at its own next SYNCHRONIZE CACHE, whatever
// flushes of the file itself or SYNCHRONIZE CACHEs of other sessions ran between
// (SharedFlush::WholeFlushReader: one per nexus).
//
// A nexus met for the first time learns of every failure since the file was opened: it may be
// an initiator whose earlier session (ended, or reinstated under a new ISID) cached the writes
// that were lost, which nothing here can tell from one that never wrote. For the same reason a
// nexus's report is forgotten when its session ends, and, past a bound on the nexuses kept (a
// device above this one, such as the mirror, passes on its clients' sessions but never their
// end), one of the others is: in both cases its next SYNCHRONIZE CACHE fails rather than answer
// GOOD for writes it may have lost. Commands without a session are one party of their own.
//
// May be called from any number of threads at once.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "platform/image_device/disk/image_file.h"
#include "platform/image_device/scsi/nexus.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace image_device {

class SessionFlushes {
 public:
  explicit SessionFlushes(const ImageFile& file) : file_(file) {}
  SessionFlushes(const SessionFlushes&) = delete;
  SessionFlushes& operator=(const SessionFlushes&) = delete;

  // The flush of a SYNCHRONIZE CACHE of `command`'s session: everything cached so far to the
  // disk, failing on a lost writeback the session has not been told of.
  os::ErrorCode SynchronizeCache(const ssc::LUMIVANE_SCSI_COMMAND& command);
  // The nexus's session ended: a later one of it starts afresh.
  void SessionEnded(const Nexus& nexus);

  // How many nexuses are kept at most.
  static constexpr size_t kMostNexuses = 1024;

 private:
  const ImageFile& file_;
  std::mutex lock_;
  // Guarded by lock_; a flush in flight keeps its reader, which the end of the session may drop
  // from here meanwhile.
  std::map<Nexus, std::shared_ptr<SharedFlush::WholeFlushReader>> readers_;
};

}  // namespace image_device
