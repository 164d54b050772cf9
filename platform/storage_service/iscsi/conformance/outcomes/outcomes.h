// What one run of libiscsi's conformance tool (iscsi-test-cu, verbose) says of each test, the
// table of tests a LUN fails on purpose, and the comparison of two runs test by test.
// Pure functions over texts; any thread may call them.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace storage_service::iscsi::conformance {

enum class Result {
  kPassed,
  kSkipped,  // passed with a "[SKIPPED]" line: the LUN lacks what the test needs
  kFailed,
  kNotRun,   // named in the other run but not in this one (the tool ended early)
};
std::string_view ResultName(Result result);

struct TestOutcome {
  Result result = Result::kNotRun;
  std::string message;  // the test's first "[SKIPPED]" or "[FAILED]" line, without the mark
};

// The outcomes of a run by "Suite.Test", read from the tool's verbose output (standard output
// unbuffered, so that each test's lines stand between its "Test:" line and its result).
std::map<std::string, TestOutcome> ReadOutcomes(std::string_view output);

// A test that a LUN fails on purpose, and why.
struct Deviation {
  std::string test;  // "Suite.Test"
  std::string reason;
};
// Reads the deviation table: one "Suite.Test reason" a line, blank lines and lines starting
// with '#' skipped. None with `error` naming the file and line when it cannot be read.
std::optional<std::vector<Deviation>> ReadDeviations(const std::string& path, std::string* error);

// The counts of a run: its passed, skipped and failed tests; a test the other run has and this
// one never ran counts as failed, and so does a failure that its LUN's deviation table explains.
struct Totals {
  size_t passed = 0, skipped = 0, failed = 0;
};
Totals Count(const std::map<std::string, TestOutcome>& lun, const std::map<std::string, TestOutcome>& reference);

// What a LUN's run owes to the reference's, each a "Suite.Test: ..." text: a failure the
// deviation table gives no reason for, a skip of a test the reference passed without a row,
// and a row whose test passed (the table no longer says what the LUN does).
std::vector<std::string> Judge(const std::map<std::string, TestOutcome>& lun,
                               const std::map<std::string, TestOutcome>& reference,
                               const std::vector<Deviation>& deviations);

// The tests of `required` (a table of the deviation table's form: tests a LUN must pass for
// real, and why it can) that the LUN skipped, failed or never ran, "Suite.Test: result" each.
std::vector<std::string> RequiredNotPassed(const std::map<std::string, TestOutcome>& lun,
                                           const std::vector<Deviation>& required);

// One LUN held against the reference: its name in the table, its outcomes and its deviation
// table.
struct ComparedLun {
  std::string name;
  std::map<std::string, TestOutcome> outcomes;
  std::vector<Deviation> deviations;
};

// Prints one line per test with every run's outcome, for each LUN the tests whose outcomes
// differ from the reference's, the skips the reference does not have, its deviation rows with
// their reasons and outcomes, and what it owes (Judge); last one line with the passed, skipped
// and failed tests of the reference and of each LUN.
void PrintComparison(std::ostream& out, const std::string& reference_name,
                     const std::map<std::string, TestOutcome>& reference, const std::vector<ComparedLun>& luns);

}  // namespace storage_service::iscsi::conformance
