// INQUIRY and MODE SENSE(6) of a mirrored LUN of two nodes cut at the initiator's ALLOCATION
// LENGTH: an initiator may offer a longer transfer than it allocates, and an answer cut short
// still says its whole length, with the target port designators and the Control Extension page
// that the whole answer carries.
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

Answer DataIn(iscsi_context* client, uint8_t* cdb, uint32_t transfer) {
  const ScsiTask task =
      RunToEnd(client, ScsiTask(scsi_create_task(6, cdb, SCSI_XFER_READ, static_cast<int>(transfer))));
  Answer answer;
  if (storage_service::testing::EndedGood(task)) {
    answer.good = true;
    answer.data.assign(task->datain.data, task->datain.data + task->datain.size);
  }
  return answer;
}

Answer Inquiry(iscsi_context* client, int page, uint32_t allocation, uint32_t transfer) {
  uint8_t cdb[6] = {0x12, static_cast<uint8_t>(page >= 0 ? 1 : 0),
                    static_cast<uint8_t>(page >= 0 ? page : 0), static_cast<uint8_t>(allocation >> 8),
                    static_cast<uint8_t>(allocation), 0};
  return DataIn(client, cdb, transfer);
}

// MODE SENSE(6) of `page` and `subpage`, with DBD when `no_descriptors`.
Answer ModeSense(iscsi_context* client, uint8_t page, uint8_t subpage, bool no_descriptors,
                 uint32_t allocation, uint32_t transfer) {
  uint8_t cdb[6] = {0x1A, static_cast<uint8_t>(no_descriptors ? 0x08 : 0), page, subpage,
                    static_cast<uint8_t>(allocation), 0};
  return DataIn(client, cdb, transfer);
}

// The pages of a MODE SENSE(6) answer, each whole as it stands in it.
std::vector<std::vector<uint8_t>> PagesOf(const std::vector<uint8_t>& answer) {
  std::vector<std::vector<uint8_t>> pages;
  if (answer.size() < 4) return pages;
  for (size_t at = 4 + answer[3]; at + 2 <= answer.size();) {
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

}  // namespace
}  // namespace duplane::e2e
