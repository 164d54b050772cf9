// lumivane-test-leftover-sweep: the sweep of the temporary folder that each test run makes once,
// before its tests start (the ctest fixture "suite_temporary_folders"). Prints what it did.
//
//   lumivane-test-leftover-sweep [--root DIR] [--idle SECONDS]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/os/option_reader.h"
#include "tests/support/leftover_sweep.h"

int main(int argc, char** argv) {
  std::string root = "/tmp";
  // Longer than any test may run (ctest cuts one at ten minutes), so no folder of a test of
  // older code that still runs is touched.
  uint32_t idle_seconds = 3600;
  os::OptionReader reader("lumivane-test-leftover-sweep");
  reader.Option("--root", os::TextValue(&root, "DIR", "an absolute folder",
                                        [](const std::string& text) { return text.starts_with('/'); }),
                "the folder to sweep");
  reader.Option("--idle", os::NumberValue<uint32_t>(&idle_seconds, 0, 7 * 24 * 3600, "SECONDS"),
                "how long a folder without an owner file must have been left unchanged");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  const test_support::LeftoverSweep sweep =
      test_support::SweepSuiteLeftovers(root, std::chrono::seconds(idle_seconds));
  std::printf("swept %zu folders, kept %zu held or recent\n", sweep.removed, sweep.kept);
  return 0;
}
