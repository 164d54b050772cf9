// The largest header file the readers take in, binary or XML: a header holds a device's nodes,
// their storages, links, tasks and snapshots, far below this; anything larger is no header and
// is refused before it is read whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duplane {

inline constexpr uint64_t kHeaderFileSizeLimit = uint64_t{16} << 20;  // 16 MiB

inline constexpr uint64_t kMiB = 1048576;
// The page that header blocks and image header areas are aligned and rounded up to.
inline constexpr size_t kHeaderPageSize = 4096;
// A 64-bit header value with every bit set.
inline constexpr uint64_t kAllOnes = ~uint64_t{0};

}  // namespace duplane
