// The largest header file the readers take in, binary or XML: a header holds a device's nodes,
// their storages, links, tasks and snapshots, far below this; anything larger is no header and
// is refused before it is read whole.
#pragma once

#include <cstdint>

namespace duplane {

inline constexpr uint64_t kHeaderFileSizeLimit = uint64_t{16} << 20;  // 16 MiB

}  // namespace duplane
