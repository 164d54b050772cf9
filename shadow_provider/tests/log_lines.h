// Finding the provider's log lines in what a process wrote.
#pragma once

#include <string>

#include "tests/support/stderr_capture.h"

namespace snapwright_test {

using test_support::StderrCapture;

// True when `output` holds the log line `text` whole: at the start of a line, the 15 characters
// of the date and time, "prov: " and `text` (give its line end when it has one; else the log's
// CR LF is expected).
bool HasLogLine(const std::string& output, const std::string& text);

// The number of such lines.
int CountLogLines(const std::string& output, const std::string& text);

}  // namespace snapwright_test
