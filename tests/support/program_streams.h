// A program run to its end with its standard output and standard error kept apart, and with an
// environment of the test's choosing: for tests of what a program says on which stream.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct ProgramStreams {
  int exit_status = -1;         // as os::ExitStatusOf gives it; -1 when it did not start or was killed
  std::string standard_output;  // everything it wrote there
  std::string standard_error;
  std::string error;            // why it did not start, or that it was killed at the time limit
};

// Runs `program` (a path) with `arguments`, standard input empty, in `environment` ("NAME=value"
// entries; none: the caller's). One still running after `timeout_ms` is killed with SIGKILL.
// Any thread.
ProgramStreams RunKeepingStreamsApart(const std::string& program, const std::vector<std::string>& arguments,
                                      std::optional<std::vector<std::string>> environment = std::nullopt,
                                      uint32_t timeout_ms = 60'000);

}  // namespace test_support
