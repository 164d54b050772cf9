#pragma once

#include <cstdint>
#include <string>

#include "platform/os/error.h"

namespace storage_service::control {

// Reads at most `maxBytes` of `path` from `offset` into `content` (fewer at the end of the
// file, none past it). The file's error code when it cannot be opened or read.
os::ErrorCode ReadFileBytes(const std::string& path, std::uint64_t offset, std::uint64_t maxBytes,
                            std::string* content);

}  // namespace storage_service::control
