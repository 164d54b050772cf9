// lumivane-cim-server with LumivaneProvider running out of memory in its own code, one allocation
// at a time (the failing allocator preloaded, armed by SIGUSR2), while wbemcli asks it for
// classes, instances, associations, a method and subscriptions: the request that ran out fails
// at most, and the server answers the next one.

#include <signal.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "tests/cim_provider/tests/provider_fixture.h"

namespace cim_provider_e2e {
namespace {

class ProviderOutOfMemoryInTheServer : public ProviderFixture {
 protected:
  void SetUp() override {
    ProviderFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(WriteConfiguration("Node_A1", 3, true));
    setenv("LD_PRELOAD", LUMIVANE_BINARY_DIR "/lib/lumivane-failing-allocation.so", 1);
    setenv("LUMIVANE_FAIL_ALLOCATION_ON_SIGNAL", "1", 1);
    StartCimServer();
    unsetenv("LD_PRELOAD");
    unsetenv("LUMIVANE_FAIL_ALLOCATION_ON_SIGNAL");
    ASSERT_FALSE(HasFatalFailure());
    WaitForPass(0);
  }
};

TEST_F(ProviderOutOfMemoryInTheServer, EveryKindOfRequestThatRunsOutLeavesTheServerAnswering) {
  const std::string profile = "LUMIVANE_RegisteredProfile.InstanceID=\"LUMIVANE:RegisteredProfile:Array:Node_A1\"";
  struct Request {
    const char* what;
    std::vector<std::string> options;
    std::string name_space;
    std::string object;
    std::vector<std::string> after;
  } requests[] = {
      {"a class", {"gc"}, "root/lumivane", "LUMIVANE_StorageVolume", {}},
      {"class names", {"ecn"}, "root/lumivane", "", {}},
      {"an enumeration", {"ei"}, "interop", "LUMIVANE_RegisteredProfile", {}},
      {"instance names", {"ein"}, "interop", "LUMIVANE_RegisteredSubProfile", {}},
      {"an instance", {"gi"}, "interop", profile, {}},
      {"associators", {"ai"}, "interop", profile, {}},
      {"references", {"rin"}, "interop", profile, {}},
      {"subscriptions", {"ein"}, "interop", "CIM_IndicationFilter", {}},
      {"a filter",
       {"ci"},
       "interop",
       "CIM_IndicationFilter.SystemCreationClassName=\"CIM_ComputerSystem\",SystemName=\"c\",CreationClassName="
       "\"CIM_IndicationFilter\",Name=\"f\"",
       {"SystemCreationClassName=\"CIM_ComputerSystem\",SystemName=\"c\",CreationClassName=\"CIM_IndicationFilter\","
        "Name=\"f\",Query=\"SELECT * FROM LUMIVANE_InstCreation\",QueryLanguage=\"WQL\",SourceNamespace=\"root/"
        "lumivane\""}},
  };
  int failed = 0;
  for (const Request& r : requests) {
    // The first allocation of the request's path, then the second, ..., until it gets through.
    for (int round = 0; round < 40; ++round) {
      ASSERT_TRUE(server_->Queue(SIGUSR2, round));
      const RunResult armed = Wbemcli(r.options, r.name_space, r.object, r.after);
      ASSERT_TRUE(server_->IsRunning()) << r.what << " round " << round << ":\n" << armed.output << server_->output();
      const RunResult next = Wbemcli({"ecn"}, "root/lumivane", "");
      ASSERT_EQ(next.exit_status, 0) << "after " << r.what << " round " << round << ":\n" << next.output;
      if (armed.exit_status != 0) ++failed;
      if (armed.exit_status == 0) break;
    }
  }
  EXPECT_GT(failed, 0) << "some request ran out of memory";
}

}  // namespace
}  // namespace cim_provider_e2e
