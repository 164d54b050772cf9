// Performance downloads from a whole storage node in the test's process: the node samples at
// start and once every interval of a manual clock that the test moves on, and the console reads
// its samples record by record, the traffic of an iSCSI session on its target among them. A peer whose header lies is refused with the
// connection kept in step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/dialogs/downloads/server_performance.h"
#include "console/dialogs/downloads/server_performance_descriptor.h"
#include "console/dialogs/downloads/server_performance_reader.h"
#include "console/model/testing/logged_in_node.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/os/clock.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/control/commands/performance_history.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::DataSample;
using storage_service::control::SystemSample;

constexpr char kAllTime[] = "4102444800";  // 2100-01-01

class DownloadsPerformanceNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
    history_ = node_->performance_history();
    ASSERT_NE(history_, nullptr);
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    node_.reset();
  }
  // The node's next round of samples.
  void NextRound() {
    const uint64_t rounds = history_->Rounds();
    clock_.Advance(storage_service::control::kPerformanceSampleIntervalMs);
    history_->AwaitRounds(rounds + 1);
  }

  os::ManualClock clock_;
  os::ScopedClockOverride useClock_{clock_};
  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  const storage_service::control::PerformanceHistory* history_ = nullptr;
  HostID host_;
};

TEST_F(DownloadsPerformanceNodeTest, BothTypesReadTheNodesSamplesRecordByRecord) {
  const std::string target = node_->demo()->target_name;
  storage_service::e2e::IscsiSession session;
  std::string error;
  ASSERT_TRUE(session.Connect(node_->iscsi_port(), target, "iqn.2026-12.local.lumivane:perf", &error)) << error;
  NextRound();
  // A write and a read for every second of the round.
  for (uint64_t second = 0; second < storage_service::control::kPerformanceSampleIntervalSeconds; ++second) {
    ASSERT_TRUE(session.Write(0, std::vector<uint8_t>(8192, 0x5A)));
    std::vector<uint8_t> read;
    ASSERT_TRUE(session.Read(0, 4096, &read));
  }
  NextRound();
  NextRound();

  ServerPerformance performance;
  ASSERT_TRUE(performance.Query(host_, target, "0", kAllTime, "iops"));
  // The node samples on: what it answered is the start of what it holds a moment later.
  const std::vector<DataSample> data = *history_->DataSamples(target, 0, UINT64_MAX);
  IServerPerformanceReader& reader = *performance.GetReader();
  const auto count = static_cast<std::size_t>(reader.GetRecordsCount());
  ASSERT_LE(count, data.size());
  ASSERT_GE(count, 3u);
  bool moved = false;
  for (std::size_t i = 0; i < count; ++i) {
    ServerPerformanceDescriptor sample;
    ASSERT_TRUE(reader.GetRecord(static_cast<uint32_t>(i), sample));
    EXPECT_EQ(sample.GetTime(), data[i].time) << i;
    EXPECT_EQ(sample.GetIops(), data[i].iops) << i;
    EXPECT_EQ(sample.GetReadBandwidth(), data[i].readBandwidth) << i;
    EXPECT_EQ(sample.GetWriteBandwidth(), data[i].writeBandwidth) << i;
    if (sample.GetWriteBandwidth() > 0 && sample.GetReadBandwidth() > 0 && sample.GetIops() > 0) moved = true;
  }
  EXPECT_TRUE(moved) << "the session's traffic is in one round's sample";

  ASSERT_TRUE(performance.Query(host_, "server", "0", kAllTime, "cpu"));
  const std::vector<SystemSample> system = history_->SystemSamples(0, UINT64_MAX);
  const auto systemCount = static_cast<std::size_t>(reader.GetRecordsCount());
  ASSERT_LE(systemCount, system.size());
  ASSERT_GE(systemCount, 3u);
  for (std::size_t i = 0; i < systemCount; ++i) {
    ServerPerformanceDescriptor sample;
    ASSERT_TRUE(reader.GetRecord(static_cast<uint32_t>(i), sample));
    EXPECT_EQ(sample.GetTime(), system[i].time);
    EXPECT_EQ(sample.GetCpuLoad(), system[i].cpuLoad);
    EXPECT_LE(sample.GetCpuLoad(), 100);
    EXPECT_EQ(sample.GetMemoryLoad(), system[i].memoryLoad);
    EXPECT_EQ(sample.GetMemoryUsed(), system[i].memoryUsed);
    EXPECT_GT(sample.GetMemoryUsed(), 0u);
  }
  // A window of one second holds only that second's samples.
  const uint64_t second = system[systemCount - 1].time;
  ASSERT_TRUE(performance.Query(host_, "server", std::to_string(second), std::to_string(second), "cpu"));
  ASSERT_GE(reader.GetRecordsCount(), 1);
  for (int32_t i = 0; i < reader.GetRecordsCount(); ++i) {
    ServerPerformanceDescriptor sample;
    ASSERT_TRUE(reader.GetRecord(static_cast<uint32_t>(i), sample));
    EXPECT_EQ(sample.GetTime(), second);
  }
}

