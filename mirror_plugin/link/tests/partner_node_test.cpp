// The partner node against a scripted partner over real iSCSI (the user-mode initiator library,
// on the injectable clock): what arrives for each sender by partner version, the version gate,
// the failure patterns, the growing snapshot list, hostile replies and the wait for a partner's
// task; and the node itself: its bitmap, its synchronisation status and events, its event
// queue's rules, its reference count and its times.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/header/partner_description_record.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/link/link_credentials.h"
#include "mirror_plugin/link/link_pacing.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_node_owner.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "mirror_plugin/runtime/tests/scoped_refusal_limits.h"
#include "mirror_plugin/runtime/tick_span.h"
#include "platform/iscsi/testing/tcp_relay.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/net.h"
#include "platform/os/sync.h"

namespace duplane {
namespace {

using testing::AnswerWords;
using testing::CheckCondition;
using testing::Good;
using testing::ScriptedAnswer;

constexpr char kOwnTarget[] = "iqn.2026-12.local.lumivane:own";

// The device's side: its events and the notifications its partner nodes pass on.
class RecordingDevice final : public HAPartnerNodeOwner {
 public:
  std::string TargetName() const override { return kOwnTarget; }
  int ReportEventA(uint16_t code, const std::vector<std::string>& texts) override {
    std::lock_guard<std::mutex> hold(lock_);
    events_.push_back({code, texts});
    return 0;
  }
  void AddEventToQueue(const HANotification& notification) override {
    std::lock_guard<std::mutex> hold(lock_);
    notifications_.push_back(notification);
  }
  uint64_t GetUniqueAsyncTaskID() override { return (uint64_t{1} << 32) | ++tasks_; }
  HA_Traffic_Balancer* TrafficBalancer() override { return nullptr; }
  uint32_t ScsiCommandTimeoutSeconds() const override { return 15; }
  void PartnerShutDown(CHAPartnerNode*) override {}
  bool ServesClients() const override { return serving; }
  void BeginCountOut() override { count_outs.push_back({watched ? watched->GetSyncStatus() : 0, 0}); }
  void EndCountOut(uint64_t lapses_at_ms) override { count_outs.back().second = lapses_at_ms; }
  // No synchronisation runs from this owner.
  uint32_t node_type() const override { return 1; }
  uint32_t CreateSynchronousSnapshot(uint8_t, const std::string&, const std::string&, uint32_t,
                                     uint32_t, uint32_t, uint32_t*, uint32_t, uint32_t, uint32_t,
                                     uint32_t) override {
    return os::kErrorNotSupported;
  }
  void SendRetransmissionClientTrafficOnOffForPartnerToPartners(uint8_t, bool) override {}
  uint32_t EnableTracking(bool, bool) override { return 0; }

  std::vector<std::pair<uint16_t, std::vector<std::string>>> Events() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
  }
  std::atomic<bool> serving{true};
  // Each count-out: the status of the `watched` partner as it began, and the lapse of its word
  // that ended it. The test thread's alone.
  std::vector<std::pair<uint32_t, uint64_t>> count_outs;
  const CHAPartnerNode* watched = nullptr;
  std::vector<HANotification> Notifications() {
    std::lock_guard<std::mutex> hold(lock_);
    return notifications_;
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<uint16_t, std::vector<std::string>>> events_;
  std::vector<HANotification> notifications_;
  uint32_t tasks_ = 0;
};

ChannelAddress PortalAt(uint16_t port) {
  ChannelAddress portal;
  std::strcpy(portal.partner_address, "127.0.0.1");
  portal.partner_port = port;
  return portal;
}

// A node with no portals at all: nothing it sends arrives anywhere.
CHAPartnerNode* Unreachable(RecordingDevice* device, uint32_t type = 1, uint32_t sector = 512) {
  Lv_Partner_Info description("iqn.2026-12.local.lumivane:alone");
  description.node_type = type;
  return CHAPartnerNode::Create(device, 1, sector, 2048, 1, 15, kTransportInitiatorLibrary,
                                &description);
}

class PartnerNodeTest : public ScriptedPartnerTest {
 protected:
  void SetUp() override {
    StartPartner();
    partner_.lun().AnswerControl(COMMAND_HA_IS_DEVICE_READY, Good());
    partner_.lun().AnswerControl(COMMAND_HA_CHECK_BACKWARD_CONNECTION, AnswerWords({1}));
    partner_.lun().AnswerControl(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, AnswerWords({135, 0, 0}));
  }
  void TearDown() override {
    if (node_ != nullptr) node_->dereference();
  }
  // A node with one synchronisation channel to the partner, once the channel is valid and the
  // refreshes of the first connection are over.
  void Connect() {
    Lv_Partner_Info description(testing::kPartnerTarget);
    description.priority = 2;
    description.sync_channels = {PortalAt(partner_.port())};
    node_ = CHAPartnerNode::Create(&device_, 7, 512, 2048, 1, 15, kTransportInitiatorLibrary,
                                   &description);
    ASSERT_NE(node_, nullptr);
    ASSERT_TRUE(Eventually([&] {
      return node_->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) && node_->GetSyncStatusIsActual() &&
             partner_.lun().ControlCount(COMMAND_HA_GET_PARTNER_NODE_INFO) > 0 &&
             device_.Notifications().size() >= 3;
    }));
  }
  // The last partner control command of `code` that arrived.
  testing::ArrivedCommand Last(uint8_t code) {
    const std::vector<testing::ArrivedCommand> arrived = partner_.lun().Arrived();
    for (auto it = arrived.rbegin(); it != arrived.rend(); ++it) {
      if (it->cdb.size() > 1 && it->cdb[0] == SCSIOP_LV_HA_CONTROL_COMMAND && it->cdb[1] == code) {
        return *it;
      }
    }
    return {};
  }
  os::ManualClock clock_;
  os::ScopedClockOverride use_{clock_};
  RecordingDevice device_;
  CHAPartnerNode* node_ = nullptr;
  // The service log caught for a row, installed until the node is gone.
  testing::FixtureLogger log_;
};

TEST_F(PartnerNodeTest, EachSenderCarriesTheVersionAndLengthItsPartnerTakes) {
  Connect();
  Lv_Partner_Info mirror("iqn.2026-12.local.lumivane:third");
  mirror.priority = 3;
  PartnerSnapshotRequest snapshot;
  snapshot.name = "s";
  const LockedBlockGuid guid{1, 2, 3, {}};
  struct Row {
    uint32_t partner_version;
    uint8_t code;
    std::function<uint32_t()> send;
    uint16_t version;
    uint32_t length;
  };
  PingReply ping;
  NodeInformation info;
  SyncStatusRecord status;
  uint32_t task_status = 0, task_error = 0;
  const Row rows[] = {
      {88, COMMAND_HA_HB_PING, [&] { return node_->SendHeartbeatPingCommand(1, 0, &ping); }, 1, 4},
      {89, COMMAND_HA_HB_PING, [&] { return node_->SendHeartbeatPingCommand(1, 0, &ping); }, 2, 24},
      {97, COMMAND_HA_HB_PING, [&] { return node_->SendHeartbeatPingCommand(1, 0, &ping); }, 2, 24},
      {98, COMMAND_HA_HB_PING, [&] { return node_->SendHeartbeatPingCommand(1, 0, &ping); }, 2, 24},
      {90, COMMAND_HA_HB_PING, [&] { return node_->SendHeartbeatPingCommand(1, 0, &ping); }, 3, 28},
      {135, COMMAND_HA_HB_PING, [&] { return node_->SendHeartbeatPingCommand(1, 0, &ping); }, 3, 28},
      {130, COMMAND_HA_GET_PARTNER_NODE_INFO, [&] { return node_->SendGetPartnerNodeInfoCommand(&info); }, 3, 1581},
      {135, COMMAND_HA_GET_PARTNER_NODE_INFO, [&] { return node_->SendGetPartnerNodeInfoCommand(&info); }, 6, 1647},
      {100, COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
       [&] { return node_->SendSynchronizationStatusAndProgressRequestCommand(&status); }, 1, 12},
      {101, COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
       [&] { return node_->SendSynchronizationStatusAndProgressRequestCommand(&status); }, 2, 20},
      {89, COMMAND_HA_ADD_PARTNER_REQUEST, [&] { return node_->SendAddPartner(&mirror); }, 1, 1956},
      {129, COMMAND_HA_ADD_PARTNER_REQUEST, [&] { return node_->SendAddPartner(&mirror); }, 2, 2233},
      {130, COMMAND_HA_ADD_PARTNER_REQUEST, [&] { return node_->SendAddPartner(&mirror); }, 3, 2493},
      {134, COMMAND_HA_CREATE_SNAPSHOT,
       [&] { return node_->SendCreateSnapshotCommand(snapshot, true, nullptr); }, 2, 565},
      {135, COMMAND_HA_CREATE_SNAPSHOT,
       [&] { return node_->SendCreateSnapshotCommand(snapshot, true, nullptr); }, 3, 569},
      {129, COMMAND_HA_GET_ASYNC_TASK_STATUS,
       [&] { return node_->SendGetAsyncTaskStatusCommand(5, &task_status, &task_error); }, 1, 8},
      {130, COMMAND_HA_GET_ASYNC_TASK_STATUS,
       [&] { return node_->SendGetAsyncTaskStatusCommand(5, &task_status, &task_error); }, 2, 17},
      {97, COMMAND_HA_DIST_CAW_CONTROL, [&] { return node_->SendCAWControlCommand(1, guid, 8, 1); }, 1, 24},
      {133, COMMAND_HA_DIST_CAW_CONTROL, [&] { return node_->SendCAWControlCommand(1, guid, 8, 1); }, 2, 32},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.partner_version) + " code " +
                 ::testing::PrintToString(int(row.code)));
    node_->SetPartnerNodeVersion(row.partner_version);
    ASSERT_EQ(row.send(), 0u);
    const testing::ArrivedCommand arrived = Last(row.code);
    ASSERT_EQ(arrived.cdb.size(), 16u);
    EXPECT_EQ(LittleEndian(arrived.cdb.data() + 2, 2), row.version);
    EXPECT_EQ(arrived.expected_length, row.length);
  }
  // The compare-and-write block of a version 1 partner is named by one number.
  node_->SetPartnerNodeVersion(97);
  ASSERT_EQ(node_->SendCAWControlCommand(1, guid, 8, 1), 0u);
  EXPECT_EQ(LittleEndian(Last(COMMAND_HA_DIST_CAW_CONTROL).data.data() + 4, 8), 4295098371ull);
  // A ping's parameter: the retransmission bitmap and the responder's priority.
  node_->SetPartnerNodeVersion(135);
  ASSERT_EQ(node_->SendHeartbeatPingCommand(5, 0x21, &ping), 0u);
  EXPECT_EQ(LittleEndian(Last(COMMAND_HA_HB_PING).cdb.data() + 6, 8), 0x0000000500000021ull);
}

