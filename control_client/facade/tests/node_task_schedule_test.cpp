// The service's task scheduler on a whole storage node in this process, on a ManualClock: a
// schedule made through "cmdTaskScheduler" takes the device's snapshots when the clock reaches
// its times, keeps the newest as its removal task says, survives a restart of the node, and a
// finished task leaves the list; wrong requests are refused with the reason.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/clock.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/os/time.h"
#include "platform/storage_service/e2e/tests/daemon_lines.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/storage_service/node/testing/loopback_node.h"

namespace {

constexpr char kDevice[] = "demo";  // the node's demo image, which keeps snapshots

class NodeTaskScheduleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_NO_FATAL_FAILURE(Start());
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    node_.reset();
  }
  void Start() {
    node_ = std::make_unique<storage_service::StorageNode>(
        storage_service::testing::LoopbackNodeSettings(data_.path()));
    std::string error;
    ASSERT_TRUE(node_->Start(&error)) << error;
    host_ = HostID("127.0.0.1", std::to_string(node_->control_port()));
    const std::string password = storage_service::testing::ReadControlPassword(data_.path());
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", password), 0);
  }
  void Restart() {
    CLVResponse response;
    LumivaneFacade::Logoff(host_, &response);
    node_.reset();
    ASSERT_NO_FATAL_FAILURE(Start());
  }
  int64_t Now() const { return os::ToUnixSeconds(clock_.UtcNow()); }

  CLVResponse Schedule(const std::string& task,
                       const std::vector<std::pair<std::string, std::string>>& fields) {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::ScheduleTask(host_, &response, kDevice, task, fields), 0);
    return response;
  }
  std::string TaskList() {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::ListScheduledTasks(host_, &response, kDevice), 0);
    EXPECT_TRUE(response.IsOK()) << response.GetDescription();
    return response.GetXmlText();
  }
  // The names of the device's snapshots, oldest first.
  std::vector<std::string> Snapshots() {
    std::string reply;
    storage_service::e2e::SendLine(host_, std::string("control ") + kDevice + " -GetSnapshotsList:\"\"",
                                   "", &reply);
    std::vector<std::string> names;
    for (size_t at = reply.find("\nname="); at != std::string::npos; at = reply.find("\nname=", at + 1)) {
      const size_t start = at + 6;
      names.push_back(reply.substr(start, reply.find_first_of("\r\n", start) - start));
    }
    return names;
  }
  // A snapshot taken by hand, as a user or another program takes one.
  void TakeSnapshot(const std::string& name, const std::string& description) {
    std::string reply;
    storage_service::e2e::SendLine(host_,
                                   std::string("control ") + kDevice + " -CreateSnapshot:\"\" -SnapshotName:\"" +
                                       name + "\" -SnapshotDescription:\"" + description +
                                       "\" -SnapshotUID:\"0\" -SnapshotTimestamp:\"1766000000\"",
                                   "", &reply);
    ASSERT_NE(reply.find("CreateSnapshot=Completed"), std::string::npos) << reply;
  }
  // Moves the clock on by whole seconds and waits until the device's snapshots are `wanted`
  // (the scheduler's thread takes them once the clock has moved), asking at most 20,000 times.
  std::vector<std::string> AdvanceUntil(int64_t seconds, const std::vector<std::string>& wanted) {
    clock_.Advance(static_cast<uint64_t>(seconds) * 1000);
    std::vector<std::string> names = Snapshots();
    for (int asked = 0; names != wanted && asked < 20000; ++asked) {
      os::Sleep(0);
      names = Snapshots();
    }
    return names;
  }
  // The task list once `done` holds for it (the scheduler's thread notes a run after taking its
  // snapshot), asking at most 20,000 times.
  template <typename Done>
  std::string TaskListOnce(Done done) {
    std::string listed = TaskList();
    for (int asked = 0; !done(listed) && asked < 20000; ++asked) {
      os::Sleep(0);
      listed = TaskList();
    }
    return listed;
  }
  static std::string Name(int64_t time) { return "ScheduledTask " + std::to_string(time); }

  os::ManualClock clock_;
  os::ScopedClockOverride use_{clock_};
  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
};

