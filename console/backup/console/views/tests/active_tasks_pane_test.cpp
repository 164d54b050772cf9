// The pane of running jobs over a model read from the local backup server: it lists each job of
// a connected server, reads the model again on the job manager's message at most every 2 s of
// the current clock, and re-localises.
#include <gtest/gtest.h>

#include "console/backup/console/views/quarlen_active_tasks_page.h"

#include <csignal>
#include <iterator>
#include <string>
#include <vector>

#include "console/backup/model/agent_info.h"
#include "console/backup/model/job_info.h"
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

  // The server started again over `jobs` (inventory lines) beside the suite's inventory.
  void RestartWithJobs(const std::string& jobs) {
    server_.Stop(SIGTERM);
    WriteInventory(std::string(backup_transport_testing::kInventory) + jobs);
    ASSERT_NO_FATAL_FAILURE(StartServer());
  }
  static std::vector<std::string> Machines(const QuarlenActiveTasksPage& pane) {
    std::vector<std::string> machines;
    for (int row = 0; row < pane.GetItemCount(); ++row) machines.push_back(pane.GetItemText(row, 0));
    return machines;
  }
  // The agent's job list read again from the server.
  static void ReadJobs(const SharedPtr<BackupServer>& server) {
    ASSERT_EQ(BackupFacade::GetClientStatistics(server, server->GetAgent(0), Fresh()), 0);
  }
  static void Stop(const SharedPtr<BackupServer>& server, std::size_t index) {
    const SharedPtr<JobList> jobs = server->GetJobs();
    ASSERT_LT(index, jobs->size());
    ASSERT_EQ(BackupFacade::StopJob(server, server->GetAgent(0), (*jobs)[index], Fresh()), 0);
    ReadJobs(server);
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
  EXPECT_EQ(pane.GetItemText(0, 1), "Backup (Increment)");
  EXPECT_EQ(pane.GetItemText(1, 0), "db");
  EXPECT_EQ(pane.GetItemText(1, 1), "Restore");
  EXPECT_EQ(pane.GetItemText(0, 8), server->GetHostID().GetValueText());
  pane.SetColumnText(0, "x");
  pane.SetItemText(0, 1, "y");
  pane.Localize();
  EXPECT_EQ(pane.GetColumnText(0), "Machine");
  EXPECT_EQ(pane.GetItemText(0, 1), "Backup (Increment)");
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

// What each column says of a job: its kind, schedule, size, times and progress as the agent's
// record gives them.
TEST_F(ActiveTasksPane, EachColumnShowsWhatTheAgentsRecordSaysOfItsJob) {
  ASSERT_NO_FATAL_FAILURE(RestartWithJobs(
      // A periodical base backup of 40 GiB and a bit, half done.
      "job\t11\t30\t1\tweb\t4\t42949672960\t50\t100\t1\t2024-01-05T14:32\t2024-01-05T15:07\t2024-01-06T02:00\n"
      // A restore run once, waiting, of a machine of no size.
      "job\t11\t31\t3\tdb\t0\t0\t0\t0\t0\t2023-12-31T23:59\t-\t-\n"
      // A restore of another kind, preparing, never run yet; a machine under 1 GiB.
      "job\t11\t32\t7\tvm\t3\t536870912\t0\t0\t0\t-\t-\t-\n"));
  const SharedPtr<BackupServer> server = ServerWithJobs();
  host_.Resize(1200, 120);
  QuarlenActiveTasksPage pane;
  ASSERT_TRUE(pane.Create(&host_, ui::Rect::FromSize(0, 0, 1200, 120)));
  ASSERT_EQ(pane.GetItemCount(), 3);
  const auto row = [&](int item) {
    std::vector<std::string> texts;
    for (int column = 0; column < pane.GetColumnCount(); ++column) texts.push_back(pane.GetItemText(item, column));
    return texts;
  };
  const std::string where = server->GetHostID().GetValueText();
  EXPECT_EQ(row(0), (std::vector<std::string>{"web", "Backup (Base)", "Periodical", "40.0 GB", "05-01-2024 14:32",
                                              "05-01-2024 15:07", "06-01-2024 02:00", "50 %", where}));
  EXPECT_EQ(row(1), (std::vector<std::string>{"db", "Restore", "Once", "-", "31-12-2023 23:59", "-", "-", "Waiting...",
                                              where}));
  EXPECT_EQ(row(2), (std::vector<std::string>{"vm", "Restore", "Once", " 0.0 GB", "-", "-", "-",
                                              "Preparing...", where}));
  EXPECT_EQ(pane.GetItemProgress(0, 7), 50) << "the running job's bar";
  EXPECT_EQ(pane.GetItemProgress(1, 7), -1) << "none while it waits";
  EXPECT_EQ(pane.GetItemProgress(2, 7), -1) << "none while it is prepared";
  std::vector<std::string> captions;
  for (int column = 0; column < pane.GetColumnCount(); ++column) captions.push_back(pane.GetColumnText(column));
  EXPECT_EQ(captions, (std::vector<std::string>{"Machine", "Job", "Schedule", "Size", "Last run", "Last finish",
                                                "Next run", "Progress", "Backup server"}));
  ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("dialogs", "active_tasks_pane_columns"));
  // The server rewrites its inventory when a job ends; the others keep their state.
  ASSERT_NO_FATAL_FAILURE(Stop(server, 1));
  EXPECT_NE(ReadInventory().find("job\t11\t30\t1\tweb\t4\t42949672960\t50\t100\t1\t2024-01-05T14:32\t"
                                 "2024-01-05T15:07\t2024-01-06T02:00\n"),
            std::string::npos)
      << ReadInventory();
  pane.Refresh();
  ASSERT_EQ(pane.GetItemCount(), 2);
  EXPECT_EQ(row(0)[6], "06-01-2024 02:00");
}

