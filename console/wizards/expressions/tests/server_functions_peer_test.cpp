// The server functions whose answers the storage service cannot give (tape libraries,
// containers) and the exact lines the functions send, against the scripted control peer: what
// each function sends, how it reads the answers, and a connection dropped between two commands
// of one function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/model/connections_storage.h"
#include "console/wizards/expressions/tests/expression_test_support.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/logged_in_peer_test.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using expressions_testing::Evaluated;
using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;

ControlReply Document(const std::string& response) {
  ControlReply reply;
  reply.xmlBody = response;
  return reply;
}

ControlReply CheckExistsAnswer(const std::string& text) {
  ControlReply reply;
  reply.Field("CheckExists", text);
  return reply;
}

class ServerFunctionsPeerTest : public test_support::LoggedInPeerTest {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    expressions_testing::PrepareConsole();
  }
  void SetUp() override {
    LoggedInPeerTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    SetFrontController(&controller_);
    context_.SetParameterValue("CurrentHostIP", peer_.address());
    context_.SetParameterValue("CurrentHostPort", std::to_string(peer_.control_port()));
  }
  void TearDown() override {
    SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LoggedInPeerTest::TearDown();
    peer_.Stop();
  }
  std::string Call(const std::string& call) { return Evaluated("[=" + call + "=]", &context_); }
  // The lines after the login.
  std::vector<std::string> CommandLines() const {
    std::vector<std::string> lines = peer_.Lines();
    lines.erase(lines.begin());
    return lines;
  }

  ConsoleFrontController controller_;
  WizardExecutionContext context_;
};

TEST_F(ServerFunctionsPeerTest, TapeBarcodesAndDeduplicationStates) {
  EXPECT_EQ(Call("generateVTLBarCode()"), "NODEVICE");
  EXPECT_EQ(Call("getVTLDedupState()"), "256");
  EXPECT_TRUE(CommandLines().empty()) << "nothing is asked without a device";

  context_.SetParameterValue("deviceID", "tape1");
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "control tape1 -GenerateBarCode",
              Document("<response><barcode>LV000042</barcode></response>"));
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "control tape1 -GetDedupState",
              Document("<response><state>3</state></response>"));
  EXPECT_EQ(Call("generateVTLBarCode()"), "LV000042");
  EXPECT_EQ(Call("getVTLDedupState(D:\\vtl)"), "3");
  EXPECT_EQ(CommandLines(), (std::vector<std::string>{R"(control tape1 -GenerateBarCode:"")",
                                                      R"(control tape1 -GetDedupState:"" -Path:"D:\vtl")"}));

  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "control tape1 -GenerateBarCode",
              ControlReply::Failure(400, "Failed"));
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "control tape1 -GetDedupState",
              Document("<response><other>1</other></response>"));
  EXPECT_EQ(Call("generateVTLBarCode()"), "TAPENONE");
  EXPECT_EQ(Call("getVTLDedupState()"), "256");
}

TEST_F(ServerFunctionsPeerTest, ContainerLunsAreCountedInTheContainerOrTheResponse) {
  const std::string line = "control LSFS -Query:\"LumiPackContainer\" -ContainerPath:\"D:\\c\"";
  peer_.Reply(ScriptedControlPeer::Match::kExact, line,
              Document("<response><LumiPackContainer><LUnit/><LUnit/><LUnit/></LumiPackContainer><LUnit/></response>"));
  EXPECT_EQ(Call("getLKContainerLunsQty(D:\\c)"), "3");
  peer_.Reply(ScriptedControlPeer::Match::kExact, line, Document("<response><LUnit/><LUnit/></response>"));
  EXPECT_EQ(Call("getLKContainerLunsQty(D:\\c)"), "2");
  peer_.Reply(ScriptedControlPeer::Match::kExact, line, ControlReply::Failure(400, "Failed"));
  EXPECT_EQ(Call("getLKContainerLunsQty(D:\\c)"), "0");
  EXPECT_EQ(Call("getLKContainerLunsQty()"), "") << "the path is needed";
  EXPECT_EQ(peer_.CountLines("control LSFS"), 3u);
}

TEST_F(ServerFunctionsPeerTest, FileChecksNameTheFileAndThePlugin) {
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "control Vorlanset -CheckExists:\"D:\\Storage1\"",
              CheckExistsAnswer("Completed"));
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "control Vorlanset -CheckExists:\"D:\\Storage2\"",
              CheckExistsAnswer("FAILED: NO SUCH FILE OR DIRECTORY"));
  EXPECT_EQ(Call("generateNewDeviceFolder(D:\\)"), "Storage2");
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "control FileBrowser -CheckExists:",
              ControlReply::Failure(400, "Failed"));
  EXPECT_EQ(Call("generateDeviceFileNumericSuffix(D:\\i,disk,.img)"), "D:\\i\\disk.img")
      << "an error reply counts the file absent";
  EXPECT_EQ(CommandLines(), (std::vector<std::string>{R"(control Vorlanset -CheckExists:"D:\Storage1")",
                                                      R"(control Vorlanset -CheckExists:"D:\Storage2")",
                                                      R"(control FileBrowser -CheckExists:"D:\i\disk.img")"}));
}

TEST_F(ServerFunctionsPeerTest, AnErrorReplyLetsTheFirstCandidateBeFree) {
  peer_.Reply(ScriptedControlPeer::Match::kExact, "list -what:\"targets\"", ControlReply::Failure(400, "Failed"));
  EXPECT_EQ(Call("generateTargetAlias(disk)"), "disk1");
  EXPECT_EQ(Call("generateTargetAliasNumericSuffix(x,t)"), "t");
}

// A value the protocol line cannot carry is refused before anything is sent: the server is not
// lost, and the refused check counts the file absent.
TEST_F(ServerFunctionsPeerTest, AValueThatCannotGoIntoALineLosesNoConnection) {
  ui::testing::ModalScript script;
  EXPECT_EQ(Call("generateNewDeviceFolder(D:\\a\"b)"), "Storage1");
  EXPECT_TRUE(script.task_dialogs_shown().empty());
  EXPECT_TRUE(CommandLines().empty());
  EXPECT_TRUE(LumivaneFacade::IsConnected(host_));
}

// The connection drops between two commands of one function: that function and the rest of
// the expression yield the empty text, the user is told once, and nothing more is sent.
TEST_F(ServerFunctionsPeerTest, AConnectionLostMidEvaluationIsReportedOnce) {
  ui::testing::ModalScript script;  // closes the error by its close box: no reconnect
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "control Vorlanset -CheckExists:", CheckExistsAnswer("Completed"));
  peer_.CloseAt(ScriptedControlPeer::Match::kPrefix, "control Vorlanset -CheckExists:", 2);
  EXPECT_EQ(Evaluated("a[=generateNewDeviceFolder(D:\\)=]b[=generateTargetAlias(disk)=]", &context_), "ab");
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content,
            std::string("Connection to ").append(host_.GetValueText()).append(" has been lost"));
  EXPECT_EQ(peer_.CountLines("control Vorlanset -CheckExists:"), 2u);
  EXPECT_EQ(peer_.CountLines("list"), 0u) << "nothing is sent after the loss";
  EXPECT_EQ(GetConnectionsStorage().FindConnection(host_)->GetState(), 1);
}

}  // namespace