TEST_F(NodeTaskScheduleTest, AScheduleTakesItsSnapshotsOnTheClockSurvivesARestartAndEndsPurged) {
  const int64_t start = Now() + 3600;
  CLVResponse created = Schedule("add", {{"type", "snap_create"},
                                               {"time", std::to_string(start)},
                                               {"period", "3600"},
                                               {"iterations", "3"}});
  ASSERT_TRUE(created.IsOK()) << created.GetDescription();
  const std::string create_id = created.GetParam("Id");
  CLVResponse kept = Schedule("add", {{"type", "snap_remove"}, {"preserve", "2"}});
  ASSERT_TRUE(kept.IsOK()) << kept.GetDescription();
  const std::string remove_id = kept.GetParam("Id");
  EXPECT_NE(create_id, remove_id);
  const std::string listed = TaskList();
  EXPECT_NE(listed.find("<task id=\"" + create_id + "\" type=\"snap_create\" time=\"" +
                        std::to_string(start) + "\" period=\"3600\" iterations=\"3\""),
            std::string::npos)
      << listed;
  EXPECT_NE(listed.find("<preserve>2</preserve>"), std::string::npos) << listed;
  EXPECT_TRUE(Snapshots().empty());

  // Nothing before its time; then one snapshot an hour.
  EXPECT_EQ(AdvanceUntil(3599, {}), std::vector<std::string>{});
  EXPECT_EQ(AdvanceUntil(1, {Name(start)}), std::vector<std::string>{Name(start)});
  const std::vector<std::string> two = {Name(start), Name(start + 3600)};
  EXPECT_EQ(AdvanceUntil(3600, two), two);

  // The schedule is the node's: a restart keeps it, with the one run left.
  ASSERT_NO_FATAL_FAILURE(Restart());
  const std::string after = TaskList();
  EXPECT_NE(after.find("id=\"" + create_id + "\" type=\"snap_create\" time=\"" +
                       std::to_string(start + 7200) + "\" period=\"3600\" iterations=\"1\""),
            std::string::npos)
      << after;
  // The last run, and the removal task keeps the newest two.
  const std::vector<std::string> last_two = {Name(start + 3600), Name(start + 7200)};
  EXPECT_EQ(AdvanceUntil(3600, last_two), last_two);
  // The finished task is purged; the removal task stays.
  const auto purged = [](const std::string& listed) {
    return listed.find("snap_create") == std::string::npos;
  };
  std::string ended = TaskListOnce(purged);
  EXPECT_EQ(ended.find("snap_create"), std::string::npos) << ended;
  EXPECT_NE(ended.find("snap_remove"), std::string::npos) << ended;
  EXPECT_EQ(AdvanceUntil(7200, last_two), last_two) << "no more runs";
  ASSERT_NO_FATAL_FAILURE(Restart());
  ended = TaskList();
  EXPECT_EQ(ended.find("snap_create"), std::string::npos) << ended;
  // The removal task can go too.
  EXPECT_TRUE(Schedule("remove", {{"id", remove_id}}).IsOK());
  EXPECT_EQ(TaskList().find("<task "), std::string::npos);
}

