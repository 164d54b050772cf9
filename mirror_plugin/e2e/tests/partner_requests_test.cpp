// What a partner asks of a node, between two storage nodes that each load the plug-in: node 2,
// not in step, asks node 1, which holds the data, for a full synchronisation and gets the whole
// device; a session of a name that is no partner is refused the same request; a partner has
// the node add and remove a further node, and remove names that are none of its partners; and an
// interface given to a partner with a port that is no TCP port is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/header/partner_description_record.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kAskedImageMib = 4;
constexpr uint64_t kAskedImageBytes = kAskedImageMib << 20;
constexpr char kRequestCompleted[] = "Completed";

class PartnerRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    // Node 2 asks for its synchronisation only when the test tells it to.
    ASSERT_TRUE(mirror_.Create(kAskedImageMib, &error, MirrorNodes::Resynchronization::kAsked))
        << error;
    ASSERT_TRUE(mirror_.WaitLinked(std::chrono::seconds(60), &error)) << error << Output();
  }
  std::string Output() { return "node 1:\n" + mirror_.LogTail(1) + "\nnode 2:\n" + mirror_.LogTail(2); }
  std::string Control(size_t n, const std::string& request) {
    return mirror_.Line(n, std::string("control ") + MirrorNodes::kDeviceName + " " + request);
  }
  MirrorNodes mirror_{2};
};

TEST_F(PartnerRequestsTest, ANodeAskedByItsPartnerCopiesItsDataToIt) {
  // Node 1 holds the data: restored, it serves clients and is synchronized; node 2 is not.
  ASSERT_NE(Control(1, "-RestoreCurrentNode:\"\"").find(kRequestCompleted), std::string::npos)
      << Output();
  IscsiContext client = ServingSession(mirror_, 1, "iqn.2026-12.local.client");
  ASSERT_TRUE(client) << "the restored node lets a client in" << Output();
  // Random data over the first MiB, written while node 2 is not in step (marked for it).
  std::vector<uint8_t> data = RandomBytes(1u << 20, 63);
  ASSERT_TRUE(WriteThrough(client.get(), 0, data)) << Output();

  // Node 2 asks node 1 for the full synchronisation, as its administrator's request has it.
  const std::string asked = Control(2, std::string("-Synchronize:\"\" -SynchronizationType:\"1\"") +
                                           " -SynchronizerTargetName:\"" + MirrorNodes::TargetOf(1) +
                                           "\"");
  ASSERT_NE(asked.find(kRequestCompleted), std::string::npos) << asked << Output();
  std::string error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << Output();

  // The whole device arrived: what the client reads from node 1 is node 2's image.
  std::vector<uint8_t> whole;
  for (uint64_t block = 0; block < kAskedImageBytes / 512; block += 2048) {
    const std::vector<uint8_t> part = ReadThrough(client.get(), block, 2048 * 512);
    ASSERT_EQ(part.size(), 2048u * 512) << "block " << block;
    whole.insert(whole.end(), part.begin(), part.end());
  }
  EXPECT_TRUE(std::equal(data.begin(), data.end(), whole.begin()));
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(2), 0, kAskedImageBytes) == whole)
      << "node 2's image differs" << Output();

  // A session of another name is no partner: the same request is refused.
  IscsiContext stranger = SessionTo(mirror_, 1, "iqn.2026-12.local.lumivane:stranger");
  ASSERT_TRUE(stranger);
  EXPECT_EQ(SendControl(stranger.get(), {COMMAND_HA_SYNCHRONIZATION_REQUEST, 1, 1 /* full */}, {})
                .status,
            SCSI_STATUS_CHECK_CONDITION);
}

