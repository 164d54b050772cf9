// The allocation of binary header blocks, shared by the block functions and the reader.
#pragma once

#include <cstddef>

#include "mirror_plugin/header/disk_header.h"

namespace duplane {

// A zero-filled, page-aligned block that can hold `bytes`; null with the last error set.
LVDSK_HEADER* AllocateDiskHeaderBlock(size_t bytes);

}  // namespace duplane
