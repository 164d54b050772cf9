// The performance queries against a control peer of the test's own: the checks that send
// nothing, the line each query sends, and hostile replies (sizes that disagree, negative and
// huge counts, a refusal, a peer that goes away in the middle of a reply).
#include <string>
#include <vector>

#include "automation/core/server/tests/script_checks.h"
#include "platform/os/clock.h"
#include "platform/os/time.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace lumivanex::testing {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;
using PeerReply = storage_service::control::ControlReply;

constexpr char kTarget[] = "iqn.2026-12.local.lumivane:perf";
constexpr int64_t kNow = 1300271906;
constexpr char kQuery[] = "queryperfdata -target:server -begin:";

PeerReply Samples(long long type, long long records, long long payloadSize, std::string payload) {
  PeerReply reply;
  reply.xmlBody = "<response><CounterType>" + std::to_string(type) + "</CounterType><RecordsCount>" +
                  std::to_string(records) + "</RecordsCount><PayloadSize>" + std::to_string(payloadSize) +
                  "</PayloadSize></response>";
  reply.payload = std::move(payload);
  return reply;
}

// `count` I/O records of time i, i operations, i*1000 read and i*2000 written.
std::string IoRecords(int count) {
  std::string bytes;
  auto put = [&](uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  for (int i = 1; i <= count; ++i) {
    put(static_cast<uint64_t>(i), 8);
    put(static_cast<uint64_t>(i), 4);
    put(static_cast<uint64_t>(i) * 1000, 8);
    put(static_cast<uint64_t>(i) * 2000, 8);
  }
  return bytes;
}

class PerformancePeerTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    peer_.Reply(Match::kExact, "list -what:\"targets\" -mode:0", PeerReply().Field("TargetName", kTarget));
    peer_.Reply(Match::kExact, "list -what:\"devices\"", PeerReply().Field("DeviceName", "disk1").Field("DeviceType", "Image file"));
    server_ = Server("127.0.0.1", peer_.control_port(), peer_.password());
    caller_ = std::make_unique<LateBoundCaller>(server_.get());
    ASSERT_EQ(caller_->Method("Connect", {}), S_OK) << caller_->failure().description;
  }
  void TearDown() override {
    caller_.reset();
    server_.Reset();
    ScriptTest::TearDown();
  }
  // QueryServerPerformanceData(type, interval): S_OK and the record count, or the failure.
  HRESULT QueryServer(LONG type, LONG interval, LONG* count) {
    Variant records;
    const HRESULT hr = caller_->Method("QueryServerPerformanceData", {Variant::Int32(type), Variant::Int32(interval)}, &records);
    *count = hr == S_OK ? Property(records->pdispVal, "Count")->lVal : -1;
    return hr;
  }
  std::string Line(int64_t span, const char* type) const {
    return std::string(kQuery) + std::to_string(kNow - span) + " -end:" + std::to_string(kNow) + " -type:" + type;
  }

  os::ManualClock clock_{os::ManualClock::kDefaultStartMilliseconds, os::FromUnixSeconds(kNow)};
  os::ScopedClockOverride useClock_{clock_};
  ScriptedControlPeer peer_;
  com::Ptr<IDispatch> server_;
  std::unique_ptr<LateBoundCaller> caller_;
};

