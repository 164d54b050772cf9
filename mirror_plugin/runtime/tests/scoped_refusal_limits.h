// The refusal limits a test sets for its scope, those before it set again when it ends: the
// limits are the module's, read by every thread, so a test that counts bounded lines sets the
// interval it counts by and leaves the next test the limits it found.
#pragma once

#include "mirror_plugin/runtime/refusal_limits.h"

namespace duplane::testing {

class ScopedRefusalLimits {
 public:
  explicit ScopedRefusalLimits(const RefusalLimits& limits) : before_(CurrentRefusalLimits()) {
    SetRefusalLimits(limits);
  }
  // The limits found, with the log interval `interval_ms` (0 writes every line).
  static RefusalLimits WithLogInterval(uint32_t interval_ms) {
    RefusalLimits limits = CurrentRefusalLimits();
    limits.log_interval_ms = interval_ms;
    return limits;
  }
  ~ScopedRefusalLimits() { SetRefusalLimits(before_); }
  ScopedRefusalLimits(const ScopedRefusalLimits&) = delete;
  ScopedRefusalLimits& operator=(const ScopedRefusalLimits&) = delete;

 private:
  RefusalLimits before_;
};

}  // namespace duplane::testing
