#include "platform/os/clock.h"

#include <gtest/gtest.h>

namespace {

struct TickCase {
  uint32_t last;
  uint32_t now;
  uint32_t elapsed;
};

TEST(TickElapsedTest, FollowsTheWrapRule) {
  const TickCase cases[] = {
      {0, 0, 0},
      {1000, 1500, 500},
      {0, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0},
      // Wrapped: 0xFFFFFFFF - last + now, one short of the modular difference.
      {0xFFFFFFFFu, 0, 0},
      {0xFFFFFFFFu, 5, 5},
      {0xFFFFFF00u, 0x10u, 0x10Fu},
      {1, 0, 0xFFFFFFFEu},
  };
  for (const TickCase& c : cases) {
    EXPECT_EQ(os::TickElapsed(c.last, c.now), c.elapsed) << "last=" << c.last << " now=" << c.now;
  }
}

}  // namespace
