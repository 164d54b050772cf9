// The tests' libiscsi client (node/testing/iscsi_client.h) against a node killed with commands
// in flight on many sessions: every command ends, and a failed one leaves nothing queued in its
// context, so destroying the contexts afterwards touches no freed task and no stack of a
// returned call. The ctest entry of this suite under valgrind shows the writes themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/eventually.h"
#include "tests/support/storage_nodes.h"

namespace storage_service::testing {
namespace {

constexpr uint32_t kWriteBytes = 64 * 1024;

// One kind of command: its task once the node answered it, null when it failed.
struct CommandKind {
  const char* name;
  std::function<ScsiTask(iscsi_context*)> run;
};

ScsiTask Read10(iscsi_context* context) {
  return RunToEnd(context, [&](iscsi_command_cb done, void* end) {
    return iscsi_read10_task(context, 0, 0, kWriteBytes, 512, 0, 0, 0, 0, 0, done, end);
  });
}

ScsiTask ReadCapacity16(iscsi_context* context) {
  return RunToEnd(context, [&](iscsi_command_cb done, void* end) {
    return iscsi_readcapacity16_task(context, 0, done, end);
  });
}

// A WRITE(16) whose task the caller makes and frees, as the mirror's control commands are sent.
ScsiTask MadeWrite16(iscsi_context* context) {
  static std::vector<uint8_t> data(kWriteBytes, 0x5A);
  uint8_t cdb[16] = {0x8A};
  const uint32_t blocks = kWriteBytes / 512;
  cdb[10] = uint8_t(blocks >> 24);
  cdb[11] = uint8_t(blocks >> 16);
  cdb[12] = uint8_t(blocks >> 8);
  cdb[13] = uint8_t(blocks);
  iscsi_data out{data.size(), data.data()};
  return RunToEnd(context, ScsiTask(scsi_create_task(16, cdb, SCSI_XFER_WRITE, kWriteBytes)),
                  &out);
}

TEST(KilledNodeClientTest, CommandsInFlightWhenTheNodeDiesEndAndLeaveNothingQueued) {
  test_support::StorageNodes nodes(1);
  std::string error;
  ASSERT_TRUE(nodes.StartAll(&error)) << error;
  const test_support::StorageNode& node = nodes.node(1);
  const CommandKind kinds[] = {{"READ(10)", Read10},
                               {"READ CAPACITY(16)", ReadCapacity16},
                               {"WRITE(16) of a task made by its caller", MadeWrite16}};
  constexpr size_t kSessions = 9;
  constexpr int kCommandsAfterTheKill = 3;
  std::atomic<size_t> answered{0};
  std::vector<std::string> faults(kSessions);
  std::vector<std::thread> sessions;
  for (size_t s = 0; s < kSessions; ++s) {
    sessions.emplace_back([&, s] {
      const CommandKind& kind = kinds[s % std::size(kinds)];
      IscsiContext context = LoggedInAt(node.address, node.iscsi_port, node.demo_target,
                                        "iqn.2026-12.local.lumivane:killed-node-" + std::to_string(s));
      if (!context) {
        faults[s] = "no login";
        return;
      }
      while (kind.run(context.get())) ++answered;
      for (int i = 0; i < kCommandsAfterTheKill && faults[s].empty(); ++i) {
        if (kind.run(context.get())) faults[s] = std::string(kind.name) + " answered by a dead node";
        if (iscsi_queue_length(context.get()) != 0 || iscsi_out_queue_length(context.get()) != 0) {
          faults[s] = std::string(kind.name) + " left commands queued after failing: " +
                      std::to_string(iscsi_queue_length(context.get())) + " in flight, " +
                      std::to_string(iscsi_out_queue_length(context.get())) + " to send";
        }
      }
    });
  }
  // Every session has had answers, so each has a command in flight at the kill.
  const bool running = test_support::Eventually([&] { return answered.load() >= 20 * kSessions; });
  nodes.Kill(1);
  for (std::thread& session : sessions) session.join();
  ASSERT_TRUE(running) << "the sessions did not get going";
  for (size_t s = 0; s < kSessions; ++s) EXPECT_EQ(faults[s], "") << "session " << s;
}

}  // namespace
}  // namespace storage_service::testing
