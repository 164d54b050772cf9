#pragma once

// Restarting the CIM server's service the way the configurators agree on: the console
// configurator run as a child process, first to stop the service and then to start it.

#include <cstdint>
#include <string>
#include <vector>

// The service the GUI configurator restarts.
inline constexpr const char* kCimServiceName = "LumivaneSMISAgent";

// How long one run of the console configurator may take before it is stopped: longer than its
// own waits for a service that is slow to change state.
inline constexpr std::uint32_t kCimtunerRunLimitMs = 150'000;

// "$PEGASUS_HOME/bin/Cimtuner" with the variable expanded (an unset one stays literal, so the
// run fails and says so).
std::string CimtunerPath();

// Runs `program` with `action`, "--name" and the service name and waits for its end, at most
// `limit_ms` (then it is killed). "" when it ran and exited with 0; else what went wrong, as
// a sentence naming the run, with the error lines the program wrote. Any thread; it blocks.
std::string RunCimtuner(const std::string& program, const std::string& action, std::uint32_t limit_ms);

// The stop and then the start (the start also when the stop failed): the failures of both, in
// order; empty when both succeeded. Any thread; it blocks.
std::vector<std::string> RestartCimService(const std::string& program, std::uint32_t limit_ms);
