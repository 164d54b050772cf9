// CSnapshotStorageDevice: a storage device that reads one snapshot of the underlying storage, a
// read-only device the storage's plug-in made over that snapshot. Made by
// CHAStorageDevice::CreateSnapshotStorageDevice; its owner destroys it, which closes the device
// in its plug-in. Used as any storage device (any thread); writes to it are refused by the
// plug-in.
#pragma once

#include "mirror_plugin/core/lumivane_storage_device.h"

namespace duplane {

class CSnapshotStorageDevice final : public CLumivaneStorageDevice {
 public:
  CSnapshotStorageDevice() = default;
  ~CSnapshotStorageDevice() override { Close(0); }
};

}  // namespace duplane
