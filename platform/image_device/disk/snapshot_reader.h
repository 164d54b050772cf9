// What a device over one snapshot reads: the snapshot's content through its store, so that the
// image may change beneath it while the snapshot's reads stay as they were when it was taken.
// A snapshot deleted meanwhile reads as kErrorNotFound. It keeps the size the image had when it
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
        blocks_(store.ChunkBytesOf(snapshot_id) / kBlockSize) {}
  os::ErrorCode Read(uint64_t offset, void* buffer, size_t size) const override {
    return store_.ReadAt(snapshot_id_, offset, buffer, size);
  }
  uint64_t blocks() const override { return std::min(blocks_, image_.blocks()); }

 private:
  const SnapshotStore& store_;
  const ImageFile& image_;
  const uint32_t snapshot_id_;
  const uint64_t blocks_;
};

}  // namespace image_device
