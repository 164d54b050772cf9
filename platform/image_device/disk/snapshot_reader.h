// What a device over one snapshot reads: the snapshot's content through its store, so that the
// image may change beneath it while the snapshot's reads stay as they were when it was taken.
// The snapshot is held in use while the reader lives (the store refuses to delete it); held()
// is false when the store did not know the snapshot. It keeps the size the image had when it
// was taken (to the chunk; never more than the image has now). Any thread, as the store.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/image_device/disk/image_file.h"
#include "platform/image_device/disk/snapshot_store.h"

namespace image_device {

class SnapshotReader final : public BlockReader {
 public:
  // The store and the image must outlive the reader.
  SnapshotReader(const SnapshotStore& store, const ImageFile& image, uint32_t snapshot_id)
      : store_(store), image_(image), snapshot_id_(snapshot_id),
        blocks_(store.ChunkBytesOf(snapshot_id) / kBlockSize), held_(store.Hold(snapshot_id)) {}
  ~SnapshotReader() override {
    if (held_) store_.Release(snapshot_id_);
  }
  SnapshotReader(const SnapshotReader&) = delete;
  SnapshotReader& operator=(const SnapshotReader&) = delete;
  bool held() const { return held_; }
  os::ErrorCode Read(uint64_t offset, void* buffer, size_t size) const override {
    return store_.ReadAt(snapshot_id_, offset, buffer, size);
  }
  uint64_t blocks() const override { return std::min(blocks_, image_.blocks()); }

 private:
  const SnapshotStore& store_;
  const ImageFile& image_;
  const uint32_t snapshot_id_;
  const uint64_t blocks_;
  const bool held_;
};

}  // namespace image_device
