// The client-write blocker on the injectable clock: which commands it counts, how blocking waits
// for the counted writes, how held writes are let go (by the unblock or by their own 30 s), and
// that nothing else ever waits behind a held write.
#include "mirror_plugin/core/client_write_blocker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "platform/os/clock.h"
#include "platform/os/send_batch.h"
#include "platform/os/sync.h"

namespace duplane {
namespace {

constexpr char kBlockedTarget[] = "iqn.2026-12.local.lumivane:blocked";

class BlockerTest : public ::testing::Test {
 protected:
  void Pass(uint32_t type, uint8_t opcode) {
    blocker_.GoThrough(type, opcode, kBlockedTarget, "client");
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : logger_.lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  os::ManualClock clock_;
  os::ScopedClockOverride clock_override_{clock_};
  testing::CaptureLogger logger_;
  testing::ScopedServiceLogger logger_override_{&logger_};
  ClientWriteBlocker blocker_;
};

TEST_F(BlockerTest, OnlyClientAndInternalWritesAreCounted) {
  struct Case {
    uint32_t type;
    uint8_t opcode;
    bool counted;
  };
  const Case cases[] = {
      {kSscRequestFromClient, 0x0A, true},   {kSscRequestFromClient, 0x2A, true},
      {kSscRequestFromClient, 0xAA, true},   {kSscRequestFromClient, 0x8A, true},
      {kSscRequestInternal, 0x2A, true},     {kSscRequestFromPartner, 0x2A, false},
      {kSscRequestFromPartner, 0xF2, false}, {kSscRequestFromClient, 0x28, false},
      {kSscRequestFromClient, 0x2E, true},   {kSscRequestFromClient, 0xAE, true},
      {kSscRequestFromClient, 0x8E, true},   {kSscRequestFromClient, 0x12, false},
      // These write through the device's own WRITEs, which are counted.
      {kSscRequestFromClient, 0x41, false},  {kSscRequestFromClient, 0x93, false},
      {kSscRequestFromClient, 0x8B, false},
  };
  for (const Case& c : cases) {
    Pass(c.type, c.opcode);
    EXPECT_EQ(blocker_.in_flight(), c.counted ? 1 : 0) << c.type << " " << int(c.opcode);
    EXPECT_EQ(IsHeldKindOfWrite(c.type, c.opcode), c.counted);
    if (c.counted) blocker_.WriteCompleted();
  }
}

TEST_F(BlockerTest, BlockingWaitsForTheCountedWritesAndReturnsWithinAPollOfTheLast) {
  blocker_.Block();  // nothing in flight: at once, without sleeping on the standing clock
  EXPECT_TRUE(blocker_.blocked());
  blocker_.Unblock();

  Pass(kSscRequestFromClient, 0x2A);
  Pass(kSscRequestInternal, 0x8A);
  std::atomic<bool> returned{false};
  std::thread blocking([&] {
    blocker_.Block();
    returned = true;
  });
  clock_.AwaitSleepers(1);
  blocker_.WriteCompleted();
  clock_.Advance(kInFlightPollMs);
  clock_.AwaitSleepers(1);  // one write is still in flight
  EXPECT_FALSE(returned.load());
  blocker_.WriteCompleted();
  clock_.Advance(kInFlightPollMs);
  blocking.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(blocker_.in_flight(), 0);
}

TEST_F(BlockerTest, AHeldWriteWaitsWhileReadsAndPartnerWritesPassAndTheUnblockLetsItGo) {
  blocker_.Block();
  std::atomic<bool> passed{false};
  std::thread write([&] {
    Pass(kSscRequestFromClient, 0x2A);
    passed = true;
  });
  clock_.AwaitBlockedWaiters(1);
  EXPECT_FALSE(passed.load());
  EXPECT_EQ(blocker_.in_flight(), 0);
  // Nothing else waits behind the held write, neither reads nor the partners' writes.
  Pass(kSscRequestFromClient, 0x28);
  Pass(kSscRequestFromPartner, 0x2A);
  Pass(kSscRequestFromPartner, 0xF2);
  EXPECT_TRUE(Logged("Traffic(0x2A) has been BLOCKED for target(" + std::string(kBlockedTarget) +
                     ") from 'client'!"));
  blocker_.Unblock();
  write.join();
  EXPECT_TRUE(passed.load());
  EXPECT_EQ(blocker_.in_flight(), 1);  // counted like one that passed at once
  EXPECT_TRUE(Logged("Traffic(0x2A) has been UNBLOCKED for target("));
  blocker_.WriteCompleted();
  blocker_.Block();  // idle again: at once
  blocker_.Unblock();
}

// A write held on a connection's reader first has the reader's batch send what it holds and
// run the work that waits for those sends: the earlier writes of the reader's read end only so,
// and the blocking waits for them. Held first, the write and the blocking waited for each other
// until the write's 30 s let it go, and the blocking then ended for every write.
TEST_F(BlockerTest, AHeldWriteHasItsThreadsBatchSendBeforeItWaits) {
  Pass(kSscRequestFromClient, 0x2A);  // an earlier write of the reader's read
  os::Event blocking_done{os::EventReset::kManual, false};
  std::thread blocking([&] {
    blocker_.Block();
    blocker_.Unblock();
    blocking_done.Set();
  });
  clock_.AwaitSleepers(1);
  // The earlier write's local part, which ends it, waits for the batch's sends.
  struct EarlierWritesEnd {
    ClientWriteBlocker* blocker;
    static void Run(void* self) { static_cast<EarlierWritesEnd*>(self)->blocker->WriteCompleted(); }
  } earlier{&blocker_};
  os::Event passed{os::EventReset::kManual, false};
  std::thread reader([&] {
    const os::SendBatch batch(os::SendKind::kRequest);
    os::SendBatch::AfterSends(&EarlierWritesEnd::Run, &earlier);
    Pass(kSscRequestFromClient, 0x2A);
    passed.Set();
  });
  clock_.AwaitBlockedWaiters(2);  // the blocking's poll and the held write
  EXPECT_EQ(blocker_.in_flight(), 0);
  // The blocking returns at its next poll and lets the held write go (which, were the earlier
  // write still out, would go only at its own time-out and then be counted off here).
  bool counted_off = false;
  while (clock_.AwaitSleepersStillDueUnless(1, blocking_done)) {
    if (!counted_off && passed.IsSet()) {
      blocker_.WriteCompleted();
      counted_off = true;
    }
    clock_.Advance(kInFlightPollMs);
  }
  reader.join();
  blocking.join();
  EXPECT_FALSE(Logged("Timeout(30 sec) has occurred"));
  EXPECT_EQ(blocker_.in_flight(), counted_off ? 0 : 1);
}

TEST_F(BlockerTest, AWriteHeldFor30SecondsUnblocksTheDeviceForEveryWriteBehindIt) {
  blocker_.Block();
  std::thread first([&] { Pass(kSscRequestFromClient, 0x2A); });
  clock_.AwaitBlockedWaiters(1);
  clock_.Advance(10000);
  std::thread second([&] { Pass(kSscRequestInternal, 0x0A); });
  clock_.AwaitBlockedWaiters(2);
  clock_.Advance(kHeldWriteTimeoutMs - 10000 - 1);
  clock_.AwaitBlockedWaiters(2);
  EXPECT_TRUE(blocker_.blocked());
  clock_.Advance(1);
  first.join();
  second.join();  // released by the first one's unblock, not by its own time-out
  EXPECT_FALSE(blocker_.blocked());
  EXPECT_EQ(blocker_.in_flight(), 2);
  EXPECT_TRUE(Logged("Timeout(30 sec) has occurred, traffic has been UNBLOCKED for target(" +
                     std::string(kBlockedTarget) + ")!"));
  Pass(kSscRequestFromClient, 0x2A);  // passes without waiting
  EXPECT_EQ(blocker_.in_flight(), 3);
}

}  // namespace
}  // namespace duplane
