// The front controller's exclusive access and its backup actions' non-waiting refresh of jobs.
#include <gtest/gtest.h>

#include <thread>

#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"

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
