// The library's own log lines, on standard error, filtered by SetLogLevel. Any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace carrowend {

inline constexpr uint32_t kLogFailures = 1;
inline constexpr uint32_t kLogEvents = 2;

void SetLibraryLogLevel(uint32_t level);
// Writes "carrowend: <line>" when `level` is at most the level set. Never pass a secret.
void LibraryLog(uint32_t level, std::string_view line);

}  // namespace carrowend