// Outside attack: what a server may call its jobs, and how many it may run.
TEST_F(ActiveTasksPane, HostileAndHugeMachineNamesAreShownAsTheyCome) {
  const std::string longest(519, 'M');  // the record's field keeps 519 bytes and its NUL
  const struct {
    std::string sent;
    std::string shown;
  } names[] = {
      {"<Bold>x</Bold> & \"q\" <LineBreak/>", "<Bold>x</Bold> & \"q\" <LineBreak/>"},
      {"%s%n%x%%", "%s%n%x%%"},
      {"\xd0\xb8\xd0\xbc\xd1\x8f-\xe6\x97\xa5\xe6\x9c\xac", "\xd0\xb8\xd0\xbc\xd1\x8f-\xe6\x97\xa5\xe6\x9c\xac"},
      {longest, longest},
      {std::string(700, 'N'), std::string(519, 'N')},
  };
  std::string jobs;
  int id = 100;
  for (const auto& name : names) jobs += "job\t11\t" + std::to_string(id++) + "\t2\t" + name.sent + "\n";
  jobs += "job\t11\t200\t2\tbad\xff\xfe\x01utf8\n";
  ASSERT_NO_FATAL_FAILURE(RestartWithJobs(jobs));
  ServerWithJobs();
  QuarlenActiveTasksPage pane;
  ASSERT_TRUE(pane.Create(&host_, ui::Rect::FromSize(0, 0, 640, 200)));
  ASSERT_EQ(pane.GetItemCount(), static_cast<int>(std::size(names)) + 1);
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(pane.GetItemText(static_cast<int>(i), 0), names[i].shown) << "row " << i;
  }
  EXPECT_NE(pane.GetItemText(static_cast<int>(std::size(names)), 0).find("utf8"), std::string::npos)
      << "a name that is not UTF-8 still shows its readable part";
  pane.Localize();
  EXPECT_EQ(pane.GetItemText(0, 0), names[0].shown);
  ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("dialogs", "active_tasks_pane_hostile"));
}

TEST_F(ActiveTasksPane, ThousandsOfJobsKeepTheUsersRowWithItsJobAcrossReadings) {
  constexpr int kJobs = 3000;
  std::string jobs;
  for (int i = 0; i < kJobs; ++i) jobs += "job\t11\t" + std::to_string(1000 + i) + "\t2\tm" + std::to_string(i) + "\n";
  ASSERT_NO_FATAL_FAILURE(RestartWithJobs(jobs));
  const SharedPtr<BackupServer> server = ServerWithJobs();
  QuarlenActiveTasksPage pane;
  ASSERT_TRUE(pane.Create(&host_, ui::Rect::FromSize(0, 0, 640, 200)));
  ASSERT_EQ(pane.GetItemCount(), kJobs);
  pane.ClickRow(2500);
  ASSERT_EQ(pane.GetItemText(pane.GetNextSelectedItem(-1), 0), "m2500");

  // A job before it ends: the user's job is one row up, still the one selected, and alone.
  ASSERT_NO_FATAL_FAILURE(Stop(server, 10));
  pane.Refresh();
  ASSERT_EQ(pane.GetItemCount(), kJobs - 1);
  EXPECT_EQ(pane.GetItemText(10, 0), "m11");
  EXPECT_EQ(pane.GetNextSelectedItem(-1), 2499);
  EXPECT_EQ(pane.GetSelectedCount(), 1);
  // A language switch reads the rows again and keeps it too.
  pane.Localize();
  EXPECT_EQ(pane.GetNextSelectedItem(-1), 2499);
  // The user's job ends: nothing stays selected, and no other job is taken for it.
  ASSERT_NO_FATAL_FAILURE(Stop(server, 2499));
  pane.Refresh();
  ASSERT_EQ(pane.GetItemCount(), kJobs - 2);
  EXPECT_EQ(pane.GetSelectedCount(), 0);
  EXPECT_EQ(Machines(pane)[2499], "m2501");
  // The server's loss empties the pane at its next reading.
  server->SetState(BackupServer::kStateNotConnected);
  pane.Refresh();
  EXPECT_EQ(pane.GetItemCount(), 0);
}

}  // namespace
