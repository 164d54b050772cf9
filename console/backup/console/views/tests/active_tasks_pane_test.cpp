// The pane of running jobs over a model read from the local backup server: it lists each job of
// a connected server, reads the model again on the job manager's message at most every 2 s of
// the current clock, and re-localises.
#include <gtest/gtest.h>

#include "console/backup/console/views/quarlen_active_tasks_page.h"
#include "platform/os/clock.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "tests/backup_client/tests/backup_transport_fixture.h"

namespace {

class ActiveTasksPane : public backup_transport_testing::BackupTransportTest {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    BackupTransportTest::SetUpTestSuite();
  }
  void SetUp() override {
    BackupTransportTest::SetUp();
    WriteInventory(std::string(backup_transport_testing::kInventory) +
                   "job\t11\t5\t2\tweb\n"
                   "job\t11\t6\t12\tdb\n");
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_TRUE(host_.Create(nullptr, 0, "JobsHost", "", ui::Rect::FromSize(0, 0, 640, 200),
                             ui::style::kPopup | ui::style::kVisible));
  }
  void TearDown() override {
    host_.Destroy();
    BackupTransportTest::TearDown();
  }

  // A connected, listed server whose agents' jobs the model holds.
  SharedPtr<BackupServer> ServerWithJobs() {
    const SharedPtr<BackupServer> server = LoggedIn();
    EXPECT_EQ(BackupFacade::GetClients(server, false, false, Fresh()), 0);
    EXPECT_EQ(BackupFacade::GetClientStatistics(server, server->GetAgent(0), Fresh()), 0);
    server->SetState(BackupServer::kStateConnected);
    EXPECT_TRUE(GetBackupServersStorage().AddServer(server));
    return server;
  }

  ui::Window host_;
};

TEST_F(ActiveTasksPane, ListsTheRunningJobsOfConnectedServersAndRelocalises) {
  const SharedPtr<BackupServer> server = ServerWithJobs();
  // A listed server that is not connected shows none of the jobs its model may hold.
  const SharedPtr<BackupServer> away(new BackupServer(HostID("", "10.0.0.3", "9090")));
  ASSERT_TRUE(GetBackupServersStorage().AddServer(away));
  QuarlenActiveTasksPage pane;
  ASSERT_TRUE(pane.Create(&host_, ui::Rect::FromSize(0, 0, 640, 200)));
  EXPECT_EQ(pane.id(), QuarlenActiveTasksPage::kPaneId);
  ASSERT_EQ(pane.GetItemCount(), 2);
  EXPECT_EQ(pane.GetItemText(0, 0), "web");
  EXPECT_EQ(pane.GetItemText(0, 1), "Backup");
  EXPECT_EQ(pane.GetItemText(0, 2), "Increment");
  EXPECT_EQ(pane.GetItemText(1, 0), "db");
  EXPECT_EQ(pane.GetItemText(1, 1), "Restore");
  EXPECT_EQ(pane.GetItemText(0, 4), server->GetHostID().GetValueText());
  pane.SetColumnText(0, "x");
  pane.SetItemText(0, 1, "y");
  pane.Localize();
  EXPECT_EQ(pane.GetColumnText(0), "Machine");
  EXPECT_EQ(pane.GetItemText(0, 1), "Backup");
  ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("dialogs", "active_tasks_pane"));
}

TEST_F(ActiveTasksPane, TheJobManagersMessageReadsTheModelAgainAtMostEveryTwoSeconds) {
  ServerWithJobs();
  // The commands are answered before the clock is taken over: their waits run on it.
  os::ManualClock clock;
  os::ScopedClockOverride override(clock);
  QuarlenActiveTasksPage pane;
  ASSERT_TRUE(pane.Create(&host_, ui::Rect::FromSize(0, 0, 640, 200)));
  ASSERT_EQ(pane.GetItemCount(), 2);
  pane.DeleteAllItems();
  clock.Advance(QuarlenActiveTasksPage::kMinRefreshMs - 1);
  pane.Send(QuarlenActiveTasksPage::kPageRefreshMessage);
  EXPECT_EQ(pane.GetItemCount(), 0) << "too soon after the last reading";
  clock.Advance(1);
  pane.Send(QuarlenActiveTasksPage::kPageRefreshMessage);
  EXPECT_EQ(pane.GetItemCount(), 2);
}

}  // namespace
