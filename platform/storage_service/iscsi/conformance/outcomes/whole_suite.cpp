#include "platform/storage_service/iscsi/conformance/outcomes/whole_suite.h"

#include "platform/os/clock.h"
#include "tests/support/child_process.h"

namespace storage_service::iscsi::conformance {

std::string RunWholeSuite(const std::string& path, const std::string& second_path, std::string* error) {
  // Standard output unbuffered: the tests' own lines then stand between their "Test:" lines
  // and their results, as the outcome reader takes them.
  const test_support::ChildProcess::RunResult ran = test_support::ChildProcess::Run(
      "stdbuf",
      {"-o0", "-e0", "iscsi-test-cu", "--dataloss", "--test=ALL", "--initiator-name=" + std::string(kFirstInitiator),
       "--initiator-name-2=" + std::string(kSecondInitiator), path, second_path},
      {}, os::kInfinite);
  if (!ran.error.empty()) {
    *error = "iscsi-test-cu: " + ran.error;
    return {};
  }
  if (ran.output.find("Run Summary") == std::string::npos) {
    *error = "iscsi-test-cu ended with status " + std::to_string(ran.exit_status) + " before its summary:\n" +
             ran.output;
    return {};
  }
  return ran.output;
}

}  // namespace storage_service::iscsi::conformance
