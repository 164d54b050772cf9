// A synchronisation run from a mirrored device of the storage daemon (node 1 on 127.1.0.1) to the
// scripted partner of the partner link's tests, which keeps what arrives in an image file: the
// device's header names the scripted partner, the device is restored as the node that holds the
// data, a client writes through the node's target, and the partner asks for its synchronisation
// as a partner node does (COMMAND_HA_SYNCHRONIZATION_REQUEST over its own session): the partner's
// image then equals what the client reads from the node, byte for byte. The same partner also
// has the node add and remove a further node, as a partner carries the administrator's request,
// and sees the node shut itself down when an initial synchronisation fails.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "control_client/command_transform.h"
#include "control_client/facade/facade_commands.h"
#include "mirror_plugin/header/partner_description_record.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/testing/md5_text.h"
#include "mirror_plugin/testing/scripted_partner.h"
#include "platform/os/crypto.h"
#include "platform/storage_service/e2e/tests/daemon_lines.h"
#include "platform/storage_service/node/testing/iscsi_client.h"

namespace duplane::e2e {
namespace {

namespace fs = std::filesystem;
using storage_service::testing::IscsiContext;

constexpr char kModule[] = "\"Du Plane\"";
constexpr char kOwnTarget[] = "iqn.2026-12.local.lumivane:mirror-n1";
constexpr char kPartnerAddress[] = "127.1.0.2";
constexpr uint32_t kSectionAccepted = 1;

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
  scsi_task* task = scsi_create_task(static_cast<int>(cdb.size()), cdb.data(),
                                     data.empty() ? SCSI_XFER_NONE : SCSI_XFER_WRITE,
                                     static_cast<int>(data.size()));
  if (task == nullptr) return -1;
  iscsi_data out{data.size(), data.data()};
  const int status =
      iscsi_scsi_command_sync(context, 0, task, data.empty() ? nullptr : &out) != nullptr
          ? task->status
          : -1;
  scsi_free_scsi_task(task);
  return status;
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
  scsi_task* read = iscsi_read16_sync(context, 0, 0, 512, 512, 0, 0, 0, 0, 0);
  if (read == nullptr) return outcome;
  outcome.status = read->status;
  if (read->status == SCSI_STATUS_CHECK_CONDITION) {
    outcome.key = read->sense.key;
    outcome.asc = read->sense.ascq >> 8;
  }
  scsi_free_scsi_task(read);
  return outcome;
}

using duplane::testing::Md5Of;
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
    ASSERT_TRUE(partner_.Start(&error, kPartnerAddress)) << error;
  }
  void TearDown() override {
    partner_.lun().ReleaseHeld();
    LumivaneFacade::Shutdown();
    if (nodes_.node(1).process.IsRunning()) {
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
    const std::string port = std::to_string(partner_.port());
    const CLVResponse header = Line(
        std::string("control ") + kModule +
            " -CreateHeader:\"\" -DeviceHeaderPath:\"images\\mirror.img\""
            " -file:\"C:\\images\\mirror.img\" -size:\"4\" -name:\"mirror\""
            " -PartnerTargetName:\"#p0=" + kOwnTarget + ";#p1=" + testing::kPartnerTarget + "\""
            " -Priority:\"#p0=1;#p1=2\""
            " -PartnerIP:\"#p0=" + own + ":sync:3260:1;#p1=" + kPartnerAddress + ":sync:" + port +
            ":1," + kPartnerAddress + ":heartbeat:" + port + ":2\""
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
    Line(std::string("control mirror -InitSynchronize:\"\" -SynchronizationType:\"") + type +
             "\" -SynchronizerTargetName:\"\"",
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

TEST_F(DaemonSynchronizationTest, APartnersRequestCopiesTheNodesDataToIt) {
  ASSERT_NO_FATAL_FAILURE(CreateMirror());
  // This node holds the data: restored, it serves clients and is synchronized.
  ASSERT_EQ(Line("control mirror -RestoreCurrentNode:\"\"", "RestoreCurrentNode").GetResultValue(),
            "Completed")
      << reply_ << nodes_.node(1).process.output();

  const test_support::StorageNode& node = nodes_.node(1);
  IscsiContext client = LogIn(node.address, node.iscsi_port, kOwnTarget, "iqn.2026-12.local.client");
  ASSERT_TRUE(client) << "the restored node lets a client in";
  scsi_task* capacity = iscsi_readcapacity16_sync(client.get(), 0);
  ASSERT_NE(capacity, nullptr);
  auto* answer = static_cast<scsi_readcapacity16*>(scsi_datain_unmarshall(capacity));
  ASSERT_NE(answer, nullptr);
  const uint64_t blocks = answer->returned_lba + 1;
  const uint32_t block_size = answer->block_length;
  scsi_free_scsi_task(capacity);
  ASSERT_EQ(block_size, 512u);
  std::string error;
  const fs::path image = fs::path(node.data_folder) / "partner-copy.img";
  ASSERT_TRUE(partner_.lun().KeepImage(image.string(), blocks * block_size, &error)) << error;

  // Random data over the first MiB, written by the client (the partner is not in step, so the
  // writes are marked for it).
  std::vector<uint8_t> data(1u << 20);
  std::mt19937 random(63);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  scsi_task* written = iscsi_write16_sync(client.get(), 0, 0, data.data(),
                                          static_cast<uint32_t>(data.size()), block_size, 0, 0, 0,
                                          0, 0);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->status, SCSI_STATUS_GOOD);
  scsi_free_scsi_task(written);

  // The partner asks for a full synchronisation over a session of its own name.
  IscsiContext partner_session =
      LogIn(node.address, node.iscsi_port, kOwnTarget, testing::kPartnerTarget);
  ASSERT_TRUE(partner_session);
  uint8_t cdb[16];
  EncodePartnerControlCdb({COMMAND_HA_SYNCHRONIZATION_REQUEST, 1, 1 /* full */}, cdb);
  EXPECT_EQ(Status(partner_session.get(), std::vector<uint8_t>(cdb, cdb + 16)), SCSI_STATUS_GOOD)
      << nodes_.node(1).process.output();

  // The whole device arrives: what the client reads from the node is the partner's image.
  std::vector<uint8_t> whole;
  for (uint64_t lba = 0; lba < blocks; lba += 2048) {
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(2048, blocks - lba));
    scsi_task* read = iscsi_read16_sync(client.get(), 0, lba, count * block_size, block_size, 0,
                                        0, 0, 0, 0);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->status, SCSI_STATUS_GOOD);
    whole.insert(whole.end(), read->datain.data, read->datain.data + read->datain.size);
    scsi_free_scsi_task(read);
  }
  ASSERT_EQ(whole.size(), blocks * block_size);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), whole.begin()));
  const std::string expected = Md5Of(whole);
  EXPECT_TRUE(Within(std::chrono::seconds(60), [&] { return partner_.lun().ImageMd5() == expected; }))
      << nodes_.node(1).process.output();
  EXPECT_GT(partner_.lun().Count(SCSIOP_LV_HA_WRITE_COMMAND), 0u);

  // A session of another name is no partner: its request is refused.
  IscsiContext stranger =
      LogIn(node.address, node.iscsi_port, kOwnTarget, "iqn.2026-12.local.lumivane:stranger");
  ASSERT_TRUE(stranger);
  EXPECT_EQ(Status(stranger.get(), std::vector<uint8_t>(cdb, cdb + 16)),
            SCSI_STATUS_CHECK_CONDITION);
}


