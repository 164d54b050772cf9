// What a mirrored LUN of two nodes tells an initiator of itself, through either node: its vital
// product data list names the block limits and logical block provisioning pages (an initiator
// sends UNMAP only to a device that shows them), each listed page answers as itself, MODE
// SENSE(10) carries the pages MODE SENSE(6) does, and REPORT SUPPORTED OPERATION CODES names
// both.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using storage_service::testing::RunToEnd;
using storage_service::testing::ScsiTask;
using test_support::MirrorNodes;

class MirroredLunPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(16, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, std::chrono::seconds(120), &error))
        << error << NodeLogs(mirror_);
  }
  MirrorNodes mirror_{2};
};

// The data of a GOOD answer; nothing for any other.
std::vector<uint8_t> DataIn(iscsi_context* client, std::vector<uint8_t> cdb, uint32_t transfer) {
  const ScsiTask task = RunToEnd(client, ScsiTask(scsi_create_task(static_cast<int>(cdb.size()), cdb.data(),
                                                                   SCSI_XFER_READ, static_cast<int>(transfer))));
  if (!storage_service::testing::EndedGood(task)) return {};
  return std::vector<uint8_t>(task->datain.data, task->datain.data + task->datain.size);
}

std::vector<uint8_t> VitalProductPage(iscsi_context* client, uint8_t page) {
  return DataIn(client, {0x12, 0x01, page, 0x01, 0x00, 0x00}, 256);
}

// The pages of a mode parameter list, after its header and block descriptors.
std::vector<std::vector<uint8_t>> ModePages(const std::vector<uint8_t>& answer, size_t first) {
  std::vector<std::vector<uint8_t>> pages;
  for (size_t at = first; at + 2 <= answer.size();) {
    const bool subpage_format = (answer[at] & 0x40) != 0;
    const size_t length =
        subpage_format ? (at + 4 <= answer.size() ? 4u + (answer[at + 2] << 8 | answer[at + 3]) : 4u)
                       : 2u + answer[at + 1];
    if (at + length > answer.size()) break;
    pages.emplace_back(answer.begin() + at, answer.begin() + at + length);
    at += length;
  }
  return pages;
}

