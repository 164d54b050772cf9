/*
 * Builds a small copy of a node folder tree in a temporary folder and checks what ReadNumaNodes
 * makes of it. One test mixes real node folders with names and files to be passed over; the other
 * gives it nothing to find and expects the fallback of a single node.
 */
#include "platform/storage_service/control/commands/numa_nodes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/file_system.h"
#include "platform/os/tests/temp_folder.h"

namespace storage_service::control {
namespace {

void WriteText(const std::string& path, const std::string& text) {
  // A failed assertion returns from this helper alone, and the path in the message tells which
  // file could not be written.
  ASSERT_EQ(os::ReplaceFileContent(path, text), os::kErrorSuccess) << path;
}

TEST(NumaNodes, CountTheCpusOfEachNodeInTheOrderOfTheirNumbers) {
  os::testing::TempFolder sys;
  for (const char* node : {"node0", "node1", "node10", "node2x"}) {
    ASSERT_EQ(os::MakeFolders(sys.path() + "/" + node), os::kErrorSuccess);
  }
  WriteText(sys.path() + "/node0/cpulist", "0-3,8\n");
  WriteText(sys.path() + "/node1/cpulist", "4-7,9-8,x\n");  // a backwards range and junk count nothing
  // node10 shows no cpulist: a node without CPUs. A file named like a node is no node.
  WriteText(sys.path() + "/node3", "");
  WriteText(sys.path() + "/possible", "0-10");
  const std::vector<NumaNode> nodes = ReadNumaNodes(sys.path());
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].number, 0u);
  // 0-3 gives four CPUs and 8 one more.
  EXPECT_EQ(nodes[0].cores, 5u);
  EXPECT_EQ(nodes[1].number, 1u);
  EXPECT_EQ(nodes[1].cores, 4u);
  EXPECT_EQ(nodes[2].number, 10u);
  EXPECT_EQ(nodes[2].cores, 0u);
}

TEST(NumaNodes, AMachineThatShowsNoneHasOneNodeWithItsCpus) {
  os::testing::TempFolder sys;
  // An empty folder and one that does not exist must end in the same answer.
  for (const std::string& folder : {sys.path(), sys.path() + "/missing"}) {
    SCOPED_TRACE(folder);
    const std::vector<NumaNode> nodes = ReadNumaNodes(folder);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].number, 0u);
    // The count comes from the machine running the test, so only a lower bound holds everywhere.
    EXPECT_GE(nodes[0].cores, 1u);
  }
}

}  // namespace
}  // namespace storage_service::control
