// Server operations whose replies decide by status and operation id, against the scripted
// control peer on loopback: "StartJob" answers what the test sets, and the state poll of
// server-side operations answers a final state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/operations/described/server_operation.h"
#include "console/wizards/context/e2e/tests/operation_support.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/testing/text_test_control.h"
#include "console/controller/wait_dialogs/wait_dialog_realtime.h"
#include "console/controller/wait_dialogs/wait_dlg.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using operations_testing::LoadOperation;
using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;

// "StartJob" has no line of its own: the client sends its XML text.
constexpr char kStartJob[] = "<cmd name=\"StartJob\"";
// The wait's poll: the plug-in's control request for the operation's state.
constexpr char kPoll[] = "control ";

class ServerOperationAsyncTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { operations_testing::PrepareConsoleServices(); }
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    host_ = HostID(peer_.address(), std::to_string(peer_.control_port()));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", peer_.password()), 0);
    context_.SetParameterValue("HostID", host_.GetKey());
  }
  void TearDown() override { LumivaneFacade::Shutdown(); }

  void Answer(ControlReply start, ControlReply poll = ControlReply::Ok()) {
    peer_.Reply(Match::kPrefix, kStartJob, std::move(start));
    peer_.Reply(Match::kPrefix, kPoll, std::move(poll));
  }
  // The last "StartJob" the peer received.
  std::string LastStartJob() const {
    std::string last;
    for (const std::string& line : peer_.Lines()) {
      if (line.rfind(kStartJob, 0) == 0) last = line;
    }
    return last;
  }
  OperationExecutionResult Run(const std::string& xml, bool interactive = false) {
    ServerOperation operation;
    LoadOperation(operation, xml);
    OperationExecutionResult result;
    operation.Execute(context_, &result, interactive);
    return result;
  }

  ScriptedControlPeer peer_;
  HostID host_;
  WizardExecutionContext context_;
};

constexpr const char* kStatusOnly = R"(<serverOperation operation="StartJob" pluginName="Vorlanset"
    statusField="State" statusTextField="Note"/>)";
constexpr const char* kWithCompleteValue = R"(<serverOperation operation="StartJob"
    statusField="State" statusFieldCompleteValue="done"/>)";

TEST_F(ServerOperationAsyncTest, TheStatusDecidesCompletionWhenNoOperationRuns) {
  struct Case {
    const char* xml;
    const char* state;
    const char* note;
    int code;
    const char* message;
  } cases[] = {
      {kStatusOnly, "Job Completed", "", ServerOperation::kDone, ""},
      {kStatusOnly, "", "", ServerOperation::kDone, ""},
      {kStatusOnly, "Running", "still busy", ServerOperation::kFailed, "still busy"},
      {kStatusOnly, "Running", "", ServerOperation::kFailed, ""},  // a text field is named
      {kWithCompleteValue, "DONE", "", ServerOperation::kDone, ""},
      {kWithCompleteValue, "Completed", "", ServerOperation::kFailed, "Completed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " / " + c.note);
    ControlReply start = ControlReply::Ok();
    if (*c.state != '\0') start.Field("State", c.state);
    if (*c.note != '\0') start.Field("Note", c.note);
    Answer(start);
    const OperationExecutionResult result = Run(c.xml);
    EXPECT_EQ(result.GetResultCode(), c.code);
    EXPECT_EQ(result.GetMessage(), c.message);
  }
}

TEST_F(ServerOperationAsyncTest, OnlyActualOrAlwaysActualParametersAreSentWithThePluginName) {
  Answer(ControlReply::Ok());
  context_.SetParameterValue("Size", "10");
  AddTestControlParameter(context_, "Size", false);  // on a hidden part of the wizard
  context_.SetParameterValue("Pool", "p1");
  AddTestControlParameter(context_, "Pool", false);
  context_.SetParameterValue("Target", "t1");
  const OperationExecutionResult result = Run(R"(<serverOperation operation="StartJob"
      pluginName="Vorlanset" commandForModuleID="12">
    <params>
      <param name="Size"/>
      <param name="Pool" alwaysActual="true"/>
      <param name="Target"/>
      <param name="Mode" defaultValue="fast"/>
    </params></serverOperation>)");
  EXPECT_EQ(result.GetResultCode(), ServerOperation::kDone);
  const std::string sent = LastStartJob();
  EXPECT_EQ(sent.find("Size"), std::string::npos) << sent;
  for (const char* value : {"Vorlanset", "p1", "t1", "fast", "12"}) {
    EXPECT_NE(sent.find(value), std::string::npos) << value << " in " << sent;
  }
}

TEST_F(ServerOperationAsyncTest, AReplyWithAnOperationIdIsFollowedToItsFinalState) {
  constexpr const char* kJob = R"(<serverOperation operation="StartJob" pluginName="Vorlanset"
      statusField="State" statusFieldCompleteValue="Completed">
    <result><contextParams><param name="Job" valueFrom="OperationStatus"/></contextParams></result>
  </serverOperation>)";
  struct Case {
    const char* status;
    const char* canceled;
    const char* exception;
    int code;
    std::string message;
  } cases[] = {
      {"0", "0", "0", ServerOperation::kDone, ""},
      {"1", "1", "0", ServerOperation::kCancelled, "Operation cancelled"},
      {"2", "0", "7", ServerOperation::kFailed, "Error Code 7"},
      {"2", "0", "0", ServerOperation::kFailed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    context_.SetParameterValue("Job", "");
    Answer(ControlReply::Ok().Field("State", "Completed").Field("OperationId", "op-9"),
           ControlReply::Ok()
               .Field("OperationStatus", c.status)
               .Field("OperationCanceled", c.canceled)
               .Field("OperationExceptionNum", c.exception));
    const OperationExecutionResult result = Run(kJob);
    EXPECT_EQ(result.GetResultCode(), c.code) << "an operation id is never completed at once";
    EXPECT_EQ(result.GetMessage(), c.message);
    EXPECT_EQ(context_.GetParameterValue("Job"), c.code == ServerOperation::kDone ? "0" : "")
        << "the context is filled from the wait's last reply";
  }
}

TEST_F(ServerOperationAsyncTest, InteractiveRunsShowTheWaitDialogsForTheSendAndTheWait) {
  ui::testing::TestApplication();
  ui::testing::ModalScript script;
  // Both dialogs are left to end by themselves, when the send and the wait are done.
  script.AnswerDialog([](ui::Dialog&) {});
  script.AnswerDialog([](ui::Dialog&) {});
  Answer(ControlReply::Ok().Field("OperationId", "op-1"),
         ControlReply::Ok().Field("OperationStatus", "0"));
  const OperationExecutionResult result =
      Run(R"(<serverOperation operation="StartJob" description="IDS_ADD_HOST_DIALOG_WAIT_TEXT"/>)", true);
  EXPECT_EQ(result.GetResultCode(), ServerOperation::kDone) << result.GetMessage();
  EXPECT_EQ(script.dialogs_shown(),
            (std::vector<int>{CWaitDlg::kTemplateId, CWaitDialogRealtime::kTemplateId}));
  EXPECT_EQ(peer_.CountLines(R"(control  -GetOperationState:"op-1")"), 1u)
      << "an operation without a plug-in name is asked with an empty one";
}

}  // namespace
