// The wait dialogs under the offscreen platform: the work's result becomes the dialog's, the
// bar's pacing, the repeated call until the accepted status and its limit of 60 calls, a close
// asked for while the work runs, Enter and Esc, a throwing work, a worker that cannot start, and
// texts shown as text.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "console/controller/wait_dialogs/wait_dialog_get_log.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/controller/wait_dialogs/wait_look.h"
#include "control_client/response.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/tests/thread_start_failure.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/frame/theme_colors.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {

// Atomic because the dialogs make the call on their worker thread while the test's threads read
// the values.
std::atomic<int> calls{0};
std::atomic<int> lastTimeout{0};

// Stands in for the server call. It answers Running twice and Completed from the third call on,
// and returns `extra`, so a test chooses the call's result code through the dialog's last
// argument.
int ReplyCompletedOnThirdCall(const HostID&, CLVResponse* reply, const std::string& command,
                              int timeout, unsigned extra) {
  lastTimeout = timeout;
  const int call = ++calls;
  reply->Parse(call >= 3 ? "200 OK\r\nResult=Completed\r\n\r\n" : "200 OK\r\nResult=Running\r\n\r\n",
               command);
  return static_cast<int>(extra);
}

class WaitDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    // The counter is shared by all tests here, and the scripted reply depends on it.
    calls = 0;
  }
  // Moves the clock over each of the repeating wait's first `pauses` pauses once the call before
  // it has been made and the worker sleeps.
  std::thread PassPauses(int pauses) {
    // A separate thread is needed because the test's own thread is held in DoModal. The caller
    // joins it after the run.
    return std::thread([this, pauses] {
      for (int pause = 1; pause <= pauses; ++pause) {
        while (calls.load() < pause) std::this_thread::yield();
        // Advancing before the worker sleeps would not shorten the pause it starts afterwards, and
        // the worker would then sleep with nobody left to wake it.
        clock_.AwaitBlockedWaiters(1);
        clock_.Advance(CWaitForCompletion3::kPauseMs);
      }
    });
  }

  os::ManualClock clock_;
  // Declared after clock_, so the override is taken back before the clock it refers to is
  // destroyed.
  os::ScopedClockOverride useClock_{clock_};
};

// The extra argument 7 comes back from the call and becomes the dialog's result. The reply still
// says Running, which this wait does not look at: it calls once per dialog, two calls in all.
TEST_F(WaitDialogs, TheWorkersResultIsTheDialogsAndTheTimeOutIsPassedOnlyWhenAsked) {
  CLVResponse reply;
  for (bool passTimeout : {true, false}) {
    CWaitForCompletion2 dialog(30, nullptr, &ReplyCompletedOnThirdCall, HostID(), &reply, "probe",
                               "Waiting~for the server", "", passTimeout, 7);
    EXPECT_EQ(dialog.DoModal(), ui::id::kOk);
    EXPECT_TRUE(dialog.IsDone());
    EXPECT_EQ(dialog.GetResult(), 7);
    EXPECT_TRUE(dialog.HasFailed()) << "a result other than 0";
    EXPECT_EQ(lastTimeout.load(), passTimeout ? 30 : CWaitForCompletion2::kUnlimitedTimeout);
  }
  EXPECT_EQ(calls.load(), 2);
}

TEST_F(WaitDialogs, OnlyTheCallersTildeBreaksALineAndServerMarkupShowsAsText) {
  // No function is given, as only the texts matter. The tilde must become a line break while the
  // angle brackets and the ampersand are escaped, so that text from a server cannot add a link or
  // other markup.
  CWaitForCompletion2 dialog(30, nullptr, nullptr, HostID(), nullptr, "",
                             "Copying~<Hyperlink>disk</Hyperlink>", "second & last", false, 0);
  ui::testing::ModalScript script;
  std::string main;
  std::string second;
  script.AnswerDialog([&](ui::Dialog&) {
    main = dialog.GetShownMarkup(CWaitDlg::kMainTextId);
    second = dialog.GetShownMarkup(CWaitDlg::kSecondTextId);
  });
  dialog.DoModal();
  EXPECT_NE(main.find("Copying<LineBreak/>&lt;Hyperlink&gt;disk"), std::string::npos) << main;
  EXPECT_EQ(main.find("<Hyperlink"), std::string::npos) << main;
  EXPECT_NE(main.find("<TextBlock Margin='10,0,0,0' FontSize='12' FontFamily='Segoe UI'"),
            std::string::npos) << main;
  EXPECT_NE(second.find("second &amp; last"), std::string::npos) << second;
  EXPECT_EQ(script.dialogs_shown(), std::vector<int>{CWaitDlg::kTemplateId});
}

