// What a mirrored LUN of two nodes tells an initiator of itself: INQUIRY and MODE SENSE(6) cut
// at the initiator's ALLOCATION LENGTH (an initiator may offer a longer transfer than it
// allocates, and an answer cut short still says its whole length, with the target port
// designators and the Control Extension page that the whole answer carries); its limits pages,
// MODE SENSE(10) and the operation codes it reports.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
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

class AllocationLengthTest : public ::testing::Test {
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

// The INQUIRY for `page` (-1: standard data) with `allocation` in the CDB and `transfer` bytes
// offered: its data when GOOD, and whether it was.
struct Answer {
  bool good = false;
  std::vector<uint8_t> data;
};

Answer DataIn(iscsi_context* client, std::vector<uint8_t> cdb, uint32_t transfer) {
  const ScsiTask task = RunToEnd(client, ScsiTask(scsi_create_task(static_cast<int>(cdb.size()), cdb.data(),
                                                                   SCSI_XFER_READ, static_cast<int>(transfer))));
  Answer answer;
  if (storage_service::testing::EndedGood(task)) {
    answer.good = true;
    answer.data.assign(task->datain.data, task->datain.data + task->datain.size);
  }
  return answer;
}

Answer Inquiry(iscsi_context* client, int page, uint32_t allocation, uint32_t transfer) {
  return DataIn(client,
                {0x12, static_cast<uint8_t>(page >= 0 ? 1 : 0), static_cast<uint8_t>(page >= 0 ? page : 0),
                 static_cast<uint8_t>(allocation >> 8), static_cast<uint8_t>(allocation), 0},
                transfer);
}

// MODE SENSE(6) of `page` and `subpage`, with DBD when `no_descriptors`.
Answer ModeSense(iscsi_context* client, uint8_t page, uint8_t subpage, bool no_descriptors,
                 uint32_t allocation, uint32_t transfer) {
  return DataIn(client,
                {0x1A, static_cast<uint8_t>(no_descriptors ? 0x08 : 0), page, subpage,
                 static_cast<uint8_t>(allocation), 0},
                transfer);
}

// The pages of a mode parameter list from `first` (after its header and block descriptors),
// each whole as it stands in it; of a MODE SENSE(6) answer without `first`.
std::vector<std::vector<uint8_t>> PagesOf(const std::vector<uint8_t>& answer, size_t first = 0) {
  std::vector<std::vector<uint8_t>> pages;
  if (answer.size() < 4) return pages;
  for (size_t at = first != 0 ? first : 4u + answer[3]; at + 2 <= answer.size();) {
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

// Every allocation from 4 to 300, offered exactly and with 100 bytes more, gets the first bytes
// of the whole answer (with its page length) and never more than it allocated, through either
// node.
TEST_F(AllocationLengthTest, EveryAllocationGetsThePrefixOfTheWholeAnswer) {
  const int pages[] = {-1, 0x00, 0x80, 0x83, 0xB1, 0xB2};
  for (size_t n = 1; n <= 2; ++n) {
    IscsiContext client =
        ServingSession(mirror_, n, "iqn.2026-12.local.lumivane:inquiry-" + std::to_string(n));
    ASSERT_TRUE(client) << NodeLogs(mirror_);
    for (const int page : pages) {
      SCOPED_TRACE("node " + std::to_string(n) + ", page " + std::to_string(page));
      const Answer whole = Inquiry(client.get(), page, 1024, 1024);
      ASSERT_TRUE(whole.good);
      ASSERT_GE(whole.data.size(), 4u);
      // Where the device's own page ends and the filter's target port designators begin.
      size_t own_end = whole.data.size();
      if (page == 0x83) {
        std::vector<uint8_t> types;
        for (size_t at = 4; at + 4 <= whole.data.size(); at += 4 + whole.data[at + 3]) {
          const uint8_t type = whole.data[at + 1] & 0x0F;
          if (type >= 4 && type <= 6 && own_end == whole.data.size()) own_end = at;
          types.push_back(type);
        }
        for (const uint8_t type : {4, 5, 6}) {
          EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << int{type};
        }
      }
      for (uint32_t allocation = 4; allocation <= 300; ++allocation) {
        for (const uint32_t transfer : {allocation, allocation + 100}) {
          SCOPED_TRACE(std::to_string(allocation) + " allocated of " + std::to_string(transfer));
          const Answer cut = Inquiry(client.get(), page, allocation, transfer);
          ASSERT_TRUE(cut.good);
          ASSERT_LE(cut.data.size(), allocation);
          // The device's page cut at the allocation (at a whole field or designator, or after
          // its header) is the start of the whole page. Once the device's page fits, a page
          // without the designators that did not fit is whole too.
          const bool prefix = cut.data.size() >= 4 && cut.data.size() <= whole.data.size() &&
                              std::equal(cut.data.begin(), cut.data.end(), whole.data.begin());
          const bool whole_own_page = allocation >= own_end && cut.data.size() >= own_end &&
                                      cut.data.size() == 4u + cut.data[3] &&
                                      std::equal(cut.data.begin() + 4, cut.data.end(),
                                                 whole.data.begin() + 4);
          ASSERT_TRUE(prefix || whole_own_page);
        }
      }
    }
  }
}

// MODE SENSE(6) answers cut at every allocation that holds the header and the block descriptors
// keep the whole answer's header (its MODE DATA LENGTH among it) and carry only whole pages of
// it; the Control Extension page asked for by its subpage is that page, not the Control page.
TEST_F(AllocationLengthTest, ModeSenseAnswersCutAtTheAllocationKeepTheWholeHeader) {
  IscsiContext client = ServingSession(mirror_, 1, "iqn.2026-12.local.lumivane:mode-sense");
  ASSERT_TRUE(client) << NodeLogs(mirror_);
  const struct {
    uint8_t page, subpage;
    bool no_descriptors;
  } asked[] = {{0x3F, 0, false}, {0x3F, 0, true}, {0x3F, 0xFF, false}, {0x0A, 1, false},
               {0x0A, 1, true}};
  for (const auto& a : asked) {
    SCOPED_TRACE("page " + std::to_string(a.page) + "/" + std::to_string(a.subpage) +
                 (a.no_descriptors ? ", DBD" : ""));
    const Answer whole = ModeSense(client.get(), a.page, a.subpage, a.no_descriptors, 255, 255);
    ASSERT_TRUE(whole.good);
    ASSERT_GE(whole.data.size(), 4u);
    ASSERT_EQ(whole.data.size(), whole.data[0] + 1u);
    const auto whole_pages = PagesOf(whole.data);
    const std::vector<uint8_t> extension_start = {0x4A, 0x01, 0x00, 0x1C};
    bool extension = false;
    for (const auto& page : whole_pages) {
      ASSERT_GE(page.size(), 2u);
      if (std::equal(extension_start.begin(), extension_start.end(), page.begin())) {
        extension = page[4] == 0x80;
      }
      if (a.page == 0x0A) {
        EXPECT_EQ(page[0] & 0x3F, 0x0A);
      }
    }
    EXPECT_TRUE(extension);
    if (a.page == 0x0A) {
      EXPECT_EQ(whole_pages.size(), 1u);
    }
    for (uint32_t allocation = 4u + whole.data[3]; allocation <= 255; ++allocation) {
      for (const uint32_t transfer : {allocation, allocation + 100}) {
        SCOPED_TRACE(std::to_string(allocation) + " allocated of " + std::to_string(transfer));
        const Answer cut = ModeSense(client.get(), a.page, a.subpage, a.no_descriptors, allocation,
                                     transfer);
        ASSERT_TRUE(cut.good);
        ASSERT_LE(cut.data.size(), allocation);
        ASSERT_GE(cut.data.size(), 4u + whole.data[3]);
        ASSERT_TRUE(std::equal(whole.data.begin(), whole.data.begin() + 4 + whole.data[3],
                               cut.data.begin()));
        for (const auto& page : PagesOf(cut.data)) {
          EXPECT_NE(std::find(whole_pages.begin(), whole_pages.end(), page), whole_pages.end());
        }
      }
    }
  }
}

// The vital product data list names the block limits and logical block provisioning pages (an
// initiator sends UNMAP only to a device that shows them), each listed page answers as itself,
// MODE SENSE(10) carries the pages MODE SENSE(6) does, and REPORT SUPPORTED OPERATION CODES names
// both, through either node.
TEST_F(AllocationLengthTest, ItsLimitsPagesAndBothModeSensesAreServedThroughEitherNode) {
  // The data of a GOOD answer; nothing for any other.
  const auto bytes = [](iscsi_context* client, std::vector<uint8_t> cdb, uint32_t transfer) {
    Answer answer = DataIn(client, std::move(cdb), transfer);
    return answer.good ? answer.data : std::vector<uint8_t>{};
  };
  const auto vital_product_page = [&](iscsi_context* client, uint8_t page) {
    return bytes(client, {0x12, 0x01, page, 0x01, 0x00, 0x00}, 256);
  };
  for (size_t n = 1; n <= 2; ++n) {
    SCOPED_TRACE("node " + std::to_string(n));
    IscsiContext client = ServingSession(mirror_, n, "iqn.2026-12.local.lumivane:pages-" + std::to_string(n));
    ASSERT_TRUE(client) << NodeLogs(mirror_);

    const std::vector<uint8_t> supported = vital_product_page(client.get(), 0x00);
    ASSERT_GE(supported.size(), 4u);
    ASSERT_EQ(supported.size(), 4u + supported[3]);
    const std::vector<uint8_t> listed(supported.begin() + 4, supported.end());
    for (const uint8_t page : {0x00, 0x80, 0x83, 0xB0, 0xB1, 0xB2}) {
      EXPECT_NE(std::find(listed.begin(), listed.end(), page), listed.end()) << int{page};
    }
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    for (const uint8_t page : listed) {
      const std::vector<uint8_t> answer = vital_product_page(client.get(), page);
      ASSERT_GE(answer.size(), 4u) << int{page};
      EXPECT_EQ(answer[1], page);
    }
    // The limits say how much one UNMAP frees, and the provisioning page that UNMAP frees.
    const std::vector<uint8_t> limits = vital_product_page(client.get(), 0xB0);
    ASSERT_EQ(limits.size(), 64u);
    EXPECT_NE(limits[20] | limits[21] | limits[22] | limits[23], 0) << "MAXIMUM UNMAP LBA COUNT";
    EXPECT_NE(limits[24] | limits[25] | limits[26] | limits[27], 0) << "MAXIMUM UNMAP BLOCK DESCRIPTOR COUNT";
    const std::vector<uint8_t> provisioning = vital_product_page(client.get(), 0xB2);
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
      const std::vector<uint8_t> six = bytes(client.get(), {0x1A, dbd, a.page, 0x00, 0xFF, 0x00}, 255);
      const std::vector<uint8_t> ten =
          bytes(client.get(), {0x5A, dbd, a.page, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00}, 1024);
      ASSERT_GE(six.size(), 4u);
      ASSERT_GE(ten.size(), 8u);
      EXPECT_EQ(ten.size(), (size_t{ten[0]} << 8 | ten[1]) + 2u);
      EXPECT_EQ(ten[3], six[2]) << "device-specific parameter";
      EXPECT_EQ(ten[4] & 0x01, 0) << "LONGLBA";
      EXPECT_EQ((size_t{ten[6]} << 8 | ten[7]), size_t{six[3]}) << "block descriptor length";
      const size_t descriptors = six[3];
      ASSERT_GE(ten.size(), 8u + descriptors);
      EXPECT_TRUE(std::equal(six.begin() + 4, six.begin() + 4 + descriptors, ten.begin() + 8));
      const auto pages_six = PagesOf(six, 4 + descriptors);
      const auto pages_ten = PagesOf(ten, 8 + descriptors);
      for (const auto& page : pages_ten) {
        EXPECT_NE(std::find(pages_six.begin(), pages_six.end(), page), pages_six.end()) << int{page[0]};
      }
      for (const auto& page : pages_six) {
        if ((page[0] & 0x40) != 0) continue;  // the filter's subpage
        EXPECT_NE(std::find(pages_ten.begin(), pages_ten.end(), page), pages_ten.end()) << int{page[0]};
      }
      // An allocation shorter than the answer cuts it and keeps its whole length in the header.
      const std::vector<uint8_t> cut =
          bytes(client.get(), {0x5A, dbd, a.page, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00}, 1024);
      ASSERT_EQ(cut.size(), std::min<size_t>(10, ten.size()));
      EXPECT_TRUE(std::equal(cut.begin(), cut.end(), ten.begin()));
    }
    // A subpage of (10) other than every subpage of every page is refused: (10) has none.
    EXPECT_TRUE(bytes(client.get(), {0x5A, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00}, 1024).empty());

    // REPORT SUPPORTED OPERATION CODES, one command at a time: SUPPORT 3 (as the standard
    // says) for both, with the CDB usage of (10) ten bytes long.
    for (const uint8_t opcode : {0x1A, 0x5A}) {
      const std::vector<uint8_t> one =
          bytes(client.get(), {0xA3, 0x0C, 0x01, opcode, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, 256);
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
