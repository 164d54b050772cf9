// A child program that runs with the failing allocator preloaded (failing_allocation/preload/),
// as a test arms and disarms it: each signal waits for the child's acknowledgement, so the
// failure is in force, or gone, when the call returns.
#pragma once

#include <optional>
#include <string>

#include "tests/support/child_process.h"

namespace test_support {

// While it lives, children started get the failing allocator preloaded and armable by SIGUSR2.
class PreloadedAllocationFailure {
 public:
  PreloadedAllocationFailure();
  ~PreloadedAllocationFailure();
  PreloadedAllocationFailure(const PreloadedAllocationFailure&) = delete;
  PreloadedAllocationFailure& operator=(const PreloadedAllocationFailure&) = delete;
};

// Fails the child's next allocation of its own code after `skip` of them; false (with the child's
// output) when the child does not acknowledge it.
bool ArmAllocationFailure(ChildProcess& child, int skip, std::string* error);
// Disarms the failure; whether it happened since it was armed, none when the child did not say.
std::optional<bool> DisarmAllocationFailure(ChildProcess& child);

}  // namespace test_support
