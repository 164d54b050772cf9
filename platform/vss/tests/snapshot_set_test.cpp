// lumivane-vss-snapshot running whole sets, vetoed sets and failing starts against the test
// provider.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/registry.h"
#include "platform/vss/tests/coordinator_fixture.h"
#include "platform/vss/tests/test_provider/test_provider.h"

namespace vss_test {
namespace {

const std::vector<std::string> kSetSteps = {"EndPrepareSnapshots",     "PreCommitSnapshots",
                                            "CommitSnapshots",         "PostCommitSnapshots",
                                            "PreFinalCommitSnapshots", "PostFinalCommitSnapshots"};

std::string Method(const std::string& call) { return call.substr(0, call.find(' ')); }
std::string SetOf(const std::string& call) { return call.substr(call.find(' ') + 1, 38); }

using SnapshotSetTest = CoordinatorTest;

TEST_F(SnapshotSetTest, RunsEveryStepOnceInOrderUnderOneSet) {
  ASSERT_EQ(RegisterTestProvider(), S_OK);
  const ProgramRun run = RunProgram("lumivane-vss-snapshot", {"--volume", "\\\\?\\Volume{1}\\", "\\\\.\\F:"});
  ASSERT_EQ(run.exit_code, 0) << run.output;

  const std::vector<std::string> calls = ProviderCalls();
  std::vector<std::string> methods;
  for (const std::string& call : calls) methods.push_back(Method(call));
  std::vector<std::string> expected = {"OnLoad", "IsVolumeSupported", "IsVolumeSupported", "BeginPrepareSnapshot",
                                       "BeginPrepareSnapshot"};
  expected.insert(expected.end(), kSetSteps.begin(), kSetSteps.end());
  expected.push_back("OnUnload");
  ASSERT_EQ(methods, expected) << run.output;

  EXPECT_NE(calls[1].find("\\\\?\\Volume{1}\\"), std::string::npos);
  EXPECT_NE(calls[2].find("\\\\.\\F:"), std::string::npos);
  const std::string set = SetOf(calls[3]);
  EXPECT_NE(set, com::GuidText(GUID_NULL));
  for (std::size_t i = 3; i + 1 < calls.size(); ++i) EXPECT_EQ(SetOf(calls[i]), set) << calls[i];
  // Each volume is its own snapshot; the post-commit call counts the provider's volumes.
  EXPECT_NE(calls[3].substr(40, 38), calls[4].substr(40, 38));
  EXPECT_EQ(calls[8], "PostCommitSnapshots " + set + " 2");

  EXPECT_NE(run.output.find("snapshot set " + set + " completed"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("CommitSnapshots provider=\"Test Provider\": 0x00000000 S_OK"), std::string::npos)
      << run.output;
}

TEST_F(SnapshotSetTest, AVetoAtAnyStepAbortsTheSet) {
  ASSERT_EQ(RegisterTestProvider(), S_OK);
  std::vector<std::string> vetoed_steps = {"BeginPrepareSnapshot"};
  vetoed_steps.insert(vetoed_steps.end(), kSetSteps.begin(), kSetSteps.end());
  for (const std::string& vetoed : vetoed_steps) {
    std::remove(folder_.Path("calls.log").c_str());
    setenv(kTestProviderVetoVariable, vetoed.c_str(), 1);
    const ProgramRun run = RunProgram("lumivane-vss-snapshot", {"--volume", "\\\\.\\E:"});
    EXPECT_EQ(run.exit_code, 1) << vetoed << "\n" << run.output;
    const std::size_t step_line = run.output.find("\n" + vetoed + " provider=\"Test Provider\"");
    ASSERT_NE(step_line, std::string::npos) << run.output;
    const std::string line = run.output.substr(step_line + 1, run.output.find('\n', step_line + 1) - step_line - 1);
    EXPECT_TRUE(line.ends_with(": 0x80042306 VSS_E_PROVIDER_VETO")) << line;
    EXPECT_NE(run.output.find(" aborted"), std::string::npos) << run.output;

    const std::vector<std::string> calls = ProviderCalls();
    ASSERT_GE(calls.size(), 3u) << vetoed;
    // The vetoed step is the last one called, then the set is aborted under its own identifier.
    EXPECT_EQ(Method(calls[calls.size() - 3]), vetoed);
    EXPECT_EQ(Method(calls[calls.size() - 2]), "AbortSnapshots");
    EXPECT_EQ(SetOf(calls[calls.size() - 2]), SetOf(calls[calls.size() - 3]));
    EXPECT_EQ(Method(calls.back()), "OnUnload");
  }
}

TEST_F(SnapshotSetTest, AProviderThatCannotBeCreatedIsReportedAndNoSetBegins) {
  ASSERT_EQ(RegisterTestProvider(), S_OK);
  // A second provider whose class names a module that is gone.
  constexpr CLSID kMissingClass = com::MakeGuid("7B3E10C4-2F6A-4D8E-A1B5-93C0D2E4F620");
  os::RegistryKey server;
  ASSERT_EQ(os::RegistryKey::Create(os::RegistryRoot::kClassesRoot,
                                    "CLSID\\" + com::GuidText(kMissingClass) + "\\InprocServer32", &server),
            os::kErrorSuccess);
  ASSERT_EQ(server.SetValue("", os::RegistryValue::String(folder_.Path("gone.so"))), os::kErrorSuccess);
  std::u16string name = u"Gone Provider", version = u"1";
  ASSERT_EQ(admin_->RegisterProvider(com::MakeGuid("7B3E10C4-2F6A-4D8E-A1B5-93C0D2E4F621"), kMissingClass,
                                     name.data(), VSS_PROV_SOFTWARE, version.data(), kProviderVersionId),
            S_OK);

  const ProgramRun run = RunProgram("lumivane-vss-snapshot", {"--volume", "\\\\.\\E:"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("CreateProvider provider=\"Gone Provider\" class=" + com::GuidText(kMissingClass) +
                            ": 0x800401F8 CO_E_DLLNOTFOUND"),
            std::string::npos)
      << run.output;
  for (const std::string& call : ProviderCalls()) {
    EXPECT_TRUE(Method(call) == "OnLoad" || Method(call) == "OnUnload") << call;
  }
}

TEST_F(SnapshotSetTest, AVolumeNoProviderSupportsStopsBeforeTheSet) {
  ASSERT_EQ(RegisterTestProvider(), S_OK);
  setenv(kTestProviderRefuseVariable, "\\\\.\\G:", 1);
  const ProgramRun run = RunProgram("lumivane-vss-snapshot", {"--volume", "\\\\.\\E:", "\\\\.\\G:"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("volume \"\\\\.\\G:\" is not supported by any provider: 0x8004230C"), std::string::npos)
      << run.output;
  for (const std::string& call : ProviderCalls()) EXPECT_NE(Method(call), "BeginPrepareSnapshot") << call;
}

TEST_F(SnapshotSetTest, RefusesABadCommandLineAndAnEmptyCoordinator) {
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
  } cases[] = {
      {{}, 2},
      {{"--volume"}, 2},
      {{"E:"}, 2},
      {{"--volume", "E:", "--force"}, 2},
      {{"--volume", "E:"}, 1},  // no provider is registered
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunProgram("lumivane-vss-snapshot", c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
  }
}

}  // namespace
}  // namespace vss_test
