// Data through the engine: immediate and unsolicited data, R2T for large writes, Data-In with
// status, header digests, many commands in flight, and the answers the target gives itself.
#include <vector>

#include "platform/storage_service/iscsi/tests/target_fixture.h"

namespace storage_service::iscsi {
namespace {

// Fills a buffer from a linear congruential generator, so a given size and seed yield the same
// bytes on every run. The arithmetic is unsigned and wraps modulo 2^32. With seed 0, x starts at
// 1, the first step makes it 1103527590, and the first byte is 0xc6.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the low bits of such a generator repeat after very few
    // steps; a short period could hide data placed at the wrong offset.
    b = uint8_t(x >> 16);
  }
  return bytes;
}

// The size must be a multiple of 512, the block size that the test passes with each command.
struct TransferCase {
  const char* description;
  iscsi_immediate_data immediate_data;
  iscsi_initial_r2t initial_r2t;
  iscsi_header_digest digest;
  uint32_t bytes;
  friend void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.description; }
};

class TransferTest : public TargetFixture, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferTest, WhatIsWrittenReadsBack) {
  const TransferCase& c = GetParam();
  EngineSettings settings;
  settings.first_burst_length = 65536;  // writes beyond it need R2Ts
  settings.max_burst_length = 262144;
  // One PDU to the target carries at most this much, so a first burst of 65536 bytes cannot travel
  // as immediate data alone.
  settings.max_recv_data_segment_length = 32768;
  StartEngine(settings);
  IscsiContext context = NewContext();
  // These choices are offered during login, so they have to be set before Connect.
  iscsi_set_immediate_data(context.get(), c.immediate_data);
  iscsi_set_initial_r2t(context.get(), c.initial_r2t);
  iscsi_set_header_digest(context.get(), c.digest);
  ASSERT_TRUE(Connect(context.get())) << iscsi_get_error(context.get());

  std::vector<uint8_t> data = Pattern(c.bytes, 7);
  ScsiTaskPtr write(iscsi_write16_sync(context.get(), 0, 8, data.data(), c.bytes, 512, 0, 0, 0,
                                       0, 0));
  ASSERT_TRUE(write) << c.description << ": " << iscsi_get_error(context.get());
  ASSERT_EQ(write->status, SCSI_STATUS_GOOD) << c.description;
  ScsiTaskPtr read(iscsi_read16_sync(context.get(), 0, 8, c.bytes, 512, 0, 0, 0, 0, 0));
  ASSERT_TRUE(read) << c.description << ": " << iscsi_get_error(context.get());
  ASSERT_EQ(read->status, SCSI_STATUS_GOOD);
  ASSERT_EQ(read->datain.size, int(c.bytes));
  // This form of std::equal takes the length from the first range alone; the fatal size check
  // above keeps it inside the received data.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), read->datain.data)) << c.description;
}

// The sizes follow from the settings in the test. 65536 just fills the first burst, while 49152
// stays below it but needs more than one Data-Out. For 1048576 + 512 bytes, 983552 remain after a
// full first burst: three bursts of 262144 and a shorter fourth.
INSTANTIATE_TEST_SUITE_P(
    Paths, TransferTest,
    ::testing::Values(
        TransferCase{"immediate data only", ISCSI_IMMEDIATE_DATA_YES, ISCSI_INITIAL_R2T_YES,
                     ISCSI_HEADER_DIGEST_NONE, 4096},
        TransferCase{"immediate and unsolicited data", ISCSI_IMMEDIATE_DATA_YES,
                     ISCSI_INITIAL_R2T_NO, ISCSI_HEADER_DIGEST_NONE, 65536},
        TransferCase{"unsolicited Data-Out only", ISCSI_IMMEDIATE_DATA_NO, ISCSI_INITIAL_R2T_NO,
                     ISCSI_HEADER_DIGEST_NONE, 49152},
        TransferCase{"R2T only", ISCSI_IMMEDIATE_DATA_NO, ISCSI_INITIAL_R2T_YES,
                     ISCSI_HEADER_DIGEST_NONE, 1048576},
        TransferCase{"first burst, then R2Ts over several bursts", ISCSI_IMMEDIATE_DATA_YES,
                     ISCSI_INITIAL_R2T_NO, ISCSI_HEADER_DIGEST_NONE, 1048576 + 512},
        TransferCase{"header digests with R2Ts", ISCSI_IMMEDIATE_DATA_YES, ISCSI_INITIAL_R2T_NO,
                     ISCSI_HEADER_DIGEST_CRC32C, 1048576}));