TEST_F(MirroredLunPagesTest, ItsLimitsPagesAndBothModeSensesAreServedThroughEitherNode) {
  for (size_t n = 1; n <= 2; ++n) {
    SCOPED_TRACE("node " + std::to_string(n));
    IscsiContext client = ServingSession(mirror_, n, "iqn.2026-12.local.lumivane:pages-" + std::to_string(n));
    ASSERT_TRUE(client) << NodeLogs(mirror_);

    const std::vector<uint8_t> supported = VitalProductPage(client.get(), 0x00);
    ASSERT_GE(supported.size(), 4u);
    ASSERT_EQ(supported.size(), 4u + supported[3]);
    const std::vector<uint8_t> listed(supported.begin() + 4, supported.end());
    for (const uint8_t page : {0x00, 0x80, 0x83, 0xB0, 0xB1, 0xB2}) {
      EXPECT_NE(std::find(listed.begin(), listed.end(), page), listed.end()) << int{page};
    }
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    for (const uint8_t page : listed) {
      const std::vector<uint8_t> answer = VitalProductPage(client.get(), page);
      ASSERT_GE(answer.size(), 4u) << int{page};
      EXPECT_EQ(answer[1], page);
    }
    // The limits say how much one UNMAP frees, and the provisioning page that UNMAP frees.
    const std::vector<uint8_t> limits = VitalProductPage(client.get(), 0xB0);
    ASSERT_EQ(limits.size(), 64u);
    EXPECT_NE(limits[20] | limits[21] | limits[22] | limits[23], 0) << "MAXIMUM UNMAP LBA COUNT";
    EXPECT_NE(limits[24] | limits[25] | limits[26] | limits[27], 0) << "MAXIMUM UNMAP BLOCK DESCRIPTOR COUNT";
    const std::vector<uint8_t> provisioning = VitalProductPage(client.get(), 0xB2);
    ASSERT_GE(provisioning.size(), 8u);
    EXPECT_EQ(provisioning[5] & 0x80, 0x80) << "LBPU";

    // MODE SENSE(10): the header of eight bytes, its length in two, and every page (6) gives
    // (the ALUA filter adds its Control Extension page to the all-pages list of (6) alone).
    const struct {
      uint8_t page;
      bool no_descriptors;
    } asked[] = {{0x3F, false}, {0x3F, true}, {0x08, false}, {0x0A, true}, {0x00, false}, {0x1C, true},
                 {0x04, false}};
    for (const auto& a : asked) {
      SCOPED_TRACE("page " + std::to_string(a.page) + (a.no_descriptors ? ", DBD" : ""));
      const uint8_t dbd = a.no_descriptors ? 0x08 : 0x00;
      const std::vector<uint8_t> six = DataIn(client.get(), {0x1A, dbd, a.page, 0x00, 0xFF, 0x00}, 255);
      const std::vector<uint8_t> ten =
          DataIn(client.get(), {0x5A, dbd, a.page, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00}, 1024);
      ASSERT_GE(six.size(), 4u);
      ASSERT_GE(ten.size(), 8u);
      EXPECT_EQ(ten.size(), (size_t{ten[0]} << 8 | ten[1]) + 2u);
      EXPECT_EQ(ten[3], six[2]) << "device-specific parameter";
      EXPECT_EQ(ten[4] & 0x01, 0) << "LONGLBA";
      EXPECT_EQ((size_t{ten[6]} << 8 | ten[7]), size_t{six[3]}) << "block descriptor length";
      const size_t descriptors = six[3];
      ASSERT_GE(ten.size(), 8u + descriptors);
      EXPECT_TRUE(std::equal(six.begin() + 4, six.begin() + 4 + descriptors, ten.begin() + 8));
      const auto pages_six = ModePages(six, 4 + descriptors);
      const auto pages_ten = ModePages(ten, 8 + descriptors);
      for (const auto& page : pages_ten) {
        EXPECT_NE(std::find(pages_six.begin(), pages_six.end(), page), pages_six.end()) << int{page[0]};
      }
      for (const auto& page : pages_six) {
        if ((page[0] & 0x40) != 0) continue;  // the filter's subpage
        EXPECT_NE(std::find(pages_ten.begin(), pages_ten.end(), page), pages_ten.end()) << int{page[0]};
      }
      // An allocation shorter than the answer cuts it and keeps its whole length in the header.
      const std::vector<uint8_t> cut =
          DataIn(client.get(), {0x5A, dbd, a.page, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00}, 1024);
      ASSERT_EQ(cut.size(), std::min<size_t>(10, ten.size()));
      EXPECT_TRUE(std::equal(cut.begin(), cut.end(), ten.begin()));
    }
    // A subpage of (10) other than every subpage of every page is refused: (10) has none.
    EXPECT_TRUE(DataIn(client.get(), {0x5A, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00}, 1024).empty());

    // REPORT SUPPORTED OPERATION CODES, one command at a time: SUPPORT 3 (as the standard
    // says) for both, with the CDB usage of (10) ten bytes long.
    for (const uint8_t opcode : {0x1A, 0x5A}) {
      const std::vector<uint8_t> one =
          DataIn(client.get(), {0xA3, 0x0C, 0x01, opcode, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, 256);
      ASSERT_GE(one.size(), 4u) << int{opcode};
      EXPECT_EQ(one[1] & 0x07, 3) << int{opcode};
      EXPECT_EQ((size_t{one[2]} << 8 | one[3]), opcode == 0x5A ? 10u : 6u);
      ASSERT_GE(one.size(), 5u);
      EXPECT_EQ(one[4], opcode);
    }
  }
}

}  // namespace
}  // namespace duplane::e2e