// The partner has node 1 add a witness and remove it again: each takes effect once, and the
// same request a second time (sent again after its answer was lost) is answered as done, while
// another node under the witness's name is refused.
TEST_F(PartnerRequestsTest, APartnerHasTheNodeAddAndRemoveANode) {
  IscsiContext partner = PartnerSessionTo(mirror_, 1, 2);
  ASSERT_TRUE(partner);
  const std::string witness = "iqn.2026-12.local.lumivane:witness";
  Lv_Partner_Info description(witness.c_str());
  description.node_type = 8;
  description.priority = 3;
  PartnerDescriptionRecord record;
  ASSERT_EQ(description.Context(&record), 0u);
  const std::vector<uint8_t> added(record.bytes, record.bytes + kDescriptionRecordSizeV3);
  Lv_Partner_Info other = description;
  other.priority = 4;
  ASSERT_EQ(other.Context(&record), 0u);
  const std::vector<uint8_t> other_added(record.bytes, record.bytes + kDescriptionRecordSizeV3);
  const std::vector<uint8_t> removed(witness.begin(), witness.end() + 1);
  // Node 1 reports an addition as event 815 and a removal as event 816; a refusal reports none.
  const auto events = [&](const char* code) {
    return Occurrences(mirror_.LogTail(1, size_t{1} << 26), std::string("event ") + code + " (type");
  };
  struct Step {
    const char* what;
    uint8_t code;
    const std::vector<uint8_t>& data;
    int status;
    size_t additions, removals;  // reported so far
  };
  const Step steps[] = {
      {"removing a node that is no partner", COMMAND_HA_REMOVE_PARTNER, removed, SCSI_STATUS_GOOD, 0, 0},
      {"adding the witness", COMMAND_HA_ADD_PARTNER_REQUEST, added, SCSI_STATUS_GOOD, 1, 0},
      {"adding it again", COMMAND_HA_ADD_PARTNER_REQUEST, added, SCSI_STATUS_GOOD, 1, 0},
      {"adding its name with another priority", COMMAND_HA_ADD_PARTNER_REQUEST, other_added,
       SCSI_STATUS_CHECK_CONDITION, 1, 0},
      {"removing it", COMMAND_HA_REMOVE_PARTNER, removed, SCSI_STATUS_GOOD, 1, 1},
      {"removing it again", COMMAND_HA_REMOVE_PARTNER, removed, SCSI_STATUS_GOOD, 1, 1},
  };
  for (const Step& step : steps) {
    const uint16_t version = step.code == COMMAND_HA_REMOVE_PARTNER ? 1 : 3;
    EXPECT_EQ(SendControl(partner.get(), {step.code, version, 0}, step.data).status, step.status)
        << step.what << Output();
    EXPECT_EQ(events("815"), step.additions) << step.what;
    EXPECT_EQ(events("816"), step.removals) << step.what;
  }
  // Node 2 stays node 1's partner throughout.
  EXPECT_EQ(mirror_.DescriptionValue(1, "ha_partner_nodes_count"), "1");
  EXPECT_EQ(mirror_.DescriptionValue(1, "ha_partner_node1_target_name"), MirrorNodes::TargetOf(2));
}

// A partner's removal of names that are no partner is answered as done with one line of node
// 1's log, however many names: it is written while every other partner command waits.
TEST_F(PartnerRequestsTest, APartnersRemovalOfNamesThatAreNoPartnerWritesOneLine) {
  IscsiContext partner = PartnerSessionTo(mirror_, 1, 2);
  ASSERT_TRUE(partner);
  std::string many;
  for (int k = 0; k < 100000; ++k) many += "iqn.2026-12.local.lumivane:gone-" + std::to_string(k) + ";";
  const std::vector<uint8_t> names(many.begin(), many.end() + 1);
  const size_t before = mirror_.LogTail(1, size_t{1} << 30).size();
  EXPECT_EQ(SendControl(partner.get(), {COMMAND_HA_REMOVE_PARTNER, 1, 0}, names).status, SCSI_STATUS_GOOD)
      << Output();
  constexpr size_t kOneRequestsLines = 4096;  // bytes
  EXPECT_LT(mirror_.LogTail(1, size_t{1} << 30).size() - before, kOneRequestsLines);
  EXPECT_EQ(mirror_.DescriptionValue(1, "ha_partner_nodes_count"), "1");
}

// A port given to a partner's interfaces that is no TCP port is refused and leaves no link,
// never cut to a port of 16 bits that the link would then name (70000 would be 4464); the
// partner's own port is taken and its new heartbeat channel logs in beside the others.
TEST_F(PartnerRequestsTest, AnInterfacePortThatIsNoTcpPortIsRefused) {
  auto add = [&](const std::string& port) {
    const std::string reply =
        Control(1, std::string("-AddRemovePartnerInterface:\"\" -Action:\"add\"") +
                       " -PartnerTargetName:\"" + MirrorNodes::TargetOf(2) + "\"" +
                       " -ChannelType:\"heartbeat\" -IP:\"" +
                       test_support::StorageNodes::AddressOf(2) + "\" -Port:\"" + port +
                       "\" -Priority:\"3\"");
    return reply.find(kRequestCompleted) != std::string::npos ? std::string(kRequestCompleted) : reply;
  };
  // Node 1's channels are sessions of node 1's name at node 2.
  const std::string login = "of '" + MirrorNodes::TargetOf(1) + "' from 127.0.0.1 to '" +
                            MirrorNodes::TargetOf(2) + "' logged in";
  const auto logins = [&] { return Occurrences(mirror_.LogTail(2, size_t{1} << 26), login); };
  const size_t sessions = logins();
  ASSERT_GT(sessions, 0u) << Output();
  const std::string own = std::to_string(mirror_.nodes().node(2).iscsi_port);
  for (const std::string& port : {std::string("0"), std::string("65536"), std::string("70000"),
                                  std::string("-1"), std::string("port"), own + ":9", own + "x",
                                  " " + own, std::string("99999999999")}) {
    EXPECT_NE(add(port).find("Failed: operation cannot be completed."), std::string::npos) << port;
  }
  EXPECT_EQ(add(own), kRequestCompleted) << Output();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (logins() == sessions && std::chrono::steady_clock::now() < deadline) {
    mirror_.Description(1);
  }
  EXPECT_EQ(logins(), sessions + 1) << Output();
}

}  // namespace
}  // namespace duplane::e2e
