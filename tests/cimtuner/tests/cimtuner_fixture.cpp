/*
 * Gives each Cimtuner test its surroundings and runs Cimtuner and the class listing in them. SetUp
 * points three environment variables into the fixture's temporary folder, so it must run before a
 * test starts a program or asks the service manager. TearDown stops the agent's service while
 * those variables still lead to its record, and unsets them only then.
 */
#include "tests/cimtuner/tests/cimtuner_fixture.h"

#include <filesystem>
#include <fstream>

#include "build_tree_paths.h"
#include "platform/os/registry.h"
#include "tests/support/provider_module_home.h"
#include "platform/os/service.h"
#include "tests/support/cim_server.h"

namespace cimtuner_e2e {

using test_support::ChildProcess;

namespace {
const std::string kCimtuner = LUMIVANE_BINARY_DIR "/bin/Cimtuner";
}  // namespace

void CimtunerTest::SetUp() {
  std::filesystem::create_directory(folder_.Path("home"));
  setenv(os::kRegistryFolderVariable, folder_.Path("registry").c_str(), 1);
  setenv(os::kServicesFolderVariable, folder_.Path("services").c_str(), 1);
  setenv("PEGASUS_HOME", folder_.Path("home").c_str(), 1);
  // The provider that the CIM server loads starts without the installation's start-up pause.
  ASSERT_TRUE(test_support::SetProviderTimings(0, 600'000));
}

void CimtunerTest::TearDown() {
  os::ServiceStatus status;
  // Most tests install no service of this name; the query then fails and nothing is stopped.
  if (os::QueryServiceStatus(kServiceName, &status) == os::kErrorSuccess &&
      status.state != os::ServiceState::kStopped) {
    os::StopService(kServiceName);
  }
  unsetenv(os::kRegistryFolderVariable);
  unsetenv(os::kServicesFolderVariable);
  unsetenv("PEGASUS_HOME");
}

ChildProcess::RunResult CimtunerTest::Cimtuner(const std::vector<std::string>& arguments, const std::string& input) {
  ChildProcess::RunResult result = ChildProcess::Run(kCimtuner, arguments, input);
  // A nonzero exit status is left to the caller, as many tests expect one. ASSERT_EQ cannot stand
  // here, because it returns without a value.
  EXPECT_EQ(result.error, "");
  return result;
}

void CimtunerTest::PrepareCimServerHome() {
  const ChildProcess::RunResult added =
      test_support::PrepareCimServerHome(folder_.Path("home"), kCimUser, kCimPassword);
  ASSERT_EQ(added.exit_status, 0) << added.output;
}

ChildProcess::RunResult CimtunerTest::ClassNames(const std::string& url_base, const std::vector<std::string>& options) {
  return test_support::CimClassNames(url_base, options);
}

}  // namespace cimtuner_e2e