// Runs missed while the node was down make one run at its next start, not one per period; a
// change moves a task's time and period.
TEST_F(NodeTaskScheduleTest, MissedRunsMakeOneAndAChangeMovesTheTask) {
  const int64_t start = Now() + 60;
  CLVResponse created = Schedule("add", {{"type", "snap_create"},
                                               {"time", std::to_string(start)},
                                               {"period", "60"}});
  ASSERT_TRUE(created.IsOK()) << created.GetDescription();
  const std::string id = created.GetParam("Id");
  CLVResponse response;
  LumivaneFacade::Logoff(host_, &response);
  node_.reset();
  clock_.Advance(10 * 60 * 1000);  // ten periods while down
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(AdvanceUntil(0, {Name(Now())}), std::vector<std::string>{Name(Now())});
  const std::string next = "time=\"" + std::to_string(Now() + 60) + "\"";
  EXPECT_NE(TaskListOnce([&](const std::string& listed) { return listed.find(next) != std::string::npos; })
                .find(next),
            std::string::npos);
  const int64_t later = Now() + 86400;
  ASSERT_TRUE(Schedule("change", {{"id", id}, {"time", std::to_string(later)}, {"period", "0"}})
                  .IsOK());
  const std::string listed = TaskList();
  EXPECT_NE(listed.find("time=\"" + std::to_string(later) + "\" period=\"0\""), std::string::npos)
      << listed;
  const std::vector<std::string> both = {Snapshots().at(0), Name(later)};
  EXPECT_EQ(AdvanceUntil(86400, both), both);
  EXPECT_EQ(TaskListOnce([](const std::string& listed) { return listed.find("<task ") == std::string::npos; })
                .find("<task "),
            std::string::npos)
      << "a task without period runs once";
}

// The removal task deletes the schedule's own snapshots alone: one a user named like them, or
// with the schedule's name and time but another description, stays.
TEST_F(NodeTaskScheduleTest, TheRemovalTaskDeletesOnlyTheSnapshotsTheScheduleTook) {
  const std::string look_alike = Name(Now() - 60);
  const std::vector<std::string> by_hand = {"ScheduledTask", "ScheduledTask mine", look_alike,
                                            "ScheduledTask 12x"};
  for (const std::string& name : by_hand) {
    ASSERT_NO_FATAL_FAILURE(TakeSnapshot(name, name == "ScheduledTask 12x"
                                                    ? "taken by the service's task scheduler"
                                                    : "the user's"));
  }
  const int64_t start = Now() + 60;
  ASSERT_TRUE(Schedule("add", {{"type", "snap_create"}, {"time", std::to_string(start)}, {"period", "60"}})
                  .IsOK());
  ASSERT_TRUE(Schedule("add", {{"type", "snap_remove"}, {"preserve", "1"}}).IsOK());
  std::vector<std::string> wanted = by_hand;
  wanted.push_back(Name(start));
  EXPECT_EQ(AdvanceUntil(60, wanted), wanted);
  wanted.back() = Name(start + 60);
  EXPECT_EQ(AdvanceUntil(60, wanted), wanted);
  wanted.back() = Name(start + 120);
  EXPECT_EQ(AdvanceUntil(60, wanted), wanted);
}

TEST_F(NodeTaskScheduleTest, RequestsThatAreNotWholeAreRefusedWithTheReason) {
  struct Case {
    const char* task;
    std::vector<std::pair<std::string, std::string>> fields;
    const char* reason;  // part of the refusal's text
  } const cases[] = {
      {"add", {{"type", "snap_bogus"}, {"time", "10"}}, "snap_bogus"},
      {"add", {{"type", "snap_create"}, {"time", "soon"}}, "-time"},
      {"add", {{"type", "snap_create"}, {"time", "-5"}}, "from 0 on"},
      {"add", {{"type", "snap_remove"}}, "preserve"},
      {"add", {{"type", "snap_create"}, {"time", "99999999999999"}}, "at most 253402300799"},
      {"add", {{"type", "snap_create"}, {"period", "9223372036854775807"}}, "at most"},
      {"add", {{"type", "snap_create"}, {"period", "99999999999999999999"}}, "-period"},
      {"add", {{"type", "snap_remove"}, {"preserve", "1000000"}}, "at most"},
      {"change", {{"id", "99"}, {"time", "1"}}, "no task 99"},
      {"remove", {}, "-id"},
      {"remove", {{"id", "x"}}, "-id"},
      {"explode", {}, "list, add, change or remove"},
  };
  for (const Case& c : cases) {
    CLVResponse response = Schedule(c.task, c.fields);
    EXPECT_FALSE(response.IsOK()) << c.task << " " << c.reason;
    EXPECT_NE(response.GetDescription().find(c.reason), std::string::npos)
        << c.task << ": " << response.GetDescription();
  }
  EXPECT_EQ(TaskList().find("<task "), std::string::npos) << "nothing was kept";
  // A flood of tasks ends at the node's limit, with the reason; the tasks before it stay.
  std::string refusal;
  int added = 0;
  for (; added < 1001; ++added) {
    CLVResponse response =
        Schedule("add", {{"type", "snap_create"}, {"time", std::to_string(Now() + 86400 * 365)}});
    if (!response.IsOK()) {
      refusal = response.GetDescription();
      break;
    }
  }
  EXPECT_EQ(added, 1000);
  EXPECT_NE(refusal.find("at most 1000 scheduled tasks"), std::string::npos) << refusal;
}

