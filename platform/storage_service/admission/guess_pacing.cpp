/*
 * Spaces out the checking of answers by keeping failure counts per address and name. A caller runs
 * AwaitTurn first, checks the answer only if a value comes back, then reports Failed or Succeeded.
 * AwaitTurn books its turn under the lock and sleeps after releasing it, so a waiting answer does
 * not hold up the others.
 */
#include "platform/storage_service/admission/guess_pacing.h"

#include <algorithm>

#include "platform/os/clock.h"

namespace storage_service {
namespace {

uint64_t DelayAfter(unsigned failures) {
  // 1 failure gives 100, 2 give 200 and 6 give 3200; the loop stops there, so a large count cannot
  // overflow the delay.
  uint64_t delay = GuessPacing::kFirstDelay;
  for (unsigned k = 1; k < failures && delay < GuessPacing::kLongestDelay; ++k) delay *= 2;
  return std::min(delay, GuessPacing::kLongestDelay);
}

}  // namespace

GuessPacing::Count* GuessPacing::CountFor(std::string_view address, std::string_view name) {
  const auto at = addresses_.find(address);
  if (at == addresses_.end()) return nullptr;
  const auto named = at->second.names.find(name);
  return named != at->second.names.end() ? &named->second : &at->second.other_names;
}

void GuessPacing::MakeRoom(size_t more, std::string_view keeping) {
  while (kept_ + more > kKept) {
    auto oldest = addresses_.end();
    for (auto at = addresses_.begin(); at != addresses_.end(); ++at) {
      if (at->first != keeping && (oldest == addresses_.end() || at->second.last_failure < oldest->second.last_failure)) {
        oldest = at;
      }
    }
    if (oldest == addresses_.end()) return;
    // One for the address itself, which covers other_names, plus one per name.
    kept_ -= 1 + oldest->second.names.size();
    addresses_.erase(oldest);
  }
}

std::optional<uint64_t> GuessPacing::AwaitTurn(std::string_view address, std::string_view name) {
  const uint64_t now = os::MonotonicMilliseconds();
  uint64_t turn = now;
  {
    std::lock_guard hold(lock_);
    Count* count = CountFor(address, name);
    if (count == nullptr || count->failures == 0) return 0;
    // Each waiting answer takes the next turn, so that answers sent at once come one by one.
    turn = std::max(now, count->next_turn);
    // A refused answer books nothing, so refusals do not push the next turn further out.
    if (turn - now > kFurthestTurn) return std::nullopt;
    // With one failure and a turn 100 ms away, two answers sent together wait 100 and 200 ms.
    count->next_turn = turn + DelayAfter(count->failures);
  }
  if (turn > now) os::Sleep(static_cast<uint32_t>(turn - now));
  return turn - now;
}

void GuessPacing::Failed(std::string_view address, std::string_view name) {
  const uint64_t now = os::MonotonicMilliseconds();
  std::lock_guard hold(lock_);
  auto at = addresses_.find(address);
  if (at == addresses_.end()) {
    MakeRoom(1, address);
    at = addresses_.emplace(std::string(address), Address{}).first;
    ++kept_;
  }
  Address& counted = at->second;
  auto named = counted.names.find(name);
  if (named == counted.names.end() && counted.names.size() < kNamesPerAddress) {
    // `at` stays valid: `address` is spared, and erasing from a std::map leaves other iterators
    // alone.
    MakeRoom(1, address);
    named = counted.names.emplace(std::string(name), Count{}).first;
    ++kept_;
  }
  Count& count = named != counted.names.end() ? named->second : counted.other_names;
  ++count.failures;
  // The max keeps turns already booked by waiting answers; a failure never moves the next turn
  // earlier.
  count.next_turn = std::max(count.next_turn, now + DelayAfter(count.failures));
  counted.last_failure = now;
}

void GuessPacing::Succeeded(std::string_view address, std::string_view name) {
  std::lock_guard hold(lock_);
  const auto at = addresses_.find(address);
  if (at == addresses_.end()) return;
  const auto named = at->second.names.find(name);
  if (named == at->second.names.end()) return;
  at->second.names.erase(named);
  --kept_;
  // The address stays while its shared count has failures, or a right answer would wipe that pace
  // too.
  if (at->second.names.empty() && at->second.other_names.failures == 0) {
    addresses_.erase(at);
    --kept_;
  }
}

}  // namespace storage_service
