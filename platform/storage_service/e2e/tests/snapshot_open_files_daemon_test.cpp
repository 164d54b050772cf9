// A node run under a low limit of open files (as a service manager may set one), whose image
// keeps every snapshot's two files open: snapshots are refused with a clear error before the
// node runs short of descriptors, the node goes on answering and restarts with every snapshot;
// started under a lower limit still, it says why the image cannot be opened and changes
// nothing, and with its limit back it has every snapshot again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "platform/storage_service/e2e/tests/daemon_lines.h"
#include "tests/support/storage_nodes.h"

namespace {

namespace fs = std::filesystem;

test_support::NodePlacement UnderOpenFileLimit(unsigned files) {
  const std::string address = test_support::StorageNodes::AddressOf(1);
  const std::string limit = "--nofile=" + std::to_string(files) + ":" + std::to_string(files);
  return {address, address, address, address, {"/usr/bin/prlimit", limit, "--"}};
}

class SnapshotOpenFilesDaemonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override { LumivaneFacade::Initialise(Profile::kConsole); }
  void TearDown() override { LumivaneFacade::Shutdown(); }
  // Logs in again (after a start): the control connection of the node now running.
  void Connect() {
    LumivaneFacade::Shutdown();
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_NO_FATAL_FAILURE(storage_service::e2e::LogInToNode(nodes_.node(1), &host_));
  }
  std::string Ask(const std::string& request) {
    std::string reply;
    storage_service::e2e::SendLine(host_, "control demo " + request, "", &reply);
    return reply;
  }
  size_t Listed() {
    const std::string list = Ask("-GetSnapshotsList:\"\"");
    size_t count = 0;
    for (size_t at = 0; (at = list.find("\nSnapshotOffset=", at)) != std::string::npos; ++at) ++count;
    return count;
  }
  fs::path SnapshotFolder() {
    return fs::path(nodes_.node(1).data_folder) / "volumes/C/.demo.img.snapshots";
  }
  std::string ListFileText() {
    std::ifstream in(SnapshotFolder() / "list", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  test_support::StorageNodes nodes_{1, {}, {UnderOpenFileLimit(400)}};
  HostID host_;
};

TEST_F(SnapshotOpenFilesDaemonTest, SnapshotsAreRefusedBeforeTheNodeRunsShortOfOpenFiles) {
  std::string error;
  ASSERT_TRUE(nodes_.StartAll(&error)) << error;
  ASSERT_NO_FATAL_FAILURE(Connect());
  size_t made = 0;
  std::string refused;
  while (refused.empty()) {
    ASSERT_LT(made, 200u) << "never refused under 400 open files";
    const std::string created = Ask("-CreateSnapshot:\"\" -SnapshotName:\"s" + std::to_string(made) +
                                    "\" -SnapshotDescription:\"d\"");
    if (created.find("CreateSnapshot=Completed") != std::string::npos) {
      ++made;
    } else {
      refused = created;
    }
  }
  EXPECT_NE(refused.find("CreateSnapshot=Failed: the service has no room for more open files"),
            std::string::npos)
      << refused;
  EXPECT_GT(made, 20u);
  // The node still has descriptors to answer with: a new login, the list.
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(Listed(), made);
  ASSERT_EQ(nodes_.Stop(1), 0) << nodes_.node(1).process.output();
  ASSERT_TRUE(nodes_.Start(1, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(Listed(), made) << "a restart under the same limit lost snapshots";

  // Under a lower limit the image's snapshots have no room: the image is not opened, and says
  // so; its snapshots stay as they were.
  ASSERT_EQ(nodes_.Stop(1), 0) << nodes_.node(1).process.output();
  const std::string list = ListFileText();
  const auto files = std::distance(fs::directory_iterator(SnapshotFolder()), {});
  nodes_.node(1).launcher = UnderOpenFileLimit(300).launcher;
  EXPECT_FALSE(nodes_.Start(1, &error));
  std::ifstream log(fs::path(nodes_.node(1).data_folder) / "logs/service.log", std::ios::binary);
  const std::string logged(std::istreambuf_iterator<char>(log), {});
  EXPECT_NE(logged.find("cannot read the snapshots of image file 'C:\\demo.img': the service has "
                        "no room to keep their files open"),
            std::string::npos)
      << error;
  EXPECT_EQ(ListFileText(), list);
  EXPECT_EQ(std::distance(fs::directory_iterator(SnapshotFolder()), {}), files);
  nodes_.node(1).launcher = UnderOpenFileLimit(400).launcher;
  ASSERT_TRUE(nodes_.Start(1, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(Listed(), made);
}

}  // namespace
