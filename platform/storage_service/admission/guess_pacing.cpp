#include "platform/storage_service/admission/guess_pacing.h"

#include <algorithm>

#include "platform/os/clock.h"

namespace storage_service {
namespace {

uint64_t DelayAfter(unsigned failures) {
  uint64_t delay = GuessPacing::kFirstDelay;
  for (unsigned k = 1; k < failures && delay < GuessPacing::kLongestDelay; ++k) delay *= 2;
  return std::min(delay, GuessPacing::kLongestDelay);
}

}  // namespace

std::optional<uint64_t> GuessPacing::AwaitTurn(std::string_view address, std::string_view name) {
  const uint64_t now = os::MonotonicMilliseconds();
  uint64_t turn = now;
  {
    std::lock_guard hold(lock_);
    const auto found = counts_.find(Key(address, name));
    if (found == counts_.end() || found->second.failures == 0) return 0;
    // Each waiting answer takes the next turn, so that answers sent at once come one by one.
    Count& count = found->second;
    turn = std::max(now, count.next_turn);
    if (turn - now > kFurthestTurn) return std::nullopt;
    count.next_turn = turn + DelayAfter(count.failures);
  }
  if (turn > now) os::Sleep(static_cast<uint32_t>(turn - now));
  return turn - now;
}

void GuessPacing::Failed(std::string_view address, std::string_view name) {
  const uint64_t now = os::MonotonicMilliseconds();
  std::lock_guard hold(lock_);
  auto found = counts_.find(Key(address, name));
  if (found == counts_.end()) {
    if (counts_.size() >= kKept) {
      counts_.erase(std::min_element(counts_.begin(), counts_.end(), [](const auto& a, const auto& b) {
        return a.second.last_failure < b.second.last_failure;
      }));
    }
    found = counts_.emplace(Key(address, name), Count{}).first;
  }
  Count& count = found->second;
  ++count.failures;
  count.last_failure = now;
  count.next_turn = std::max(count.next_turn, now + DelayAfter(count.failures));
}

void GuessPacing::Succeeded(std::string_view address, std::string_view name) {
  std::lock_guard hold(lock_);
  const auto found = counts_.find(Key(address, name));
  if (found != counts_.end()) counts_.erase(found);
}

}  // namespace storage_service