TEST_F(DownloadsPerformanceNodeTest, UnknownSourcesAndTypesAreAnsweredWithTheirErrors) {
  ServerPerformance performance;
  EXPECT_FALSE(performance.Query(host_, "iqn.2026-12.local.lumivane:none", "0", kAllTime, "iops"));
  EXPECT_FALSE(performance.Query(host_, "server", "0", kAllTime, "disk"));
  EXPECT_FALSE(performance.Query(host_, "server", "x", kAllTime, "cpu"));
  EXPECT_EQ(performance.GetReader()->GetRecordsCount(), 0);
  ASSERT_TRUE(performance.Query(host_, "server", "0", kAllTime, "iops"));
  // The node samples on while the test runs: at least the start's round, at most those taken.
  EXPECT_GE(performance.GetReader()->GetRecordsCount(), 1);
  EXPECT_LE(performance.GetReader()->GetRecordsCount(), static_cast<int32_t>(history_->Rounds()));
}

TEST(DownloadsPerformancePeer, AHeaderWhoseSizesDisagreeIsRefusedAndTheConnectionStaysInStep) {
  using Peer = test_support::ScriptedControlPeer;
  CLVConnectTransformTo::LoadTable();
  Peer peer;
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  Peer::ControlReply lying;
  lying.xmlBody = "<response><CounterType>1</CounterType><RecordsCount>3</RecordsCount>"
                  "<PayloadSize>100</PayloadSize></response>";
  lying.payload = std::string(100, '\x7f');
  peer.Reply(Peer::Match::kPrefix, "queryperfdata -target:server -begin:1 ", lying);
  Peer::ControlReply honest;
  honest.xmlBody = "<response><CounterType>1</CounterType><RecordsCount>1</RecordsCount>"
                   "<PayloadSize>18</PayloadSize></response>";
  honest.payload = std::string("\x2a\0\0\0\0\0\0\0\x07\x09\0\0\0\0\0\0\0\x01", 18);
  peer.Reply(Peer::Match::kPrefix, "queryperfdata -target:server -begin:2 ", honest);
  LumivaneFacade::Initialise(Profile::kConsole);
  const HostID host(peer.address(), std::to_string(peer.control_port()));
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::Login(host, &response, "root", peer.password()), 0);

  ServerPerformance performance;
  EXPECT_FALSE(performance.Query(host, "server", "1", "9", "cpu"));
  EXPECT_EQ(performance.GetReader()->GetRecordsCount(), 0);
  ASSERT_TRUE(performance.Query(host, "server", "2", "9", "cpu"));
  ASSERT_EQ(performance.GetReader()->GetRecordsCount(), 1);
  ServerPerformanceDescriptor sample;
  ASSERT_TRUE(performance.GetReader()->GetRecord(0, sample));
  EXPECT_EQ(sample.GetTime(), 42u);
  EXPECT_EQ(sample.GetCpuLoad(), 7);
  EXPECT_EQ(sample.GetMemoryLoad(), 9);
  EXPECT_EQ(sample.GetMemoryUsed(), uint64_t{1} << 56);
  LumivaneFacade::Shutdown();
}

}  // namespace
