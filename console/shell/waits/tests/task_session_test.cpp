// Task manager sessions behind the progress watcher: facade calls against a storage node on
// loopback, the bar moved by each task's share, keys that do not end it, a failing task, a
// nested run, a session without a dialog, a throwing task and a server text that holds markup.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "console/controller/task_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/waits/common_progress_watcher.h"
#include "console/model/testing/logged_in_node.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/lumivane_facade_delegate.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {

using Call = std::function<int(CLVResponse*)>;

// One facade call with a caption, as the console's pages add them.
class FacadeTask : public Delegates::LVFacade::LumivaneFacadeDelegateBase {
 public:
  FacadeTask(std::string name, Call call) : call_(std::move(call)) {
    name_ = std::move(name);
    response_ = SharedPtr<CLVResponse>(new CLVResponse);
  }
  void Invoke() override {
    ++runs;
    responseType_ = call_(response_.Get());
  }
  int runs = 0;

 private:
  Call call_;
};

// A task that does its part on the test's signal.
class GatedTask : public Delegates::DelegateBase {
 public:
  explicit GatedTask(std::function<void()> body, std::string name = {}) : body_(std::move(body)) {
    name_ = std::move(name);
  }
  void Invoke() override { body_(); }
  bool IsSucceeded() override { return true; }
  std::string GetErrorText() override { return {}; }

 private:
  std::function<void()> body_;
};

int BarPosition(ui::Dialog& dialog) {
  auto* bar = dialog.GetControl<ui::ProgressBar>(CommonProgressWatcher::kProgressId);
  return bar != nullptr ? bar->GetPos() : -1;
}

class TaskSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    static os::testing::TempFolder home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    InstallCommonProgressWatcher();
  }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    node_.reset();
  }
  SharedPtr<Delegates::DelegateBase> ListDevices(const std::string& name) {
    return SharedPtr<Delegates::DelegateBase>(new FacadeTask(name, [this](CLVResponse* response) {
      return LumivaneFacade::GetListDevice(host_, response, 0u);
    }));
  }
  SharedPtr<Delegates::DelegateBase> Unknown(const std::string& name) {
    return SharedPtr<Delegates::DelegateBase>(new FacadeTask(name, [this](CLVResponse* response) {
      return LumivaneFacade::SendCommand(host_, response,
                                         "<command name=\"nosuchcommand\"></command>");
    }));
  }

  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
};

TEST_F(TaskSessionTest, TheBarMovesByEachTasksShareAndAFullBarStaysForOneSecond) {
  os::ManualClock clock;
  os::ScopedClockOverride useClock(clock);
  SharedPtr<TaskManagerSession> session = GetTaskManager().CreateSession();
  os::Event reported(os::EventReset::kManual, false);
  os::Event release(os::EventReset::kManual, false);
  session->AddTask(ListDevices("Reading devices"));
  session->AddTask(SharedPtr<Delegates::DelegateBase>(new GatedTask([&] {
    GetTaskManager().GetCurrentSession()->ReportProgress(50);
    reported.Set();
    os::WaitForOne(release, os::kInfinite);
  })));
  session->AddTask(ListDevices("Reading devices again"));
  // The caller keeps its delegates to read their outcomes after the run.
  auto* last = new FacadeTask("Last", [this](CLVResponse* response) {
    return LumivaneFacade::GetListDevice(host_, response, 0u);
  });
  const SharedPtr<Delegates::DelegateBase> kept =
      session->AddTask(SharedPtr<Delegates::DelegateBase>(last));
  ui::testing::ModalScript script;
  bool nested = true;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return BarPosition(dialog) == 37; }))
        << "50 % of task 1 of 4: " << BarPosition(dialog);
    ASSERT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("waits", "task_progress_bar")));
    ui::testing::PressKey(dialog, ui::testing::Key::kEscape);
    ui::testing::PressKey(dialog, ui::testing::Key::kEnter);
    ui::ProcessPendingMessages();
    EXPECT_TRUE(dialog.IsVisible()) << "Enter and Esc do not end the wait";
    SharedPtr<TaskManagerSession> inner = GetTaskManager().CreateSession();
    inner->AddTask(ListDevices("Inner"));
    nested = GetTaskManager().RunSession(inner, true);
    release.Set();
    // 100 puts the bar at its end, 99.
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return BarPosition(dialog) == 99; }));
    EXPECT_TRUE(dialog.IsCreated()) << "the full bar stays until the second has passed";
    clock.AwaitBlockedWaiters(1);
    clock.Advance(1000);
  });
  EXPECT_TRUE(GetTaskManager().RunSession(session, true));
  EXPECT_FALSE(nested) << "a run inside a run is refused";
  EXPECT_EQ(script.dialogs_shown(), std::vector<int>{CommonProgressWatcher::kTemplateId});
  EXPECT_EQ(session->GetResultCode(), TaskManagerSession::kSucceeded);
  EXPECT_EQ(last->runs, 1);
  EXPECT_TRUE(last->IsSucceeded());
  EXPECT_FALSE(GetTaskManager().IsBusy());
  EXPECT_EQ(GetTaskManager().GetCurrentSession().Get(), nullptr);
}

