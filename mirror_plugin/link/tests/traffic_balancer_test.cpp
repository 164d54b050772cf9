// The traffic balancer on the manual clock: which requests pass at once, which wait, and how a
// quiet class stops holding the other back after one time-out.
#include <gtest/gtest.h>

#include <thread>

#include "mirror_plugin/link/traffic_balancer.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"

namespace duplane {
namespace {

class TrafficBalancerTest : public ::testing::Test {
 protected:
  // Asks for a quantum on a thread of its own, which the test joins with Finish.
  class Request {
   public:
    Request(HA_Traffic_Balancer& balancer, uint32_t traffic_class)
        : thread_([this, &balancer, traffic_class] {
            balancer.get_request_quantum(traffic_class);
            done_.Set();
          }) {}
    ~Request() { thread_.join(); }
    const os::Event& done() const { return done_; }

   private:
    os::Event done_{os::EventReset::kManual, false};
    std::thread thread_;
  };

  // Whether a request of `traffic_class` passes without waiting on the clock, besides the
  // `waiting` requests that wait already.
  bool PassesAtOnce(uint32_t traffic_class, size_t waiting = 0) {
    Request request(balancer_, traffic_class);
    if (!clock_.AwaitBlockedWaitersUnless(waiting + 1, request.done())) return true;
    // A request found waiting is let go by a time-out, so the test can go on.
    clock_.Advance(kTrafficWaitTimeoutMs);
    clock_.AwaitBlockedWaitersUnless(waiting, request.done());
    return false;
  }

  os::ManualClock clock_;
  os::ScopedClockOverride scoped_{clock_};
  HA_Traffic_Balancer balancer_;
};

bool Same(const TrafficClassRecord& r, uint32_t type, uint32_t share, uint32_t count,
          uint8_t idle) {
  return r.type == type && r.share == share && r.count == count && r.idle == idle;
}

TEST_F(TrafficBalancerTest, BeforeTheSharesEveryRequestPassesAndNothingIsCounted) {
  EXPECT_TRUE(Same(balancer_.get_traffic_info(), 0, 0, 0, 1));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(PassesAtOnce(kTrafficSynchronization));
  EXPECT_TRUE(PassesAtOnce(kTrafficClient));
  EXPECT_TRUE(Same(balancer_.get_traffic_info(), 0, 0, 0, 0));
  EXPECT_TRUE(Same(balancer_.client_info(), 0, 0, 0, 0));
}

TEST_F(TrafficBalancerTest, AQuietSynchronisationLetsClientsPassUntilItAsksAgain) {
  balancer_.set_shares(kDefaultClientTrafficShare, kDefaultSynchronizationTrafficShare);
  EXPECT_TRUE(Same(balancer_.get_traffic_info(), 2, 10, 0, 1));
  // However many: the synchronisation has not asked yet.
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(PassesAtOnce(kTrafficClient)) << i;
  EXPECT_TRUE(Same(balancer_.client_info(), 1, 10, 20, 0));
  EXPECT_TRUE(PassesAtOnce(kTrafficSynchronization));
  EXPECT_TRUE(Same(balancer_.get_traffic_info(), 2, 10, 1, 0));

  // Now a client request finds its share used up and waits; one time-out of its wait marks the
  // synchronisation idle and lets the client go.
  {
    Request waiting(balancer_, kTrafficClient);
    clock_.AwaitBlockedWaiters(1);
    clock_.Advance(kTrafficWaitTimeoutMs - 1);
    clock_.AwaitBlockedWaiters(1);
    EXPECT_FALSE(waiting.done().IsSet());
    clock_.Advance(1);
    // It wakes, and ends instead of waiting again.
    clock_.AwaitBlockedWaitersUnless(0, waiting.done());
    EXPECT_FALSE(clock_.AwaitBlockedWaitersUnless(1, waiting.done()));
  }
  EXPECT_EQ(balancer_.get_traffic_info().idle, 1);
  EXPECT_TRUE(PassesAtOnce(kTrafficClient));
  // The synchronisation asks again: the clients are held back once more, while the
  // synchronisation's own requests pass.
  EXPECT_TRUE(PassesAtOnce(kTrafficSynchronization));
  {
    Request waiting(balancer_, kTrafficClient);
    clock_.AwaitBlockedWaiters(1);
    EXPECT_TRUE(PassesAtOnce(kTrafficSynchronization, 1));
    while (!waiting.done().IsSet()) {
      clock_.Advance(kTrafficWaitTimeoutMs);
      clock_.AwaitBlockedWaitersUnless(1, waiting.done());
    }
  }
}

TEST_F(TrafficBalancerTest, WithoutASynchronisationShareClientsNeverWait) {
  balancer_.set_shares(100, 0);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(PassesAtOnce(kTrafficClient)) << i;
  // The clients are active: a synchronisation request waits one time-out, which marks them idle.
  EXPECT_FALSE(PassesAtOnce(kTrafficSynchronization));
  EXPECT_EQ(balancer_.client_info().idle, 1);
  EXPECT_TRUE(PassesAtOnce(kTrafficSynchronization));
}

TEST_F(TrafficBalancerTest, ClassesOtherThanSynchronisationAreClients) {
  balancer_.set_shares(10, 10);
  EXPECT_TRUE(PassesAtOnce(0));
  EXPECT_TRUE(PassesAtOnce(3));
  EXPECT_EQ(balancer_.client_info().count, 2u);
  EXPECT_EQ(balancer_.get_traffic_info().count, 0u);
  // New shares restart the window.
  balancer_.set_shares(90, 10);
  EXPECT_TRUE(Same(balancer_.client_info(), 1, 90, 0, 1));
}

}  // namespace
}  // namespace duplane
