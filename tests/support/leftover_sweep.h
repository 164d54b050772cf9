// The once-a-run sweep of what the suite's tests left in the temporary folder: a test killed
// before its objects go (a time-out, kill -9, a crash) leaves its folders behind, and so did
// older code of the suite that made its folders without an owner file.
//
// A folder "<name>-XXXXXX" with an owner file "<name>-XXXXXX.owner" beside it (the scheme of
// TemporaryFolder) goes when no process holds the owner file's lock, whatever its prefix. A
// folder of one of the suite's prefixes without an owner file goes only when no living process
// has a file or its working folder inside it and nothing in it changed for `idle`: a test of
// older code that still runs cannot be asked, so it is left alone while it could be running.
// Nothing else in the folder is touched.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct LeftoverSweep {
  size_t removed = 0;  // folders removed
  size_t kept = 0;     // folders of the suite's that a living process holds, or too new
};

// Sweeps `root` (the system's temporary folder, or a test's own).
LeftoverSweep SweepSuiteLeftovers(const std::string& root, std::chrono::seconds idle);

// The prefixes the suite's tests make their folders under without an owner file, today's and
// older code's.
const std::vector<std::string_view>& OwnerlessFolderPrefixes();

}  // namespace test_support
