// What a device over one snapshot reads: the snapshot's content through its store, so that the
// image may change beneath it while the snapshot's reads stay as they were when it was taken.
// A snapshot deleted meanwhile reads as kErrorNotFound. Any thread, as the store.
#pragma once

#include <cstdint>

#include "platform/image_device/disk/image_file.h"
#include "platform/image_device/disk/snapshot_store.h"

namespace image_device {

class SnapshotReader final : public BlockReader {
 public:
  // The store must outlive the reader.
  SnapshotReader(const SnapshotStore& store, uint32_t snapshot_id)
      : store_(store), snapshot_id_(snapshot_id) {}
  os::ErrorCode Read(uint64_t offset, void* buffer, size_t size) const override {
    return store_.ReadAt(snapshot_id_, offset, buffer, size);
  }

 private:
  const SnapshotStore& store_;
  const uint32_t snapshot_id_;
};

}  // namespace image_device
