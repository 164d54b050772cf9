// The front controller's exclusive access, its backup actions' non-waiting refresh of jobs and
// the lost connections it carries to the UI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"

TEST(ConsoleFrontController, ExclusiveAccessIsTakenOnceUntilReleased) {
  ConsoleFrontController controller;
  EXPECT_TRUE(controller.TryLockExclusiveAccess());
  EXPECT_FALSE(controller.TryLockExclusiveAccess());
  controller.UnlockExclusiveAccess();
  EXPECT_TRUE(controller.TryLockExclusiveAccess());
}

TEST(ConsoleFrontController, RefreshOfJobsReturnsAtOnceWhileAnotherRefreshHoldsTheActions) {
  ConsoleFrontController controller;
  BackupActions& actions = controller.GetBackupActions();
  int jobRefreshes = 0;
  actions.SetJobsRefresh([&] { ++jobRefreshes; });
  actions.SetStorageServersRefresh([&] {
    // Another thread's refresh of jobs finds the actions taken and does nothing.
    std::thread other([&] { actions.RefreshJobs(); });
    other.join();
  });
  actions.RefreshStorageServers();
  EXPECT_EQ(jobRefreshes, 0);
  actions.RefreshJobs();
  EXPECT_EQ(jobRefreshes, 1);
}

TEST(ConsoleFrontController, ALostConnectionReportedByAWorkerReachesTheHandlerOnTheUiThread) {
  ui::testing::TestApplication();
  ConsoleFrontController controller;
  std::atomic<bool> onUiThread{false};
  std::atomic<unsigned> channel{0};
  controller.SetConnectionLostHandler([&](const HostID& server, int reason, unsigned lost) {
    EXPECT_EQ(server.GetKey(), "127.0.0.1:3261");
    EXPECT_EQ(reason, 1);
    onUiThread = ui::IsUiThread();
    channel = lost;
  });
  std::thread worker([&] { controller.OnHostLoseConnection(HostID("127.0.0.1", "3261"), 1, 4); });
  worker.join();
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return channel.load() == 4; }));
  EXPECT_TRUE(onUiThread.load());
}
