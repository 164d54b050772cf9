// Server operations against a whole storage node in this process: on a channel of their own
// logged in with the context's credentials, on the main connection the context names, with a
// generated device name, and the failures of the login and of an unknown command.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/described/server_operation.h"
#include "console/wizards/context/e2e/tests/operation_support.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/testing/text_test_control.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/storage_service/node/testing/loopback_node.h"

namespace {

using operations_testing::LoadOperation;

class ServerOperationNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { operations_testing::PrepareConsoleServices(); }
  void SetUp() override {
    // The operations here take the device list as a stand-in for a plug-in's request, and its
    // line names neither the plug-in nor the operation's parameters, which an operation always
    // sends: they run outside the transform's test mode.
    strictLines_ = CLVConnectTransformTo::UnusedParametersFail();
    CLVConnectTransformTo::SetUnusedParametersFail(false);
    LumivaneFacade::Initialise(Profile::kConsole);
    node_ = std::make_unique<storage_service::StorageNode>(
        storage_service::testing::LoopbackNodeSettings(data_.path()));
    std::string error;
    ASSERT_TRUE(node_->Start(&error)) << error;
    port_ = std::to_string(node_->control_port());
    password_ = storage_service::testing::ReadControlPassword(data_.path());
    ASSERT_FALSE(password_.empty());
    SetFrontController(&controller_);
  }
  void TearDown() override {
    SetFrontController(nullptr);
    LumivaneFacade::Shutdown();
    node_.reset();
    CLVConnectTransformTo::SetUnusedParametersFail(strictLines_);
  }
  HostID Host() const { return HostID("127.0.0.1", port_); }
  void LoginMainConnection() {
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(Host(), &response, "root", password_), 0);
  }

  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  std::string port_;
  std::string password_;
  ConsoleFrontController controller_;
  bool strictLines_ = false;
};

constexpr const char* kListOnOwnChannel = R"(
<serverOperation operation="GetListDevice" description="IDS_ADD_HOST_DIALOG_WAIT_TEXT">
  <host>
    <hostName valueFrom="Server"/>
    <port valueFrom="ServerPort"/>
    <userName valueFrom="Login"/>
  </host>
  <params>
    <param name="Rescan" valueFrom="RescanWanted"/>
  </params>
  <result>
    <contextParams>
      <param name="FirstDevice" valueFrom="Device.DeviceName"/>
      <param name="Origin" defaultValue="node"/>
    </contextParams>
  </result>
</serverOperation>)";

TEST_F(ServerOperationNodeTest, AnOperationWithAHostLogsInOnAChannelOfItsOwnAndFillsTheContext) {
  ServerOperation operation;
  LoadOperation(operation, kListOnOwnChannel);
  EXPECT_EQ(operation.GetCommandName(), "GetListDevice");
  EXPECT_EQ(operation.GetHostDescriptor()->hostName, "Server");
  EXPECT_EQ(operation.GetHostDescriptor()->password, "password") << "a missing child names itself";
  WizardExecutionContext context;
  context.SetParameterValue("Server", "127.0.0.1");
  context.SetParameterValue("ServerPort", port_);
  context.SetParameterValue("authenticationType", "1");
  context.SetParameterValue("Login", "root");
  context.SetParameterValue("password", password_);
  AddTestControlParameter(context, "RescanWanted", false);  // not in use in the wizard: not sent
  OperationExecutionResult result;
  operation.Execute(context, &result, false);
  EXPECT_EQ(result.GetResultCode(), ServerOperation::kDone) << result.GetMessage();
  EXPECT_EQ(context.GetParameterValue("FirstDevice"), "demo");
  EXPECT_EQ(context.GetParameterValue("Origin"), "node");
  EXPECT_FALSE(LumivaneFacade::HasConnection(Host()) && LumivaneFacade::IsConnected(Host()))
      << "the operation's own channel was logged off and no main connection was made";
}