// A port given to the partner's interfaces that is no TCP port is refused and leaves no link,
// never cut to a port of 16 bits that the link would then name (70000 would be 4464).
TEST_F(DaemonSynchronizationTest, AnInterfacePortThatIsNoTcpPortIsRefused) {
  ASSERT_NO_FATAL_FAILURE(CreateMirror());
  auto add = [&](const std::string& port) {
    return Line(std::string("control mirror -AddRemovePartnerInterface:\"\" -Action:\"add\"") +
                    " -PartnerTargetName:\"" + testing::kPartnerTarget + "\"" +
                    " -ChannelType:\"heartbeat\" -IP:\"" + kPartnerAddress + "\" -Port:\"" + port +
                    "\" -Priority:\"3\"",
                "AddRemovePartnerInterface")
        .GetResultValue();
  };
  const size_t sessions = partner_.lun().LiveSessions();
  // The partner's own port with more after it is no port either: it is not read up to the colon.
  const std::string own = std::to_string(partner_.port());
  for (const std::string& port : {std::string("0"), std::string("65536"), std::string("70000"), std::string("-1"),
                                  std::string("port"), own + ":9", own + "x", " " + own, std::string("99999999999")}) {
    EXPECT_EQ(add(port), "Failed: operation cannot be completed.") << port;
  }
  // The partner's own port is taken: its heartbeat channel logs in beside the others.
  EXPECT_EQ(add(std::to_string(partner_.port())), "Completed") << reply_;
  EXPECT_TRUE(Within(std::chrono::seconds(30),
                     [&] { return partner_.lun().LiveSessions() == sessions + 1; }))
      << partner_.lun().LiveSessions() << " sessions";
}

// The partner has the node add a witness and remove it again: each takes effect once, so that
// the same request a second time is refused.
TEST_F(DaemonSynchronizationTest, APartnerHasTheNodeAddAndRemoveANode) {
  ASSERT_NO_FATAL_FAILURE(CreateMirror());
  const test_support::StorageNode& node = nodes_.node(1);
  IscsiContext session = LogIn(node.address, node.iscsi_port, kOwnTarget, testing::kPartnerTarget);
  ASSERT_TRUE(session);
  const std::string witness = "iqn.2026-12.local.lumivane:witness";
  Lv_Partner_Info description(witness.c_str());
  description.node_type = 8;
  description.priority = 3;
  PartnerDescriptionRecord record;
  ASSERT_EQ(description.Context(&record), 0u);
  const std::vector<uint8_t> added(record.bytes, record.bytes + kDescriptionRecordSizeV3);
  const std::vector<uint8_t> removed(witness.begin(), witness.end() + 1);
  auto send = [&](uint8_t code, uint16_t version, const std::vector<uint8_t>& data) {
    uint8_t cdb[16];
    EncodePartnerControlCdb({code, version, 0}, cdb);
    return Status(session.get(), std::vector<uint8_t>(cdb, cdb + 16), data);
  };
  struct Step {
    const char* what;
    uint8_t code;
    const std::vector<uint8_t>& data;
    int status;
  };
  const Step steps[] = {
      {"removing a node that is no partner", COMMAND_HA_REMOVE_PARTNER, removed,
       SCSI_STATUS_CHECK_CONDITION},
      {"adding the witness", COMMAND_HA_ADD_PARTNER_REQUEST, added, SCSI_STATUS_GOOD},
      {"adding it again", COMMAND_HA_ADD_PARTNER_REQUEST, added, SCSI_STATUS_CHECK_CONDITION},
      {"removing it", COMMAND_HA_REMOVE_PARTNER, removed, SCSI_STATUS_GOOD},
      {"removing it again", COMMAND_HA_REMOVE_PARTNER, removed, SCSI_STATUS_CHECK_CONDITION},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(send(step.code, step.code == COMMAND_HA_REMOVE_PARTNER ? 1 : 3, step.data),
              step.status)
        << step.what << nodes_.node(1).process.output();
  }
}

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

}  // namespace
}  // namespace duplane::e2e
