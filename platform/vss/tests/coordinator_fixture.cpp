#include "platform/vss/tests/coordinator_fixture.h"

#include <cstdlib>
#include <fstream>

#include "platform/com/runtime.h"
#include "platform/os/registry.h"
#include "platform/vss/tests/test_provider/test_provider.h"
#include "tests/support/child_process.h"

namespace vss_test {

ProgramRun RunProgram(const std::string& name, const std::vector<std::string>& arguments) {
  test_support::ChildProcess child;
  std::string error;
  ProgramRun run;
  if (!child.Start(kBin + name, arguments, &error)) {
    run.output = error;
    return run;
  }
  // Signal 0 sends nothing: Stop only waits for the program to end by itself.
  run.exit_code = child.Stop(0);
  run.output = child.output();
  return run;
}

void CoordinatorTest::SetUp() {
  setenv(os::kRegistryFolderVariable, folder_.Path("registry").c_str(), 1);
  setenv(kTestProviderLogVariable, folder_.Path("calls.log").c_str(), 1);
  unsetenv(kTestProviderVetoVariable);
  unsetenv(kTestProviderRefuseVariable);
  for (const char* module : {"vss_coordinator.so", "platform_vss_tests_test_provider.so"}) {
    const ProgramRun run = RunProgram("lumivane-regsvr", {kLib + module});
    ASSERT_EQ(run.exit_code, 0) << run.output;
  }
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_VSSCoordinator, nullptr, CLSCTX_ALL, IID_IVssAdmin, admin_.OutVoid()), S_OK);
}

void CoordinatorTest::TearDown() {
  admin_.Reset();
  CoUninitialize();
  unsetenv(os::kRegistryFolderVariable);
}

HRESULT CoordinatorTest::RegisterTestProvider() {
  std::u16string name = u"Test Provider", version = u"1.0";
  return admin_->RegisterProvider(kProviderId, CLSID_TestProvider, name.data(), VSS_PROV_SOFTWARE, version.data(),
                                  kProviderVersionId);
}

std::vector<std::string> CoordinatorTest::ProviderCalls() const {
  std::vector<std::string> lines;
  std::ifstream log(folder_.Path("calls.log"));
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

}  // namespace vss_test
