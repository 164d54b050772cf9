// The service's performance history on a manual clock: a round at start and one per second of
// the clock, the newest 3600 of each kind kept, a target's samples from when it is configured
// until it is gone, and "queryperfdata" answering the records between two times.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/os/clock.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/performance_history.h"
#include "platform/storage_service/control/commands/tests/commands_fixture.h"

namespace storage_service::control {
namespace {

constexpr char kSampledTarget[] = "iqn.2026-12.local.lumivane:perf";

class PerformanceHistoryTest : public CommandsFixture {
 protected:
  void SetUp() override {
    CommandsFixture::SetUp();
    history_ = std::make_unique<PerformanceHistory>(*services_);
    services_->performance = history_.get();
    std::string error;
    ASSERT_TRUE(history_->Start(&error)) << error;
  }
  void TearDown() override {
    history_.reset();
    CommandsFixture::TearDown();
  }
  // Moves the clock on by `milliseconds` once the sampler waits for it (the one thread here
  // that waits on the clock), and waits for the round that gives.
  void Round(uint64_t milliseconds = kPerformanceSampleIntervalMs) {
    const uint64_t rounds = history_->Rounds();
    clock_.AwaitBlockedWaiters(1);
    clock_.Advance(milliseconds);
    history_->AwaitRounds(rounds + 1);
  }
  void Rounds(int count) {
    for (int i = 0; i < count; ++i) Round();
  }
  uint64_t Now() const { return static_cast<uint64_t>(os::ToUnixSeconds(clock_.UtcNow())); }

  os::ManualClock clock_;
  os::ScopedClockOverride useClock_{clock_};
  std::unique_ptr<PerformanceHistory> history_;
};

TEST_F(PerformanceHistoryTest, ARoundAtStartThenOnePerSecondOfTheClockTheNewest3600Kept) {
  EXPECT_EQ(history_->Rounds(), 1u);
  const uint64_t start = Now();
  Rounds(2);
  auto system = history_->SystemSamples(0, UINT64_MAX);
  ASSERT_EQ(system.size(), 3u);
  for (std::size_t i = 0; i < system.size(); ++i) {
    EXPECT_EQ(system[i].time, start + i);
    EXPECT_LE(system[i].cpuLoad, 100);
    EXPECT_GT(system[i].memoryUsed, 0u);
  }
  // A clock far ahead gives one round, and the grid goes on from there.
  Round(60'000);
  EXPECT_EQ(history_->SystemSamples(0, UINT64_MAX).back().time, Now());
  Rounds(3600);
  system = history_->SystemSamples(0, UINT64_MAX);
  EXPECT_EQ(system.size(), kMaxPerformanceSamples);
  EXPECT_EQ(system.back().time, Now());
  EXPECT_EQ(history_->DataSamples(kServerSource, 0, UINT64_MAX)->size(), kMaxPerformanceSamples);
}

TEST_F(PerformanceHistoryTest, ATargetHasSamplesWhileItIsConfigured) {
  EXPECT_FALSE(history_->DataSamples(kSampledTarget, 0, UINT64_MAX));
  ASSERT_EQ(Run(std::string("addtarget -name:\"") + kSampledTarget + "\"").code, kStatusOk);
  Rounds(2);
  const auto samples = history_->DataSamples(kSampledTarget, 0, UINT64_MAX);
  ASSERT_TRUE(samples);
  EXPECT_EQ(samples->size(), 2u);
  ASSERT_EQ(Run(std::string("remove ") + kSampledTarget).code, kStatusOk);
  Rounds(1);
  EXPECT_FALSE(history_->DataSamples(kSampledTarget, 0, UINT64_MAX));
}

TEST_F(PerformanceHistoryTest, TheCommandAnswersTheRecordsBetweenTwoTimes) {
  Rounds(4);
  const uint64_t now = Now();
  ControlReply reply = Run("queryperfdata -target:server -begin:" + std::to_string(now - 2) +
                           " -end:" + std::to_string(now) + " -type:cpu");
  ASSERT_EQ(reply.code, kStatusOk) << reply.description;
  EXPECT_EQ(reply.xmlBody, "<response><CounterType>1</CounterType><RecordsCount>3</RecordsCount>"
                           "<PayloadSize>54</PayloadSize></response>");
  ASSERT_EQ(reply.payload.size(), 54u);
  EXPECT_EQ(static_cast<uint8_t>(reply.payload[18]), static_cast<uint8_t>(now - 1));
  reply = Run("queryperfdata -target:server -begin:" + std::to_string(now) + " -end:" + std::to_string(now) + " -type:iops");
  EXPECT_EQ(reply.xmlBody, "<response><CounterType>0</CounterType><RecordsCount>1</RecordsCount>"
                           "<PayloadSize>28</PayloadSize></response>");
  reply = Run("queryperfdata -target:server -begin:9 -end:1 -type:cpu");
  EXPECT_EQ(reply.xmlBody.find("<RecordsCount>0</RecordsCount><PayloadSize>0</PayloadSize>") != std::string::npos, true)
      << reply.xmlBody;
  EXPECT_EQ(Run("queryperfdata -target:server -begin:-5 -end:9 -type:cpu").code, kStatusParameterError);
  EXPECT_EQ(Run("queryperfdata -target:server -begin:1 -end:9 -type:0").code, kStatusParameterError);
  EXPECT_EQ(Run("queryperfdata -target:nothere -begin:1 -end:9 -type:iops").code, kStatusFailed);
}

}  // namespace
}  // namespace storage_service::control