TEST_F(TargetFixture, ManyCommandsInFlightAllComplete) {
  StartEngine();
  IscsiContext context = NewContext();
  ASSERT_TRUE(Connect(context.get()));
  constexpr int kCommands = 96;  // more than libiscsi queues at once, less than the window
  constexpr uint32_t kBytes = 4096;
  struct Outcome {
    int done = 0;
    int failed = 0;
  } outcome;
  auto callback = [](iscsi_context*, int status, void* data, void* private_data) {
    auto* o = static_cast<Outcome*>(private_data);
    ++o->done;
    if (status != SCSI_STATUS_GOOD) ++o->failed;
    // The callback owns the finished task and must free it.
    scsi_free_scsi_task(static_cast<scsi_task*>(data));
  };
  // The write tasks point into these buffers until they complete, and the reads are compared with
  // them later. Growing the outer vector moves the inner ones, which leaves their heap storage
  // where it was.
  std::vector<std::vector<uint8_t>> blocks;
  // Each command covers 4096 / 512 = 8 blocks, so a step of 8 keeps the ranges apart and
  // completion order cannot affect the contents.
  for (int i = 0; i < kCommands; ++i) {
    blocks.push_back(Pattern(kBytes, uint8_t(i)));
    ASSERT_NE(iscsi_write10_task(context.get(), 0, i * 8, blocks.back().data(), kBytes, 512, 0,
                                 0, 0, 0, 0, callback, &outcome),
              nullptr);
  }
  // Every write must be complete before the first read is queued, or a read might see old data.
  ASSERT_TRUE(RunUntil(context.get(), [&] { return outcome.done == kCommands; }));
  EXPECT_EQ(outcome.failed, 0);

  struct Reads {
    std::vector<std::vector<uint8_t>>* expected;
    int done = 0;
    int wrong = 0;
  } reads{&blocks};
  auto check = [](iscsi_context*, int status, void* data, void* private_data) {
    auto* r = static_cast<Reads*>(private_data);
    auto* task = static_cast<scsi_task*>(data);
    // Recovers the command's index from the big-endian block address in the CDB, since replies may
    // come in any order. The two low address bytes suffice: the last command starts at block 760
    // (0x02f8), and 760 / 8 = 95.
    const int index = int(task->cdb[5] | task->cdb[4] << 8) / 8;
    const auto& want = (*r->expected)[index];
    if (status != SCSI_STATUS_GOOD || task->datain.size != int(want.size()) ||
        !std::equal(want.begin(), want.end(), task->datain.data)) {
      ++r->wrong;
    }
    ++r->done;
    scsi_free_scsi_task(task);
  };
  for (int i = 0; i < kCommands; ++i) {
    ASSERT_NE(iscsi_read10_task(context.get(), 0, i * 8, kBytes, 512, 0, 0, 0, 0, 0, check,
                                &reads),
              nullptr);
  }
  ASSERT_TRUE(RunUntil(context.get(), [&] { return reads.done == kCommands; }));
  EXPECT_EQ(reads.wrong, 0);
}

TEST_F(TargetFixture, TargetAnswersReportLunsAndUnmappedLuns) {
  auto second = std::make_shared<RamDisk>("second", 64);
  // The gap between LUNs 0 and 3 shows that the list reports LUN numbers, not positions; LUN 5
  // stays unmapped.
  catalogue_.Add(TargetInfo{kTargetName, "", {}, {{0, disk_}, {3, second}}});
  StartEngine();
  IscsiContext context = NewContext();
  ASSERT_TRUE(Connect(context.get()));

  ScsiTaskPtr luns(iscsi_reportluns_sync(context.get(), 0, 64));
  ASSERT_TRUE(luns);
  ASSERT_EQ(luns->status, SCSI_STATUS_GOOD);
  // The unmarshalled list belongs to the task, so luns must outlive its use.
  auto* list = static_cast<scsi_reportluns_list*>(scsi_datain_unmarshall(luns.get()));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->num, 2u);
  EXPECT_EQ(list->luns[0], 0);
  EXPECT_EQ(list->luns[1], 3);

  ScsiTaskPtr unmapped(iscsi_inquiry_sync(context.get(), 5, 0, 0, 96));
  ASSERT_TRUE(unmapped);
  ASSERT_EQ(unmapped->status, SCSI_STATUS_GOOD);
  // The qualifier fills the top three bits and device type 0x1f the rest: 3 << 5 | 0x1f = 0x7f.
  EXPECT_EQ(unmapped->datain.data[0], 0x7f);  // qualifier 3: no logical unit here
  ScsiTaskPtr refused(iscsi_testunitready_sync(context.get(), 5));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, SCSI_STATUS_CHECK_CONDITION);
  EXPECT_EQ(refused->sense.key, SCSI_SENSE_ILLEGAL_REQUEST);
  // libiscsi joins both codes here, ASC 0x25 in the high byte and ASCQ 0x00 in the low one.
  EXPECT_EQ(refused->sense.ascq, 0x2500);  // LOGICAL UNIT NOT SUPPORTED
  ScsiTaskPtr mapped(iscsi_testunitready_sync(context.get(), 3));
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->status, SCSI_STATUS_GOOD);
}

}  // namespace
}  // namespace storage_service::iscsi
