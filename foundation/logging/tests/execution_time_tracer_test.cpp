#include "foundation/logging/execution_time_tracer.h"

#include <gtest/gtest.h>

#include "platform/os/clock.h"

namespace {

TEST(ExecutionTimeTracerTest, MeasuresOnTheCurrentClock) {
  os::ManualClock clock;
  os::ScopedClockOverride useClock(clock);
  ExecutionTimeTracer tracer("ConsoleFrontController::BackgroundRefreshThread");
  EXPECT_EQ(tracer.SectionName(), "ConsoleFrontController::BackgroundRefreshThread");
  EXPECT_EQ(tracer.ElapsedMilliseconds(), 0u);
  clock.Advance(3000);
  EXPECT_EQ(tracer.ElapsedMilliseconds(), 3000u);
}

}  // namespace
