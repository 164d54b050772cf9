/*
 * Steers allocation failures in a child through two channels: environment variables set in the
 * test's own process, which children started later inherit, and a SIGUSR2 whose queued value
 * carries the order. The child answers in its output, and both calls wait for that text.
 */
#include "tests/support/preloaded_allocation_failure.h"

#include <signal.h>
#include <stdlib.h>

#include "build_tree_paths.h"

namespace test_support {
namespace {

constexpr uint32_t kAcknowledgementMs = 10000;

}  // namespace

PreloadedAllocationFailure::PreloadedAllocationFailure() {
  setenv("LD_PRELOAD", LUMIVANE_BINARY_DIR "/lib/lumivane-failing-allocation.so", 1);
  setenv("LUMIVANE_FAIL_ALLOCATION_ON_SIGNAL", "1", 1);
}

PreloadedAllocationFailure::~PreloadedAllocationFailure() {
  unsetenv("LD_PRELOAD");
  unsetenv("LUMIVANE_FAIL_ALLOCATION_ON_SIGNAL");
}

bool ArmAllocationFailure(ChildProcess& child, int skip, std::string* error) {
  if (child.Queue(SIGUSR2, skip) && child.WaitForLine("failing allocation armed", kAcknowledgementMs)) return true;
  *error = "the child did not arm its allocation failure:\n" + child.output();
  return false;
}

std::optional<bool> DisarmAllocationFailure(ChildProcess& child) {
  // -1 is the order to disarm, while arming sends its skip count, so a skip has to be 0 or more.
  if (!child.Queue(SIGUSR2, -1)) return std::nullopt;
  const std::optional<std::string> said = child.WaitForLine("failing allocation disarmed: ", kAcknowledgementMs);
  if (!said) return std::nullopt;
  // Only a reply ending in "failed" gives true; any other ending gives false.
  return said->ends_with("failed");
}

}  // namespace test_support
