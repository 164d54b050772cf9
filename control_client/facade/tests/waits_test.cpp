// The waits for server-side operations and the plain log download against the scripted control
// peer on loopback: the plug-in's control requests for the operation and "getlog" answer from a
// script.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/tests/recorded_progress.h"
#include "control_client/logs/dialog_realtime.h"
#include "control_client/logs/wait_for_complete.h"
#include "control_client/logs/wait_for_get_log.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/control/commands/file_bytes.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;

class WaitsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }

  void Serve(ControlReply operationReply, std::string log) {
    listener_ = std::make_unique<ScriptedControlPeer>();
    // Only the requests that name the plug-in and the operation are answered.
    listener_->Reply(Match::kExact, R"(control Vorlanset -GetOperationState:"op1")", operationReply);
    listener_->Reply(Match::kExact, R"(control Vorlanset -OperationCancel:"op1")", operationReply);
    ControlReply logReply;
    logReply.Field("LogFilename", "service.log").Field("LogSize", std::to_string(log.size()));
    logReply.payload = log;
    listener_->Reply(Match::kPrefix, "getlog", logReply);
    std::string error;
    ASSERT_TRUE(listener_->Start(&error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    host_ = HostID(listener_->address(), std::to_string(listener_->control_port()));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", listener_->password()), 0);
  }
  void TearDown() override { LumivaneFacade::Shutdown(); }

  os::testing::TempFolder data_;
  std::unique_ptr<ScriptedControlPeer> listener_;
  HostID host_;
};

TEST_F(WaitsTest, OperationRepliesDecideTheFinalState) {
  struct Case {
    const char* status;
    const char* canceled;
    int state;
  } cases[] = {
      {"0", "1", kWaitCompleted},  // completion is read before the cancel
      {"1", "1", kWaitCancelled},
      {"2", "0", kWaitFailedOnServer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Serve(ControlReply::Ok()
              .Field("OperationStatus", c.status)
              .Field("OperationCanceled", c.canceled)
              .Field("OperationExceptionNum", "17"),
          "");
    RecordedProgress progress;
    CLVWaitForComplete wait(host_, "Vorlanset", "op1", "", &progress, 0);
    ASSERT_TRUE(wait.Start(false));
    EXPECT_EQ(wait.GetState(), c.state);
    EXPECT_EQ(progress.lastState, static_cast<unsigned>(c.state));
    EXPECT_EQ(wait.GetExceptionNumber(), 17);
    TearDown();
    listener_.reset();
  }
}

TEST_F(WaitsTest, AnOperationThatNeverEndsFailsAtTheOverallLimit) {
  Serve(ControlReply::Ok().Field("OperationStatus", "1").Field("OperationProgress", "40"), "");
  RecordedProgress progress;
  CLVWaitForComplete wait(host_, "Vorlanset", "op1", "", &progress, 0);
  wait.SetLimit(0);  // ends after the first answer, without a pause between polls
  ASSERT_TRUE(wait.Start(false));
  EXPECT_EQ(wait.GetState(), kWaitFailed);
  EXPECT_EQ(wait.GetProgress(), 40);
}

// A server that answers the cancel with "still running" for ever: the wait ends at its cancel
// limit, as failed, instead of asking on for the operation's hour.
TEST_F(WaitsTest, ACancelTheServerNeverConfirmsEndsAtTheCancelLimit) {
  Serve(ControlReply::Ok().Field("OperationStatus", "1").Field("OperationCanceled", "0"), "");
  RecordedProgress progress;
  CLVWaitForComplete wait(host_, "Vorlanset", "op1", "", &progress, 0);
  wait.SetCancelLimit(0);
  wait.RequestCancel();
  ASSERT_TRUE(wait.Start(false));
  EXPECT_EQ(wait.GetState(), kWaitFailed);
  EXPECT_EQ(listener_->CountLines(R"(control Vorlanset -OperationCancel:"op1")"), 1u);
}

TEST_F(WaitsTest, TheLogDownloadWritesTheBytesUnderASafeName) {
  std::string lines;
  for (int line = 0; line < 4000; ++line) lines += "entry " + std::to_string(line) + "\r\n";
  // A log that ends with an empty line ends each receive at once; one that does not (a line
  // still being written) must not hold the first receive until the reply time-out.
  for (const std::string& log : {lines + "\r\n", lines + "partial line"}) {
    SCOPED_TRACE(log.substr(log.size() - 12));
    Serve(ControlReply::Ok(), log);
    RecordedProgress progress;
    const std::string folder = data_.path() + "/Logs/";
    CLVWaitForGetLog wait(host_, &progress, folder);
    ASSERT_TRUE(wait.Start(false));
    EXPECT_EQ(wait.GetState(), kWaitCompleted);
    EXPECT_EQ(wait.GetProgress(), 100);
    EXPECT_EQ(wait.LocalPath(),
              folder + "host_127.0.0.1_" + std::to_string(listener_->control_port()) + ".log");
    std::string written;
    ASSERT_EQ(storage_service::control::ReadFileBytes(wait.LocalPath(), 0, UINT64_MAX, &written),
              os::kErrorSuccess);
    EXPECT_EQ(written, log);
    TearDown();
    listener_.reset();
  }
}

TEST_F(WaitsTest, AnEmptyLogCompletesWithoutAFile) {
  Serve(ControlReply::Ok(), "");
  CLVWaitForGetLog wait(host_, nullptr, data_.path() + "/Logs/");
  ASSERT_TRUE(wait.Start(false));
  EXPECT_EQ(wait.GetState(), kWaitCompleted);
  std::string written;
  EXPECT_NE(storage_service::control::ReadFileBytes(wait.LocalPath(), 0, 1, &written), os::kErrorSuccess);
}

}  // namespace
