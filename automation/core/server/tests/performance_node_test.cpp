// The performance queries and the option parameters of the server object against a whole
// storage node in the test's process, on a manual clock that both the node's sampling and the
// library's "now" follow: the samples are the traffic an iSCSI session (libiscsi) made, as the
// node counted it, and a day of seeded history comes back whole.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "automation/core/server/tests/script_checks.h"
#include "automation/core/tests/module_fixture.h"
#include "platform/com/testing/late_bound_caller.h"
#include "platform/os/clock.h"
#include "platform/os/time.h"
#include "platform/storage_service/control/commands/performance_history.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/storage_service/node/storage_node.h"
#include "tests/support/temporary_folder.h"

namespace lumivanex::testing {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;
using storage_service::control::DataSample;
using storage_service::control::kMaxPerformanceSamples;
using storage_service::control::kPerformanceSampleIntervalSeconds;

constexpr LONG kCpuAndRam = 0;
constexpr LONG kBandwidth = 1;
constexpr LONG kIops = 2;
constexpr LONG kLastHour = 0;
constexpr LONG kLastDay = 1;

// One performance record's figures, as a script reads them.
struct Figures {
  ULONGLONG time, read, write, total, iops;
  LONG cpu, ram;
};

class PerformanceNodeTest : public ModuleTest {
 protected:
  void TearDown() override {
    server_.Reset();
    root_.Reset();
    CoFreeUnusedLibraries();
    node_.reset();
    ModuleTest::TearDown();
  }
  // Starts the node on the data folder (as it stands) and logs a server object in to it.
  void StartNode() {
    storage_service::NodeSettings settings;
    settings.data_folder = data_.path();
    settings.listen_address = "127.0.0.1";
    settings.control_port = settings.service_port = settings.iscsi_port = 0;
    settings.demo_image_mib = 8;
    node_ = std::make_unique<storage_service::StorageNode>(settings);
    std::string error;
    ASSERT_TRUE(node_->Start(&error)) << error;
    history_ = node_->performance_history();
    std::ifstream file(data_.Path("control_password"));
    std::string password;
    std::getline(file, password);
    ASSERT_EQ(CoCreateInstance(CLSID_LumivaneX, nullptr, CLSCTX_ALL, IID_IDispatch, root_.OutVoid()), S_OK);
    Variant made;
    ASSERT_EQ(LateBoundCaller(root_.get()).Method(
                  "CreateServer", {Variant::Text("127.0.0.1"), Variant::Int32(node_->control_port())}, &made),
              S_OK);
    server_ = com::Ptr<IDispatch>(made->pdispVal);
    LateBoundCaller info(Property(server_.get(), "AuthentificationInfo")->pdispVal);
    ASSERT_EQ(info.Put("Login", Variant::Text("root")), S_OK);
    ASSERT_EQ(info.Put("Password", Variant::Text(password)), S_OK);
    LateBoundCaller server(server_.get());
    ASSERT_EQ(server.Method("Connect", {}), S_OK) << server.failure().description;
  }
  // One second of the clock, and the node's round it gives.
  void NextRound() {
    const uint64_t rounds = history_->Rounds();
    clock_.Advance(storage_service::control::kPerformanceSampleIntervalMs);
    history_->AwaitRounds(rounds + 1);
  }
  uint64_t Now() const { return static_cast<uint64_t>(os::ToUnixSeconds(clock_.UtcNow())); }
  // The records of one query (a failed test when it fails).
  std::vector<Figures> Query(const char* member, std::vector<Variant> args) {
    LateBoundCaller server(server_.get());
    Variant records;
    EXPECT_EQ(server.Method(member, args, &records), S_OK) << member << ": " << server.failure().description;
    std::vector<Figures> figures;
    if (records->vt != VT_DISPATCH) return figures;
    LateBoundCaller(records->pdispVal).ForEach([&](const VARIANT& element) {
      IDispatch* record = element.pdispVal;
      figures.push_back({Property(record, "TimeStamp")->ullVal, Property(record, "ReadBandwidth")->ullVal,
                         Property(record, "WriteBandwidth")->ullVal, Property(record, "TotalBandwidth")->ullVal,
                         Property(record, "TotalIOPs")->ullVal, Property(record, "CPU")->lVal,
                         Property(record, "RAM")->lVal});
    });
    EXPECT_EQ(static_cast<std::size_t>(Property(records->pdispVal, "Count")->lVal), figures.size());
    return figures;
  }