// A time-out of 150 seconds is 1500 ticks, so each adds 100/1500, about 0.067. After 1499 ticks
// the total is about 99.93; the ten further ticks go past the end and must not add more than the
// step that reaches 100.
TEST_F(WaitDialogs, TheBarFillsInTheTimeOutAndStopsAtOneHundred) {
  CWaitForCompletion2 dialog(150, nullptr, nullptr, HostID(), nullptr, "", "Waiting", "", true, 0);
  EXPECT_DOUBLE_EQ(dialog.GetProgressStep(), 100.0 / 1500.0);
  for (int tick = 0; tick < 1499; ++tick) dialog.OnTick();
  EXPECT_LT(dialog.GetProgressTotal(), 100.0);
  for (int tick = 0; tick < 10; ++tick) dialog.OnTick();
  // The total is a sum of rounded steps, so it may stop a hair below 100.
  EXPECT_GE(dialog.GetProgressTotal(), 100.0 - 1e-9);
  EXPECT_LT(dialog.GetProgressTotal(), 100.0 + dialog.GetProgressStep());
}

TEST_F(WaitDialogs, TheRepeatingWaitCallsUntilTheReplyHasTheAcceptedStatus) {
  CLVResponse reply;
  reply.SetResultKey("Result");
  reply.SetAcceptedStatus("Completed");
  CWaitForCompletion3 dialog(30, nullptr, &ReplyCompletedOnThirdCall, HostID(), &reply, "probe",
                             "Waiting", "", false, 0);
  // Three calls have two pauses between them; there is none after the accepted reply.
  std::thread pauses = PassPauses(2);
  dialog.DoModal();
  pauses.join();
  EXPECT_EQ(calls.load(), 3);
  EXPECT_EQ(lastTimeout.load(), CWaitForCompletion2::kUnlimitedTimeout)
      << "without the flag the time-out is not handed on";
}

// The accepted status differs from the reply in its first letter only, so no reply ever matches
// and the limit of calls is what ends the wait.
TEST_F(WaitDialogs, TheRepeatingWaitStopsAfterSixtyCallsHalfASecondApart) {
  CLVResponse reply;
  reply.SetResultKey("Result");
  reply.SetAcceptedStatus("completed");  // compared exactly: "Completed" is not it
  CWaitForCompletion3 dialog(30, nullptr, &ReplyCompletedOnThirdCall, HostID(), &reply, "probe",
                             "Waiting", "", true, 5);
  const uint64_t started = clock_.MonotonicMilliseconds();
  // One pause fewer than calls: 60 calls have 59 pauses of 500 ms, 29500 ms on the manual clock. A
  // pause after the last call would leave the worker asleep, as no one advances the clock for it.
  std::thread pauses = PassPauses(CWaitForCompletion3::kMaxCalls - 1);
  dialog.DoModal();
  pauses.join();
  EXPECT_EQ(calls.load(), 60);
  EXPECT_EQ(dialog.GetResult(), 5) << "the last call's code";
  EXPECT_EQ(clock_.MonotonicMilliseconds() - started, 59u * 500u);
}

TEST_F(WaitDialogs, ACloseEnterAndEscWhileTheWorkRunsLeaveTheDialogOpen) {
  std::atomic<bool> release{false};
  // The dialog takes a plain function pointer, which cannot capture a local variable, so the call
  // reaches the flag through this static pointer.
  static std::atomic<bool>* gate = nullptr;
  gate = &release;
  struct Blocking {
    static int Call(const HostID&, CLVResponse*, const std::string&, int, unsigned) {
      while (!gate->load()) std::this_thread::yield();
      return 1;
    }
  };
  CWaitForCompletion2 dialog(30, nullptr, &Blocking::Call, HostID(), nullptr, "", "Waiting", "",
                             true, 0);
  ui::testing::ModalScript script;
  // The work cannot end before the flag is set on the last line, so the checks before it surely
  // see a running wait.
  script.AnswerDialog([&](ui::Dialog& shown) {
    shown.Send(ui::msg::kClose);  // the receive is aborted, the dialog stays
    ui::testing::PressKey(shown, ui::testing::Key::kEnter);
    ui::testing::PressKey(shown, ui::testing::Key::kEscape);
    EXPECT_TRUE(ui::Window::IsWindow(shown.handle()));
    EXPECT_FALSE(dialog.IsDone());
    release = true;  // the work ends; the dialog then closes by itself
  });
  EXPECT_EQ(dialog.DoModal(), ui::id::kOk);
  EXPECT_TRUE(dialog.IsDone());
  EXPECT_EQ(dialog.GetResult(), 1);
}

TEST_F(WaitDialogs, WorkThatThrowsEndsWithAFailingResultAndAClosedDialog) {
  class Throwing : public CWaitForCompletion2 {
   public:
    Throwing() : CWaitForCompletion2(30, nullptr, nullptr, HostID(), nullptr, "", "Waiting", "", false, 0) {}
    // The worker runs this class's DoWork, so it has to be joined before this part of the object
    // is gone; the base class destructor would come too late.
    ~Throwing() override { JoinWorker(); }

   protected:
    int DoWork() override { throw std::runtime_error("the disk went away"); }
  };
  Throwing dialog;
  EXPECT_EQ(dialog.DoModal(), ui::id::kOk);
  // The exception does not leave the worker thread: it is turned into the kWorkFailed result, and
  // the dialog closes as after normal work.
  EXPECT_EQ(dialog.GetResult(), CWaitDlg::kWorkFailed);
  EXPECT_TRUE(dialog.HasFailed());
  EXPECT_FALSE(ui::Window::IsWindow(dialog.handle()));
}

