// A mirrored device of the storage daemon (node 1 on 127.1.0.1) whose partner is the scripted
// partner of the partner link's tests, for what a partner node does not do on purpose: refusing
// a step of an initial synchronisation, so that the node shuts itself down, and holding a step
// of a clearing while a client writes. What partners ask of a node between two nodes that each
// load the plug-in is in partner_requests_test.cpp.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control_client/command_transform.h"
#include "control_client/facade/facade_commands.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/testing/scripted_partner.h"
#include "platform/storage_service/e2e/tests/daemon_lines.h"
#include "platform/storage_service/node/testing/iscsi_client.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using storage_service::testing::RunToEnd;
using storage_service::testing::ScsiTask;

constexpr char kModule[] = "\"Du Plane\"";
constexpr char kOwnTarget[] = "iqn.2026-12.local.lumivane:mirror-n1";
constexpr uint32_t kSectionAccepted = 1;

// The scripted partner plays node 2 of the block.
std::string PartnerAddress() { return test_support::StorageNodes::AddressOf(2); }

// A session of `initiator` to `target` at `address`:`port`; null when the login fails.
IscsiContext LogIn(const std::string& address, uint16_t port, const std::string& target,
                   const std::string& initiator) {
  IscsiContext context(iscsi_create_context(initiator.c_str()));
  iscsi_set_targetname(context.get(), target.c_str());
  iscsi_set_session_type(context.get(), ISCSI_SESSION_NORMAL);
  iscsi_set_noautoreconnect(context.get(), 1);
  const std::string portal = address + ":" + std::to_string(port);
  if (iscsi_full_connect_sync(context.get(), portal.c_str(), 0) != 0) return nullptr;
  return context;
}

// The status of a command of `cdb` that sends `data` (none when empty); -1 without an answer.
int Status(iscsi_context* context, std::vector<uint8_t> cdb, std::vector<uint8_t> data = {}) {
  ScsiTask task(scsi_create_task(static_cast<int>(cdb.size()), cdb.data(),
                                 data.empty() ? SCSI_XFER_NONE : SCSI_XFER_WRITE,
                                 static_cast<int>(data.size())));
  if (!task) return -1;
  iscsi_data out{data.size(), data.data()};
  task = RunToEnd(context, std::move(task), data.empty() ? nullptr : &out);
  return task ? task->status : -1;
}

// A READ(16) of 512 bytes at `lba`: its task, null without an answer.
ScsiTask ReadBlock(iscsi_context* context, uint64_t lba) {
  return RunToEnd(context, [&](iscsi_command_cb done, void* end) {
    return iscsi_read16_task(context, 0, lba, 512, 512, 0, 0, 0, 0, 0, done, end);
  });
}

// A READ of the first block: -1 without an answer, else the SCSI status with the sense key and
// additional sense code of a CHECK CONDITION.
struct ReadOutcome {
  int status = -1;
  int key = 0;
  int asc = 0;
};
ReadOutcome ReadFirstBlock(iscsi_context* context) {
  ReadOutcome outcome;
  const ScsiTask read = ReadBlock(context, 0);
  if (!read) return outcome;
  outcome.status = read->status;
  if (read->status == SCSI_STATUS_CHECK_CONDITION) {
    outcome.key = read->sense.key;
    outcome.asc = read->sense.ascq >> 8;
  }
  return outcome;
}

