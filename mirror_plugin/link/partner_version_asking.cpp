#include "mirror_plugin/link/partner_version_asking.h"

#include <algorithm>

#include "mirror_plugin/link/link_pacing.h"
#include "platform/os/clock.h"

namespace duplane {

bool PartnerVersionAsking::MayAsk() {
  std::lock_guard hold(lock_);
  return pause_ms_ == 0 || os::MonotonicMilliseconds() >= next_ask_ms_;
}

void PartnerVersionAsking::Asked(bool answered) {
  const LinkPacing pacing = CurrentLinkPacing();
  std::lock_guard hold(lock_);
  const bool was_answered = pause_ms_ == 0;
  if (answered) {
    pause_ms_ = 0;
  } else {
    const uint32_t longest = std::max(pacing.version_retry_max_ms, pacing.version_retry_ms);
    pause_ms_ = pause_ms_ == 0 ? pacing.version_retry_ms : std::min(longest, pause_ms_ * 2);
    next_ask_ms_ = os::MonotonicMilliseconds() + pause_ms_;
  }
  if (answered != was_answered) line_due_ = true;
}

void PartnerVersionAsking::AskAtOnce() {
  std::lock_guard hold(lock_);
  next_ask_ms_ = 0;
}

bool PartnerVersionAsking::NoteRefusal(uint32_t version, uint64_t* left_out) {
  std::lock_guard hold(lock_);
  if (!line_due_ && version == refused_version_) {
    ++left_out_;
    return false;
  }
  *left_out = left_out_;
  left_out_ = 0;
  line_due_ = false;
  refused_version_ = version;
  return true;
}

}  // namespace duplane
