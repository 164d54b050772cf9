// A node of a two-node mirror that goes away and comes back: the node that stays notices the
// loss and serves its clients alone, and the node started again on its folder rejoins by
// itself, taking what it missed from its partner, so that both images are equal afterwards.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kImageMib = 16;
constexpr size_t kRangeBytes = 256 * 1024;
constexpr size_t kWholeLog = size_t{1} << 26;
constexpr char kClient[] = "iqn.2026-12.local.client";

// How many of the partner requests made on the thread that took `initiator`'s login waited out
// their whole time-out at the node's initiator (1460), in `log` from that login on. A client's
// login registers its session at the partners; a partner that is gone may cost it the time-outs
// of the requests that left before the loss was plain (the session's registration and, under
// load, the failure decision's section entry beside it), and no further one for every step of
// the failure decision that follows. (Log lines: "MM/DD hh:mm:ss.mmm THREAD SOURCE text".)
size_t RequestsThatWaitedOutTheirTimeOut(const std::string& log, const std::string& initiator) {
  std::istringstream lines(log);
  std::string line, thread;
  size_t waited = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string date, time, of;
    fields >> date >> time >> of;
    if (thread.empty()) {
      if (line.find("Client initiator " + initiator + " is trying to register") != std::string::npos) {
        thread = of;
      }
    } else if (of == thread && line.find("ERROR = 1460!") != std::string::npos) {
      ++waited;
    }
  }
  return waited;
}

// How node 2 leaves: stopped in order (the service's SIGTERM) or killed. Either way node 1
// marks what it writes alone in its change bitmap of node 2. Stopped in order, node 2 takes
// only those regions when it comes back; killed, its last writes may have reached its own
// storage alone, unmarked anywhere, so it takes the whole copy.
struct Departure {
  const char* name;
  int signal;
  // The line of node 1's log that ends node 2's return.
  const char* synchronised;
};

class NodeReturnTest : public ::testing::TestWithParam<Departure> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kAsIs, std::chrono::seconds(120), &error))
        << error << Output();
  }
  std::string Output() { return "node 1:\n" + mirror_.LogTail(1) + "\nnode 2:\n" + mirror_.LogTail(2); }
  MirrorNodes mirror_{2, MirrorNodes::FaultTimes::kShort};
};

TEST_P(NodeReturnTest, TheNodeThatStaysServesAloneAndTheOtherComesBackInStep) {
  std::vector<uint8_t> before = RandomBytes(kRangeBytes, 1);
  {
    IscsiContext client = ServingSession(mirror_, 1, kClient);
    ASSERT_TRUE(client);
    ASSERT_TRUE(WriteThrough(client.get(), 1024, before)) << Output();
  }
  ASSERT_EQ(mirror_.nodes().node(2).process.Stop(GetParam().signal),
            GetParam().signal == SIGTERM ? 0 : 128 + SIGKILL);
  // Node 1 takes a new client's login and writes while node 2 is away.
  std::vector<uint8_t> missed = RandomBytes(kRangeBytes, 2);
  const size_t logged = mirror_.LogTail(1, kWholeLog).size();
  {
    IscsiContext client = ServingSession(mirror_, 1, kClient);
    ASSERT_TRUE(client) << Output();
    ASSERT_TRUE(WriteThrough(client.get(), 4096, missed)) << Output();
    const std::string since = mirror_.LogTail(1, kWholeLog).substr(logged);
    EXPECT_LE(RequestsThatWaitedOutTheirTimeOut(since, kClient), 2u) << since;
    EXPECT_EQ(ReadThrough(client.get(), 1024, kRangeBytes), before);
  }
  EXPECT_EQ(mirror_.DescriptionValue(1, "ha_partner_node1_sync_status"), "3") << Output();
  std::string error;
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << Output();
  EXPECT_NE(mirror_.LogTail(1, 1u << 20).find(GetParam().synchronised), std::string::npos)
      << Output();
  const uint64_t image_bytes = kImageMib << 20;
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(1), 0, image_bytes) ==
              ImageBytes(mirror_.ImagePath(2), 0, image_bytes))
      << "the images differ" << Output();
  IscsiContext through_2 = ServingSession(mirror_, 2, kClient);
  ASSERT_TRUE(through_2) << Output();
  EXPECT_EQ(ReadThrough(through_2.get(), 4096, kRangeBytes), missed);
}

INSTANTIATE_TEST_SUITE_P(Departures, NodeReturnTest,
                         ::testing::Values(Departure{"Stopped", SIGTERM,
                                                     "Fast_Synchronization_Complete ErrorCode:0"},
                                           Departure{"Killed", SIGKILL,
                                                     "Event: 1 synchronization has been completed (Error: 0)"}),
                         [](const ::testing::TestParamInfo<Departure>& departure) {
                           return std::string(departure.param.name);
                         });

}  // namespace
}  // namespace duplane::e2e