TEST_F(TaskSessionTest, AFailingTaskStopsTheBatchWithItsTextAndNoNotice) {
  SharedPtr<TaskManagerSession> session = GetTaskManager().CreateSession();
  session->AddTask(ListDevices("Reading devices"));
  session->AddTask(Unknown("Asking for nothing"));
  auto* never = new FacadeTask("Never", [](CLVResponse*) { return 0; });
  const SharedPtr<Delegates::DelegateBase> kept =
      session->AddTask(SharedPtr<Delegates::DelegateBase>(never));
  ui::testing::ModalScript script;
  script.AnswerDialog([](ui::Dialog&) {});  // the failure closes it at once, no second's pause
  EXPECT_TRUE(GetTaskManager().RunSession(session, false));
  EXPECT_EQ(session->GetResultCode(), TaskManagerSession::kTaskFailed);
  EXPECT_FALSE(session->GetErrorText().empty());
  EXPECT_EQ(never->runs, 0);
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << "the caller tells the user";
  EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(TaskSessionTest, WithoutADialogTheWorkerStartsAtOnceAndTheNextRunShowsOneAgain) {
  SharedPtr<TaskManagerSession> session = GetTaskManager().CreateSession();
  session->AddTask(ListDevices("Quiet"));
  EXPECT_FALSE(session->SetShowProgress(false));
  ui::testing::ModalScript script;
  EXPECT_TRUE(GetTaskManager().RunSession(session, true));
  EXPECT_TRUE(script.dialogs_shown().empty());
  EXPECT_EQ(session->GetResultCode(), TaskManagerSession::kSucceeded);

  SharedPtr<TaskManagerSession> empty = GetTaskManager().CreateSession();
  EXPECT_TRUE(GetTaskManager().RunSession(empty, true));
  EXPECT_TRUE(script.dialogs_shown().empty()) << "nothing to run, nothing shown";

  os::ManualClock clock;
  os::ScopedClockOverride useClock(clock);
  session->AddTask(ListDevices("Shown again"));
  script.AnswerDialog([&](ui::Dialog& dialog) {
    // Once the full bar is posted the worker's one wait is its second of full bar.
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return BarPosition(dialog) == 99; }));
    clock.AwaitBlockedWaiters(1);
    clock.Advance(1000);
  });
  EXPECT_TRUE(GetTaskManager().RunSession(session, true));
  EXPECT_EQ(script.dialogs_shown().size(), 1u);
}

TEST_F(TaskSessionTest, AThrowingTaskFailsTheBatchAndClosesTheDialog) {
  SharedPtr<TaskManagerSession> session = GetTaskManager().CreateSession();
  session->AddTask(SharedPtr<Delegates::DelegateBase>(
      new GatedTask([] { throw std::runtime_error("worker broke"); })));
  ui::testing::ModalScript script;
  script.AnswerDialog([](ui::Dialog&) {});
  EXPECT_TRUE(GetTaskManager().RunSession(session, true));
  EXPECT_EQ(session->GetResultCode(), TaskManagerSession::kTaskFailed);
  EXPECT_EQ(session->GetErrorText(), "Function failed during Execution");
  EXPECT_FALSE(GetTaskManager().IsBusy());
}

TEST_F(TaskSessionTest, ATaskNameFromAServerShowsAsTextAndAnEmptyOneAsWaiting) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"Copying <Hyperlink NavigateUri='x'>y</Hyperlink>~now",
       "Copying &lt;Hyperlink NavigateUri=&apos;x&apos;&gt;y&lt;/Hyperlink&gt;<LineBreak/>now"},
      {"", "Waiting..."},
  };
  for (const Case& c : cases) {
    os::ManualClock clock;
    os::ScopedClockOverride useClock(clock);
    SharedPtr<TaskManagerSession> session = GetTaskManager().CreateSession();
    os::Event shown(os::EventReset::kManual, false);
    session->AddTask(SharedPtr<Delegates::DelegateBase>(
        new GatedTask([&] { os::WaitForOne(shown, os::kInfinite); }, c.name)));
    ui::testing::ModalScript script;
    std::string markup;
    script.AnswerDialog([&](ui::Dialog& dialog) {
      auto& watcher = dynamic_cast<CommonProgressWatcher&>(dialog);
      EXPECT_TRUE(ui::testing::PumpUntil(
          [&] { return watcher.GetMarkup().find(c.shown) != std::string::npos; }))
          << watcher.GetMarkup();
      if (!c.name.empty()) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("waits", "task_animation_text")));
      }
      shown.Set();
      // The task is over once the full bar is posted; the worker then waits its second.
      EXPECT_TRUE(ui::testing::PumpUntil([&] { return BarPosition(dialog) == 99; }));
      clock.AwaitBlockedWaiters(1);
      clock.Advance(1000);
    });
    EXPECT_TRUE(GetTaskManager().RunSession(session, false));
  }
}

}  // namespace
