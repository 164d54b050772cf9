// One mirrored device over two storage nodes that each load the plug-in (127.1.0.1 and
// 127.1.0.2), made through the control protocol as the console makes it: the nodes link both
// ways, answer each other's partner commands, come in step by the initial synchronisation and
// then serve one disk through either node.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_wire.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

// A session to node `n`'s device under `initiator` (a partner's name makes it a partner's);
// null when the login fails.
IscsiContext SessionTo(MirrorNodes& mirror, size_t n, const std::string& initiator) {
  const test_support::StorageNode& node = mirror.nodes().node(n);
  IscsiContext context(iscsi_create_context(initiator.c_str()));
  iscsi_set_targetname(context.get(), MirrorNodes::TargetOf(n).c_str());
  iscsi_set_session_type(context.get(), ISCSI_SESSION_NORMAL);
  iscsi_set_noautoreconnect(context.get(), 1);
  const std::string portal = node.address + ":" + std::to_string(node.iscsi_port);
  if (iscsi_full_connect_sync(context.get(), portal.c_str(), 0) != 0) return nullptr;
  return context;
}

// What a partner control command came back with.
struct ControlOutcome {
  int status = -1;  // -1: no answer
  uint8_t sense_key = 0, asc = 0;
  std::vector<uint8_t> data;
};

// Sends the partner control command `control` with `out` as its data, or asking for `in` bytes.
ControlOutcome SendControl(iscsi_context* context, const PartnerControlCdb& control,
                           const std::vector<uint8_t>& out, uint32_t in = 0) {
  uint8_t cdb[16];
  EncodePartnerControlCdb(control, cdb);
  const int direction = !out.empty() ? SCSI_XFER_WRITE : in != 0 ? SCSI_XFER_READ : SCSI_XFER_NONE;
  scsi_task* task = scsi_create_task(16, cdb, direction,
                                     static_cast<int>(!out.empty() ? out.size() : in));
  ControlOutcome outcome;
  if (task == nullptr) return outcome;
  iscsi_data data{out.size(), const_cast<uint8_t*>(out.data())};
  if (iscsi_scsi_command_sync(context, 0, task, out.empty() ? nullptr : &data) != nullptr) {
    outcome.status = task->status;
    outcome.sense_key = static_cast<uint8_t>(task->sense.key);
    outcome.asc = static_cast<uint8_t>(task->sense.ascq >> 8);
    outcome.data.assign(task->datain.data, task->datain.data + task->datain.size);
  }
  scsi_free_scsi_task(task);
  return outcome;
}

uint32_t Word(const std::vector<uint8_t>& data, size_t offset) {
  if (data.size() < offset + 4) return 0xFFFFFFFF;
  return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
         static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
}

class TwoNodeMirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(16, &error)) << error;
  }
  std::string Output() { return "node 1:\n" + mirror_.LogTail(1) + "\nnode 2:\n" + mirror_.LogTail(2); }
  MirrorNodes mirror_{2};
};

TEST_F(TwoNodeMirrorTest, TheNodesLinkBothWays) {
  std::string error;
  EXPECT_TRUE(mirror_.WaitLinked(std::chrono::seconds(60), &error)) << error << Output();
}

// Each kind of initial synchronisation puts node 1 in step with node 2 in its partner list as
// synchronized, and from then on a client's writes through node 1 reach node 2's image byte for
// byte: the clearing zeros node 2's image first, the as-is declaration leaves it as it was.
class InitialSynchronisationTest : public TwoNodeMirrorTest,
                                   public ::testing::WithParamInterface<uint32_t> {};

TEST_P(InitialSynchronisationTest, PutsNodeOneInStepAndItsWritesReachNodeTwosImage) {
  const uint32_t type = GetParam();
  // Node 2's image starts with bytes of its own, which only the clearing replaces.
  const std::vector<uint8_t> own(4096, 0xAB);
  {
    std::fstream image(mirror_.ImagePath(2), std::ios::binary | std::ios::in | std::ios::out);
    image.write(reinterpret_cast<const char*>(own.data()), static_cast<std::streamsize>(own.size()));
    ASSERT_TRUE(image.flush());
  }
  std::string error;
  ASSERT_TRUE(mirror_.StartSynchronization(type, &error)) << error;
  ASSERT_TRUE(mirror_.WaitNodeInStep(1, std::chrono::seconds(120), &error)) << error << Output();
  IscsiContext client = SessionTo(mirror_, 1, "iqn.2026-12.local.client");
  ASSERT_TRUE(client) << "node 1 serves clients once in step";
  std::vector<uint8_t> data(256 * 1024);
  std::mt19937 random(type);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  const uint64_t first_block = 2048;
  scsi_task* written = iscsi_write16_sync(client.get(), 0, first_block, data.data(),
                                          static_cast<uint32_t>(data.size()), 512, 0, 0, 0, 0, 0);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->status, SCSI_STATUS_GOOD);
  scsi_free_scsi_task(written);
  // The write completed on both nodes before it completed for the client.
  std::ifstream image(mirror_.ImagePath(2), std::ios::binary);
  std::vector<uint8_t> stored(data.size());
  image.seekg(static_cast<std::streamoff>(first_block * 512));
  image.read(reinterpret_cast<char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
  EXPECT_TRUE(stored == data) << Output();
  // What lies before it is what the synchronisation left: zeros after the clearing, node 2's
  // own bytes after the as-is declaration.
  std::vector<uint8_t> before(own.size());
  image.seekg(0);
  image.read(reinterpret_cast<char*>(before.data()), static_cast<std::streamsize>(before.size()));
  EXPECT_TRUE(type == MirrorNodes::kClear ? before == std::vector<uint8_t>(own.size(), 0)
                                          : before == own);
}

INSTANTIATE_TEST_SUITE_P(Kinds, InitialSynchronisationTest,
                         ::testing::Values(MirrorNodes::kClear, MirrorNodes::kAsIs),
                         [](const ::testing::TestParamInfo<uint32_t>& kind) {
                           return kind.param == MirrorNodes::kClear ? "Clear" : "AsIs";
                         });

}  // namespace
}  // namespace duplane::e2e