// Waits without sleeping until `condition` holds or `limit` has passed.
template <typename Condition>
bool Within(std::chrono::seconds limit, Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

class DaemonSynchronizationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    std::string error;
    ASSERT_TRUE(nodes_.StartAll(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(storage_service::e2e::LogInToNode(nodes_.node(1), &host_));
    partner_.lun().AnswerLinkProbes();
    // The partner lets the node into the sections all nodes share (the restore's).
    partner_.lun().AnswerControl(COMMAND_HA_DIST_CRIT_SECTION_CMD,
                                 testing::AnswerWords({kSectionAccepted}));
    ASSERT_TRUE(partner_.Start(&error, PartnerAddress())) << error;
  }
  void TearDown() override {
    partner_.lun().ReleaseHeld();
    LumivaneFacade::Shutdown();
    if (nodes_.node(1).process.IsStarted()) {
      EXPECT_EQ(nodes_.Stop(1), 0) << nodes_.node(1).process.output();
    }
    partner_.Stop();
  }
  CLVResponse Line(const std::string& line, const std::string& result_key = "") {
    return storage_service::e2e::SendLine(host_, line, result_key, &reply_);
  }

  // The mirrored device of node 1 whose header names the scripted partner as its synchronous
  // partner, linked to it.
  void CreateMirror() {
    ASSERT_EQ(Line(std::string("control ") + kModule +
                       " -CreateImage:\"images\\mirror.img\" -Size:\"4\"",
                   "CreateImage")
                  .GetResultValue(),
              "Completed")
        << reply_;
    const std::string own = test_support::StorageNodes::AddressOf(1);
    const std::string partner = PartnerAddress();
    const std::string port = std::to_string(partner_.port());
    const CLVResponse header = Line(
        std::string("control ") + kModule +
            " -CreateHeader:\"\" -DeviceHeaderPath:\"images\\mirror.img\""
            " -file:\"C:\\images\\mirror.img\" -size:\"4\" -name:\"mirror\""
            " -PartnerTargetName:\"#p0=" + kOwnTarget + ";#p1=" + testing::kPartnerTarget + "\""
            " -Priority:\"#p0=1;#p1=2\""
            " -PartnerIP:\"#p0=" + own + ":sync:3260:1;#p1=" + partner + ":sync:" + port +
            ":1," + partner + ":heartbeat:" + port + ":2\""
            " -AuthChapType:\"#p0=None;#p1=None\" -AuthChapLogin:\"#p0=;#p1=\""
            " -AuthChapPassword:\"#p0=;#p1=\" -AuthMChapName:\"#p0=;#p1=\""
            " -AuthMChapSecret:\"#p0=;#p1=\"",
        "CreateHeader");
    ASSERT_EQ(header.GetResultValue(), "Completed") << reply_;
    const CLVResponse added = Line(std::string("add mirror ") + kOwnTarget + " -module:" +
                                   kModule + " -file:\"images\\mirror.img\" -SerialId:\"SERSYNC\"");
    ASSERT_TRUE(added.IsOK()) << added.GetCode() << " " << added.GetDescription()
                              << nodes_.node(1).process.output();
    // Both of the device's channels log in to the partner.
    ASSERT_TRUE(Within(std::chrono::seconds(30), [&] { return partner_.lun().LiveSessions() >= 2; }))
        << nodes_.node(1).process.output();
  }

  // The restored mirror with a client's session and a session of the partner's name, both
  // reading, whose initial synchronisation of `type` fails at the partner's refusal of `code`:
  // once the partner has been told of the node's shutdown.
  void ShutDownByFailedInitialSynchronization(const char* type, uint8_t code) {
    ASSERT_NO_FATAL_FAILURE(CreateMirror());
    ASSERT_EQ(Line("control mirror -RestoreCurrentNode:\"\"", "RestoreCurrentNode").GetResultValue(),
              "Completed")
        << reply_;
    const test_support::StorageNode& node = nodes_.node(1);
    client_ = LogIn(node.address, node.iscsi_port, kOwnTarget, kClient);
    partner_session_ = LogIn(node.address, node.iscsi_port, kOwnTarget, testing::kPartnerTarget);
    ASSERT_TRUE(client_ && partner_session_);
    ASSERT_EQ(ReadFirstBlock(client_.get()).status, SCSI_STATUS_GOOD);
    // The partner's storage is ready; it refuses the step of `code`.
    partner_.lun().AnswerControl(COMMAND_HA_GET_PARTNER_NODE_INFO, testing::AnswerWords({1}, 1647));
    partner_.lun().AnswerControl(code, testing::CheckCondition(0x05, 0x24, 0));
    // The restored node has served: its clearing is asked for as the removal of its data.
    Line(std::string("control mirror -InitSynchronize:\"\" -SynchronizationType:\"") + type +
             "\" -SynchronizerTargetName:\"\" -RemoveData:\"yes\"",
         "InitSynchronize");
    ASSERT_TRUE(Within(std::chrono::seconds(60), [&] {
      return partner_.lun().ControlCount(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY) > 0;
    })) << reply_ << nodes_.node(1).process.output();
  }

  static constexpr char kClient[] = "iqn.2026-12.local.client";
  test_support::StorageNodes nodes_{1, test_support::NodeOptions{std::nullopt, {}, 30000}};
  testing::ScriptedPartner partner_;
  HostID host_;
  std::string reply_;
  IscsiContext client_{nullptr};
  IscsiContext partner_session_{nullptr};
};

// In the node's close-connections mode a shutdown that closes the clients (the as-is declaration
// that a partner cannot be told of) has the service end the client's session while the session
// of the partner's name stays, and an inactive node lets no client log in again.
TEST_F(DaemonSynchronizationTest, AShutdownClosesTheClientsSessionButThePartners) {
  ASSERT_NO_FATAL_FAILURE(ShutDownByFailedInitialSynchronization(
      "4", COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY));
  // The service ends the session on its own thread: a read that reached it first may still be
  // answered, but the session goes within a bounded number of round trips.
  int answered = 0;
  while (answered < 1000 && ReadFirstBlock(client_.get()).status != -1) ++answered;
  EXPECT_LT(answered, 1000) << "the client's session was closed";
  EXPECT_EQ(ReadFirstBlock(partner_session_.get()).status, SCSI_STATUS_GOOD)
      << "the partner's session stays";
  const test_support::StorageNode& node = nodes_.node(1);
  EXPECT_FALSE(LogIn(node.address, node.iscsi_port, kOwnTarget, kClient))
      << "the inactive node turns the client's new login away";
}

// A shutdown that keeps the clients (the clearing that a partner refuses) leaves the client
// connected, its commands answered as an inactive node answers them.
TEST_F(DaemonSynchronizationTest, AShutdownKeepingTheClientsAnswersThemAsAnInactiveNode) {
  ASSERT_NO_FATAL_FAILURE(ShutDownByFailedInitialSynchronization("3", COMMAND_HA_CLEAR));
  const ReadOutcome read = ReadFirstBlock(client_.get());
  EXPECT_EQ(read.status, SCSI_STATUS_CHECK_CONDITION);
  EXPECT_EQ(read.key, SCSI_SENSE_COMMAND_ABORTED);
  EXPECT_EQ(read.asc, 0x04) << "logical unit not ready";
}

// A clearing asked of a node that serves a client: the client's write while the clearing runs
// is turned away as an inactive node turns it away, never taken and then zeroed by a later step;
// the restored node then serves the cleared device again to the client that stayed connected.
TEST_F(DaemonSynchronizationTest, AClientsWriteDuringAClearingIsTurnedAwayNotWipedOut) {
  ASSERT_NO_FATAL_FAILURE(CreateMirror());
  ASSERT_EQ(Line("control mirror -RestoreCurrentNode:\"\"", "RestoreCurrentNode").GetResultValue(),
            "Completed")
      << reply_;
  const test_support::StorageNode& node = nodes_.node(1);
  client_ = LogIn(node.address, node.iscsi_port, kOwnTarget, kClient);
  ASSERT_TRUE(client_);
  // The device's last block, which the clearing's last step reaches.
  constexpr uint64_t kLastBlock = 4 * 2048 - 1;
  std::vector<uint8_t> block(512, 0xA5);
  auto write_last = [&] {
    uint8_t cdb[16] = {0x8A};
    for (int i = 0; i < 8; ++i) cdb[2 + i] = static_cast<uint8_t>(kLastBlock >> (56 - 8 * i));
    cdb[13] = 1;
    return Status(client_.get(), std::vector<uint8_t>(cdb, cdb + 16), block);
  };
  ASSERT_EQ(write_last(), SCSI_STATUS_GOOD) << "the active node takes the write";

  partner_.lun().AnswerControl(COMMAND_HA_GET_PARTNER_NODE_INFO, testing::AnswerWords({1}, 1647));
  // The clearing's first step waits at the partner while the client writes.
  partner_.lun().HoldControl(COMMAND_HA_CLEAR);
  Line("control mirror -InitSynchronize:\"\" -SynchronizationType:\"3\" -SynchronizerTargetName:\"\" "
       "-RemoveData:\"yes\"",
       "InitSynchronize");
  ASSERT_TRUE(Within(std::chrono::seconds(30), [&] { return partner_.lun().Held() > 0; }))
      << reply_ << nodes_.node(1).process.output();
  EXPECT_EQ(write_last(), SCSI_STATUS_CHECK_CONDITION) << "the clearing node takes no write";
  partner_.lun().ReleaseHeld();

  // Restored at the clearing's end, the node reads the last block as the clearing left it.
  ReadOutcome read;
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] {
    read = ReadFirstBlock(client_.get());
    return read.status != SCSI_STATUS_CHECK_CONDITION;
  })) << nodes_.node(1).process.output();
  ASSERT_EQ(read.status, SCSI_STATUS_GOOD);
  EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_CLEAR), 4u);
  const ScsiTask last = ReadBlock(client_.get(), kLastBlock);
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(last->status, SCSI_STATUS_GOOD);
  EXPECT_EQ(std::vector<uint8_t>(last->datain.data, last->datain.data + last->datain.size),
            std::vector<uint8_t>(512, 0));
}

}  // namespace
}  // namespace duplane::e2e