TEST_F(PartnerNodeTest, AnUnknownVersionIsAskedForAndGatedSendersSendNothing) {
  Connect();
  partner_.lun().AnswerControl(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, AnswerWords({0, 0, 0}));
  node_->SetPartnerNodeVersion(0);
  const size_t asked = partner_.lun().ControlCount(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST);
  PingReply ping;
  EXPECT_EQ(node_->SendHeartbeatPingCommand(1, 0, &ping), 1630u);
  EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST), asked + 1);
  EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_HB_PING), 0u);
  // Without a gate the command goes out all the same.
  EXPECT_EQ(node_->Reserve(100), 0u);
  EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_RESERVE_DISK_CAPACITY), 1u);

  node_->SetPartnerNodeVersion(88);
  NodeInformation info;
  const size_t before = partner_.lun().ControlCount(COMMAND_HA_GET_PARTNER_NODE_INFO);
  EXPECT_EQ(node_->SendGetPartnerNodeInfoCommand(&info), 1630u);
  EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_GET_PARTNER_NODE_INFO), before);
  uint32_t available = 0;
  EXPECT_EQ(node_->SendCheckSyncTypeAvailableCommand(2, &available), 0u);
  EXPECT_EQ(available, 1u);
  EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_CHECK_SYNC_TYPE_AVAILABLE), 0u);
  node_->SetPartnerNodeVersion(133);
  ReplicationStats stats;
  EXPECT_EQ(node_->SendGetReplicationStats(&stats), 1606u);

  // A heartbeat-only node cannot be added on a partner of version 97: nothing is sent.
  node_->SetPartnerNodeVersion(97);
  Lv_Partner_Info heartbeat("iqn.2026-12.local.lumivane:witness");
  heartbeat.node_type = kHeartbeatNode;
  EXPECT_EQ(node_->SendAddPartner(&heartbeat), 1606u);
  node_->SetPartnerNodeVersion(128);
  heartbeat.node_type = kSynchMirror;
  heartbeat.tasks = "<tasks/>";
  EXPECT_EQ(node_->SendAddPartner(&heartbeat), 1606u);
  heartbeat.tasks.clear();
  heartbeat.sync_channels.assign(17, PortalAt(3260));
  EXPECT_EQ(node_->SendAddPartner(&heartbeat), 87u);
  EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_ADD_PARTNER_REQUEST), 0u);
}

// A caller that sends while the partner cannot tell its version (a console asking for the
// device's description, a wait in a loop) asks the partner for it only after pauses that double
// up to the longest, and its refusals write a line when the outcome changes, with the count of
// those left out; an answer ends the pause. Before, every command asked and wrote its lines.
TEST_F(PartnerNodeTest, AnUnknownVersionIsAskedAgainAfterDoublingPausesAndItsRefusalsCounted) {
  Connect();
  LinkPacing pacing = CurrentLinkPacing();
  // The pauses are short beside the link's probe and command time-outs, which run on the same
  // clock: all the row moves it stays below one probe interval, so a probe in flight while the
  // clock moves (the link's thread is late under load) is never timed out, the link stays valid
  // and the partner's version is not forgotten behind the row's back.
  constexpr uint32_t kLongestPauseMs = 80;
  pacing.version_retry_ms = 10;
  pacing.version_retry_max_ms = kLongestPauseMs;
  const ScopedLinkPacing paced(pacing);
  testing::CaptureLogger& logger = log_.Install();
  const auto refusal_lines = [&] {
    size_t count = 0;
    for (const std::string& line : logger.lines()) {
      count += line.find("is not supported or invalid. Nothing will be sent!") != std::string::npos;
    }
    return count;
  };
  partner_.lun().AnswerControl(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, AnswerWords({0, 0, 0}));
  node_->SetPartnerNodeVersion(0);
  const size_t asked = partner_.lun().ControlCount(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST);
  // 600 ms of a command every millisecond: asked at 0, 10, 30, 70, 150, 230, ... 550 ms.
  NodeInformation info;
  constexpr int kCommands = 600;
  static_assert(kCommands + kLongestPauseMs < kProbeMilliseconds);
  for (int i = 0; i < kCommands; ++i) {
    ASSERT_EQ(node_->SendGetPartnerNodeInfoCommand(&info), 1630u);
    clock_.Advance(1);
  }
  EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST) - asked, 10u);
  EXPECT_EQ(refusal_lines(), 1u);

  // The partner answers again: the next ask, at the end of the longest pause, lets the command go.
  partner_.lun().AnswerControl(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, AnswerWords({135, 0, 0}));
  clock_.Advance(kLongestPauseMs);
  EXPECT_EQ(node_->SendGetPartnerNodeInfoCommand(&info), 0u);
  EXPECT_EQ(node_->GetPartnerNodeVersion(), 135u);
  // Its version lost again (all links gone), the first command asks at once, and its refusal's
  // line counts those left out before. A link that comes up asks at once, pause or not.
  partner_.lun().AnswerControl(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, AnswerWords({0, 0, 0}));
  node_->SetPartnerNodeVersion(0);
  const size_t answered = partner_.lun().ControlCount(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST);
  EXPECT_EQ(node_->SendGetPartnerNodeInfoCommand(&info), 1630u);
  EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST), answered + 1);
  EXPECT_EQ(refusal_lines(), 2u);
  EXPECT_NE(logger.lines().back().find("(" + std::to_string(kCommands - 1) +
                                       " more commands were refused alike since the last line.)"),
            std::string::npos)
      << logger.lines().back();
  EXPECT_EQ(node_->SendGetPartnerNodeInfoCommand(&info), 1630u);
  EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST), answered + 1);
  // A link that comes up: what the device does then asks at once.
  const size_t told = device_.Notifications().size();
  node_->AddEventToQueue({HA_NN_CHANNEL_BECOME_VALID, 1, kSyncManagerId, 0, 0});
  EXPECT_TRUE(Eventually([&] { return device_.Notifications().size() == told + 1; }));
  EXPECT_EQ(node_->SendGetPartnerNodeInfoCommand(&info), 1630u);
  EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST), answered + 2);
  // The first valid link: its refresh of the partner's status, which asks for the version
  // first, goes through.
  partner_.lun().AnswerControl(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, AnswerWords({135, 0, 0}));
  node_->SetSyncStatusIsActual(false);
  node_->AddEventToQueue({HA_NN_FIRST_VALID_CONNECTION_ESTABLISHED, 1, kSyncManagerId, 0, 0});
  EXPECT_TRUE(Eventually([&] { return node_->GetSyncStatusIsActual(); }));
  EXPECT_EQ(node_->GetPartnerNodeVersion(), 135u);
}

