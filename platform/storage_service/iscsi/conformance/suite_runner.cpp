/*
 * Runs one suite of the conformance tool as a child process and turns its exit status and printed
 * text into a SuiteRun, which the two assertion functions then judge. RunSuite stores the output
 * before ReadSummary takes the counts out of it. Counts that stay at -1 mean that no usable
 * summary was found, and such a run never counts as passed.
 */
#include "platform/storage_service/iscsi/conformance/suite_runner.h"

#include <cstdio>

#include "platform/os/clock.h"
#include "tests/support/child_process.h"

namespace storage_service::iscsi::conformance {
namespace {

constexpr char kTool[] = "iscsi-test-cu";

// Each name is put after "ALL." in the tool's test filter, so it must be spelled as the tool
// spells its suite.
const char* const kPlainDiskSuites[] = {
    "Inquiry",          "TestUnitReady",    "ModeSense6",     "ReadCapacity10",
    "ReadCapacity16",   "Read6",            "Read10",         "Read12",
    "Read16",           "ReadDefectData10", "ReadDefectData12", "ReadOnly",
    "Write10",          "Write12",          "Write16",        "WriteAtomic16",
    "WriteVerify10",    "WriteVerify12",    "WriteVerify16",  "WriteSame10",
    "WriteSame16",      "Verify10",         "Verify12",       "Verify16",
    "iSCSIcmdsn",       "iSCSIdatasn",      "iSCSIResiduals", "iSCSITMF",
};

// The suites of logical block provisioning, which a thin disk must pass without the skips of a
// fully provisioned one.
const char* const kProvisioningSuites[] = {"Unmap", "WriteSame16"};
// Searched for as plain substrings of the output, so each must keep the tool's wording: a text
// that is not found counts as no skip.
const char* const kProvisioningSkips[] = {"fully provisioned", "UNMAP is not implemented",
                                          "WRITESAME16 is not implemented",
                                          "WRITESAME10 is not implemented"};

// Fills ran, passed and failed from the summary's row "tests TOTAL RAN PASSED FAILED ...".
void ReadSummary(SuiteRun* run) {
  // The search for the row starts at the summary's heading, since the word "tests" may also occur
  // in what the tests print before it.
  const size_t at = run->output.find("Run Summary");
  if (at == std::string::npos) return;
  const size_t row = run->output.find("tests", at);
  if (row == std::string::npos) return;
  int total = 0;
  // A row "tests 12 12 11 1" gives ran 12, passed 11 and failed 1; the total is read only to get
  // past it.
  if (std::sscanf(run->output.c_str() + row, "tests %d %d %d %d", &total, &run->ran,
                  &run->passed, &run->failed) != 4) {
    // A row that matches in part may already have set some counts, so all three go back to -1.
    run->ran = run->passed = run->failed = -1;
  }
}

}  // namespace

std::span<const char* const> PlainDiskSuites() { return kPlainDiskSuites; }
std::span<const char* const> ProvisioningSuites() { return kProvisioningSuites; }

SuiteRun RunSuite(const std::string& lun_url, const std::string& suite) {
  return RunSuite(std::vector<std::string>{lun_url}, suite);
}

SuiteRun RunSuite(const std::vector<std::string>& lun_urls, const std::string& suite) {
  SuiteRun run;
  std::vector<std::string> arguments{"--dataloss", "--fail", "--normal", "--test=ALL." + suite};
  arguments.insert(arguments.end(), lun_urls.begin(), lun_urls.end());
  // No time limit of its own: a suite takes as long as its tests; ctest's limit bounds it.
  const test_support::ChildProcess::RunResult ran =
      test_support::ChildProcess::Run(kTool, arguments, {}, os::kInfinite);
  // The status and counts keep their -1, so Passed fails and shows this error in place of the
  // tool's output.
  if (!ran.error.empty()) {
    run.output = ran.error;
    return run;
  }
  run.output = ran.output;
  run.exit_status = ran.exit_status;
  ReadSummary(&run);
  return run;
}

::testing::AssertionResult Passed(const SuiteRun& run) {
  // Without ran > 0, a run that ended with status 0 and 0 tests would meet every other condition.
  if (run.exit_status == 0 && run.ran > 0 && run.failed == 0 && run.passed == run.ran) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << kTool << " ended with status " << run.exit_status << ", ran " << run.ran
         << " tests, " << run.passed << " passed, " << run.failed << " failed:\n"
         << run.output;
}

::testing::AssertionResult PassedProvisioned(const SuiteRun& run) {
  ::testing::AssertionResult passed = Passed(run);
  if (!passed) return passed;
  for (const char* skip : kProvisioningSkips) {
    // The tool reports a skipped test as passed, so the counts cannot show it and the output has
    // to be searched.
    if (run.output.find(skip) != std::string::npos) {
      return ::testing::AssertionFailure() << "a test was skipped as \"" << skip << "\":\n"
                                           << run.output;
    }
  }
  return passed;
}

}  // namespace storage_service::iscsi::conformance
