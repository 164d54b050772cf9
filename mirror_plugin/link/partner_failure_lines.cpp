/*
 * Gives each command code its own limiter, created at its first failure and kept from then on. The
 * lock covers only the map lookup, so logging does not hold up other commands.
 */
#include "mirror_plugin/link/partner_failure_lines.h"

#include <cinttypes>

#include "mirror_plugin/runtime/service_log.h"

namespace duplane {

void PartnerFailureLines::Failed(const char* name, uint8_t code, uint32_t transport, uint8_t status) {
  RefusalLogLimit* limit = nullptr;
  {
    std::lock_guard hold(lock_);
    limit = &limits_[code];  // a map's elements stay where they are
  }
  // Packs both results into one number, so a change of either counts as a new outcome: transport 5
  // with status 2 gives 1282.
  LogFailure(*limit, (uint64_t{transport} << 8) | status, kPartnerCommandFailedLine, name,
             static_cast<int>(transport), status);
}

void PartnerFailureLines::Succeeded(const char* name, uint8_t code) {
  RefusalLogLimit* limit = nullptr;
  {
    std::lock_guard hold(lock_);
    const auto found = limits_.find(code);
    // A command that has not failed yet has no limiter, and none is made for it.
    if (found == limits_.end()) return;
    limit = &found->second;
  }
  if (const uint64_t left_out = limit->End(); left_out != 0) {
    LogAlways("%s: The partner answers the command again (%" PRIu64 " %s).", name, left_out,
              kFailuresLeftOut);
  }
}

}  // namespace duplane