// A caller that asks a partner refusing its commands in a loop (a console refreshing the
// device's description) sends each call's command and hears each refusal, but the log takes the
// first failure and each change of the partner's answer at once and otherwise a line an
// interval, with the count of those left out; an answer again says how many were. Before, every
// call wrote its line.
TEST_F(PartnerNodeTest, ACommandThePartnerKeepsRefusingLogsALineAnIntervalWithTheCount) {
  Connect();
  node_->SetPartnerNodeVersion(135);
  const testing::ScopedRefusalLimits limits(testing::ScopedRefusalLimits::WithLogInterval(60000));
  testing::CaptureLogger& logger = log_.Install();
  const std::string failed = "CHAPartnerNode::SendGetPartnerNodeInfoCommand: EXITing with failure, "
                             "SendCustomControlScsiCommand() failed, error code 0, scsi status = ";
  const auto lines_of = [&](const std::string& part) {
    std::vector<std::string> found;
    for (const std::string& line : logger.lines()) {
      if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  };
  const auto left_out = [](uint64_t count) {
    return "(" + std::to_string(count) +
           " more failures of its kind since its last line were left out of the log)";
  };
  NodeInformation info;
  // `calls` description requests every 10 ms, each sent to the partner, each with `expected`.
  const auto call = [&](int calls, uint32_t expected) {
    const size_t sent = partner_.lun().ControlCount(COMMAND_HA_GET_PARTNER_NODE_INFO);
    for (int i = 0; i < calls; ++i) {
      ASSERT_EQ(node_->SendGetPartnerNodeInfoCommand(&info), expected);
      clock_.Advance(10);
    }
    EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_GET_PARTNER_NODE_INFO) - sent, size_t(calls));
  };
  // Whether the last line of `lines` ends with `end` (before its line break).
  const auto ends_with = [](const std::vector<std::string>& lines, const std::string& end) {
    if (lines.empty()) return false;
    std::string last = lines.back();
    while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
    return last.size() >= end.size() && last.compare(last.size() - end.size(), end.size(), end) == 0;
  };
  const ScriptedAnswer refused = CheckCondition(0x05, 0x24, 0x00), busy{0x08, 0, 0, 0, {}, false};
  struct Step {
    const char* what;
    ScriptedAnswer answer;
    int calls;
    size_t lines_after;        // lines of this command's failures so far
    std::string last_line_end;
  };
  const Step steps[] = {
      {"refused for a simulated half minute: the first line alone", refused, 3000, 1, failed + "2!"},
      {"busy instead: a line at once with the refusals' count", busy, 3000, 2,
       failed + "8! " + left_out(2999)},
      {"busy to the interval's end: a line with the count", busy, 3001, 3,
       failed + "8! " + left_out(5999)},
      {"refused again: a line at once", refused, 1, 4, failed + "2!"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    partner_.lun().AnswerControl(COMMAND_HA_GET_PARTNER_NODE_INFO, step.answer);
    call(step.calls, 1627);
    const std::vector<std::string> lines = lines_of(failed);
    ASSERT_EQ(lines.size(), step.lines_after);
    EXPECT_TRUE(ends_with(lines, step.last_line_end)) << lines.back();
  }
  // The partner answers: at once, and the log says how many failures it left out since its last
  // line; refused once more, the failure is written at once again.
  call(499, 1627);
  partner_.lun().AnswerControl(COMMAND_HA_GET_PARTNER_NODE_INFO, Good());
  call(1, 0);
  const std::vector<std::string> answered = lines_of("SendGetPartnerNodeInfoCommand: The partner answers the command again");
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_NE(answered.back().find(left_out(499)), std::string::npos) << answered.back();
  call(100, 0);
  partner_.lun().AnswerControl(COMMAND_HA_GET_PARTNER_NODE_INFO, CheckCondition(0x05, 0x24, 0x00));
  call(1, 1627);
  EXPECT_EQ(lines_of(failed).size(), 5u);
  EXPECT_TRUE(ends_with(lines_of(failed), failed + "2!")) << lines_of(failed).back();
  EXPECT_EQ(lines_of("answers the command again").size(), 1u) << "a success after lines alone is no line";

  // A partner no channel reaches fails each call at once: its channels' line and the command's
  // are written once.
  RecordingDevice other;
  CHAPartnerNode* alone = Unreachable(&other);
  ASSERT_NE(alone, nullptr);
  alone->SetPartnerNodeVersion(135);
  const std::string no_channel = "Valid channel not found!", any_failure = failed.substr(0, failed.find("error code"));
  const size_t no_channel_before = lines_of(no_channel).size(), failures_before = lines_of(any_failure).size();
  for (int i = 0; i < 3000; ++i) {
    ASSERT_NE(alone->SendGetPartnerNodeInfoCommand(&info), 0u);
    clock_.Advance(10);
  }
  alone->dereference();
  EXPECT_EQ(lines_of(no_channel).size() - no_channel_before, 1u);
  EXPECT_EQ(lines_of(any_failure).size() - failures_before, 1u);
}

TEST_F(PartnerNodeTest, FailedSendsBecomeEachSendersCode) {
  Connect();
  node_->SetPartnerNodeVersion(135);
  struct Case {
    ScriptedAnswer answer;
    uint32_t expected;
  };
  for (const Case& c : {Case{CheckCondition(0x02, 0x04, 0x01), 21},
                        Case{CheckCondition(0x05, 0x24, 0x00), 4320}, Case{Good(), 0}}) {
    partner_.lun().AnswerControl(COMMAND_HA_SYNCHRONIZATION_REQUEST, c.answer);
    EXPECT_EQ(node_->SendSynchronizationRequestCommand(5, 9, true), c.expected);
  }
  EXPECT_EQ(LittleEndian(Last(COMMAND_HA_SYNCHRONIZATION_REQUEST).cdb.data() + 6, 8),
            0x0000000900000105ull);
  partner_.lun().AnswerControl(COMMAND_HA_KESTRIN_MOUNT, CheckCondition(0x05, 0x24, 0x00));
  EXPECT_EQ(node_->SendAsyncKestrinMountCommand(1), 1359u);  // a bad status, pattern B
  partner_.lun().AnswerControl(COMMAND_HA_DISK_RESIZE, AnswerWords({112}));
  EXPECT_EQ(node_->Resize(4096), 112u);  // the partner's own result

  // Undelivered: no channel of the kind at all.
  RecordingDevice other;
  CHAPartnerNode* alone = Unreachable(&other);
  ASSERT_NE(alone, nullptr);
  alone->SetPartnerNodeVersion(135);
  EXPECT_EQ(alone->SendSynchronizationRequestCommand(1, 0, false), 1627u);
  EXPECT_EQ(alone->SendCustomControlScsiCommand(HA_CHANNEL_TYPE_HEARTBEAT, COMMAND_HA_HB_PING, 3, 0,
                                                nullptr, nullptr, false, nullptr, nullptr),
            1168u);
  EXPECT_EQ(alone->SendCustomControlScsiCommand(3, COMMAND_HA_HB_PING, 3, 0, nullptr, nullptr,
                                                false, nullptr, nullptr),
            87u);
  EXPECT_EQ(alone->Resize(1), 1168u);  // pattern C: the transport's code
  EXPECT_EQ(alone->SendRemovePartner("iqn.x"), 1229u);
  EXPECT_EQ(alone->dereference(), 0u);
}

TEST_F(PartnerNodeTest, TheSnapshotListGrowsAtMostThreeTimesAndIsRead) {
  Connect();
  node_->SetPartnerNodeVersion(135);
  std::vector<SnapshotInformation> list;
  ScriptedAnswer two = AnswerWords({0, 2 * 833}, 8 + 2 * 833);
  two.data[8 + 12] = 'a';
  partner_.lun().Script(SCSIOP_LV_HA_CONTROL_COMMAND, {AnswerWords({122, 4000}), two});
  const size_t before = partner_.lun().Arrived().size();
  ASSERT_EQ(node_->SendGetSnapshotsListCommand(&list), 0u);
  const std::vector<testing::ArrivedCommand> arrived = partner_.lun().Arrived();
  ASSERT_EQ(arrived.size(), before + 2);
  EXPECT_EQ(arrived[before].expected_length, 8u);
  EXPECT_EQ(arrived[before + 1].expected_length, 4008u);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name[0], 'a');

  partner_.lun().Script(SCSIOP_LV_HA_CONTROL_COMMAND,
                        {AnswerWords({122, 1000}), AnswerWords({122, 2000}), AnswerWords({122, 3000})});
  EXPECT_EQ(node_->SendGetSnapshotsListCommand(&list), 13u);
  EXPECT_EQ(partner_.lun().Arrived().size(), before + 5);
  partner_.lun().Script(SCSIOP_LV_HA_CONTROL_COMMAND, {AnswerWords({122, kPartnerReplyLimit})});
  EXPECT_EQ(node_->SendGetSnapshotsListCommand(&list), 13u);
  partner_.lun().Script(SCSIOP_LV_HA_CONTROL_COMMAND, {AnswerWords({0, 0})});
  EXPECT_EQ(node_->SendGetSnapshotsListCommand(&list), 1287u);  // an empty list
  partner_.lun().Script(SCSIOP_LV_HA_CONTROL_COMMAND, {AnswerWords({50, 0})});
  EXPECT_EQ(node_->SendGetSnapshotsListCommand(&list), 50u);
}

