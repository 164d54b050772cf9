#include "mirror_plugin/link/partner_failure_lines.h"

#include <cinttypes>
#include <cstdio>

#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

constexpr char kLeftOut[] = "more failures of this command since its last line were left out of the log";

}  // namespace

void PartnerFailureLines::Failed(const char* name, uint8_t code, uint32_t transport, uint8_t status) {
  char line[512];
  std::snprintf(line, sizeof line, kPartnerCommandFailedLine, name, static_cast<int>(transport),
                status);
  RefusalLogLimit* limit = nullptr;
  {
    std::lock_guard hold(lock_);
    limit = &limits_[code];  // a map's elements stay where they are
  }
  LogLimited(*limit, (uint64_t{transport} << 8) | status, line, kLeftOut);
}

void PartnerFailureLines::Succeeded(const char* name, uint8_t code) {
  RefusalLogLimit* limit = nullptr;
  {
    std::lock_guard hold(lock_);
    const auto found = limits_.find(code);
    if (found == limits_.end()) return;
    limit = &found->second;
  }
  if (const uint64_t left_out = limit->End(); left_out != 0) {
    LogAlways("%s: The partner answers the command again (%" PRIu64 " %s).", name, left_out, kLeftOut);
  }
}

}  // namespace duplane
