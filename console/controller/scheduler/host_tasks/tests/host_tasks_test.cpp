// The background host tasks through a real front controller and main window: exclusive access
// is respected and given back, the main window's state is restored, the appliance keep-alive
// stops itself without appliances.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/scheduler/host_tasks/host_tasks.h"
#include "console/controller/scheduler/host_tasks/host_tasks_registration.h"
#include "console/controller/scheduler/scheduler.h"
#include "console/model/saved_connections.h"
#include "platform/ui/app/wait_cursor.h"
#include "platform/ui/testing/test_application.h"

namespace {

// The period counts from this call, but the tests call Run directly, so they don't wait for it to
// pass.
SharedPtr<SchedulerTimeObject> Every(int seconds) {
  return SharedPtr<SchedulerTimeObject>(new SchedulerTimeObject(seconds));
}

// A controller whose refresh of every server is the test's.
class RecordingController : public ConsoleFrontController {
 public:
  // Must be set before RefreshAllHosts is called; an empty function would throw, and the task
  // would swallow that unseen.
  std::function<void()> refresh;
  bool RefreshAllHosts() override {
    refresh();
    return true;
  }
};

// Each test gets a real main window, a scheduler parented to it and the recording controller
// installed as the front controller. The tasks find all three through the global getters, so SetUp
// must finish before a task runs.
class HostTasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    ASSERT_TRUE(mainWindow_.Create(nullptr, 0, "MainFrame", "", ui::Rect{}, ui::style::kPopup));
    // CreateScheduler returns false when a scheduler already exists, so one left over from an
    // earlier test fails here.
    ASSERT_TRUE(CreateScheduler(&mainWindow_));
    SetFrontController(&controller_);
    controller_.refresh = [this] {
      ++refreshes_;
      enabledDuringRefresh_ = mainWindow_.IsEnabled();
      waitCursorDuringRefresh_ = ui::IsWaitCursorShown();
      // Thrown after the state is recorded, so the tests can check both what the refresh saw and
      // what is restored after a failure.
      throw std::runtime_error("server gone");
    };
  }
  void TearDown() override {
    SetFrontController(nullptr);
    // The scheduler's window is a child of mainWindow_, so it goes first. A second call, after a
    // test that destroyed the scheduler itself, does nothing.
    DestroyScheduler();
    mainWindow_.Destroy();
  }

  ui::Window mainWindow_;
  RecordingController controller_;
  int refreshes_ = 0;
  // Both flags start at the opposite of what the first test expects, so a refresh that never ran
  // can't pass for a correct one.
  bool enabledDuringRefresh_ = true;
  bool waitCursorDuringRefresh_ = false;
};

TEST_F(HostTasksTest, TheRefreshRunsWithTheMainWindowDisabledAndGivesEverythingBack) {
  RefreshHostTask task(Every(RefreshHostTask::kPeriodSeconds));
  task.Run();
  EXPECT_EQ(refreshes_, 1);
  EXPECT_FALSE(enabledDuringRefresh_);
  EXPECT_TRUE(waitCursorDuringRefresh_);
  EXPECT_TRUE(mainWindow_.IsEnabled());
  EXPECT_FALSE(ui::IsWaitCursorShown()) << "the cursor is given back although the refresh raised";
  EXPECT_FALSE(controller_.IsExclusiveAccessLocked()) << "given back although the refresh raised";
}

// The task's own TryLockExclusiveAccess fails and it returns before its unlock, so the lock taken
// here must survive the run.
TEST_F(HostTasksTest, WhileExclusiveAccessIsHeldNothingIsRefreshed) {
  ASSERT_TRUE(controller_.TryLockExclusiveAccess());
  RefreshHostTask task(Every(RefreshHostTask::kPeriodSeconds));
  task.Run();
  EXPECT_EQ(refreshes_, 0);
  EXPECT_TRUE(mainWindow_.IsEnabled());
  EXPECT_TRUE(controller_.IsExclusiveAccessLocked()) << "the holder keeps it";
}

// Both refresh tasks share the same disable and restore step, which enables the window again only
// if it was enabled before.
TEST_F(HostTasksTest, AMainWindowDisabledBeforeStaysDisabled) {
  mainWindow_.Enable(false);
  int storageRefreshes = 0;
  controller_.GetBackupActions().SetStorageServersRefresh([&] { ++storageRefreshes; });
  RefreshStorageServersTask storage(Every(RefreshStorageServersTask::kPeriodSeconds));
  storage.Run();
  RefreshHostTask hosts(Every(RefreshHostTask::kPeriodSeconds));
  hosts.Run();
  EXPECT_EQ(storageRefreshes, 1);
  EXPECT_FALSE(mainWindow_.IsEnabled());
}

TEST_F(HostTasksTest, WithoutAnApplianceServerTheKeepAliveSendsNothingAndStops) {
  class NoAppliances : public SavedConnections {
   public:
    int GetCount() const override { return 2; }
    HostID GetHostID(int) const override { return HostID("127.0.0.1", "3261"); }
    bool HasApplianceModel(int) const override { return false; }
  } connections;
  SetSavedConnections(&connections);
  TestHostsOnLineTask task(Every(TestHostsOnLineTask::kPeriodSeconds));
  // A task made with a time object starts as kNew; arming it first shows that Run itself moves the
  // state from 0 to 2.
  task.SetState(SchedulerTask::kArmed);
  task.Run();
  EXPECT_EQ(task.GetState(), SchedulerTask::kStopped);
  // `connections` is local to this test, so the global pointer is cleared before it goes out of
  // scope.
  SetSavedConnections(nullptr);
}

TEST_F(HostTasksTest, ALoginsRegistrationArmsTheRefreshAndTheKeepAlive) {
  HostTasksRegistration registration;
  registration.RegisterHostTasks();
  Scheduler* scheduler = GetScheduler();
  ASSERT_NE(scheduler, nullptr);
  EXPECT_TRUE(scheduler->HasTask(RefreshHostTask::kId));
  EXPECT_TRUE(scheduler->HasTask(TestHostsOnLineTask::kId));
  EXPECT_FALSE(scheduler->HasTask(RefreshStorageServersTask::kId));
  // The run state is 2 until AddTask starts the timer.
  EXPECT_EQ(scheduler->GetRunState(), 1) << "the timer runs";
  // Without a scheduler nothing is registered, and nothing fails.
  DestroyScheduler();
  registration.RegisterHostTasks();
  EXPECT_EQ(GetScheduler(), nullptr);
}

}  // namespace