// A scheduled-tasks file edited by hand: an id past what a request can name, an id twice, an id
// 0 and a next id at the top of its range. Every task the node lists can be removed by its id,
// each id names one task, and a new task gets an id a request can name.
TEST_F(NodeTaskScheduleTest, AHandEditedTaskFileLeavesOnlyTasksThatCanBeRemoved) {
  CLVResponse response;
  LumivaneFacade::Logoff(host_, &response);
  node_.reset();
  const std::string later = std::to_string(Now() + 86400);
  const std::string demo = " 0 0 0 0 x64656d6f\n";  // period, iterations, preserve, error, "demo"
  std::ofstream(data_.path() + "/config/scheduled-tasks")
      << "18446744073709551615\n"
      << "18446744073709551615 snap_create " << later << demo << "9223372036854775808 snap_create "
      << later << demo << "0 snap_create " << later << demo << "5 snap_create " << later << demo
      << "5 snap_create " << std::to_string(Now() + 7200) << demo;
  ASSERT_NO_FATAL_FAILURE(Start());
  CLVResponse added = Schedule("add", {{"type", "snap_create"}, {"time", later}});
  ASSERT_TRUE(added.IsOK()) << added.GetDescription();
  std::vector<std::string> ids;
  const std::string listed = TaskList();
  for (size_t at = listed.find("<task id=\""); at != std::string::npos;
       at = listed.find("<task id=\"", at + 1)) {
    const size_t start = at + 10;
    ids.push_back(listed.substr(start, listed.find('"', start) - start));
  }
  EXPECT_EQ(ids.size(), 2u) << listed;
  for (const std::string& id : ids) {
    CLVResponse removed = Schedule("remove", {{"id", id}});
    EXPECT_TRUE(removed.IsOK()) << id << ": " << removed.GetDescription();
  }
  EXPECT_EQ(TaskList().find("<task "), std::string::npos) << TaskList();
}

// A device removed takes its tasks along: none of them can be listed or removed once the device
// is gone, yet each counted against the node's limit and ran on.
TEST_F(NodeTaskScheduleTest, ARemovedDeviceLeavesNoTask) {
  CLVResponse added = Schedule("add", {{"type", "snap_create"}, {"time", std::to_string(Now() + 60)}});
  ASSERT_TRUE(added.IsOK()) << added.GetDescription();
  std::string reply;
  storage_service::e2e::SendLine(host_, std::string("remove ") + kDevice, "", &reply);
  ASSERT_EQ(reply.rfind("200", 0), 0u) << reply;
  std::ifstream kept(data_.path() + "/config/scheduled-tasks");
  const std::string text{std::istreambuf_iterator<char>(kept), {}};
  EXPECT_EQ(text.find("x64656d6f"), std::string::npos) << text;  // "demo" as the file keeps it
}

}  // namespace
