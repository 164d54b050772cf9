// Command blocks against the scripted control-protocol peer: retries while the success flag
// stays clear (the pauses on the injectable clock), server-side operations followed through the
// watcher, the first failure stopping the block, and remote hosts on channels of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "console/controller/commands/console_command.h"
#include "console/controller/commands/console_command_parameters.h"
#include "console/controller/commands/context/console_command_context.h"
#include "console/controller/commands/context/console_command_result.h"
#include "console/controller/commands/run_command_block.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/operations/asynchronous_operations_watch_manager.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/document.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/scripted_control_peer.h"
#include "tests/support/loopback_block.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ControlPeerOptions;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;
using Watcher = AsynchronousOperationsWatchManager;

constexpr char kSizeLine[] = R"(control ImageFile -GetDiskSize:"C:\d.img")";
constexpr char kStatusQuery[] = R"(control dev1 -GetOperationStatus:"op9")";

// One server operation of the block, "GetDiskSize" of ImageFile, with `attributes`, `children`
// and the context parameter "Size" taken from the reply's "FileSize".
std::string SizeOperation(const std::string& attributes, const std::string& children = "") {
  return std::string(R"(<serverOperation operation="GetDiskSize" pluginName="ImageFile" )")
      .append(attributes)
      .append(R"(><params><param name="vorlansetPath" valueFrom="path"/></params>)")
      .append(R"(<result><contextParams><param name="Size" valueFrom="FileSize"/></contextParams></result>)")
      .append(children)
      .append("</serverOperation>");
}

ControlReply Fields(std::initializer_list<std::pair<const char*, const char*>> fields) {
  ControlReply reply = ControlReply::Ok();
  for (const auto& [name, value] : fields) reply.Field(name, value);
  return reply;
}

class CommandBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpConsoleForTests();
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    host_ = HostID(peer_.address(), std::to_string(peer_.control_port()));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", peer_.password()), 0);
    context_.SetHostID(host_.GetValueText());
    context_.SetDeviceID("dev1");
    context_.SetParameterValue("path", "C:\\d.img");
  }
  void TearDown() override {
    Watcher::Destroy();
    LumivaneFacade::Shutdown();
  }

  // The command of `execution` (and `progress`) read from its description.
  void Read(const std::string& execution, const std::string& progress = "") {
    xml::XmlDocument document;
    document.Create();
    ASSERT_TRUE(document.LoadXml(std::string(R"(<command name="c">)")
                                     .append(progress)
                                     .append("<execution>")
                                     .append(execution)
                                     .append("</execution></command>")));
    command_.Load(document.GetRoot());
    context_.SetCommand(&command_);
  }
  // Executes on a worker, as the controller does; `drive` runs on this thread meanwhile (it
  // moves the clock) and the UI thread's events are served until the worker ends.
  void Execute(const std::function<void(os::Event&)>& drive = {}, IConsoleCommandResult* into = nullptr) {
    IConsoleCommandResult& result = into != nullptr ? *into : result_;
    os::Event ended(os::EventReset::kManual, false);
    std::thread worker([&] {
      command_.Execute(context_, nullptr, result);
      ended.Set();
      ui::PostToUiThread([] {});  // wakes the pump below
    });
    if (drive) drive(ended);
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return Ended(ended); }));
    worker.join();
  }
  static bool Ended(os::Event& ended) { return os::WaitForOne(ended, 0) == os::kWaitObject0; }
  // Moves the clock one watcher period at a time while the worker waits, until it has ended;
  // each period the watcher asks its server once.
  void DriveWatch(os::Event& ended) {
    while (clock_.AwaitSleepersUnless(1, ended)) {
      ui::testing::PumpUntil([&] { return Ended(ended) || Watcher::Instance()->HasTimer(Watcher::kTimerId); });
      const size_t asked = peer_.CountLines(kStatusQuery);
      clock_.Advance(Watcher::kPeriodMs);
      ui::testing::PumpUntil([&] { return Ended(ended) || peer_.CountLines(kStatusQuery) > asked; });
    }
  }

  os::ManualClock clock_;
  os::ScopedClockOverride clockOverride_{clock_};
  ScriptedControlPeer peer_;
  HostID host_;
  ConsoleCommand command_;
  ConsoleCommandContext context_;
  ConsoleCommandResult result_;
};