TEST_F(PerformancePeerTest, TargetAndDeviceChecksSendNothing) {
  struct Case {
    const char* member;
    LONG type;
    const char* name;
    const char* detail;
  };
  const Case cases[] = {
      {"QueryTargetPerformanceData", 0, kTarget, "Target doesn't support this type of performance counters."},
      {"QueryTargetPerformanceData", 1, "iqn.2026-12.local.lumivane:other", "Specified target not found."},
      {"QueryTargetPerformanceData", 0, "iqn.2026-12.local.lumivane:other", "Specified target not found."},
      {"QueryTargetPerformanceData", 2, "", "Target name is empty."},
      {"QueryTargetPerformanceData", 1, "IQN.2026-12.LOCAL.LUMIVANE:PERF", "Specified target not found."},
      {"QueryDevicePerformanceData", 0, "disk1", "Device doesn't support this type of performance counters."},
      {"QueryDevicePerformanceData", 1, "disk2", "Specified device not found."},
      {"QueryDevicePerformanceData", 2, "", "Device name is empty"},
  };
  for (const Case& c : cases) {
    Variant records;
    ExpectFailure(*caller_,
                  caller_->Method(c.member, {Variant::Int32(c.type), Variant::Text(c.name), Variant::Int32(0)}, &records),
                  kError, std::string("Error: \n").append(c.detail));
  }
  EXPECT_EQ(peer_.CountLines("queryperfdata"), 0u);

  // Cached sources are asked for by their names, the counter groups as "cpu" or "iops".
  peer_.Reply(Match::kPrefix, "queryperfdata", Samples(0, 0, 0, ""));
  Variant records;
  ASSERT_EQ(caller_->Method("QueryTargetPerformanceData", {Variant::Int32(1), Variant::Text(kTarget), Variant::Int32(0)}, &records), S_OK);
  ASSERT_EQ(caller_->Method("QueryDevicePerformanceData", {Variant::Int32(2), Variant::Text("disk1"), Variant::Int32(5)}, &records), S_OK);
  LONG count = 0;
  ASSERT_EQ(QueryServer(0, 0, &count), S_OK);
  EXPECT_EQ(count, 0);
  std::vector<std::string> sent;
  for (const std::string& line : peer_.Lines()) {
    if (line.rfind("queryperfdata", 0) == 0) sent.push_back(line);
  }
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "queryperfdata -target:" + std::string(kTarget) + " -begin:" + std::to_string(kNow - 3600) +
                          " -end:" + std::to_string(kNow) + " -type:iops",
                      "queryperfdata -target:disk1 -begin:" + std::to_string(kNow - 86400) + " -end:" +
                          std::to_string(kNow) + " -type:iops",
                      Line(3600, "cpu")}));

  // Not logged in: the code's text alone, whatever failed before.
  ASSERT_EQ(caller_->Method("Disconnect", {}), S_OK);
  EXPECT_EQ(QueryServer(1, 0, &count), DISP_E_EXCEPTION);
  EXPECT_EQ(caller_->failure().scode, kNotConnected);
  EXPECT_EQ(caller_->failure().description.find("Specified"), std::string::npos);
  EXPECT_EQ(caller_->Method("GetServerParameter", {Variant::Text("x")}, &records), DISP_E_EXCEPTION);
  EXPECT_EQ(caller_->failure().scode, kNotConnected);
}

