#include "platform/iscsi/carrowend/library_log.h"

#include <atomic>
#include <cstdio>

namespace carrowend {
namespace {
std::atomic<uint32_t> log_level{0};
}

void SetLibraryLogLevel(uint32_t level) { log_level = level; }

void LibraryLog(uint32_t level, std::string_view line) {
  if (level > log_level) return;
  std::fprintf(stderr, "carrowend: %.*s\n", int(line.size()), line.data());
}

}  // namespace carrowend
