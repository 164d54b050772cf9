// libiscsi's conformance tool (iscsi-test-cu) run as a child process against one LUN, one
// suite at a time, and the suites that a plain disk served over iSCSI must pass whole. Shared
// by the engine's conformance test (a RAM disk) and the daemon's (an image-file LUN).
// Stateless functions; any thread may call them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace storage_service::iscsi::conformance {

// The suites that apply to a plain disk and to the iSCSI protocol.
std::span<const char* const> PlainDiskSuites();
// The suites of logical block provisioning (UNMAP, WRITE SAME with UNMAP) for a thin disk.
std::span<const char* const> ProvisioningSuites();

// What one run of a suite reported.
struct SuiteRun {
  int exit_status = -1;  // -1 when the tool could not be started; 128 + N when signal N ended it
  // The "tests" row of its run summary; -1 when it printed none.
  int ran = -1;
  int passed = -1;
  int failed = -1;
  std::string output;  // standard output and error together
};

// Runs `suite` (destructive tests allowed, so the LUN's data is lost) against `lun_url`
// (iscsi://HOST:PORT/TARGET/LUN) and waits for the tool to end.
SuiteRun RunSuite(const std::string& lun_url, const std::string& suite);
// The same with several paths to one LUN, as the multipath suites take them.
SuiteRun RunSuite(const std::vector<std::string>& lun_urls, const std::string& suite);

// Success when the tool ended with status 0 and ran tests that all passed; otherwise a failure
// that shows what the tool printed.
::testing::AssertionResult Passed(const SuiteRun& run);
// Passed, and no test was skipped for a disk that is fully provisioned or lacks a command.
::testing::AssertionResult PassedProvisioned(const SuiteRun& run);

}  // namespace storage_service::iscsi::conformance
