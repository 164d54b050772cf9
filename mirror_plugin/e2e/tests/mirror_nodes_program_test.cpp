// lumivane-mirror-nodes as people run it: it prints a line per node and then "mirror ready", a
// write through one node's portal reads back through the other's, SIGTERM stops it and its
// nodes, and SIGKILL takes its nodes with it.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>
#include <signal.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/storage_service/node/testing/iscsi_client.h"
#include "platform/os/error.h"
#include "platform/os/process.h"
#include "tests/support/child_process.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;

struct ListedNode {
  std::string portal;
  std::string target;
};

IscsiContext LogIn(const ListedNode& node) {
  IscsiContext context(iscsi_create_context("iqn.2026-12.local.client"));
  iscsi_set_targetname(context.get(), node.target.c_str());
  iscsi_set_session_type(context.get(), ISCSI_SESSION_NORMAL);
  iscsi_set_noautoreconnect(context.get(), 1);
  if (iscsi_full_connect_sync(context.get(), node.portal.c_str(), 0) != 0) return nullptr;
  return context;
}

// Two nodes start, and the mirror's initial synchronisation runs, before the program is ready.
constexpr uint32_t kReadyLimitMs = 120000;

// A node's line: its number, portal, target and process id.
const std::regex& NodeLine() {
  static const std::regex line(
      R"(node ([12]) portal=(127\.\d+\.0\.[12]:3260) target=(\S+) lun=0 control=3261 pid=(\d+) data=\S+)");
  return line;
}

bool StartProgram(test_support::ChildProcess* program, std::string* error) {
  return program->Start(test_support::ProgramFolder() + "/lumivane-mirror-nodes",
                        {"--nodes", "2", "--size", "64", "--block", "auto"}, error);
}

TEST(MirrorNodesProgramTest, PrintsItsNodesAndReadyLineAndServesOneDiskThroughEitherPortal) {
  test_support::ChildProcess program;
  std::string error;
  ASSERT_TRUE(StartProgram(&program, &error)) << error;
  const std::regex& node_line = NodeLine();
  std::vector<ListedNode> nodes;
  for (int n = 1; n <= 2; ++n) {
    const std::optional<std::string> line = program.WaitForLine("node ", kReadyLimitMs);
    ASSERT_TRUE(line) << program.output();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(*line, match, node_line)) << *line;
    EXPECT_EQ(match[1].str(), std::to_string(n));
    nodes.push_back({match[2].str(), match[3].str()});
  }
  ASSERT_TRUE(program.WaitForLine("mirror ready", kReadyLimitMs)) << program.output();

  IscsiContext writer = LogIn(nodes[0]);
  IscsiContext reader = LogIn(nodes[1]);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(reader);
  std::vector<uint8_t> data(64 * 1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
  scsi_task* written = iscsi_write16_sync(writer.get(), 0, 1000, data.data(),
                                          static_cast<uint32_t>(data.size()), 512, 0, 0, 0, 0, 0);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->status, SCSI_STATUS_GOOD);
  scsi_free_scsi_task(written);
  scsi_task* read = iscsi_read16_sync(reader.get(), 0, 1000, static_cast<uint32_t>(data.size()),
                                      512, 0, 0, 0, 0, 0);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->status, SCSI_STATUS_GOOD);
  EXPECT_TRUE(std::vector<uint8_t>(read->datain.data, read->datain.data + read->datain.size) ==
              data);
  scsi_free_scsi_task(read);
  writer.reset();
  reader.reset();
  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.output();
}

// Killed with SIGKILL before its mirror is ready, the program cannot stop its nodes: they end
// with it, or they would hold their block's addresses for every later run.
TEST(MirrorNodesProgramTest, KilledBeforeItIsReadyLeavesNoNodeRunning) {
  test_support::ChildProcess program;
  std::string error;
  ASSERT_TRUE(StartProgram(&program, &error)) << error;
  const std::optional<std::string> line = program.WaitForLine("node ", kReadyLimitMs);
  ASSERT_TRUE(line) << program.output();
  std::smatch match;
  ASSERT_TRUE(std::regex_match(*line, match, NodeLine())) << *line;
  const pid_t node_pid = static_cast<pid_t>(std::stol(match[4].str()));
  const std::optional<uint64_t> started = os::ProcessStartTime(node_pid);
  ASSERT_TRUE(started);
  std::unique_ptr<os::Process> node;
  ASSERT_EQ(os::Process::Watch(node_pid, *started, &node), os::kErrorSuccess);
  program.Stop(SIGKILL);
  const bool ended = node->Wait(30000) == os::kErrorSuccess;
  if (!ended) node->Signal(SIGKILL);
  EXPECT_TRUE(ended) << "node 1 (pid " << node_pid << ") outlived the killed program";
}

}  // namespace
}  // namespace duplane::e2e