  os::ManualClock clock_{os::ManualClock::kDefaultStartMilliseconds, os::FromUnixSeconds(1800000000)};
  os::ScopedClockOverride useClock_{clock_};
  test_support::TemporaryFolder data_{"lumivanex-performance"};
  std::unique_ptr<storage_service::StorageNode> node_;
  const storage_service::control::PerformanceHistory* history_ = nullptr;
  com::Ptr<IDispatch> root_;
  com::Ptr<IDispatch> server_;
};

TEST_F(PerformanceNodeTest, SamplesOfTheServerATargetAndADeviceAreTheTrafficTheNodeCounted) {
  StartNode();
  const std::string target = node_->demo()->target_name;
  storage_service::e2e::IscsiSession session;
  std::string error;
  ASSERT_TRUE(session.Connect(node_->iscsi_port(), target, kScriptInitiator, &error)) << error;
  NextRound();
  // Three commands, 4 KiB read and 8.5 KiB written, for every second of the round.
  for (uint64_t second = 0; second < kPerformanceSampleIntervalSeconds; ++second) {
    ASSERT_TRUE(session.Write(0, std::vector<uint8_t>(8192, 0x5A)));
    ASSERT_TRUE(session.Write(64, std::vector<uint8_t>(512, 0x11)));
    std::vector<uint8_t> read;
    ASSERT_TRUE(session.Read(0, 4096, &read));
  }
  NextRound();
  const uint64_t busy = Now();
  NextRound();
  LateBoundCaller(server_.get()).Method("Refresh", {});

  const std::vector<DataSample> counted = *history_->DataSamples(target, 0, UINT64_MAX);
  ASSERT_EQ(counted.size(), 4u);
  // Three commands a second in the round that ended at `busy`, 4 KiB read and 8.5 KiB written.
  EXPECT_EQ(counted[2].time, busy);
  EXPECT_EQ(counted[2].iops, 3u);
  EXPECT_EQ(counted[2].readBandwidth, 4096u);
  EXPECT_EQ(counted[2].writeBandwidth, 8704u);

  const std::string device = TextProperty(DeviceNamed(server_.get(), "demo").get(), "Name");
  ASSERT_EQ(device, "demo");
  struct Source {
    const char* member;
    std::vector<Variant> before;  // the arguments before the interval
  };
  const Source sources[] = {
      {"QueryServerPerformanceData", {}},
      {"QueryTargetPerformanceData", {Variant::Text(target)}},
      {"QueryDevicePerformanceData", {Variant::Text(device)}},
  };
  for (const Source& source : sources) {
    for (LONG type : {kBandwidth, kIops}) {
      std::vector<Variant> args = {Variant::Int32(type)};
      for (const Variant& arg : source.before) args.push_back(arg);
      args.push_back(Variant::Int32(kLastHour));
      const std::vector<Figures> records = Query(source.member, args);
      ASSERT_EQ(records.size(), counted.size()) << source.member << " " << type;
      for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].time, counted[i].time) << source.member << " " << i;
        EXPECT_EQ(records[i].read, type == kBandwidth ? counted[i].readBandwidth : 0) << source.member << " " << i;
        EXPECT_EQ(records[i].write, type == kBandwidth ? counted[i].writeBandwidth : 0) << source.member << " " << i;
        EXPECT_EQ(records[i].total, records[i].read + records[i].write);
        EXPECT_EQ(records[i].iops, type == kIops ? counted[i].iops : 0) << source.member << " " << i;
        EXPECT_EQ(records[i].cpu, 0);
      }
    }
  }
  const std::vector<Figures> machine = Query("QueryServerPerformanceData", {Variant::Int32(kCpuAndRam), Variant::Int32(7)});
  ASSERT_EQ(machine.size(), 4u) << "any interval but 0 is the last day";
  for (const Figures& figures : machine) {
    EXPECT_LE(figures.cpu, 100);
    EXPECT_GT(figures.ram, 0);
    EXPECT_EQ(figures.total + figures.iops, 0u);
  }
}

