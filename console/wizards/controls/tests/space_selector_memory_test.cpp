// The space selector of the type "memory" on a page of a wizard for a live storage service on
// loopback: it takes amounts from 1 MB up to the memory the server says it has free for
// devices, read through the real control client.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_space_selector.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_service.h"
#include "tests/support/temporary_folder.h"

namespace {

class WizardLeftPartsMemorySelector : public DescribedPageTest {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    DescribedPageTest::SetUp();
    std::string error;
    ASSERT_TRUE(test_support::StartLoopbackService(service_, data_.path(), &ports_, &error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    host_ = HostID("127.0.0.1", std::to_string(ports_.control));
    CLVResponse login;
    ASSERT_EQ(LumivaneFacade::Login(host_, &login, "root", ports_.password, 0), 0);
    ASSERT_TRUE(login.IsOK()) << login.GetDescription();
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    service_.Stop(SIGTERM);
  }
  // The wizard works on the server at that address and port.
  void WorkOn(const std::string& address, const std::string& port) {
    Context().SetParameterValue(IWizardExecutionContext::kCurrentHostIP, address);
    Context().SetParameterValue(IWizardExecutionContext::kCurrentHostPort, port);
  }
  // What the server says it has free, in whole megabytes.
  int64_t ServersFreeMegabytes() {
    CLVResponse information;
    EXPECT_EQ(LumivaneFacade::GetServerInformation(host_, &information, 0), 0);
    return static_cast<int64_t>(std::stoull(information.GetParam("RAMAvailable")) / 1048576);
  }
  bool Accepts(WizardControlSpaceSelector& selector, int64_t megabytes) {
    selector.GetControlWindow()->SetText(std::to_string(megabytes));
    std::string message;
    const bool valid = selector.Validate(message);
    EXPECT_EQ(message, valid ? "" : "Incorrect Value for Space") << megabytes;
    return valid;
  }

  test_support::TemporaryFolder data_;
  test_support::ChildProcess service_;
  test_support::LoopbackServicePorts ports_;
  HostID host_;
};

constexpr char kMemoryPage[] = R"(<page name="ram"><controls>
    <spaceSelector id="ram" paramName="RamSize"><space type="memory"/></spaceSelector>
    </controls></page>)";

TEST_F(WizardLeftPartsMemorySelector, TakesFromOneMegabyteUpToTheServersFreeMemory) {
  WorkOn("127.0.0.1", std::to_string(ports_.control));
  sheet->AddPage(kMemoryPage);
  sheet->AddPage(R"(<page name="next"/>)");
  sheet->Run([&] {
    auto& selector = sheet->ControlOf<WizardControlSpaceSelector>(0, "ram");
    const int64_t free = ServersFreeMegabytes();
    ASSERT_GT(free, 1);
    EXPECT_EQ(selector.GetSpinner()->GetLow(), 1);
    // The server's figure moves with the machine's load between the two readings: the bound is
    // the control's reading, within a small share of the test's.
    const int high = selector.GetSpinner()->GetHigh();
    EXPECT_NEAR(high, free, std::max<int64_t>(free / 20, 64));
    EXPECT_FALSE(Accepts(selector, 0));
    EXPECT_TRUE(Accepts(selector, 1));
    EXPECT_TRUE(Accepts(selector, high));
    EXPECT_FALSE(Accepts(selector, int64_t{high} + 1));
  });
}

TEST_F(WizardLeftPartsMemorySelector, AServerThatCannotBeAskedLeavesNothingToChoose) {
  // Nothing listens there: no figure, and no amount passes.
  WorkOn("127.0.0.1", "1");
  sheet->AddPage(kMemoryPage);
  sheet->AddPage(R"(<page name="next"/>)");
  sheet->Run([&] {
    auto& selector = sheet->ControlOf<WizardControlSpaceSelector>(0, "ram");
    EXPECT_FALSE(Accepts(selector, 1));
    EXPECT_FALSE(Accepts(selector, 64));
  });
}

}  // namespace