TEST_F(CommandBlockTest, AClearSuccessFlagIsSentThreeTimesWithTwoPausesThenFails) {
  Read(SizeOperation(R"(statusField="State" countAttemptsOnError="3" pauseBetweenAttemptsOnError="500" errorMessage="Size unknown")"));
  peer_.Reply(Match::kExact, kSizeLine, Fields({{"State", "Failed: busy"}}));
  Execute([&](os::Event& ended) {
    for (size_t sent = 1; sent <= 2; ++sent) {
      ASSERT_TRUE(clock_.AwaitSleepersUnless(1, ended)) << "no pause after send " << sent;
      EXPECT_EQ(peer_.CountLines(kSizeLine), sent) << "sent again before the pause was over";
      clock_.Advance(499);
      EXPECT_FALSE(peer_.WaitForLines(kSizeLine, sent + 1, 50)) << "sent before 500 ms";
      clock_.Advance(1);
      ASSERT_TRUE(peer_.WaitForLines(kSizeLine, sent + 1, 20000));
    }
  });
  EXPECT_EQ(peer_.CountLines(kSizeLine), 3u);
  EXPECT_EQ(result_.GetState(), IConsoleCommandResult::kFailed);
  EXPECT_EQ(result_.GetMessage(), "Size unknown");
  EXPECT_EQ(result_.GetDetails(), "Failed: busy");
  EXPECT_EQ(result_.GetParameter("Size"), "") << "a failed operation copies nothing";
}

TEST_F(CommandBlockTest, ASuccessFlagSetOnARetrySucceedsAndCopiesTheContextParameters) {
  Read(SizeOperation(R"(statusField="State" countAttemptsOnError="3" pauseBetweenAttemptsOnError="500")"));
  int sent = 0;
  peer_.Respond(Match::kExact, kSizeLine, [&](const std::string&) {
    return ++sent == 1 ? Fields({{"State", "Failed"}}) : Fields({{"State", "Completed"}, {"FileSize", "4096"}});
  });
  Execute([&](os::Event& ended) {
    ASSERT_TRUE(clock_.AwaitSleepersUnless(1, ended));
    clock_.Advance(500);
  });
  EXPECT_EQ(peer_.CountLines(kSizeLine), 2u);
  EXPECT_EQ(result_.GetState(), IConsoleCommandResult::kSucceeded);
  EXPECT_EQ(result_.GetParameter("Size"), "4096");
}