TEST_F(PerformanceNodeTest, ASeededDayOfHistoryComesBackWhole) {
  const uint64_t start = Now();
  std::ostringstream file;
  for (uint64_t i = kMaxPerformanceSamples - 1; i >= 1; --i) {
    const uint64_t time = start - i * kPerformanceSampleIntervalSeconds;
    file << "server\t\t" << time << "\t" << i % 997 << "\t" << i * 4096 << "\t" << i << "\n";
    file << "system\t\t" << time << "\t" << i % 101 << "\t" << (i + 7) % 101 << "\t" << i << "\n";
  }
  std::ofstream(data_.Path(storage_service::control::kPerformanceHistoryFile)) << file.str();
  StartNode();
  const std::vector<Figures> day = Query("QueryServerPerformanceData", {Variant::Int32(kBandwidth), Variant::Int32(kLastDay)});
  ASSERT_EQ(day.size(), kMaxPerformanceSamples);
  for (std::size_t at = 0; at + 1 < day.size(); ++at) {
    const uint64_t i = kMaxPerformanceSamples - 1 - at;
    ASSERT_EQ(day[at].time, start - i * kPerformanceSampleIntervalSeconds) << at;
    ASSERT_EQ(day[at].read, i * 4096) << at;
    ASSERT_EQ(day[at].write, i) << at;
    ASSERT_EQ(day[at].iops, 0u) << at;
  }
  EXPECT_EQ(day.back().time, start) << "the node's own round at start";
  const std::vector<Figures> load = Query("QueryServerPerformanceData", {Variant::Int32(kCpuAndRam), Variant::Int32(kLastDay)});
  ASSERT_EQ(load.size(), kMaxPerformanceSamples);
  EXPECT_EQ(load[0].cpu, static_cast<LONG>((kMaxPerformanceSamples - 1) % 101));
  EXPECT_EQ(load[0].ram, static_cast<LONG>((kMaxPerformanceSamples - 1 + 7) % 101));
  const std::vector<Figures> hour = Query("QueryServerPerformanceData", {Variant::Int32(kIops), Variant::Int32(kLastHour)});
  const uint64_t hourIntervals = 3600 / kPerformanceSampleIntervalSeconds;
  ASSERT_EQ(hour.size(), hourIntervals + 1) << "the hour before now, both ends included";
  EXPECT_EQ(hour[0].time, start - 3600);
  EXPECT_EQ(hour[0].iops, hourIntervals % 997);
  EXPECT_EQ(hour[0].read, 0u);
}

TEST_F(PerformanceNodeTest, AServerParameterIsSetAndReadBackAlsoAfterARestart) {
  StartNode();
  LateBoundCaller server(server_.get());
  struct Case {
    std::string name;
    Variant value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"ScriptOption", Variant::Text("first value"), "first value"},
      {"Empty", Variant::Text(""), ""},
      {"NullIsEmpty", Variant(), ""},
      {"Unicode", Variant::Text("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xC3\xA9 \xE2\x82\xAC"},
      {"Long", Variant::Text(std::string(20000, 'v')), std::string(20000, 'v')},
  };
  for (const Case& c : cases) {
    Variant value = c.value;
    if (value->vt == VT_EMPTY) {
      value->vt = VT_BSTR;
      value->bstrVal = nullptr;
    }
    ASSERT_EQ(server.Method("SetServerParameter", {Variant::Text(c.name), value}), S_OK)
        << c.name << ": " << server.failure().description;
  }
  auto read = [&](const std::string& name) {
    Variant value;
    EXPECT_EQ(server.Method("GetServerParameter", {Variant::Text(name)}, &value), S_OK)
        << name << ": " << server.failure().description;
    return value->vt == VT_BSTR ? com::ToUtf8(value->bstrVal) : "<not a text>";
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.name), c.expected) << c.name;
  EXPECT_EQ(read("NeverSet"), "");

  ExpectFailure(server, server.Method("SetServerParameter", {Variant::Text(""), Variant::Text("x")}), kError,
                "Error: \nParameter name is empty");
  ExpectFailure(server, server.Method("GetServerParameter", {Variant::Text("")}, nullptr), kError,
                "Error: \nParameter name is empty");
  for (const char* hostile : {"with\"quote", "line\nbreak"}) {
    EXPECT_EQ(server.Method("SetServerParameter", {Variant::Text("Hostile"), Variant::Text(hostile)}), DISP_E_EXCEPTION);
    EXPECT_EQ(server.failure().scode, kBadParameters) << hostile;
    EXPECT_EQ(server.Method("GetServerParameter", {Variant::Text(hostile)}, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(server.failure().scode, kBadParameters) << hostile;
  }
  EXPECT_EQ(read("Hostile"), "");

  server_.Reset();
  root_.Reset();
  CoFreeUnusedLibraries();
  node_.reset();
  StartNode();
  LateBoundCaller again(server_.get());
  Variant value;
  ASSERT_EQ(again.Method("GetServerParameter", {Variant::Text("ScriptOption")}, &value), S_OK);
  EXPECT_EQ(com::ToUtf8(value->bstrVal), "first value");
}

}  // namespace
}  // namespace lumivanex::testing
