// The service's performance history on a manual clock: a round at start and one every interval
// of the clock, the newest day of each kind kept, a target's samples from when it is configured
// until it is gone, the history read from the data folder at start and saved at stop, and
// "queryperfdata" answering the records between two times.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/file_system.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/performance_history.h"
#include "platform/storage_service/control/commands/tests/commands_fixture.h"
#include "platform/os/sync.h"
#include "tests/support/failing_allocation/failing_allocation.h"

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
  // In a child of its own: limits the process to what it has and `room` bytes more, restarts
  // the history, and gives 0 when it holds the one server record the file has besides.
  int StartWithRoomFor(rlim_t room) {
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) return 2;
    std::fclose(statm);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + room;
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    Restart();
    const auto server = history_->DataSamples(kServerSource, 0, UINT64_MAX);
    return server && server->size() == 2 && server->front().time == 5 && server->front().writeBandwidth == 3 ? 0 : 4;
  }
  uint64_t Now() const { return static_cast<uint64_t>(os::ToUnixSeconds(clock_.UtcNow())); }
  std::string HistoryPath() const { return services_->dataFolder + "/" + kPerformanceHistoryFile; }
  // Stops the history, replaces its file with `text` and starts it again.
  void RestartWith(const std::string& text) {
    history_.reset();
    std::ofstream(HistoryPath(), std::ios::trunc) << text;
    Restart();
  }
  // Starts a new history on the data folder as it stands (the one before stopped).
  void Restart() {
    history_.reset();
    history_ = std::make_unique<PerformanceHistory>(*services_);
    services_->performance = history_.get();
    std::string error;
    ASSERT_TRUE(history_->Start(&error)) << error;
  }

  os::ManualClock clock_;
  os::ScopedClockOverride useClock_{clock_};
  std::unique_ptr<PerformanceHistory> history_;
};