TEST_F(PerformancePeerTest, HostileRepliesAreRefusedAndTheConnectionStaysInStep) {
  struct Case {
    const char* what;
    PeerReply reply;
    HRESULT result;  // S_OK: the records are read
    LONG count;
  };
  const std::string twenty = IoRecords(20);
  const Case cases[] = {
      {"twenty records in one piece", Samples(0, 20, 560, twenty), S_OK, 20},
      {"no records", Samples(0, 0, 0, ""), S_OK, 0},
      {"no header the reader knows", [] { PeerReply r; r.xmlBody = "<response/>"; return r; }(), S_OK, 0},
      {"a counter type without records", Samples(5, 2, 9, std::string(9, 'x')), S_OK, 0},
      {"a negative count", Samples(0, -1, 28, IoRecords(1)), DISP_E_EXCEPTION, 0},
      {"a negative size", Samples(0, 1, -28, ""), DISP_E_EXCEPTION, 0},
      {"a size that is not the count's", Samples(0, 20, 559, twenty.substr(0, 559)), DISP_E_EXCEPTION, 0},
      {"a day's payload, refused", Samples(0, 1, 86400LL * 28, std::string(86400 * 28, '\x01')), DISP_E_EXCEPTION, 0},
      {"a count past 32 bits", Samples(0, 4294967297LL, 28, IoRecords(1)), DISP_E_EXCEPTION, 0},
      {"a refusal", PeerReply::Failure(106, "bad times"), DISP_E_EXCEPTION, 0},
  };
  for (const Case& c : cases) {
    peer_.Reply(Match::kPrefix, kQuery, c.reply);
    LONG count = -1;
    EXPECT_EQ(QueryServer(1, 0, &count), c.result) << c.what << ": " << caller_->failure().description;
    if (c.result == S_OK) {
      EXPECT_EQ(count, c.count) << c.what;
    } else {
      EXPECT_EQ(caller_->failure().scode, kError) << c.what;
    }
    // The next command gets its own reply.
    peer_.Reply(Match::kExact, "get Probe", PeerReply().Field("Name", "Probe").Field("Value", "in step"));
    Variant value;
    ASSERT_EQ(caller_->Method("GetServerParameter", {Variant::Text("Probe")}, &value), S_OK)
        << c.what << ": " << caller_->failure().description;
    EXPECT_EQ(com::ToUtf8(value->bstrVal), "in step") << c.what;
  }
  peer_.Reply(Match::kPrefix, kQuery, Samples(0, -1, 28, IoRecords(1)));
  LONG count = -1;
  ExpectFailure(*caller_, QueryServer(1, 0, &count), kError,
                "Error: \nThe performance reply is refused: it announces -1 records of counter type 0 in 28 bytes.");
  peer_.Reply(Match::kPrefix, kQuery, PeerReply::Failure(106, "bad times"));
  EXPECT_EQ(QueryServer(1, 0, &count), DISP_E_EXCEPTION);
  EXPECT_EQ(caller_->failure().description.rfind("Error: \n106 ", 0), 0u) << caller_->failure().description;

  // The records read: bandwidth queries clear the operations, operation queries the bandwidths.
  peer_.Reply(Match::kPrefix, kQuery, Samples(0, 20, 560, twenty));
  Variant records;
  ASSERT_EQ(caller_->Method("QueryServerPerformanceData", {Variant::Int32(2), Variant::Int32(0)}, &records), S_OK);
  Variant last;
  ASSERT_EQ(LateBoundCaller(records->pdispVal).Method("Item", {Variant::Int32(19)}, &last), S_OK);
  EXPECT_EQ(Property(last->pdispVal, "TotalIOPs")->ullVal, 20u);
  EXPECT_EQ(Property(last->pdispVal, "TotalBandwidth")->ullVal, 0u);
  EXPECT_EQ(Property(last->pdispVal, "TimeStamp")->ullVal, 20u);
}

TEST_F(PerformancePeerTest, ExtremeFiguresAreShownAsTheyCame) {
  std::string record;
  auto put = [&](uint64_t value, int size) {
    for (int i = 0; i < size; ++i) record.push_back(static_cast<char>(value >> (8 * i)));
  };
  put(UINT64_MAX, 8);           // a time stamp of -1
  put(0xFFFFFFFFu, 4);          // -1 operations
  put(uint64_t{1} << 63, 8);
  put(uint64_t{1} << 63, 8);
  peer_.Reply(Match::kPrefix, kQuery, Samples(0, 1, 28, record));
  Variant records;
  ASSERT_EQ(caller_->Method("QueryServerPerformanceData", {Variant::Int32(1), Variant::Int32(0)}, &records), S_OK);
  Variant sample;
  ASSERT_EQ(LateBoundCaller(records->pdispVal).Method("Item", {Variant::Int32(0)}, &sample), S_OK);
  EXPECT_EQ(Property(sample->pdispVal, "TotalBandwidth")->ullVal, 0u) << "2^63 + 2^63 wraps";
  EXPECT_EQ(Property(sample->pdispVal, "ReadBandwidth")->ullVal, uint64_t{1} << 63);
  EXPECT_EQ(Property(sample->pdispVal, "TimeStamp")->ullVal, UINT64_MAX);
  EXPECT_EQ(Property(sample->pdispVal, "TotalIOPs")->ullVal, 0u) << "cleared by the bandwidth query";
  ASSERT_EQ(caller_->Method("QueryServerPerformanceData", {Variant::Int32(2), Variant::Int32(0)}, &records), S_OK);
  ASSERT_EQ(LateBoundCaller(records->pdispVal).Method("Item", {Variant::Int32(0)}, &sample), S_OK);
  EXPECT_EQ(Property(sample->pdispVal, "TotalIOPs")->ullVal, UINT64_MAX) << "-1 widened with its sign";
}