TEST_F(PartnerNodeTest, RepliesLongerThanTheirBufferAreRefused) {
  Connect();
  node_->SetPartnerNodeVersion(135);
  uint8_t buffer[16] = {};
  uint32_t length = sizeof buffer;
  // The list claims more data than its buffer could have carried.
  partner_.lun().AnswerControl(COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST,
                               AnswerWords({0, 5000, 0x11}));
  EXPECT_EQ(node_->SendPartnerNetControlInterfacesRequestCommand(buffer, &length), 13u);
  EXPECT_EQ(length, sizeof buffer);
  partner_.lun().AnswerControl(COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST,
                               AnswerWords({0, 4, 0x44332211}));
  EXPECT_EQ(node_->SendPartnerNetControlInterfacesRequestCommand(buffer, &length), 0u);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(buffer[0], 0x11);
  // A task result that claims bytes that never came.
  ScriptedAnswer task = AnswerWords({0, 0}, 17);
  task.data[8] = 1;
  PutLittleEndian(task.data.data() + 13, 64, 4);
  partner_.lun().AnswerControl(COMMAND_HA_GET_ASYNC_TASK_STATUS, task);
  uint32_t status = 0, error = 0, value = 0, result_length = 8;
  uint8_t result[8];
  EXPECT_EQ(node_->SendGetAsyncTaskStatusCommand(
                1, TaskStatusOutputs{&status, &error, result, &result_length, &value}),
            13u);
  // The list grows by its announced size and is fetched in the partner's version.
  partner_.lun().Script(SCSIOP_LV_HA_CONTROL_COMMAND,
                        {CheckCondition(0x05, 0x24, 0), AnswerWords({122, 4}), AnswerWords({0, 4, 0x0D0C0B0A})});
  std::vector<uint8_t> data;
  uint16_t version = 0;
  ASSERT_EQ(node_->GetNetInterfacesList(&data, &version), 0u);
  EXPECT_EQ(version, 2u);
  EXPECT_EQ(data, (std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));
  // A list that keeps growing is asked for three times, then given up.
  partner_.lun().Script(SCSIOP_LV_HA_CONTROL_COMMAND,
                        {AnswerWords({122, 8}), AnswerWords({122, 16}), AnswerWords({122, 32})});
  const size_t asked =
      partner_.lun().ControlCount(COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST);
  EXPECT_EQ(node_->GetNetControlInterfacesList(&data), 13u);
  EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST),
            asked + 3);
}

TEST_F(PartnerNodeTest, RepliesWithoutTheirResultAreRefused) {
  Connect();
  node_->SetPartnerNodeVersion(135);
  // A GOOD reply that moved fewer bytes than the result it should carry: never a success.
  const auto moving = [](size_t bytes, uint32_t first_word) {
    ScriptedAnswer answer = AnswerWords({first_word}, bytes);
    answer.data.resize(bytes);
    answer.short_read = true;
    return answer;
  };
  uint32_t status = 0, error = 0;
  char login[260], password[260];
  SyncStatusRecord sync;
  struct Case {
    const char* what;
    uint8_t code;
    ScriptedAnswer answer;
    std::function<uint32_t()> send;
  };
  const Case cases[] = {
      {"task status, nothing", COMMAND_HA_GET_ASYNC_TASK_STATUS, moving(0, 0),
       [&] { return node_->SendGetAsyncTaskStatusCommand(3, &status, &error); }},
      {"task status, half its words", COMMAND_HA_GET_ASYNC_TASK_STATUS, moving(4, 0),
       [&] { return node_->SendGetAsyncTaskStatusCommand(3, &status, &error); }},
      {"finished task without its result header", COMMAND_HA_GET_ASYNC_TASK_STATUS, moving(8, 0),
       [&] { return node_->SendGetAsyncTaskStatusCommand(3, &status, &error); }},
      {"waited task, nothing", COMMAND_HA_GET_ASYNC_TASK_STATUS, moving(0, 0),
       [&] { return node_->WaitAsyncTask(3); }},
      {"reservation, nothing", COMMAND_HA_RESERVE_DISK_CAPACITY, moving(0, 0),
       [&] { return node_->Reserve(100); }},
      {"resize, three bytes", COMMAND_HA_DISK_RESIZE, moving(3, 0),
       [&] { return node_->Resize(4096); }},
      {"credentials, the result alone", COMMAND_HA_ONE_TIME_AUTH_REQUEST, moving(4, 0),
       [&] { return node_->SendOneTimeAuthRequestCommand(login, password); }},
      {"synchronisation status, its first word",
       COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST, moving(4, 1),
       [&] { return node_->SendSynchronizationStatusAndProgressRequestCommand(&sync); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    partner_.lun().AnswerControl(c.code, c.answer);
    EXPECT_EQ(c.send(), 13u);
  }
  // What the partner does send in full still counts: a version 1 status is 8 bytes.
  node_->SetPartnerNodeVersion(129);
  partner_.lun().AnswerControl(COMMAND_HA_GET_ASYNC_TASK_STATUS, moving(8, 997));
  EXPECT_EQ(node_->SendGetAsyncTaskStatusCommand(3, &status, &error), 0u);
  EXPECT_EQ(status, 997u);
  partner_.lun().AnswerControl(COMMAND_HA_DISK_RESIZE, moving(4, 112));
  EXPECT_EQ(node_->Resize(4096), 112u);
  node_->SetPartnerNodeVersion(100);
  partner_.lun().AnswerControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                               moving(12, 2));
  EXPECT_EQ(node_->SendSynchronizationStatusAndProgressRequestCommand(&sync), 0u);
  EXPECT_EQ(sync.status, 2u);
}

TEST_F(PartnerNodeTest, TheWaitForAPartnersTaskEndsAtItsLimit) {
  Connect();
  node_->SetPartnerNodeVersion(135);
  EXPECT_EQ(kDefaultAsyncTaskWaitLimitMs, 30u * 60 * 1000);
  // A task that has ended answers the first poll.
  struct Case {
    ScriptedAnswer answer;
    uint32_t expected;
  };
  for (const Case& c : {Case{AnswerWords({0, 0}), 0}, Case{AnswerWords({1627, 50}), 50}}) {
    partner_.lun().AnswerControl(COMMAND_HA_GET_ASYNC_TASK_STATUS, c.answer);
    EXPECT_EQ(node_->WaitAsyncTask(3), c.expected);
  }
  // A task still pending: the partner holds the first poll until the clock has passed the wait's
  // limit, so its pending answer must end the wait (one that polled on would never end).
  constexpr uint32_t kLimit = 5000;  // below the request's own time-outs
  node_->SetAsyncTaskWaitLimit(kLimit);
  partner_.lun().AnswerControl(COMMAND_HA_GET_ASYNC_TASK_STATUS, AnswerWords({997, 0}));
  const auto pending_past_limit = [&](const std::function<uint32_t()>& wait) {
    partner_.lun().HoldControl(COMMAND_HA_GET_ASYNC_TASK_STATUS);
    std::atomic<uint32_t> result{0xFFFFFFFF};
    std::thread waiting([&] { result = wait(); });
    EXPECT_TRUE(Eventually([&] { return partner_.lun().Held() == 1; }));
    clock_.Advance(kLimit);
    partner_.lun().ReleaseHeld();
    waiting.join();
    return result.load();
  };
  EXPECT_EQ(pending_past_limit([&] { return node_->WaitAsyncTask(3); }), 1460u);
  // The synchronous snapshot creation waits for its task the same way.
  const auto create = [&] { return node_->SendCreateSnapshotCommand({}, false, nullptr); };
  EXPECT_EQ(pending_past_limit(create), 1460u);
  EXPECT_EQ(LittleEndian(Last(COMMAND_HA_CREATE_SNAPSHOT).data.data(), 8) >> 32, 1u);
}

TEST_F(PartnerNodeTest, APartnerThatGoesAwayFailsTheSendsWithoutHanging) {
  Connect();
  node_->SetPartnerNodeVersion(135);
  partner_.Stop();
  const auto send = [&] {
    uint32_t available = 0;
    return node_->SendCheckSyncTypeAvailableCommand(1, &available);
  };
  // Undelivered while the channel still looks valid; or, once the node has seen every channel
  // go, refused: the partner's version is forgotten and cannot be asked for.
  const uint32_t first = send();
  EXPECT_TRUE(first == 1627u || first == 1630u) << first;
  // The channel, waiting since its first probe, probes again and finds the partner gone.
  clock_.Advance(kProbeMilliseconds);
  EXPECT_TRUE(Eventually([&] {
    return !node_->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) &&
           node_->GetPartnerNodeVersion() == 0;
  }));
  EXPECT_EQ(send(), 1630u);
}