TEST_F(PerformanceHistoryTest, ARoundAtStartThenOneEveryIntervalOfTheClock) {
  EXPECT_EQ(history_->Rounds(), 1u);
  const uint64_t start = Now();
  Rounds(2);
  auto system = history_->SystemSamples(0, UINT64_MAX);
  ASSERT_EQ(system.size(), 3u);
  for (std::size_t i = 0; i < system.size(); ++i) {
    EXPECT_EQ(system[i].time, start + i * kPerformanceSampleIntervalSeconds);
    EXPECT_LE(system[i].cpuLoad, 100);
    EXPECT_GT(system[i].memoryUsed, 0u);
  }
  // A clock far ahead gives one round, and the grid goes on from there.
  Round(60'000);
  EXPECT_EQ(history_->SystemSamples(0, UINT64_MAX).back().time, Now());
  Rounds(2);
  EXPECT_EQ(history_->SystemSamples(0, UINT64_MAX).size(), 6u);
}

// A round whose sampling runs out of memory (the sampler's first allocation in this program's own
// code fails) is lost, not the service: the sampler waits for the next round and takes it.
TEST_F(PerformanceHistoryTest, ARoundThatRunsOutOfMemoryIsLostAndTheNextIsTaken) {
  const uint64_t rounds = history_->Rounds();
  const os::Event never(os::EventReset::kManual, false);
  clock_.AwaitBlockedWaiters(1);
  test_support::ArmFor(test_support::ModuleBaseOf(reinterpret_cast<const void*>(&IsPlainName)), 0);
  clock_.Advance(kPerformanceSampleIntervalMs);
  ASSERT_TRUE(clock_.AwaitBlockedWaitersStillDueUnless(1, never));
  test_support::Disarm();
  EXPECT_TRUE(test_support::AllocationFailed());
  EXPECT_EQ(history_->Rounds(), rounds) << "the round that ran out is not counted";
  Round();
  EXPECT_EQ(history_->Rounds(), rounds + 1);
}

TEST_F(PerformanceHistoryTest, TheHistoryComesFromTheDataFolderAndGoesBackTheNewestDayKept) {
  ASSERT_EQ(Run("control Vorlanset -CreateImage:\"C:\\perf.img\" -Size:\"4\" -Flat:\"True\"").code, kStatusOk);
  ASSERT_EQ(Run("add perfdisk -file:\"C:\\perf.img\"").code, kStatusOk);
  const uint64_t now = Now();
  // A full day before now for the server and the machine, a device's and a target's few, and
  // lines the history passes over.
  std::ostringstream file;
  file << "# seeded\n";
  for (uint64_t i = kMaxPerformanceSamples; i >= 1; --i) {
    const uint64_t time = now - i * kPerformanceSampleIntervalSeconds;
    file << "server\t\t" << time << "\t" << i % 1000 << "\t" << i * 512 << "\t" << i << "\n";
    file << "system\t\t" << time << "\t" << i % 101 << "\t50\t" << i << "\n";
  }
  file << "device\tperfdisk\t" << now - 3 << "\t7\t8\t9\n";
  file << "device\tgone\t" << now - 3 << "\t7\t8\t9\n";
  file << "target\t" << kSampledTarget << "\t" << now - 3 << "\t1\t2\t3\n";
  file << "server\t\t-1\t1\t1\t1\n"
       << "server\t\t5\t4294967296\t1\t1\n"
       << "system\t\t5\t101\t1\t1\n"
       << "system\t\t5\t1\t1\n"
       << "other\t\t5\t1\t1\t1\n"
       << "server\t\t5\t1x\t1\t1\n";
  RestartWith(file.str());
  // The start's own round makes one sample more than a day: the oldest gave way.
  auto server = *history_->DataSamples(kServerSource, 0, UINT64_MAX);
  ASSERT_EQ(server.size(), kMaxPerformanceSamples);
  EXPECT_EQ(server.front().time, now - (kMaxPerformanceSamples - 1) * kPerformanceSampleIntervalSeconds);
  EXPECT_EQ(server.front().iops, (kMaxPerformanceSamples - 1) % 1000);
  EXPECT_EQ(server.front().readBandwidth, (kMaxPerformanceSamples - 1) * 512);
  EXPECT_EQ(server.back().time, now);
  const auto system = history_->SystemSamples(0, UINT64_MAX);
  ASSERT_EQ(system.size(), kMaxPerformanceSamples);
  EXPECT_EQ(system[system.size() - 2].cpuLoad, 1);
  // The device that is configured keeps its samples; the one that is not and the target that
  // is not configured have none.
  const auto device = history_->DeviceSamples("perfdisk", 0, UINT64_MAX);
  ASSERT_TRUE(device);
  ASSERT_EQ(device->size(), 2u);
  EXPECT_EQ((*device)[0].writeBandwidth, 9u);
  EXPECT_FALSE(history_->DeviceSamples("gone", 0, UINT64_MAX));
  EXPECT_FALSE(history_->DataSamples(kSampledTarget, 0, UINT64_MAX));

  Rounds(1);
  history_.reset();
  std::ifstream saved(HistoryPath());
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_NE(text.str().find("device\tperfdisk\t" + std::to_string(now - 3) + "\t7\t8\t9\n"), std::string::npos);
  EXPECT_EQ(text.str().find("gone"), std::string::npos);
  RestartWith(text.str());
  EXPECT_EQ(history_->DataSamples(kServerSource, 0, UINT64_MAX)->size(), kMaxPerformanceSamples);
  EXPECT_EQ(history_->DataSamples(kServerSource, 0, UINT64_MAX)->back().time, now + kPerformanceSampleIntervalSeconds);
}

// An older service sampled once a second: its file is read at the interval, so that its samples
// are not drawn as if 20 seconds apart; samples of one time are read once.
TEST_F(PerformanceHistoryTest, ADenserHistoryIsReadAtTheInterval) {
  const uint64_t now = Now();
  const uint64_t oldest = now - 100;
  std::ostringstream file;
  for (uint64_t time = oldest; time < now; ++time) file << "system\t\t" << time << "\t1\t2\t3\n";
  file << "system\t\t" << oldest << "\t9\t9\t9\n";
  RestartWith(file.str());
  const auto system = history_->SystemSamples(0, UINT64_MAX);
  std::vector<uint64_t> times;
  for (const SystemSample& sample : system) times.push_back(sample.time);
  EXPECT_EQ(times, (std::vector<uint64_t>{oldest, oldest + 20, oldest + 40, oldest + 60, oldest + 80, now}));
  EXPECT_EQ(system.front().cpuLoad, 1) << "the first of one time";
}

TEST_F(PerformanceHistoryTest, AFileThatIsNoHistoryIsKeptAsideAndTheHistoryStartsEmpty) {
  const std::string damaged = "server\t\t1\t%zz\t1\t1\n";
  RestartWith(damaged);
  EXPECT_EQ(history_->DataSamples(kServerSource, 0, UINT64_MAX)->size(), 1u);
  EXPECT_EQ(history_->SystemSamples(0, UINT64_MAX).size(), 1u);
  std::stringstream aside;
  aside << std::ifstream(HistoryPath() + kUnreadableSuffix).rdbuf();
  EXPECT_EQ(aside.str(), damaged);
}

TEST_F(PerformanceHistoryTest, APathThatIsNoRegularFileIsKeptAsideWithoutBeingRead) {
  // A pipe would block the start for ever; a folder cannot be read.
  struct Case {
    const char* what;
    std::function<int(const char*)> make;
  };
  const Case cases[] = {
      {"a pipe", [](const char* path) { return mkfifo(path, 0600); }},
      {"a folder", [](const char* path) { return mkdir(path, 0700); }},
  };
  for (const Case& c : cases) {
    history_.reset();
    std::remove(HistoryPath().c_str());
    os::RemoveTree(HistoryPath() + kUnreadableSuffix);
    ASSERT_EQ(c.make(HistoryPath().c_str()), 0) << c.what;
    Restart();
    EXPECT_EQ(history_->SystemSamples(0, UINT64_MAX).size(), 1u) << c.what;
    struct stat aside {};
    EXPECT_EQ(stat((HistoryPath() + kUnreadableSuffix).c_str(), &aside), 0) << c.what;
    EXPECT_NE(access(HistoryPath().c_str(), F_OK), 0) << c.what << " is still in the file's place";
  }
}

// The history is read a piece at a time: a file far larger than the room the process may take
// (half a gigabyte of hole, one line without end) is passed over up to the record after it.
TEST_F(PerformanceHistoryTest, AHistoryFileLargerThanTheRoomLeftIsReadInBoundedRoom) {
  history_.reset();
  std::ofstream(HistoryPath(), std::ios::trunc).close();
  constexpr off_t kFileSize = off_t{1} << 29;
  ASSERT_EQ(truncate(HistoryPath().c_str(), kFileSize), 0);
  std::ofstream(HistoryPath(), std::ios::app) << "\nserver\t\t5\t1\t2\t3\n";
  EXPECT_EXIT(_exit(StartWithRoomFor(kFileSize / 4)), ::testing::ExitedWithCode(0), "");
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
  constexpr uint64_t kInterval = kPerformanceSampleIntervalSeconds;
  ControlReply reply = Run("queryperfdata -target:server -begin:" + std::to_string(now - 2 * kInterval) +
                           " -end:" + std::to_string(now) + " -type:cpu");
  ASSERT_EQ(reply.code, kStatusOk) << reply.description;
  EXPECT_EQ(reply.xmlBody, "<response><CounterType>1</CounterType><RecordsCount>3</RecordsCount>"
                           "<PayloadSize>54</PayloadSize></response>");
  ASSERT_EQ(reply.payload.size(), 54u);
  EXPECT_EQ(static_cast<uint8_t>(reply.payload[18]), static_cast<uint8_t>(now - kInterval));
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
