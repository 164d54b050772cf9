// The asynchronous validator against the scripted control peer, whose start and status commands
// answer the test's replies: an operation followed to its end in the task manager's progress
// dialog, a failed start that is never polled, and a page left while
// another task session runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "console/controller/task_delegate_async_command.h"
#include "console/controller/task_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/waits/common_progress_watcher.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "console/wizards/validators/tests/validator_test_support.h"
#include "console/wizards/validators/wizard_server_async_validator.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/delegates/delegate_base.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using validators_testing::ContextServices;
using validators_testing::Read;

// Start of the line the peer receives. Replies and line counts are both keyed on it by prefix, so
// the parameters that follow the name do not matter to either.
constexpr char kStart[] = "<cmd name=\"StartJob\"";
constexpr char kWatch[] = "<cmd name=\"WatchJob\"";

// The argument is pasted as it is into the asyncWatcher element, so it must be well-formed
// attributes with their own quotes, or empty. The operation counts as complete once the watch
// reply's State equals 'Done'.
std::string AsyncValidator(const std::string& watcherAttributes) {
  return "<serverAsyncValidator operation='StartJob' statusField='State' pluginName='Jobs' "
         "errorMessage='IDS_PLEASE_WAIT'><params><param name='Size' valueFrom='size'/></params>"
         "<asyncWatcher operation='WatchJob' statusField='State' statusFieldCompleteValue='Done' " +
         watcherAttributes + "/></serverAsyncValidator>";
}

// A task that holds its session until it is released.
class HeldTask : public Delegates::DelegateBase {
 public:
  // Blocks with no time limit: the session that runs this task cannot finish until some other code
  // sets the event.
  void Invoke() override { os::WaitForOne(release, os::kInfinite); }
  bool IsSucceeded() override { return true; }
  std::string GetErrorText() override { return {}; }
  // Manual reset, so once set it stays set, and the release works whether it comes before or after
  // Invoke begins to wait.
  os::Event release{os::EventReset::kManual, false};
};

// Each test scripts the peer's replies to the start and watch commands, reads a validator from XML
// and runs it through Validate. That call blocks while the progress dialog is up, so whatever must
// happen meanwhile goes into a ModalScript handler registered beforehand. The lines the peer has
// recorded then show what was sent.
class ServerAsyncValidatorTest : public ::testing::Test {
 protected:
  // The order matters: the peer has to run before its address and port go into host_, and the
  // facade has to be initialised before the login. The context parameters name the same peer, and
  // "size" feeds the start command's Size parameter.
  void SetUp() override {
    ui::testing::TestApplication();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    InstallWizardExpressionItems();
    CLVConnectTransformTo::LoadTable();
    InstallCommonProgressWatcher();
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    host_ = HostID(peer_.address(), std::to_string(peer_.control_port()));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", peer_.password()), 0);
    context_.SetParameterValue("hostName", peer_.address());
    context_.SetParameterValue("port", std::to_string(peer_.control_port()));
    context_.SetParameterValue("size", "64");
  }
  // Undoes SetUp backwards: the client side is shut down while the peer is still there.
  void TearDown() override {
    LumivaneFacade::Shutdown();
    peer_.Stop();
  }
  // The services are built around context_ for this one call, so parameters a test sets beforehand
  // are what the validator reads. Both strings are outputs.
  bool Validate(const SharedPtr<WizardPageValidator>& validator, std::string& message,
                std::string& details) {
    ContextServices services(context_);
    return validator->Validate(nullptr, &services, message, details);
  }

  ScriptedControlPeer peer_;
  HostID host_;
  WizardExecutionContext context_;
};

