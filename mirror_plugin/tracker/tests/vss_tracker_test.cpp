// The shadow-copy service's heartbeat on the injectable clock: connected up to the limit and no
// longer, across the tick counter's wrap, and the loss logged once.
#include "mirror_plugin/tracker/vss_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "platform/os/clock.h"

namespace duplane {
namespace {

constexpr char kLostLine[] =
    "CVSSTracker::IsConnected: Vss service not pooling messages for a long period ... suppose "
    "that Vss service is unavailable.";

size_t LostLines(const testing::CaptureLogger& logger) {
  const auto messages = logger.Messages();
  return std::count_if(messages.begin(), messages.end(), [](const std::string& m) {
    return m.find(kLostLine) != std::string::npos;
  });
}

TEST(VssTrackerTest, ConnectedWhileHeartbeatsComeWithinTheLimit) {
  struct Case {
    const char* what;
    uint64_t heartbeat_at;  // monotonic milliseconds: the tick is its low 32 bits
    uint64_t checked_at;
    uint32_t connected;
    size_t lost_lines;
  };
  const Case cases[] = {
      {"at the limit", 1'000'000, 1'025'000, 1, 0},
      {"one millisecond past it", 1'000'000, 1'025'001, 0, 1},
      {"right after the tick wrapped", 0xFFFFFF00, 0x1'0000'0100, 1, 0},
      {"past the limit across the wrap", 0xFFFFFF00, 0x1'0000'0100 + 25000, 0, 1},
      {"a heartbeat at tick 0 counts as none", 0x1'0000'0000, 0x1'0000'0001, 0, 1},
  };
  for (const Case& c : cases) {
    os::ManualClock clock(c.heartbeat_at);
    os::ScopedClockOverride use(clock);
    testing::CaptureLogger logger(1, 0x200000);
    testing::ScopedServiceLogger install(&logger);
    CVSSTracker tracker;
    tracker.Heartbeat();
    clock.SetMonotonicMilliseconds(c.checked_at);
    EXPECT_EQ(tracker.IsConnected(), c.connected) << c.what;
    EXPECT_EQ(tracker.IsConnected(), c.connected) << c.what << ", asked again";
    EXPECT_EQ(LostLines(logger), c.lost_lines) << c.what;
  }
}

TEST(VssTrackerTest, DisconnectedBeforeTheFirstHeartbeatAndConnectedAgainByTheNext) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  testing::CaptureLogger logger(1, 0x200000);
  testing::ScopedServiceLogger install(&logger);
  CVSSTracker tracker;
  EXPECT_EQ(tracker.IsConnected(), 0u);
  EXPECT_EQ(LostLines(logger), 0u);

  tracker.Heartbeat();
  clock.Advance(30000);
  EXPECT_EQ(tracker.IsConnected(), 0u);
  tracker.Heartbeat();
  EXPECT_EQ(tracker.IsConnected(), 1u);
  EXPECT_EQ(LostLines(logger), 1u);
}

TEST(VssTrackerTest, TheLossIsLoggedOnlyWhereTheLoggerAsksForIt) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  testing::CaptureLogger logger(1, ~0x200000u);
  testing::ScopedServiceLogger install(&logger);
  CVSSTracker tracker;
  tracker.Heartbeat();
  clock.Advance(25001);
  EXPECT_EQ(tracker.IsConnected(), 0u);
  EXPECT_EQ(LostLines(logger), 0u);
}

}  // namespace
}  // namespace duplane
