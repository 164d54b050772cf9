// The parameter layout of binary headers and the upgrade of older ones, shared by the binary
// header store and its tests.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "mirror_plugin/header/disk_header.h"

namespace duplane {

// A new block of version 1.3 made from a block of version 1.0 to 1.2: the header-level
// parameters, the device image (image 0) and every partner image with all the parameters a
// mirrored device's header of 1.3 holds, the old images' values copied in (images 0 and 1 of a
// 1.0 block; of a 1.1 or 1.2 block every image but image 1, the later ones moving down one
// place). The device's traffic share starts at 50 and its last synchronous snapshot at 0.
// Null with the error in `*error`: 1638 for a block of another major version, 1627 when an
// image cannot be laid out, else the copy's error. The old block is left as it was.
LVDSK_HEADER* UpgradeDiskHeader(LVDSK_HEADER* old_block, uint32_t* error);

// One parameter place of an image (or of the header level): a scalar with its value, or a
// custom parameter of `custom_size` bytes that starts without data.
struct DiskParameterPlace {
  uint32_t type;
  uint32_t custom_size;  // 0: a scalar
  uint64_t value = 0;
};

// Initialises the parameter places of image `index` (UINT32_MAX: the header level) in the order
// given; false when a call failed. The block may move.
bool InitDiskParameters(LVDSK_HEADER** block, uint32_t index,
                        std::initializer_list<DiskParameterPlace> places);

// Whether a block is of version 1.2 or older and so needs UpgradeDiskHeader.
bool DiskHeaderNeedsUpgrade(const LVDSK_HEADER* block);

}  // namespace duplane
