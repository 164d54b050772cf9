// Text on the control connection is UTF-8: the daemon on 127.B.0.1, driven by the console's
// client, refuses a line whose values are not, naming the value, and stores nothing of it, so
// one bad value never hides the devices and rules listed beside it. A value an older file
// already holds is listed with U+FFFD in place of its bad bytes, so the list the client reads
// stays whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/e2e/tests/daemon_lines.h"
#include "platform/storage_service/e2e/tests/daemon_process.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "tests/support/storage_nodes.h"

namespace {

namespace fs = std::filesystem;

class TextEncodingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    std::string error;
    ASSERT_TRUE(nodes_.StartAll(&error)) << error;
    fs::create_directories(fs::path(nodes_.node(1).data_folder) / "volumes" / "C" / "images");
    ASSERT_NO_FATAL_FAILURE(storage_service::e2e::LogInToNode(nodes_.node(1), &host_));
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    EXPECT_EQ(nodes_.Stop(1), 0) << nodes_.node(1).process.output();
  }

  CLVResponse Line(const std::string& line) { return storage_service::e2e::SendLine(host_, line, "", &reply_); }
  // The line adding device `name` over an image of its own (made now), with `eui` as its id.
  std::string DeviceLine(const std::string& name, const std::string& eui) {
    const std::string file = "C:\\images\\" + name + ".img";
    Line("control Vorlanset -CreateImage:\"" + file + "\" -Size:\"1\"");
    return "add " + name + " iqn.2026-12.local.lumivane:" + name + " -file:\"" + file +
           "\" -PoolName:\"gold\" -Eui64Id:\"" + eui + "\"";
  }
  static std::string RuleLine(const std::string& name) {
    return "acl -cmd:\"insert\" -name:\"" + name +
           "\" -source:\"\" -destination:\"\" -interface:\"\" -action:\"allow\"";
  }

  test_support::StorageNodes nodes_{1};
  HostID host_;
  std::string reply_;
};

TEST_F(TextEncodingTest, AValueThatIsNotUtf8IsRefusedAndHidesNothing) {
  ASSERT_TRUE(Line(DeviceLine("good1", "eui-good")).IsOK()) << reply_;
  ASSERT_TRUE(Line(RuleLine("good rule")).IsOK()) << reply_;

  struct Case {
    const char* what;
    std::string line;
    const char* named;  // what the refusal names
  };
  const Case cases[] = {
      {"device id", DeviceLine("bad1", "eui-bad\xff\xfe utf8"), "the value of the option '-Eui64Id'"},
      {"device name", DeviceLine("bad\xc3", "eui-2"), "word 2"},
      {"rule name", RuleLine("rule\xc3"), "the value of the option '-name'"},
  };
  for (const Case& c : cases) {
    const CLVResponse response = Line(c.line);
    EXPECT_FALSE(response.IsOK()) << c.what << ": " << reply_;
    EXPECT_NE(response.GetDescription().find(std::string(c.named) + " is not valid UTF-8"), std::string::npos)
        << c.what << ": " << reply_;
  }

  // Nothing of the refused lines was kept: the good device and rule list as before.
  CLVResponse devices;
  ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &devices, 0), 0);
  ASSERT_TRUE(devices.IsOK()) << devices.GetDescription();
  // The list parses: its first device is the node's demo device, the good one follows.
  EXPECT_EQ(devices.GetParam("Device/DeviceName"), "demo") << devices.GetXmlText();
  EXPECT_NE(devices.GetXmlText().find("<DeviceName><![CDATA[good1]]>"), std::string::npos) << devices.GetXmlText();
  EXPECT_EQ(devices.GetXmlText().find("bad1"), std::string::npos) << devices.GetXmlText();
  Line("acl -cmd:\"list\"");
  EXPECT_NE(reply_.find("good rule"), std::string::npos) << reply_;
  EXPECT_EQ(reply_.find("rule\xc3"), std::string::npos) << reply_;
}

TEST(TextEncodingOfStoredValues, AStoredValueThatIsNotUtf8IsListedWithReplacements) {
  storage_service::e2e::TemporaryFolder folder;
  storage_service::e2e::PrepareDataFolder(folder.path(), "stored.img", 1,
                                          "device\tgood1\tVorlanset\tfile\tC:\\stored.img\n"
                                          "device\tbad1\tVorlanset\tfile\tC:\\stored.img\tEui64Id\teui-bad\xff\xfe\n",
                                          "");
  storage_service::e2e::DaemonProcess daemon;
  std::string error;
  ASSERT_NE(daemon.StartReady(storage_service::e2e::LoopbackArguments(folder.path()), &error), 0) << error;
  const std::string& output = daemon.output();
  const size_t control = output.find("control=");
  ASSERT_NE(control, std::string::npos) << output;
  const HostID host("127.0.0.1", std::to_string(std::stoul(output.substr(control + 8))));
  CLVConnectTransformTo::LoadTable();
  LumivaneFacade::Initialise(Profile::kConsole);
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::Login(host, &response, "root", storage_service::testing::ReadControlPassword(folder.path())),
            0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();

  CLVResponse devices;
  ASSERT_EQ(LumivaneFacade::GetListDevice(host, &devices, 0), 0);
  ASSERT_TRUE(devices.IsOK()) << devices.GetDescription();
  EXPECT_NE(devices.GetXmlText().find("<DeviceName><![CDATA[good1]]>"), std::string::npos) << devices.GetXmlText();
  EXPECT_NE(devices.GetXmlText().find("<DeviceName><![CDATA[bad1]]>"), std::string::npos) << devices.GetXmlText();
  EXPECT_NE(devices.GetXmlText().find("eui-bad\xEF\xBF\xBD\xEF\xBF\xBD"), std::string::npos) << devices.GetXmlText();
  LumivaneFacade::Shutdown();
  EXPECT_EQ(daemon.Terminate(), 0) << daemon.output();
}

}  // namespace