// An exception out of the run's loop ends the run, and DoModal throws it only once the work has
// ended: work that the worker hands this thread on its way out (a lost server's) is run first,
// where a plain join in the destructor would have waited for the worker for ever.
TEST_F(WaitDialogs, AnExceptionOutOfTheRunReachesTheCallerOnceTheWorkHasEnded) {
  class HandsWorkOver : public CWaitForCompletion2 {
   public:
    HandsWorkOver() : CWaitForCompletion2(30, nullptr, nullptr, HostID(), nullptr, "", "Waiting", "", false, 0) {}
    ~HandsWorkOver() override { JoinWorker(); }
    os::Event runEnded{os::EventReset::kManual, false};
    std::atomic<bool> handedWorkRan{false};

   protected:
    int DoWork() override {
      // Holds the work back until the run is being ended, so that the hand-over below happens when
      // the dialog's own message loop no longer serves this thread.
      os::WaitForOne(runEnded, os::kInfinite);
      ui::InvokeOnUiThread([this] { handedWorkRan = true; });
      return 0;
    }
  };
  HandsWorkOver dialog;
  // Posted before DoModal, so it is run by the modal loop and the exception comes out of that
  // loop. The event is set first, because nothing after the throw would run and the worker would
  // wait for ever.
  ui::PostToUiThread([&dialog] {
    dialog.runEnded.Set();
    throw std::runtime_error("from a task");
  });
  EXPECT_THROW(dialog.DoModal(), std::runtime_error);
  // The hand-over waits for the UI thread, so this flag shows that DoModal still served that
  // thread's work before it threw.
  EXPECT_TRUE(dialog.handedWorkRan);
  EXPECT_FALSE(ui::Window::IsWindow(dialog.handle()));
}

// A machine with no task left for another thread: the call is never made, and its caller (which
// takes a result of 0 for a command carried out) is told so.
TEST_F(WaitDialogs, AWorkerThatCannotStartEndsTheDialogWithAFailingResult) {
  CLVResponse reply;
  CWaitForCompletion2 dialog(30, nullptr, &ReplyCompletedOnThirdCall, HostID(), &reply, "probe", "Waiting", "",
                             false, 0);
  {
    // The scope covers the run only, so that threads can be started again afterwards.
    os::testing::ScopedThreadStartFailure noThreads;
    dialog.DoModal();
  }
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(dialog.GetResult(), CWaitDlg::kWorkFailed);
  EXPECT_TRUE(dialog.HasFailed());
  EXPECT_FALSE(ui::Window::IsWindow(dialog.handle()));
}

TEST_F(WaitDialogs, TheLogDownloadBarShowsOnlyRisingValuesBelowOneHundred) {
  // Makes the protected ShowRunning callable. The dialog is never shown: the values are fed in
  // directly and read back from the position that SetBar records.
  struct Probe : CWaitDialogGetLog {
    Probe() : CWaitDialogGetLog(nullptr, HostID(), "/nonexistent/logs/") {}
    using CWaitDialogGetLog::ShowRunning;
  } dialog;
  struct Step {
    int notice;
    int shown;
  } steps[] = {{40, 40}, {30, 40}, {60, 60}, {100, 60}, {-1, 60}, {99, 99}};
  for (const Step& step : steps) {
    dialog.ShowRunning(step.notice);
    EXPECT_EQ(dialog.GetShownProgress(), step.shown) << "after " << step.notice;
  }
}

TEST_F(WaitDialogs, TheFlatFrameTakesItsColourFromTheCommandBarsTheme) {
  struct Case {
    int theme;
    bool outer;
    ui::Color colour;
  } cases[] = {
      {0, true, {0xA0, 0xA0, 0xA0}}, {1, false, {0xFF, 0xFF, 0xFF}}, {2, true, {0x00, 0x2D, 0x96}},
      {3, false, {0x3B, 0x5A, 0x82}}, {7, true, {0x6D, 0x6D, 0x6D}},
  };
  // One dialog serves all themes, which shows that the colour is looked up at each call and not
  // kept from construction.
  CWaitForCompletion2 dialog(30, nullptr, nullptr, HostID(), nullptr, "", "Waiting", "", false, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme);
    ui::SetCommandBarsTheme(c.theme);
    EXPECT_EQ(dialog.GetFrameColour(c.outer), c.colour);
  }
  ui::SetCommandBarsTheme(2);
  ui::testing::ModalScript script;
  ui::Color corner;
  // The top left pixel belongs to the outer frame, so its colour must be the outer one of theme 2.
  script.AnswerDialog([&](ui::Dialog& shown) { corner = ui::testing::PixelAt(shown, ui::Point{0, 0}); });
  dialog.DoModal();
  // The theme is not tied to the dialog, so it is set back to 0 for whatever runs next, before a
  // check can fail.
  ui::SetCommandBarsTheme(0);
  EXPECT_EQ(corner, (ui::Color{0x00, 0x2D, 0x96})) << "the one-pixel frame is drawn in it";
}

}  // namespace
