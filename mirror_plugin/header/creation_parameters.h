// The device creation parameters from which a new header is made (HeaderDocument::
// CreateFromParameters): name/value pairs for the device's name and plug-in, size and offset,
// SCSI identity, sector sizes, a first- and a second-level cache and the underlying storage;
// and the readings of a storage path and a cache mode they use. Pure functions; safe from any
// thread.
#pragma once

#include <cstdint>

namespace duplane {

// The storage type of a path: 1 disk ("\\.\" or "\\?\"), 0 RAM (exactly "RAM"), 2 remote
// ("iqn." names), 5 file (a folder and an extension), 4 dir (a folder, no extension), 3 device
// (a bare name without extension); -1 for anything else.
int32_t GetStorageKind(const char* path);

// "wb" write-back 1, "wt" write-through 0 (any letter case); -1 otherwise, also for null.
int32_t ParseCacheMode(const char* text);

}  // namespace duplane
