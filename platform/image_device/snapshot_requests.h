// The snapshot requests of one image device ("GetSnapshotsList", "CreateSnapshot" and its
// creation status, "DeleteSnapshot", "RevertDeviceToSnapshot", "ChangeSnapshotUID" and the
// differences: "SnapshotsDiff", "SnapshotsDiffNext", "SnapshotsDiffStatistic",
// "SnapshotsDiffCancel") over its snapshot store. A creation is done when its request returns;
// its task is answered "done" with the new snapshot's id until the device closes. Differences
// are handed out in batches through contexts kept until their last batch or their cancel (at
// most 1,024 at once: the oldest goes first).
// Any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/image_device/disk/snapshot_store.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace image_device {

class SnapshotRequests {
 public:
  SnapshotRequests() = default;
  SnapshotRequests(const SnapshotRequests&) = delete;
  SnapshotRequests& operator=(const SnapshotRequests&) = delete;

  SnapshotStore& store() { return store_; }
  // True when the request is a snapshot request: `reply` holds its answer.
  bool Answer(const ssc::NameValuePair* pairs, uint32_t count, ssc::Pairs* reply);

 private:
  ssc::Pairs List();
  ssc::Pairs Create(const ssc::NameValuePair* pairs, uint32_t count);
  ssc::Pairs CreationStatus(const ssc::NameValuePair* pairs, uint32_t count);
  ssc::Pairs Diff(const ssc::NameValuePair* pairs, uint32_t count);
  ssc::Pairs DiffNext(const ssc::NameValuePair* pairs, uint32_t count);
  ssc::Pairs DiffStatistic(const ssc::NameValuePair* pairs, uint32_t count);
  // A difference being handed out: its snapshots and the chunk it goes on from.
  struct DiffCursor {
    uint32_t low = 0, high = 0;
    uint64_t next = 0;
  };
  // The request's "SnapshotLowID" and "SnapshotHightID": false when either is no id.
  static bool DiffIds(const ssc::NameValuePair* pairs, uint32_t count, DiffCursor* cursor);
  // The next batch of context `context`, which is dropped with its last batch (or a failure).
  ssc::Pairs Batch(uint64_t context);

  SnapshotStore store_;
  std::mutex lock_;
  std::map<uint64_t, DiffCursor> diffs_;  // context -> where its difference goes on
  std::map<uint64_t, uint32_t> creations_;           // task id -> snapshot id
  uint64_t next_context_ = 1;
  uint64_t next_task_ = 1;
};

}  // namespace image_device