TEST_F(PartnerNodeTest, TheEventQueueDecidesThenPassesNotificationsOn) {
  Connect();
  ASSERT_EQ(device_.Notifications().size(), 3u);  // 1, 5, 3 from the synchronisation manager
  for (const HANotification& n : device_.Notifications()) EXPECT_EQ(n.ulPartnerNodeId, 7u);
  EXPECT_EQ(node_->GetPartnerNodeVersion(), 135u);
  const size_t refreshes = partner_.lun().ControlCount(
      COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST);
  const auto settled = [&](size_t count) {
    return Eventually([&] { return device_.Notifications().size() == count; });
  };
  // No heartbeat manager's loss touches what the synchronisation channels keep.
  node_->AddEventToQueue({HA_NN_ALL_CHANNELS_BECOME_NOT_VALID, 0, kHeartbeatManagerId, 0, 0});
  ASSERT_TRUE(settled(4));
  EXPECT_TRUE(node_->GetSyncStatusIsActual());
  EXPECT_EQ(node_->GetPartnerNodeVersion(), 135u);
  // A first heartbeat connection, or a synchronisation one while the status is current, is
  // passed on without refreshing anything.
  node_->AddEventToQueue({HA_NN_FIRST_VALID_CONNECTION_ESTABLISHED, 4, kHeartbeatManagerId, 0, 0});
  node_->AddEventToQueue({HA_NN_FIRST_VALID_CONNECTION_ESTABLISHED, 1, kSyncManagerId, 0, 0});
  ASSERT_TRUE(settled(6));
  // Not a notification of this queue: logged and dropped.
  node_->AddEventToQueue({6, 0, kSyncManagerId, 0, 0});
  // The synchronisation manager's loss with no heartbeat channel: status and version forgotten.
  node_->AddEventToQueue({HA_NN_ALL_CHANNELS_BECOME_NOT_VALID, 0, kSyncManagerId, 0, 0});
  ASSERT_TRUE(settled(7));
  EXPECT_FALSE(node_->GetSyncStatusIsActual());
  EXPECT_EQ(node_->GetPartnerNodeVersion(), 0u);
  const std::vector<HANotification> got = device_.Notifications();
  EXPECT_EQ(got[6], (HANotification{HA_NN_ALL_CHANNELS_BECOME_NOT_VALID, 0, kSyncManagerId, 7, 0}));
  EXPECT_EQ(partner_.lun().ControlCount(
                COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST),
            refreshes);
  // A link back after that: the forgotten version is asked for again, so that client writes go
  // with their stamps once more (without, the partner writes them outside the write order).
  const size_t asked = partner_.lun().ControlCount(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST);
  node_->AddEventToQueue({HA_NN_FIRST_VALID_CONNECTION_ESTABLISHED, 4, kHeartbeatManagerId, 0, 0});
  ASSERT_TRUE(settled(8));
  EXPECT_EQ(node_->GetPartnerNodeVersion(), 135u);
  EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST), asked + 1);

  EXPECT_EQ(node_->RunWaitEventThread(), 31u);
  EXPECT_EQ(node_->StopWaitEventThread(), 0u);
  EXPECT_EQ(node_->StopWaitEventThread(), 0u);
  EXPECT_EQ(node_->RunWaitEventThread(), 0u);
}

// A partner this node gave up comes back reporting itself synchronized: while this node serves
// (it went on without the partner) the partner stays out until it is synchronized again; a
// node that went out itself takes the partner's word, for it synchronizes from that partner
// (both nodes counted each other out after a partition, and neither ever synchronized).
TEST_F(PartnerNodeTest, AGivenUpPartnerIsTakenAtItsWordOnlyByANodeThatWentOutItself) {
  partner_.lun().AnswerControl(COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                               AnswerWords({1, 100, 1, 0, 0}, 20));
  Connect();
  for (const bool serving : {true, false}) {
    SCOPED_TRACE(serving);
    device_.serving = serving;
    node_->ShutdownNode(false);
    ASSERT_EQ(node_->GetSyncStatus(), 3u);
    node_->AddEventToQueue({HA_NN_ALL_CHANNELS_BECOME_NOT_VALID, 0, kSyncManagerId, 0, 0});
    ASSERT_TRUE(Eventually([&] { return !node_->GetSyncStatusIsActual(); }));
    node_->AddEventToQueue({HA_NN_FIRST_VALID_CONNECTION_ESTABLISHED, 1, kSyncManagerId, 0, 0});
    ASSERT_TRUE(Eventually([&] { return node_->GetSyncStatusIsActual(); }));
    EXPECT_EQ(node_->GetSyncStatus(), serving ? 3u : 1u);
  }
}

// A partner added to the running mirror counts as one given up from the start: reporting itself
// in step at its first link it stays out while this node serves, whatever it held before; once
// it was seen synchronizing (a run brings it back) its word is taken again.
TEST_F(PartnerNodeTest, AnAddedPartnerIsTakenAtItsWordOnlyOnceSeenSynchronizing) {
  partner_.lun().AnswerControl(COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                               AnswerWords({1, 100, 1, 0, 0}, 20));
  Connect();
  const auto link_comes_back = [&] {
    node_->AddEventToQueue({HA_NN_ALL_CHANNELS_BECOME_NOT_VALID, 0, kSyncManagerId, 0, 0});
    ASSERT_TRUE(Eventually([&] { return !node_->GetSyncStatusIsActual(); }));
    node_->AddEventToQueue({HA_NN_FIRST_VALID_CONNECTION_ESTABLISHED, 1, kSyncManagerId, 0, 0});
    ASSERT_TRUE(Eventually([&] { return node_->GetSyncStatusIsActual(); }));
  };
  node_->SetSyncStatus(3);
  node_->CountOutUntilSynchronized();
  ASSERT_NO_FATAL_FAILURE(link_comes_back());
  EXPECT_EQ(node_->GetSyncStatus(), 3u) << "an added partner was taken in step on its own word";
  node_->SetSyncStatus(2);
  ASSERT_NO_FATAL_FAILURE(link_comes_back());
  EXPECT_EQ(node_->GetSyncStatus(), 1u);
}

