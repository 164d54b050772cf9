// The older binary header seen through the typed element interfaces, so that it can be read
// (and converted) like an XML header: storages over the device as a whole (index -1) or over an
// image (0 the device, 1 and up its partners), nodes over images, their transports, links,
// storage references and parameters. Values are read and written in the block in place;
// without a block every operation fails with ENXIO, and what the binary header cannot hold
// fails with ENOSYS. Calls are made under the lock of the header document that owns the block.
#pragma once

#include <cstdint>
#include <memory>

#include "mirror_plugin/header/disk_header.h"
#include "mirror_plugin/header/element_interfaces.h"

namespace duplane {

// Where a view finds its block: the binary header store keeps it (and may replace it when it
// grows). The holder outlives every element object made over it.
class DiskHeaderHolder {
 public:
  virtual ~DiskHeaderHolder() = default;
  // The address of the block pointer, which is null while no block is loaded.
  virtual LVDSK_HEADER** BlockAddress() = 0;
};

inline constexpr int32_t kDeviceAsWhole = -1;

std::unique_ptr<StorageElement> MakeDiskStorageElement(DiskHeaderHolder& holder, int32_t index);
std::unique_ptr<NodeElement> MakeDiskNodeElement(DiskHeaderHolder& holder, int32_t index);
// The parameter of type `code` of image `index` (of the header level for index -1).
std::unique_ptr<ParameterElement> MakeDiskParameterElement(DiskHeaderHolder& holder, int32_t index,
                                                           uint32_t code);

}  // namespace duplane