TEST_F(ServerAsyncValidatorTest, TheOperationIsFollowedToItsEndEveryRefreshTimeout) {
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, kStart, ControlReply::Ok().Field("State", "Creating"));
  // Atomic because the responder may run on a thread other than the test's.
  std::atomic<int> polls{0};
  peer_.Respond(ScriptedControlPeer::Match::kPrefix, kWatch, [&polls](const std::string&) {
    // Polls 1 and 2 answer Creating and the third ends it. "DONE" against the description's 'Done'
    // also checks that the comparison ignores case.
    return ++polls < 3 ? ControlReply::Ok().Field("State", "Creating").Field("Progress", "40")
                       : ControlReply::Ok().Field("State", "DONE");
  });
  // The attribute is given in seconds and the getter answers in milliseconds: no attribute gives
  // 15000 here, and '1' gives 1000 below.
  ASSERT_EQ(dynamic_cast<WizardServerAsyncValidator&>(*Read(AsyncValidator(""))).GetRefreshTimeout(), 15000)
      << "15 s without the attribute";
  // Polled once a second here, so the test follows three polls in real time.
  const SharedPtr<WizardPageValidator> validator =
      Read(AsyncValidator("progressField='Progress' refreshTimeOut='1'"));
  ASSERT_EQ(dynamic_cast<WizardServerAsyncValidator&>(*validator).GetRefreshTimeout(), 1000);
  // Must be in place before Validate is called, since the dialog opens inside that call and the
  // test's own code does not continue until it closes.
  ui::testing::ModalScript script;
  bool shown = false;
  script.AnswerDialog([&shown](ui::Dialog& dialog) {
    shown = true;
    ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("wizards", "async_validator_progress"));
  });
  std::string message, details;
  const bool passed = Validate(validator, message, details);
  EXPECT_TRUE(passed) << message << " / " << details;
  EXPECT_TRUE(shown) << "the progress dialog ran the session";
  EXPECT_EQ(peer_.CountLines(kStart), 1u);
  EXPECT_EQ(peer_.CountLines(kWatch), 3u);
  bool carriesSize = false;
  for (const std::string& line : peer_.Lines()) {
    // The "64" can only have come through valueFrom='size', as the description itself holds no
    // figure for the parameter.
    if (line.rfind(kStart, 0) == 0) carriesSize = line.find("64") != std::string::npos;
  }
  EXPECT_TRUE(carriesSize) << "the start command carries its parameter";
}

// On the injectable clock: without "refreshTimeOut" the status is polled every 15000 ms, not
// a millisecond earlier.
TEST_F(ServerAsyncValidatorTest, WithoutARefreshTimeOutTheStatusIsPolledEvery15Seconds) {
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, kStart, ControlReply::Ok().Field("State", "Creating"));
  std::atomic<int> polls{0};
  peer_.Respond(ScriptedControlPeer::Match::kPrefix, kWatch, [&polls](const std::string&) {
    return ++polls < 3 ? ControlReply::Ok().Field("State", "Creating") : ControlReply::Ok().Field("State", "Done");
  });
  const SharedPtr<WizardPageValidator> validator = Read(AsyncValidator(""));
  os::ManualClock clock;
  // Installed before Validate, so that the waits between polls are measured on the manual clock.
  // The override lasts until the test's scope ends.
  os::ScopedClockOverride onClock(clock);
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    // Each round proves one interval: with poll 1 seen, 14999 ms bring nothing and one more
    // millisecond brings poll 2. The second round does the same for poll 3, which answers Done.
    for (size_t poll = 1; poll < 3; ++poll) {
      ASSERT_TRUE(peer_.WaitForLines(kWatch, poll, 10000)) << "poll " << poll;
      // Time may move only once the poller is waiting. Advanced earlier, the 15000 ms would be
      // counted from the later time, and the steps below would not complete the interval.
      clock.AwaitBlockedWaiters(1);
      clock.Advance(14999);
      // Makes the count below meaningful: the poller is known to be waiting still, not about to
      // send a poll that has yet to arrive.
      clock.AwaitBlockedWaiters(1);
      EXPECT_EQ(peer_.CountLines(kWatch), poll) << "polled before the time-out";
      clock.Advance(1);
    }
    ASSERT_TRUE(peer_.WaitForLines(kWatch, 3, 10000));
    // The full bar stays up for a second of the same clock.
    clock.AwaitSleepers(1);
    clock.Advance(1000);
  });
  std::string message, details;
  EXPECT_TRUE(Validate(validator, message, details)) << message << " / " << details;
  EXPECT_EQ(peer_.CountLines(kWatch), 3u);
}

// A description's refresh time-out of 24 days (or any longer than the polling limit) once waited
// past the limit that ends every poll, the page and the console held for good.
TEST_F(ServerAsyncValidatorTest, AHugeRefreshTimeOutStillEndsAtThePollingLimit) {
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, kStart, ControlReply::Ok().Field("State", "Creating"));
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, kWatch, ControlReply::Ok().Field("State", "Creating"));
  const SharedPtr<WizardPageValidator> validator = Read(AsyncValidator("refreshTimeOut='99999999999'"));
  // 99999999999 seconds do not fit a 32-bit count of milliseconds, so the value is held at the
  // largest one, about 24.8 days, instead of overflowing.
  ASSERT_EQ(dynamic_cast<WizardServerAsyncValidator&>(*validator).GetRefreshTimeout(), INT32_MAX);
  os::ManualClock clock;
  os::ScopedClockOverride onClock(clock);
  ui::testing::ModalScript script;
  bool ended = false;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    ASSERT_TRUE(peer_.WaitForLines(kWatch, 1, 10000));
    clock.AwaitBlockedWaiters(1);
    // One jump of exactly the polling limit. It is far shorter than the refresh time-out, so the
    // poller wakes only if its wait was cut down to the time left.
    clock.Advance(Delegates::LVFacade::TaskDelegateAsyncCommand::kDefaultPollingLimitMs);
    ended = ui::testing::PumpUntil([&] { return !dialog.IsVisible(); }, 10000);
    // Keeps a failure from hanging the test: Escape closes the dialog so that Validate returns,
    // and the expectation on "ended" reports the problem.
    if (!ended) ui::testing::PressKey(dialog, ui::testing::Key::kEscape);
  });
  std::string message, details;
  EXPECT_FALSE(Validate(validator, message, details));
  EXPECT_TRUE(ended) << "the polling ends with its limit";
  EXPECT_EQ(peer_.CountLines(kWatch), 2u) << "one last poll when the limit ends";
}