// A partner falls silent once an answer is older than the loss time, and stays so for a loss
// time after the silence ends: a node continued after a freeze hears at once the answers that
// waited in its sockets, before it takes the commands that waited with them (a removal notice
// of long ago, obeyed, stopped the node for good). Before its first answer nothing counts.
TEST_F(PartnerNodeTest, APartnerStaysFallenSilentForALossTimeAfterItsSilenceEnds) {
  node_ = Unreachable(&device_);
  ASSERT_NE(node_, nullptr);
  clock_.Advance(60'000);
  EXPECT_FALSE(node_->FellSilent()) << "silent before any answer";
  node_->NotePartnerAnswered(clock_.MonotonicMilliseconds(), false);
  clock_.Advance(14'999);
  node_->NotePartnerAnswered(clock_.MonotonicMilliseconds(), false);
  EXPECT_FALSE(node_->FellSilent()) << "answers within the loss time";
  clock_.Advance(15'001);
  EXPECT_TRUE(node_->FellSilent());
  node_->NotePartnerAnswered(clock_.MonotonicMilliseconds(), false);  // the answers that waited through the freeze
  EXPECT_TRUE(node_->FellSilent()) << "the silence forgotten at the first answer after it";
  clock_.Advance(10'000);
  node_->NotePartnerAnswered(clock_.MonotonicMilliseconds(), false);
  EXPECT_TRUE(node_->FellSilent());
  clock_.Advance(5'000);
  node_->NotePartnerAnswered(clock_.MonotonicMilliseconds(), false);
  EXPECT_TRUE(node_->FellSilent());
  clock_.Advance(1);
  node_->NotePartnerAnswered(clock_.MonotonicMilliseconds(), false);
  EXPECT_FALSE(node_->FellSilent());
}

// The word counts from the question: a probe answered late keeps this node serving for a loss
// time from when it was asked, not from the answer. An answer that counts this node out renews
// nothing while this node serves, and renews as before while it serves nothing (its restore
// comes in step first).
TEST_F(PartnerNodeTest, TheWordCountsFromTheQuestionAndAnAnswerCountingThisNodeOutRenewsNothing) {
  node_ = Unreachable(&device_);
  ASSERT_NE(node_, nullptr);
  struct Case {
    const char* what;
    bool counted_out, serving;
    uint64_t answered_after_ms, word_ms;  // the answer's delay; how long the word lasts from the question
  };
  const Case cases[] = {
      {"answered at once", false, true, 0, 15'000},
      {"answered late", false, true, 3'000, 15'000},
      {"counted out while serving", true, true, 0, 15'000 - 1'000},
      {"counted out, serving nothing", true, false, 0, 15'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device_.serving = c.serving;
    node_->NoteCountedInStep(clock_.MonotonicMilliseconds());
    clock_.Advance(1'000);
    const uint64_t asked = clock_.MonotonicMilliseconds();
    clock_.Advance(c.answered_after_ms);
    node_->NotePartnerAnswered(asked, c.counted_out);
    clock_.SetMonotonicMilliseconds(asked + c.word_ms);
    EXPECT_TRUE(node_->HeardWithinLossTime());
    clock_.Advance(1);
    EXPECT_FALSE(node_->HeardWithinLossTime());
  }
}

// A partner that may hold itself in step, counted out while it may serve on, holds the owner's
// answers from before its status changes until its last word lapses: one in step, and one seen
// synchronizing by another node (its run may have ended unheard of here). One this node
// synchronises, one counted out again and one that answered that it stops hold nothing.
TEST_F(PartnerNodeTest, ACountOutOfAPartnerThatMayServeOnHoldsTheOwnerUntilItsWordLapses) {
  node_ = Unreachable(&device_);
  ASSERT_NE(node_, nullptr);
  device_.watched = node_;
  struct Case {
    const char* what;
    uint32_t status;
    bool synchronized_here, may_serve_on, held;
  };
  const Case cases[] = {
      {"in step", 1, false, true, true},
      {"seen synchronizing by another node", 2, false, true, true},
      {"synchronizing from this node", 2, true, true, false},
      {"out already", 3, false, true, false},
      {"in step, answered that it stops", 1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device_.count_outs.clear();
    node_->SetSyncStatus(c.status);
    node_->SetIsSynchronizingByCurrent(c.synchronized_here);
    node_->NoteWordGiven();
    const uint64_t given = clock_.MonotonicMilliseconds();
    clock_.Advance(500);
    node_->ShutdownNode(c.may_serve_on);
    EXPECT_EQ(node_->GetSyncStatus(), 3u);
    ASSERT_EQ(device_.count_outs.size(), c.held ? 1u : 0u);
    if (c.held) {
      EXPECT_EQ(device_.count_outs[0].first, c.status) << "held only after the status changed";
      EXPECT_EQ(device_.count_outs[0].second, given + 15'000 + 300);
    }
  }
}

// A link is fresh while its probes are answered ready, and stops being so once the partner's
// answers stop for kFreshLinkMilliseconds, whatever the link's validity says meanwhile.
TEST_F(PartnerNodeTest, ALinkIsFreshOnlyWhileItsProbesAreAnsweredReady) {
  Connect();
  EXPECT_TRUE(node_->AnsweredWithin(HA_CHANNEL_TYPE_SYNC, kFreshLinkMilliseconds));
  partner_.lun().AnswerControl(COMMAND_HA_IS_DEVICE_READY, CheckCondition(0x02, 0x04, 0));
  // Two probes after the change, so that the last one answered ready began before it.
  const size_t asked = partner_.lun().ControlCount(COMMAND_HA_IS_DEVICE_READY);
  ASSERT_TRUE(Eventually([&] {
    clock_.Advance(100);
    return partner_.lun().ControlCount(COMMAND_HA_IS_DEVICE_READY) >= asked + 2;
  }));
  clock_.Advance(kFreshLinkMilliseconds + 1);
  // And a probe refused since: a link that answers, but not ready, is not fresh either.
  const size_t refused = partner_.lun().ControlCount(COMMAND_HA_IS_DEVICE_READY);
  ASSERT_TRUE(Eventually([&] {
    clock_.Advance(100);
    return partner_.lun().ControlCount(COMMAND_HA_IS_DEVICE_READY) > refused;
  }));
  EXPECT_FALSE(node_->AnsweredWithin(HA_CHANNEL_TYPE_SYNC, kFreshLinkMilliseconds));
}

TEST_F(PartnerNodeTest, SecretsTravelButNeverReachTheLog) {
  testing::CaptureLogger& logger = log_.Install();
  Connect();
  node_->SetPartnerNodeVersion(135);
  Lv_Partner_Info added("iqn.2026-12.local.lumivane:third");
  added.priority = 3;
  added.auth_type = 1;
  std::strcpy(added.chap_login, "third-user");
  std::strcpy(added.chap_password, "third-secret-pw");
  ASSERT_EQ(node_->SendAddPartner(&added), 0u);
  const testing::ArrivedCommand sent = Last(COMMAND_HA_ADD_PARTNER_REQUEST);
  ASSERT_EQ(sent.data.size(), kDescriptionRecordSizeV3);
  EXPECT_STREQ(reinterpret_cast<const char*>(sent.data.data() + description_record::kChapPassword),
               "third-secret-pw");  // the wire needs it
  ScriptedAnswer credentials = AnswerWords({0}, kCredentialsReplySize);
  std::memcpy(credentials.data.data() + 4, "one-time-user", 13);
  std::memcpy(credentials.data.data() + 36, "one-time-secret", 15);
  partner_.lun().AnswerControl(COMMAND_HA_ONE_TIME_AUTH_REQUEST, credentials);
  char login[260], password[260];
  ASSERT_EQ(node_->SendOneTimeAuthRequestCommand(login, password), 0u);
  EXPECT_STREQ(password, "one-time-secret");
  ASSERT_FALSE(logger.lines().empty());
  for (const std::string& line : logger.lines()) {
    EXPECT_EQ(line.find("third-secret-pw"), std::string::npos) << line;
    EXPECT_EQ(line.find("one-time-secret"), std::string::npos) << line;
  }
}

// A node with channels of both kinds to the partner, beside the fixture's node with
// synchronisation channels alone, so that a heartbeat attempt can be answered (and refused) or
// find no channel at all. The second node reaches the partner through a portal of its own, as
// a node reaches each partner: the same initiator on the same portal would log in with the same
// session id and take the other node's session over.
class PartnerSenderLinesTest : public PartnerNodeTest {
 protected:
  void SetUp() override {
    PartnerNodeTest::SetUp();
    log_.Install();
  }
  void TearDown() override {
    if (both_ != nullptr) both_->dereference();
    PartnerNodeTest::TearDown();
  }
  void ConnectBoth() {
    Connect();
    portal_ = std::make_unique<initiator::testing::TcpRelay>("127.0.0.2", 0, "127.0.0.1",
                                                              partner_.port());
    ChannelAddress portal = PortalAt(portal_->port());
    std::strcpy(portal.partner_address, "127.0.0.2");
    Lv_Partner_Info description(testing::kPartnerTarget);
    description.priority = 3;
    description.sync_channels = {portal};
    description.heartbeat_channels = {portal};
    both_ = CHAPartnerNode::Create(&both_device_, 8, 512, 2048, 1, 15, kTransportInitiatorLibrary,
                                   &description);
    ASSERT_NE(both_, nullptr);
    ASSERT_TRUE(Eventually([&] {
      return both_->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) &&
             both_->IsExistValidConnection(HA_CHANNEL_TYPE_HEARTBEAT) &&
             both_->GetSyncStatusIsActual() && both_->GetPartnerNodeVersion() == 135 &&
             both_device_.Notifications().size() >= 4;
    }));
  }
  // The messages of the plug-in's own category from `from` on.
  std::vector<std::string> Lines(size_t from) {
    const std::vector<std::string> all = log_.logger().Messages();
    return {all.begin() + std::min(from, all.size()), all.end()};
  }

  std::unique_ptr<initiator::testing::TcpRelay> portal_;
  RecordingDevice both_device_;
  CHAPartnerNode* both_ = nullptr;
};

TEST_F(PartnerSenderLinesTest, EachAttemptIsLoggedByVersionAndChannel) {
  ConnectBoth();
  constexpr char kPing[] = "CHAPartnerNode::SendHeartbeatPingCommand: ";
  constexpr char kVersion[] = "CHAPartnerNode::SendPartnerNodeVersionRequestCommand: ";
  constexpr char kShutdown[] = "CHAPartnerNode::SendShutdownNotifyCommand: ";
  const std::string hb_try = std::string(kPing) + "Try to send through heartbeat channel...";
  const auto hb_failed = [&](int error, int status) {
    return std::string(kPing) + "Send through heartbeat channel was failed(error code " +
           std::to_string(error) + ", scsi status = " + std::to_string(status) + ").";
  };
  const std::string sync_try = std::string(kPing) + "Try to send through synchronization channel...";
  const auto failed = [](const char* name, const char* channel, int error, int status) {
    return std::string(name) + "EXITing with failure, SendCustomControlScsiCommand(" + channel +
           ") failed, error code " + std::to_string(error) + ", scsi status = " +
           std::to_string(status) + "!";
  };
  const auto version_sync_failed = [&](int error, int status) {
    return std::string(kVersion) + "SendCustomControlScsiCommand(HA_CHANNEL_TYPE_SYNC) failed, " +
           "error code " + std::to_string(error) + ", scsi status = " + std::to_string(status) + "!";
  };
  const std::string version_try =
      std::string(kVersion) + "Try to get partner node version through heartbeat channel.";
  const std::string resend = "Send through sync channel was failed, will try to resend";
  const auto any_failure = [](const char* name) {
    return std::string(name) + "EXITing with failure, SendCustomControlScsiCommand()";
  };
  const ScriptedAnswer refused = CheckCondition(0x05, 0x24, 0x00);  // status 2
  PingReply ping;
  uint32_t version = 0;
  struct Row {
    const char* what;
    bool heartbeat_channel;  // else the fixture's node, with synchronisation channels alone
    uint32_t partner_version;
    uint8_t scripted_code;
    std::vector<ScriptedAnswer> answers;  // one per arrival of the scripted code
    std::function<uint32_t(CHAPartnerNode*)> send;
    uint32_t expected;
    std::vector<std::string> lines;   // in this order
    std::vector<std::string> absent;  // parts of lines that must not be logged
  };
  const auto send_ping = [&](CHAPartnerNode* node) { return node->SendHeartbeatPingCommand(1, 0, &ping); };
  const auto ask_version = [&](CHAPartnerNode* node) {
    return node->SendPartnerNodeVersionRequestCommand(&version);
  };
  const auto notify_shutdown = [](CHAPartnerNode* node) { return node->SendShutdownNotifyCommand(); };
  const Row rows[] = {
      {"ping v1 answered on heartbeat", true, 88, COMMAND_HA_HB_PING, {Good()}, send_ping, 0,
       {hb_try}, {hb_failed(0, 2), sync_try}},
      {"ping v2 answered on heartbeat", true, 89, COMMAND_HA_HB_PING, {Good()}, send_ping, 0, {},
       {hb_try, "Send through heartbeat channel was failed", sync_try}},
      {"ping v3 refused on heartbeat", true, 135, COMMAND_HA_HB_PING, {refused, Good()}, send_ping, 0,
       {hb_failed(0, 2), sync_try}, {hb_try, any_failure(kPing)}},
      {"ping v1 refused on both", true, 88, COMMAND_HA_HB_PING, {refused, refused}, send_ping, 1627,
       {hb_try, hb_failed(0, 2), sync_try, any_failure(kPing)}, {}},
      {"ping v3 without a heartbeat channel", false, 135, COMMAND_HA_HB_PING, {Good()}, send_ping, 0,
       {hb_failed(1168, 0), sync_try}, {hb_try}},
      {"version answered on sync", true, 135, COMMAND_HA_PARTNER_NODE_VERSION_REQUEST,
       {AnswerWords({135, 0, 0})}, ask_version, 0, {}, {version_try, "HA_CHANNEL_TYPE"}},
      {"version refused on sync", true, 135, COMMAND_HA_PARTNER_NODE_VERSION_REQUEST,
       {refused, AnswerWords({135, 0, 0})}, ask_version, 0, {version_sync_failed(0, 2), version_try},
       {"HA_CHANNEL_TYPE_HEARTBEAT", resend}},
      {"version without a heartbeat channel", false, 135, COMMAND_HA_PARTNER_NODE_VERSION_REQUEST,
       {refused}, ask_version, 1627,
       {version_sync_failed(0, 2), version_try,
        failed(kVersion, "HA_CHANNEL_TYPE_HEARTBEAT", 1168, 0)},
       {resend}},
      {"shutdown refused on heartbeat", true, 135, COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY,
       {refused, Good()}, notify_shutdown, 0, {failed(kShutdown, "HA_CHANNEL_TYPE_HEARTBEAT", 0, 2)},
       {"HA_CHANNEL_TYPE_SYNC", any_failure(kShutdown)}},
      {"shutdown refused on both", true, 135, COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY,
       {refused, refused}, notify_shutdown, 1627,
       {failed(kShutdown, "HA_CHANNEL_TYPE_HEARTBEAT", 0, 2),
        failed(kShutdown, "HA_CHANNEL_TYPE_SYNC", 0, 2)},
       {any_failure(kShutdown)}},
      // A partner whose version is unknown is asked for it first; when it cannot say, the
      // notification is never sent.
      {"shutdown to a partner of unknown version", true, 0, COMMAND_HA_PARTNER_NODE_VERSION_REQUEST,
       {refused, refused}, notify_shutdown, 1630,
       {version_sync_failed(0, 2), version_try, failed(kVersion, "HA_CHANNEL_TYPE_HEARTBEAT", 0, 2),
        std::string(kShutdown) + "EXITing with failure, partner node version 0x0 is not supported"},
       {std::string(kShutdown) + "EXITing with failure, SendCustomControlScsiCommand"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CHAPartnerNode* node = row.heartbeat_channel ? both_ : node_;
    node->SetPartnerNodeVersion(row.partner_version);
    partner_.lun().ScriptControl(row.scripted_code, row.answers);
    const size_t arrived = partner_.lun().ControlCount(row.scripted_code);
    const size_t shutdowns = partner_.lun().ControlCount(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY);
    const size_t from = log_.logger().Messages().size();
    EXPECT_EQ(row.send(node), row.expected);
    // Every scripted answer was taken: one attempt per channel kind, no more.
    EXPECT_EQ(partner_.lun().ControlCount(row.scripted_code), arrived + row.answers.size());
    if (row.expected == 1630) {
      EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY), shutdowns);
    }
    const std::vector<std::string> lines = Lines(from);
    size_t at = 0;
    for (const std::string& expected : row.lines) {
      const auto found = std::find_if(lines.begin() + std::min(at, lines.size()), lines.end(),
                                      [&](const std::string& line) {
                                        return line.find(expected) != std::string::npos;
                                      });
      EXPECT_NE(found, lines.end()) << "missing, or out of order: " << expected;
      if (found != lines.end()) at = size_t(found - lines.begin()) + 1;
    }
    for (const std::string& part : row.absent) {
      for (const std::string& line : lines) EXPECT_EQ(line.find(part), std::string::npos) << line;
    }
  }
}

TEST_F(PartnerSenderLinesTest, ChapReachesTheHeartbeatChannelsOnlyAfterTheSyncChannels) {
  ConnectBoth();
  const auto count = [&](size_t from, const std::string& part) {
    size_t n = 0;
    for (const std::string& line : Lines(from)) n += line.find(part) != std::string::npos;
    return n;
  };
  constexpr char kTaken[] = "CISCSIDevice::SetCHAPAuthParams: Params(ChapAuthType = 1, szChapLogin = 'fresh-user'";
  CHAPAuthParams chap{};
  chap.ChapAuthType = 1;
  std::strcpy(chap.szChapLogin, "fresh-user");
  std::strcpy(chap.szChapPassword, "fresh-secret-77");
  size_t from = log_.logger().Messages().size();
  ASSERT_EQ(both_->SetCHAPAuthParamsForAllChannels(&chap), 0u);
  EXPECT_EQ(count(from, kTaken), 2u);  // the synchronisation channel and the heartbeat one
  EXPECT_EQ(count(from, "fresh-secret-77"), 0u);

  // The synchronisation channel refuses what it is given: the heartbeat channel is not asked.
  from = log_.logger().Messages().size();
  EXPECT_EQ(both_->SetCHAPAuthParamsForAllChannels(nullptr), 87u);
  EXPECT_EQ(count(from, "CHAPartnerISCSIChannel::SetCHAPAuthParams: "), 1u);

  // A node not initialised has no channels to give anything to.
  CHAPartnerNode* idle = new CHAPartnerNode;
  from = log_.logger().Messages().size();
  EXPECT_EQ(idle->SetCHAPAuthParamsForAllChannels(&chap), 575u);
  EXPECT_EQ(count(from, "CHAPartnerNode::SetCHAPAuthParamsForAllChannels: EXITing with failure(failed), "
                        "partner node is not initialized!"),
            1u);
  EXPECT_EQ(idle->dereference(), 0u);
}

TEST(LibraryLoginCancelNodeTest, ANodeWhoseLoginASilentPartnerHoldsIsRemovedAtOnce) {
  // The partner takes the connection and never answers; the clock, which no one moves, never
  // brings the login's time limit: only the channel's stop can end the login.
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  os::Socket listener, accepted;
  ASSERT_EQ(listener.Create(os::SocketKind::kStream), 0u);
  ASSERT_EQ(listener.Listen(*os::ParseIpv4("127.0.0.1"), 0, 4), 0u);
  RecordingDevice device;
  Lv_Partner_Info description(testing::kPartnerTarget);
  description.sync_channels = {PortalAt(listener.LocalPort())};
  CHAPartnerNode* node = CHAPartnerNode::Create(&device, 7, 512, 2048, 1, 15,
                                                kTransportInitiatorLibrary, &description);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(listener.Accept(&accepted), 0u);
  char request[48];
  ASSERT_GT(accepted.Receive(request, sizeof request), 0);  // the login request is out
  auto removed = std::async(std::launch::async, [&] { return node->dereference(); });
  const bool in_time = removed.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  if (!in_time) clock.Advance(120000);
  ASSERT_TRUE(in_time) << "the node waited for the login's time limit";
  EXPECT_EQ(removed.get(), 0u);
}

TEST(PartnerNodeStateTest, ReinitialisedBitmapIsEmptyAndOfTheNewSize) {
  RecordingDevice device;
  CHAPartnerNode* node = Unreachable(&device);  // 2048 sectors in blocks of 128
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->MarkSyncStorageRegion(0, 300), 0u);
  ASSERT_NE(node->MarkSyncStorageRegion(3000, 1), 0u);  // past the old size
  EXPECT_EQ(node->ReinitializeSyncStorageBitMap(4096, 256), 0u);
  ASSERT_TRUE(node->IsSyncStorageBitMapInitialized());
  uint64_t marked = 99;
  ASSERT_EQ(node->SyncBitMap().GetChangedRegionsCount(&marked), 0u);
  EXPECT_EQ(marked, 0u);
  p_SyncRegion region;
  EXPECT_EQ(node->SyncBitMap().GetNextChangedRegion(&region), 1168u);
  // The new size and block: the last block ends with the storage, nothing lies past it.
  ASSERT_EQ(node->MarkSyncStorageRegion(4095, 1), 0u);
  ASSERT_EQ(node->SyncBitMap().GetNextChangedRegion(&region), 0u);
  EXPECT_EQ(region.ullRegionStartSectorNumber, 3840u);
  EXPECT_EQ(region.ulRegionSizeInSectors, 256u);
  EXPECT_NE(node->MarkSyncStorageRegion(4096, 1), 0u);
  // A size the bitmap cannot take leaves none: only a whole-range run can follow.
  EXPECT_NE(node->ReinitializeSyncStorageBitMap(0, 256), 0u);
  EXPECT_FALSE(node->IsSyncStorageBitMapInitialized());
  EXPECT_EQ(node->dereference(), 0u);

  CHAPartnerNode* idle = new CHAPartnerNode;
  EXPECT_EQ(idle->ReinitializeSyncStorageBitMap(4096, 256), 575u);
  EXPECT_FALSE(idle->IsSyncStorageBitMapInitialized());
  EXPECT_EQ(idle->dereference(), 0u);
}

TEST(PartnerNodeStateTest, BitmapStatusFlagsAndReferences) {
  RecordingDevice device;
  struct Bitmap {
    uint32_t sector;
    uint32_t block;
  };
  for (const Bitmap& b : {Bitmap{512, 128}, Bitmap{4096, 16}}) {
    CHAPartnerNode* node = Unreachable(&device, 1, b.sector);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->SyncBitMap().MarkRegion({0, 1}, true), 0u);
    p_SyncRegion region;
    ASSERT_EQ(node->SyncBitMap().GetNextChangedRegion(&region), 0u);
    EXPECT_EQ(region.ulRegionSizeInSectors, b.block) << b.sector;
    node->dereference();
  }

  CHAPartnerNode* replica = Unreachable(&device, kAsyncReplica);
  ASSERT_NE(replica, nullptr);
  EXPECT_TRUE(replica->GetIsClientWriteRetransmissionAllowed());
  EXPECT_EQ(replica->GetSyncStatus(), 3u);
  replica->SetSyncStatus(1);
  EXPECT_EQ(replica->GetSyncStatus(), 3u);
  EXPECT_TRUE(device.Events().empty());
  replica->SetSyncStatus(2);
  replica->SetSyncStatus(2);
  EXPECT_EQ(replica->GetSyncStatus(), 2u);
  ASSERT_EQ(device.Events().size(), 1u);
  EXPECT_EQ(device.Events()[0].first, 770);
  EXPECT_EQ(device.Events()[0].second,
            (std::vector<std::string>{kOwnTarget, "iqn.2026-12.local.lumivane:alone"}));
  EXPECT_EQ(replica->Initialize("again", 0, 1, 1, 1, 512, 1, &device), 1247u);
  EXPECT_STREQ(replica->Name(), "iqn.2026-12.local.lumivane:alone");

  EXPECT_FALSE(replica->CheckIsSyncTypeAvailable(2, true));  // fast sync is not enabled
  replica->EnableFastSync();
  EXPECT_TRUE(replica->CheckIsSyncTypeAvailable(2, false));
  replica->SyncBitMap().Deinitialize();
  EXPECT_FALSE(replica->CheckIsSyncTypeAvailable(2, true));
  for (uint32_t type : {3u, 4u}) EXPECT_FALSE(replica->CheckIsSyncTypeAvailable(type, true));
  EXPECT_TRUE(replica->CheckIsSyncTypeAvailable(7, false));
  EXPECT_FALSE(replica->CheckIsSyncTypeAvailable(5, false));
  EXPECT_TRUE(replica->CheckIsSyncTypeAvailable(6, true));

  // Bits change alone.
  replica->SetSyncTaskFailedFlag(true);
  replica->SetIsSynchronizingByCurrent(true);
  replica->SetSyncTaskFailedFlag(false);
  EXPECT_TRUE(replica->GetIsSynchronizingByCurrent());
  EXPECT_TRUE(replica->IsFastSyncEnabled());

  EXPECT_EQ(replica->reference(), 2u);
  EXPECT_EQ(replica->dereference(), 1u);
  EXPECT_EQ(replica->dereference(), 0u);  // destroyed

  CHAPartnerNode* idle = new CHAPartnerNode;
  EXPECT_EQ(idle->SendShutdownNotifyCommand(), 575u);
  EXPECT_EQ(idle->SendAsyncScsiCommand(nullptr), 575u);
  EXPECT_EQ(idle->dereference(), 0u);
}

TEST(PartnerNodeStateTest, CreationRefusesAndUndoes) {
  RecordingDevice device;
  Lv_Partner_Info description("iqn.2026-12.local.lumivane:b");
  EXPECT_EQ(CHAPartnerNode::Create(nullptr, 1, 512, 8, 1, 15, 3, &description), nullptr);
  EXPECT_EQ(os::ThreadError(), 87u);
  EXPECT_EQ(CHAPartnerNode::Create(&device, 0, 512, 8, 1, 15, 3, &description), nullptr);
  EXPECT_EQ(CHAPartnerNode::Create(&device, 1, 512, 8, 0, 15, 3, &description), nullptr);
  // A channel that cannot be made ends the node, with the channel's code left behind.
  description.sync_channels = {PortalAt(3260)};
  CHAPartnerISCSIChannelManager manager;
  CHAPartnerISCSIChannel channel;
  const ConnParams connection = PartnerConnection(3260);
  const CHAPAuthParams chap = Chap(kChapNone);
  const uint32_t refused = channel.Initialize(9, 1, 0, &connection, &chap, 0, 15, 0,
                                              HA_CHANNEL_TYPE_SYNC, 1, &manager);
  ASSERT_NE(refused, 0u);
  EXPECT_EQ(CHAPartnerNode::Create(&device, 1, 512, 8, 1, 15, 9, &description), nullptr);
  EXPECT_EQ(os::ThreadError(), refused);
}

TEST(PartnerNodeStateTest, TimesAcrossTheTickWrap) {
  EXPECT_EQ(TicksBetween(0xFFFFFF00u, 0x100u), 0x1FFu);
  EXPECT_EQ(TicksBetween(1000, 4500), 3500u);
  os::ManualClock clock(0x1'0000'0100ull);
  os::ScopedClockOverride use(clock);
  RecordingDevice device;
  CHAPartnerNode* node = Unreachable(&device);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->CalcSynchronizationElapsedTimeInSec(), 0u);  // idle
  node->SetStartSyncTime(0xFFFFFF00u);
  EXPECT_EQ(node->CalcSynchronizationElapsedTimeInSec(), 0u);  // 0x1FF ms
  EXPECT_EQ(node->CalcSynchronizationEstimatedTimeInSec(), 0u);  // nothing processed yet
  clock.Advance(10'000);
  node->SetSyncUnits(300, 100);
  EXPECT_EQ(node->CalcSynchronizationElapsedTimeInSec(), 10u);
  EXPECT_EQ(node->CalcSynchronizationEstimatedTimeInSec(), 20u);
  node->SetSyncElapsedTimeInSec(77);
  EXPECT_EQ(node->GetSyncElapsedTimeInSec(), 77u);  // the partner's figure
  node->SetIsSynchronizingByCurrent(true);
  EXPECT_EQ(node->GetSyncElapsedTimeInSec(), 10u);
  node->dereference();
}

}  // namespace
}  // namespace duplane
