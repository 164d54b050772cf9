// A mirrored device's schedule on two nodes: a snapshot task set through the service's task
// scheduler of node 1 ("TaskScheduler" device request, as the console's "cmdTaskScheduler")
// takes the snapshot on every node of the mirror (each node's image holds it), and the task,
// run once, leaves the list.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace {

using duplane::e2e::NodeLogs;
using test_support::MirrorNodes;

class ScheduledSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(16, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, std::chrono::seconds(120), &error))
        << error << NodeLogs(mirror_);
  }
  std::string Control(size_t n, const std::string& request) {
    return mirror_.Line(n, std::string("control ") + MirrorNodes::kDeviceName + " " + request);
  }
  // Whether node `n`'s reply to `request` comes to show `part`, asked until it does or 60 s
  // are up.
  bool ShowsEventually(size_t n, const std::string& request, const std::string& part) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Control(n, request).find(part) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
  }

  // The Location of the scheduled snapshot in a snapshot list's reply; empty when not listed.
  static std::string ScheduledSnapshotLocation(const std::string& reply) {
    std::istringstream lines(reply);
    bool scheduled = false;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("name=", 0) == 0) scheduled = line.rfind("name=ScheduledTask ", 0) == 0;
      if (scheduled && line.rfind("Location=", 0) == 0) return line.substr(9);
    }
    return {};
  }

  MirrorNodes mirror_{2, MirrorNodes::FaultTimes::kShort};
};

TEST_F(ScheduledSnapshotTest, AScheduledSnapshotOfAMirroredDeviceIsTakenOnEveryNode) {
  // Due at once (its time passed), run once (no period).
  const std::string added =
      Control(1, "-TaskScheduler:\"add\" -type:\"snap_create\" -time:\"1\" -iterations:\"1\"");
  ASSERT_EQ(added.rfind("200", 0), 0u) << added;
  EXPECT_TRUE(ShowsEventually(1, "-GetSnapshotsList:\"\"", "name=ScheduledTask "))
      << Control(1, "-GetSnapshotsList:\"\"") << NodeLogs(mirror_);
  // Each node's image comes to hold it (node 1 lists it while its creation runs): its snapshot
  // list names it, the name in hex ("ScheduledTask ").
  for (size_t n : {1u, 2u}) {
    const std::filesystem::path list = std::filesystem::path(mirror_.nodes().node(n).data_folder) /
                                       "volumes/C/images/.mirror.img.snapshots/list";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string text;
    while (text.find(" x5363686564756c65645461736b20") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(list);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(text.find(" x5363686564756c65645461736b20"), std::string::npos)
        << "node " << n << ": " << text << NodeLogs(mirror_);
  }
  // Each node lists the copy its own image holds as local (node 2 said "remote").
  for (size_t n : {1u, 2u}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string list, location;
    while ((location = ScheduledSnapshotLocation(list = Control(n, "-GetSnapshotsList:\"\""))) != "local" &&
           std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_EQ(location, "local") << "node " << n << ": " << list;
  }
  EXPECT_TRUE(ShowsEventually(1, "-TaskScheduler:\"list\"", "<device name=\"mirror\"></device>"))
      << Control(1, "-TaskScheduler:\"list\"");
  // The schedule is node 1's own: node 2 lists none.
  EXPECT_EQ(Control(2, "-TaskScheduler:\"list\"").find("<task "), std::string::npos);
}

}  // namespace