TEST_F(ServerAsyncValidatorTest, AFailedStartIsNeverPolled) {
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, kStart, ControlReply::Failure(400, "No room for the job"));
  // The watch command would report success, so a validator that polled after the failed start
  // would pass the page and be caught.
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, kWatch, ControlReply::Ok().Field("State", "Done"));
  const SharedPtr<WizardPageValidator> validator = Read(AsyncValidator("refreshTimeOut='0'"));
  // Zero is raised to one second, the same as '1'; without a floor the polls would follow each
  // other with no pause.
  EXPECT_EQ(dynamic_cast<WizardServerAsyncValidator&>(*validator).GetRefreshTimeout(), 1000)
      << "a time-out of 0 still waits between polls";
  ui::testing::ModalScript script;
  // Presses nothing: the dialog has to close by itself once the start has failed.
  script.AnswerDialog([](ui::Dialog&) {});
  std::string message, details;
  EXPECT_FALSE(Validate(validator, message, details));
  // The page shows the description's own error text, not the peer's "No room for the job".
  EXPECT_EQ(message, "Waiting...");
  EXPECT_EQ(peer_.CountLines(kWatch), 0u);
}

TEST_F(ServerAsyncValidatorTest, CancelInTheProgressDialogEndsThePollingAndRefusesThePage) {
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, kStart, ControlReply::Ok().Field("State", "Creating"));
  // Still running for the first polls; a poll after the Cancel would see the operation done.
  std::atomic<int> polls{0};
  peer_.Respond(ScriptedControlPeer::Match::kPrefix, kWatch, [&polls](const std::string&) {
    return ++polls < 3 ? ControlReply::Ok().Field("State", "Creating") : ControlReply::Ok().Field("State", "Done");
  });
  const SharedPtr<WizardPageValidator> validator = Read(AsyncValidator("refreshTimeOut='1'"));
  ui::testing::ModalScript script;
  script.AnswerDialog([this](ui::Dialog& dialog) {
    // Escape is held back until the first poll has arrived. The next is a second away, so the
    // final count can be exactly one.
    ASSERT_TRUE(peer_.WaitForLines(kWatch, 1, 10000)) << "the first poll";
    ui::testing::PressKey(dialog, ui::testing::Key::kEscape);
  });
  std::string message, details;
  EXPECT_FALSE(Validate(validator, message, details)) << "a cancelled operation never passes the page";
  EXPECT_EQ(message, "Waiting...");
  EXPECT_EQ(peer_.CountLines(kWatch), 1u) << "no poll after the Cancel";
}

// Two runs are nested here: RunSession shows the dialog of the held session, and that dialog's
// handler calls Validate while the session is still busy.
TEST_F(ServerAsyncValidatorTest, WhileAnotherSessionRunsThePageIsRefusedAtOnce) {
  const SharedPtr<WizardPageValidator> validator = Read(AsyncValidator(""));
  // The raw pointer is kept only to reach the event; ownership passes to the SharedPtr given to
  // the session.
  auto* held = new HeldTask();
  const SharedPtr<TaskManagerSession> other = GetTaskManager().CreateSession();
  other->AddTask(SharedPtr<Delegates::DelegateBase>(held));
  // Starts as true, so that a handler that never ran would fail the test too.
  bool passed = true;
  std::string message, details;
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    passed = Validate(validator, message, details);
    // Only after Validate has returned: set sooner, the other session could end before the
    // validator looked, and never set, RunSession would not return.
    held->release.Set();
  });
  EXPECT_TRUE(GetTaskManager().RunSession(other, false));
  EXPECT_FALSE(passed);
  EXPECT_EQ(message, "Waiting...");
  EXPECT_EQ(details, "");
  EXPECT_EQ(peer_.CountLines(kStart), 0u) << "nothing is sent";
}

}  // namespace
