#include "platform/storage_service/iscsi/conformance/outcomes/whole_suite.h"

#include <array>

#include "platform/os/clock.h"
#include "tests/support/child_process.h"

namespace storage_service::iscsi::conformance {

namespace {

// The suite in two invocations, COMPARE AND WRITE's last. Its InvalidDataOutSize test puts a
// hook into the tool's PDU queue that sets byte 13 of every CDB it sends to 1 and takes it out
// only when the test ends as planned; on a thin-provisioned LUN that refuses COMPARE AND WRITE
// the test skips with the hook left in, and every later test's 16-byte CDBs (READ(16),
// WRITE(16), VERIFY(16), ...) go out with a wrong transfer length. Run last, it alters nothing
// that is judged. Each pattern is one glob of the tool's `--test`.
constexpr std::array<const char*, 2> kInvocations = {"ALL.[!C]*", "ALL.CompareAndWrite"};

}  // namespace

std::string RunWholeSuite(const std::string& path, const std::string& second_path, std::string* error) {
  std::string output;
  for (const char* tests : kInvocations) {
    // Standard output unbuffered: the tests' own lines then stand between their "Test:" lines
    // and their results, as the outcome reader takes them.
    const test_support::ChildProcess::RunResult ran = test_support::ChildProcess::Run(
        "stdbuf",
        {"-o0", "-e0", "iscsi-test-cu", "--dataloss", std::string("--test=") + tests,
         "--initiator-name=" + std::string(kFirstInitiator), "--initiator-name-2=" + std::string(kSecondInitiator),
         path, second_path},
        {}, os::kInfinite);
    if (!ran.error.empty()) {
      *error = "iscsi-test-cu: " + ran.error;
      return {};
    }
    if (ran.output.find("Run Summary") == std::string::npos) {
      *error = "iscsi-test-cu --test=" + std::string(tests) + " ended with status " +
               std::to_string(ran.exit_status) + " before its summary:\n" + ran.output;
      return {};
    }
    output += ran.output;
  }
  return output;
}

}  // namespace storage_service::iscsi::conformance