TEST_F(PerformancePeerTest, ARefusedPayloadBeyondADayEndsTheConnectionInsteadOfBeingRead) {
  for (const PeerReply& reply : {Samples(0, 86401, 86401LL * 28, std::string(86401 * 28, '\x01')),
                                 Samples(0, 1, 4000000000LL, "")}) {
    peer_.Reply(Match::kPrefix, kQuery, reply);
    LONG count = -1;
    ExpectFailure(*caller_, QueryServer(1, 0, &count), kError, "Error: \nConnection lost");
    EXPECT_EQ(Property(server_.get(), "Connected")->boolVal, VARIANT_FALSE);
    ASSERT_EQ(caller_->Method("Connect", {}), S_OK) << caller_->failure().description;
  }
}

TEST_F(PerformancePeerTest, AHeaderLargerThanTheReplyBufferIsRefused) {
  PeerReply oversized = Samples(0, 1, 28, IoRecords(1));
  oversized.xmlBody.insert(oversized.xmlBody.size() - std::string("</response>").size(),
                           "<pad>" + std::string(1 << 20, 'p') + "</pad>");
  peer_.Reply(Match::kPrefix, kQuery, oversized);
  LONG count = -1;
  const HRESULT hr = QueryServer(1, 0, &count);
  EXPECT_EQ(hr, DISP_E_EXCEPTION) << count;
  EXPECT_EQ(caller_->failure().description, "Error: \nConnection lost");
  // The rest of the header is never taken for a reply: the connection is gone, and a new one
  // is in step.
  EXPECT_EQ(Property(server_.get(), "Connected")->boolVal, VARIANT_FALSE);
  ASSERT_EQ(caller_->Method("Connect", {}), S_OK) << caller_->failure().description;
  peer_.Reply(Match::kExact, "get Probe", PeerReply().Field("Name", "Probe").Field("Value", "in step"));
  Variant value;
  ASSERT_EQ(caller_->Method("GetServerParameter", {Variant::Text("Probe")}, &value), S_OK);
  EXPECT_EQ(com::ToUtf8(value->bstrVal), "in step");
}

TEST_F(PerformancePeerTest, APeerThatGoesAwayMidReplyIsALostConnection) {
  // The reply announces 20 records; the peer closes the connection at the query instead, or
  // (the second time) stops altogether while the query waits.
  peer_.CloseAt(Match::kPrefix, kQuery, 1);
  LONG count = -1;
  ExpectFailure(*caller_, QueryServer(1, 0, &count), kError, "Error: \nConnection lost");
  const Variant connected = Property(server_.get(), "Connected");
  EXPECT_EQ(connected->boolVal, VARIANT_FALSE);
}

TEST_F(PerformancePeerTest, AServiceKilledBetweenQueriesIsALostConnectionUntilItIsBack) {
  com::Ptr<IDispatch> service = ConnectedServiceServer();
  LateBoundCaller caller(service.get());
  Variant records;
  // The test's clock says 2011: the service has no samples that old, and says so with none.
  ASSERT_EQ(caller.Method("QueryServerPerformanceData", {Variant::Int32(0), Variant::Int32(1)}, &records), S_OK)
      << caller.failure().description;
  EXPECT_EQ(Property(records->pdispVal, "Count")->lVal, 0);
  StopService();
  ExpectFailure(caller, caller.Method("QueryServerPerformanceData", {Variant::Int32(1), Variant::Int32(0)}, &records),
                kError, "Error: \nConnection lost");
  ExpectFailure(caller, caller.Method("SetServerParameter", {Variant::Text("p"), Variant::Text("v")}), kError,
                "Error: \nConnection lost");
  StartService();
  service = ConnectedServiceServer();
  LateBoundCaller back(service.get());
  ASSERT_EQ(back.Method("QueryServerPerformanceData", {Variant::Int32(2), Variant::Int32(0)}, &records), S_OK)
      << back.failure().description;
}

}  // namespace
}  // namespace lumivanex::testing
