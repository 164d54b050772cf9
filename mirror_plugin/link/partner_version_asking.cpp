/*
 * Asked sets the pause that MayAsk tests, and a change of outcome seen there makes the next
 * NoteRefusal write its line, all under one lock.
 */
#include "mirror_plugin/link/partner_version_asking.h"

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
  // Must be read before the pause changes, as a pause of 0 is the only record of the last outcome.
  const bool was_answered = pause_ms_ == 0;
  if (answered) {
    pause_ms_ = 0;
  } else {
    pause_ms_ = NextDoublingPause(pause_ms_, pacing.version_retry_ms, pacing.version_retry_max_ms);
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
  // Three like refusals in a row give one line and a count of 2 for the next; on false, left_out
  // is not written.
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