// A description may ask for no limit (0 or less, or no number) or for a count no one waits for:
// against a server whose flag never sets, the console would resend for ever behind a progress
// dialog that cannot be cancelled. The sends end at the bound; the server here would answer
// "Completed" only after it.
TEST_F(CommandBlockTest, ResendsWithoutALimitOrBeyondTheBoundEndAtTheBound) {
  int sent = 0;
  for (const char* count : {"0", "-5", "none", "2147483647"}) {
    SCOPED_TRACE(count);
    sent = 0;
    Read(SizeOperation(std::string(R"(statusField="State" errorMessage="Size unknown" )")
                           .append(R"(countAttemptsOnError=")")
                           .append(count)
                           .append(R"(")")));
    peer_.Respond(Match::kExact, kSizeLine, [&](const std::string&) {
      return ++sent > kMostCommandAttempts + 1 ? Fields({{"State", "Completed"}})
                                               : Fields({{"State", "Failed: busy"}});
    });
    ConsoleCommandResult result;
    Execute({}, &result);
    EXPECT_EQ(sent, kMostCommandAttempts);
    EXPECT_EQ(result.GetState(), IConsoleCommandResult::kFailed);
    EXPECT_EQ(result.GetMessage(), "Size unknown");
    EXPECT_EQ(result.GetDetails(), "Failed: busy");
  }
}

TEST_F(CommandBlockTest, AFailingFirstOperationLeavesTheSecondUnsent) {
  Read(std::string(R"(<serverOperation operation="" />)")
           .append(SizeOperation(R"(errorMessage="Cannot size")"))
           .append(R"(<serverOperation operation="GetFreeSpace" pluginName="ImageFile"><params><param name="vorlansetPath" valueFrom="path"/></params></serverOperation>)"));
  ControlReply refused = ControlReply::Failure(106, "Parameter error");
  refused.description = "no such image";
  peer_.Reply(Match::kExact, kSizeLine, refused);
  Execute();
  EXPECT_EQ(peer_.CountLines(kSizeLine), 1u) << "the nameless operation is passed over";
  EXPECT_EQ(peer_.CountLines("control ImageFile -GetFreeSpace"), 0u);
  EXPECT_EQ(result_.GetState(), IConsoleCommandResult::kFailed);
  EXPECT_EQ(result_.GetMessage(), "Cannot size");
  EXPECT_EQ(result_.GetDetails(), "no such image");
}

TEST_F(CommandBlockTest, AReplyThatNeverComesGivesState5AndStops) {
  Read(SizeOperation(""));
  peer_.CloseAt(Match::kExact, kSizeLine, 1);
  result_.SetMessage("before");
  Execute();
  EXPECT_EQ(result_.GetState(), IConsoleCommandResult::kSendFailed);
  EXPECT_EQ(result_.GetMessage(), "before") << "a send failure leaves the texts";
}

// The controller asks the command's confirmation before anything is sent.
TEST_F(CommandBlockTest, AConfirmationAnsweredNoSendsNothingAndYesSends) {
  Read(SizeOperation(""), R"(<confirmation message="Size it?"/>)");
  peer_.Reply(Match::kExact, kSizeLine, Fields({{"FileSize", "1"}}));
  ConsoleFrontController controller;
  for (int answer : {ui::id::kNo, ui::id::kYes}) {
    SCOPED_TRACE(answer);
    const size_t before = peer_.Lines().size();
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(Press(answer));
    ConsoleCommandParameters parameters;
    parameters.SetParameter("path", "C:\\d.img");
    ConsoleCommandResult result;
    controller.ExecConsoleCommand(host_.GetValueText(), "", command_, parameters, "Sizing", result, false);
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
    EXPECT_EQ(script.task_dialogs_shown()[0].content, "Size it?");
    if (answer == ui::id::kNo) {
      EXPECT_EQ(peer_.Lines().size(), before) << "the peer's record shows nothing sent";
      EXPECT_EQ(result.GetState(), IConsoleCommandResult::kNotRun);
    } else {
      EXPECT_EQ(peer_.CountLines(kSizeLine), 1u);
      EXPECT_EQ(result.GetState(), IConsoleCommandResult::kSucceeded);
    }
  }
}

constexpr char kAsyncProgress[] =
    R"(<progress mode="1" progressStatusField="State" progressValueField="Percent"/>)";

TEST_F(CommandBlockTest, AnOperationIdIsFollowedThroughTheWatcherToItsEnd) {
  struct Case {
    const char* what;
    const char* finalStatus;
    int state;
  } cases[] = {
      {"completed", "Completed", IConsoleCommandResult::kSucceeded},
      {"ended otherwise", "Aborted", IConsoleCommandResult::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Watcher::Create(nullptr));
    ConsoleCommandResult result;
    Read(SizeOperation(R"(errorMessage="x")"), kAsyncProgress);
    peer_.Reply(Match::kExact, kSizeLine, Fields({{"OperationId", "op9"}, {"FileSize", "512"}}));
    int asked = 0;
    peer_.Respond(Match::kExact, kStatusQuery, [&](const std::string&) {
      return ++asked == 1 ? Fields({{"State", "Pending"}, {"Percent", "40"}})
                          : Fields({{"State", c.finalStatus}, {"Percent", "100"}});
    });
    Execute([&](os::Event& ended) { DriveWatch(ended); }, &result);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(result.GetState(), c.state);
    if (c.state == IConsoleCommandResult::kFailed) {
      EXPECT_EQ(result.GetMessage(), "") << "the watcher sets no texts";
      EXPECT_EQ(result.GetDetails(), "");
    }
    EXPECT_EQ(result.GetParameter("Size"), c.state == IConsoleCommandResult::kSucceeded ? "512" : "");
    Watcher::Destroy();
  }
}

TEST_F(CommandBlockTest, WithoutAnOperationIdModeOneCompletesAtOnceAndCopiesTheParameters) {
  ASSERT_TRUE(Watcher::Create(nullptr));
  Read(SizeOperation(""), kAsyncProgress);
  peer_.Reply(Match::kExact, kSizeLine, Fields({{"FileSize", "2048"}}));
  Execute();
  EXPECT_EQ(result_.GetState(), IConsoleCommandResult::kSucceeded);
  EXPECT_EQ(result_.GetParameter("Size"), "2048");
  EXPECT_EQ(peer_.CountLines("control dev1"), 0u) << "no watch";
}

TEST_F(CommandBlockTest, AWatchedOperationsWorkerIsReleasedWhenTheWatcherStops) {
  ASSERT_TRUE(Watcher::Create(nullptr));
  Read(SizeOperation(""), kAsyncProgress);
  peer_.Reply(Match::kExact, kSizeLine, Fields({{"OperationId", "op9"}}));
  Execute([&](os::Event& ended) {
    ASSERT_TRUE(clock_.AwaitSleepersUnless(1, ended));
    ASSERT_EQ(Watcher::Instance()->WatchedCount(), 1u);
    Watcher::Destroy();  // the console closes
    clock_.Advance(1000);
  });
  EXPECT_EQ(result_.GetState(), IConsoleCommandResult::kFailed);
}

// A remote host named by context values: its own channel, logged in and logged off.
class RemoteHostTest : public CommandBlockTest {
 protected:
  std::string RemoteOperation() {
    return SizeOperation(R"(errorMessage="Remote refused")",
                         R"(<host><hostName valueFrom="rHost"/><port valueFrom="rPort"/>)"
                         R"(<authenticationType valueFrom="rAuth"/><userName valueFrom="rUser"/>)"
                         R"(<password valueFrom="rPassword"/><chapName valueFrom="rChapName"/>)"
                         R"(<chapSecret valueFrom="rChapSecret"/><peerName valueFrom="rPeerName"/>)"
                         R"(<peerSecret valueFrom="rPeerSecret"/><mutualCHAP valueFrom="rMutual"/>)"
                         R"(<secureChannel valueFrom="rSecure"/></host>)");
  }
  void Aim(const std::string& address, const std::string& port) {
    context_.SetParameterValue("rHost", address);
    context_.SetParameterValue("rPort", port);
  }
};

TEST_F(RemoteHostTest, ALoginTheRemoteHostRefusesGivesState3WithTheLoginsDescription) {
  ScriptedControlPeer remote(ControlPeerOptions::OnNode(2));
  std::string error;
  ASSERT_TRUE(remote.Start(&error)) << error;
  Read(RemoteOperation());
  Aim(remote.address(), std::to_string(remote.control_port()));
  context_.SetParameterValue("rAuth", "1");
  context_.SetParameterValue("rUser", "root");
  context_.SetParameterValue("rPassword", "wrong-secret-123");
  Execute();
  EXPECT_EQ(result_.GetState(), IConsoleCommandResult::kFailed);
  EXPECT_EQ(result_.GetMessage(), "Remote refused");
  EXPECT_FALSE(result_.GetDetails().empty());
  EXPECT_EQ(result_.GetDetails().find("wrong-secret-123"), std::string::npos);
  EXPECT_EQ(remote.CountLines("control ImageFile"), 0u);
  EXPECT_EQ(peer_.CountLines("control ImageFile"), 0u);
}

TEST_F(RemoteHostTest, ARemoteHostThatCannotBeReachedGivesState4ConnectionFailed) {
  Read(RemoteOperation());
  Aim(test_support::LoopbackBlock::Address(3), "3261");  // nothing of this process listens there
  context_.SetParameterValue("rAuth", "1");
  Execute();
  EXPECT_EQ(result_.GetState(), IConsoleCommandResult::kHostConnectionFailed);
  EXPECT_EQ(result_.GetDetails(), GetLocalizationManager().GetText("IDS_MSG_ERR_HOST_CONNECTION_FAILED"));
  EXPECT_EQ(result_.GetDetails(), "Connection failed");
}

TEST_F(RemoteHostTest, ChapWithMutualNoLogsInWithoutPeerSecretOrSecureChannelAndLogsOff) {
  ScriptedControlPeer remote(ControlPeerOptions::OnNode(2));
  std::string error;
  ASSERT_TRUE(remote.Start(&error)) << error;
  remote.Reply(Match::kExact, kSizeLine, Fields({{"FileSize", "77"}}));
  Read(RemoteOperation());
  Aim(remote.address(), std::to_string(remote.control_port()));
  context_.SetParameterValue("rAuth", "2");
  context_.SetParameterValue("rChapName", "root");
  context_.SetParameterValue("rChapSecret", remote.password());
  context_.SetParameterValue("rPeerName", "peer");
  context_.SetParameterValue("rPeerSecret", "peer-secret-456");
  context_.SetParameterValue("rMutual", "no");
  context_.SetParameterValue("rSecure", "yes");
  Execute();
  EXPECT_EQ(result_.GetState(), IConsoleCommandResult::kSucceeded) << result_.GetDetails();
  EXPECT_EQ(result_.GetParameter("Size"), "77");
  EXPECT_EQ(remote.CountLines(kSizeLine), 1u);
  EXPECT_EQ(peer_.CountLines(kSizeLine), 0u) << "sent to the remote host only";
  ASSERT_EQ(remote.CountLines("auth check"), 1u);
  for (const std::string& line : remote.Lines()) {
    if (line.rfind("auth check", 0) != 0) continue;
    EXPECT_EQ(line.find("CHAP_C"), std::string::npos) << line;
    EXPECT_EQ(line.find("crypt"), std::string::npos) << line;
  }
  EXPECT_TRUE(remote.WaitForLines("logoff", 1, 20000)) << "the channel is logged off";
}

}  // namespace