TEST_F(ServerOperationNodeTest, ARefusedLoginGivesCodeFour) {
  ServerOperation operation;
  LoadOperation(operation, kListOnOwnChannel);
  WizardExecutionContext context;
  context.SetParameterValue("Server", "127.0.0.1");
  context.SetParameterValue("ServerPort", port_);
  context.SetParameterValue("authenticationType", "1");
  context.SetParameterValue("Login", "root");
  context.SetParameterValue("password", "wrong");
  OperationExecutionResult result;
  operation.Execute(context, &result, false);
  EXPECT_EQ(result.GetResultCode(), ServerOperation::kLoginFailed);
  EXPECT_EQ(context.GetParameterValue("FirstDevice"), "");
}

TEST_F(ServerOperationNodeTest, WithoutAHostTheMainConnectionOfTheNamedServerIsUsed) {
  LoginMainConnection();
  ServerOperation operation;
  LoadOperation(operation, R"(<serverOperation operation="GetListDevice" pluginName="demo">
      <params><param name="DeviceName"/></params>
      <result><contextParams><param name="Listed" valueFrom="Device.DeviceName"/></contextParams></result>
    </serverOperation>)");
  WizardExecutionContext context;
  context.SetParameterValue("HostID", Host().GetValueText());
  OperationExecutionResult result;
  operation.Execute(context, &result, false);
  EXPECT_EQ(result.GetResultCode(), ServerOperation::kDone) << result.GetMessage();
  EXPECT_EQ(context.GetParameterValue("Listed"), "demo");
  EXPECT_EQ(context.GetParameterValue("DeviceName"), "demo1")
      << "an empty device name is generated from the plug-in name and stored back";
}

TEST_F(ServerOperationNodeTest, ACommandTheServiceRefusesFailsWithItsMessage) {
  LoginMainConnection();
  ServerOperation operation;
  LoadOperation(operation, R"(<serverOperation operation="NoSuchCommand"/>)");
  WizardExecutionContext context;
  context.SetParameterValue("HostID", Host().GetKey());
  OperationExecutionResult result;
  operation.Execute(context, &result, false);
  EXPECT_EQ(result.GetResultCode(), ServerOperation::kFailed);
  EXPECT_FALSE(result.GetMessage().empty());
}

TEST_F(ServerOperationNodeTest, ASendToAServerWithoutAConnectionIsAConnectionError) {
  ServerOperation operation;
  LoadOperation(operation, R"(<serverOperation operation="GetListDevice"/>)");
  WizardExecutionContext context;
  context.SetParameterValue("HostID", Host().GetKey());
  OperationExecutionResult result;
  operation.Execute(context, &result, false);
  EXPECT_EQ(result.GetResultCode(), ServerOperation::kConnectionFailed);
  EXPECT_EQ(result.GetMessage(), "\nConnection Error");
}

// A device plug-in answers a request it refuses under a 200 status, its field reading
// "Failed: ..." (here the image plug-in's creation without a size): the operation fails with
// that reason though it names no status field, and copies nothing into the context.
TEST_F(ServerOperationNodeTest, ARequestThePluginAnswersFailedFailsWithoutAStatusField) {
  LoginMainConnection();
  ServerOperation operation;
  LoadOperation(operation, R"(<serverOperation operation="createVorlanset" pluginName="Vorlanset">
      <params><param name="CreateImage" defaultValue="C:\refused.img"/><param name="Size" defaultValue="0"/></params>
      <result><contextParams><param name="Made" defaultValue="yes"/></contextParams></result>
    </serverOperation>)");
  WizardExecutionContext context;
  context.SetParameterValue("HostID", Host().GetValueText());
  OperationExecutionResult result;
  operation.Execute(context, &result, false);
  EXPECT_EQ(result.GetResultCode(), ServerOperation::kFailed);
  EXPECT_EQ(result.GetMessage(), "Failed: incomplete parameters set.");
  EXPECT_EQ(context.GetParameterValue("Made"), "");
}

}  // namespace
