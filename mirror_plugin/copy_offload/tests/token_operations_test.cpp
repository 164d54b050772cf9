#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "mirror_plugin/copy_offload/odx_filter.h"
#include "mirror_plugin/copy_offload/rod.h"
#include "mirror_plugin/copy_offload/token_operation.h"
#include "mirror_plugin/copy_offload/tests/token_disk.h"
#include "platform/os/clock.h"

namespace duplane {
namespace {

using testing::PopulateList;
using testing::Range;
using testing::TokenCommand;
using testing::WriteList;
using testing::ZeroToken;

constexpr uint32_t kGood = 0xFFFFFFFF;  // a case that expects GOOD

struct Sense {
  uint8_t key, asc, ascq;
};

class TokenTest : public ::testing::Test {
 protected:
  explicit TokenTest(uint64_t blocks = 1024) : disk_(blocks), filter_(&disk_, block_.manager()) {}

  // Runs a token command through the filter to its answer.
  void Run(TokenCommand& command) {
    if (filter_.onBeforeExec(&command.record) == kFilterTakenOver) {
      ASSERT_TRUE(disk_.AwaitCompletion());
      AwaitWorkerEnd(static_cast<uint32_t>(BigEndian(command.record.m_Cdb + 6, 4)));
    }
  }
  // Returns once the worker of the listed operation `id` has given back its reference, its last
  // step, so that nothing it uses goes before it has ended.
  void AwaitWorkerEnd(uint32_t id) {
    for (;;) {
      CTokenOperation* operation = manager()->FindTokenOperationById(&disk_, id);
      if (operation == nullptr) return;
      const int32_t count = operation->GetRefCount();  // the list's, ours and the worker's
      operation->Dereference();
      if (count <= 2) return;
      std::this_thread::yield();
    }
  }
  std::unique_ptr<TokenCommand> Populate(std::vector<uint8_t> list, uint32_t id) {
    auto command = std::make_unique<TokenCommand>(0x83, 0x10, id, std::move(list));
    Run(*command);
    return command;
  }
  std::unique_ptr<TokenCommand> WriteUsing(std::vector<uint8_t> list, uint32_t id) {
    auto command = std::make_unique<TokenCommand>(0x83, 0x11, id, std::move(list));
    Run(*command);
    return command;
  }
  std::unique_ptr<TokenCommand> Rrti(uint32_t id, uint32_t allocation) {
    auto command = std::make_unique<TokenCommand>(0x84, 0x07, id, std::vector<uint8_t>{}, allocation);
    Run(*command);
    return command;
  }
  // The token of the finished populate `id`.
  std::vector<uint8_t> TokenOf(uint32_t id) {
    auto info = Rrti(id, 570);
    EXPECT_EQ(info->record.m_ScsiStatus, ssc::kScsiGood);
    return std::vector<uint8_t>(info->data.begin() + 58, info->data.begin() + 570);
  }
  void Write10(uint64_t lba, uint16_t blocks) {
    std::vector<uint8_t> data(blocks * 512u, 0xEE);
    uint8_t sense[18] = {};
    ssc::LUMIVANE_SCSI_COMMAND write;
    InitFilterCommand(&write, 10, ssc::kDataOut, data.data(), static_cast<uint32_t>(data.size()),
                      sense, sizeof sense);
    write.m_Cdb[0] = 0x2A;
    PutBigEndian(write.m_Cdb + 2, lba, 4);
    PutBigEndian(write.m_Cdb + 7, blocks, 2);
    ASSERT_EQ(filter_.onBeforeExec(&write), kFilterNotMine);
    disk_.execScsiCommand(&write);
    filter_.onAfterExec(&write);
  }
  CCopyManager* manager() { return block_.manager(); }

  testing::ManagerBlock block_;
  testing::TokenDisk disk_;
  SscFilterExtendedCopyODX filter_;
};

void ExpectAnswer(const TokenCommand& command, uint32_t expected_or_good, Sense sense) {
  if (expected_or_good == kGood) {
    EXPECT_EQ(command.record.m_ScsiStatus, ssc::kScsiGood);
    return;
  }
  EXPECT_EQ(command.record.m_ScsiStatus, ssc::kScsiCheckCondition);
  EXPECT_EQ(command.key(), sense.key);
  EXPECT_EQ(command.asc(), sense.asc);
  EXPECT_EQ(command.ascq(), sense.ascq);
}

TEST_F(TokenTest, PopulateTokenChecksItsParameterListInOrder) {
  using List = std::vector<uint8_t>;
  auto change = [](List list, const std::function<void(List&)>& edit) {
    edit(list);
    return list;
  };
  const List one = PopulateList({{0, 8}});
  std::vector<Range> sixty_four, sixty_five;
  for (uint32_t i = 0; i < 65; ++i) (i < 64 ? sixty_four : sixty_five).push_back({i * 2, 1});
  sixty_five.insert(sixty_five.begin(), sixty_four.begin(), sixty_four.end());
  const struct {
    const char* what;
    List list;
    uint32_t received;  // bytes that arrived (the list's size when 0)
    uint32_t capacity;  // the buffer's size (the list's size when 0)
    uint32_t answer;    // kGood, or a case of sense
    Sense sense;
  } cases[] = {
      {"one range", one, 0, 0, kGood, {}},
      {"fewer bytes arrived than the list length", one, 31, 0, 1, {5, 0x1A, 0}},
      {"a buffer shorter than the list length", one, 0, 31, 1, {5, 0x1A, 0}},
      {"a list shorter than its header", List(15, 0), 0, 0, 1, {5, 0x1A, 0}},
      {"data length 29", change(one, [](List& l) { l[1] = 29; }), 0, 0, 1, {5, 0x26, 0}},
      {"inactivity timeout 30", PopulateList({{0, 8}}, false, 30), 0, 0, kGood, {}},
      {"inactivity timeout 31", PopulateList({{0, 8}}, false, 31), 0, 0, 1, {5, 0x26, 0}},
      {"RTV with an unknown ROD type", change(one, [](List& l) { l[2] = 0x02, l[8] = 0x12; }), 0, 0,
       1, {5, 0x26, 0}},
      {"RTV with any point-in-time type", change(one, [](List& l) {
         l[2] = 0x02;
         PutBigEndian(l.data() + 8, 0x0080FFFFu, 4);
       }), 0, 0, kGood, {}},
      {"descriptor length 8", change(one, [](List& l) { l[15] = 8; }), 0, 0, 1, {5, 0x26, 0}},
      {"descriptor length 20", change(one, [](List& l) { l[15] = 20; }), 0, 0, 1, {5, 0x26, 0}},
      {"descriptor length 0", change(one, [](List& l) { l[15] = 0; }), 0, 0, 1, {5, 0x26, 0}},
      {"64 descriptors", PopulateList(sixty_four), 0, 0, kGood, {}},
      {"65 descriptors", PopulateList(sixty_five), 0, 0, 1, {5, 0x26, 0x08}},
      {"descriptors past the list", change(one, [](List& l) { l[15] = 32; }), 0, 0, 1,
       {5, 0x1A, 0}},
      {"one range inside another", PopulateList({{0, 16}, {4, 2}}), 0, 0, 1, {5, 0x26, 0}},
      {"adjacent ranges", PopulateList({{0, 8}, {8, 8}}), 0, 0, kGood, {}},
      // The disk holds 1024 blocks: 262144 passes the token's limit and fails at the medium.
      {"262144 blocks", PopulateList({{0, 262144}}), 0, 0, 1, {5, 0x21, 0}},
      {"262145 blocks", PopulateList({{0, 262145}}), 0, 0, 1, {5, 0x26, 0}},
      {"a range ending at the capacity", PopulateList({{1016, 8}}), 0, 0, kGood, {}},
      {"a range one block past it", PopulateList({{1016, 9}}), 0, 0, 1, {5, 0x21, 0}},
      {"a range whose end does not fit 64 bits", PopulateList({{~0ull - 2, 8}}), 0, 0, 1,
       {5, 0x21, 0}},
  };
  uint32_t id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TokenCommand command(0x83, 0x10, ++id, c.list);
    if (c.received != 0) command.record.m_DataTransferLength = c.received;
    if (c.capacity != 0) command.record.m_DataBuffers.Buffers[0].Size = c.capacity;
    Run(command);
    ExpectAnswer(command, c.answer, c.sense);
  }
}

TEST_F(TokenTest, AnEmptyListIsGoodAndAListIdentifierInUseIsRefused) {
  auto empty = Populate({}, 7);
  EXPECT_EQ(empty->record.m_ScsiStatus, ssc::kScsiGood);
  EXPECT_EQ(ssc::TransferLength(empty->record), 0u);
  auto first = Populate(PopulateList({{0, 8}}), 7);
  ASSERT_EQ(first->record.m_ScsiStatus, ssc::kScsiGood);
  const std::vector<uint8_t> token = TokenOf(7);
  disk_.Fill(0, 8, 0x40);  // not through the filter: the token stays valid
  auto again = Populate(PopulateList({{0, 8}}), 7);
  ExpectAnswer(*again, 1, {5, 0x00, 0x16});
  EXPECT_EQ(TokenOf(7), token);  // the first one untouched
}

TEST_F(TokenTest, APopulatedTokenCopiesItsBlocksAndRrtiReportsIt) {
  disk_.Fill(0, 16, 0x10);
  ASSERT_EQ(Populate(PopulateList({{0, 8}, {100, 8}}, false, 0), 0x21)->record.m_ScsiStatus,
            ssc::kScsiGood);
  auto info = Rrti(0x21, 570);
  ASSERT_EQ(info->record.m_ScsiStatus, ssc::kScsiGood);
  const uint8_t* r = info->data.data();
  EXPECT_EQ(BigEndian(r, 4), 566u);
  EXPECT_EQ(r[4], 0x10);
  EXPECT_EQ(r[5], 0x01);
  EXPECT_EQ(BigEndian(r + 8, 4), 0xFFFFFFFEu);
  EXPECT_EQ(r[13], 20);
  EXPECT_EQ(r[14], 18);
  EXPECT_EQ(r[15], 0xF1);
  EXPECT_EQ(BigEndian(r + 16, 8), 16u);
  EXPECT_EQ(BigEndian(r + 52, 4), 0x202u);
  EXPECT_EQ(BigEndian(r + 56, 2), 0u);
  EXPECT_EQ(BigEndian(r + 58, 4), kRodTypeChangeVulnerable);  // whatever type was asked for
  EXPECT_EQ(BigEndian(r + 58 + 48, 8), 16u * 512);
  ExpectAnswer(*Rrti(0x21, 569), 1, {5, 0x24, 0});
  ExpectAnswer(*Rrti(0x99, 570), 1, {5, 0x24, 0});

  const std::vector<uint8_t> token = TokenOf(0x21);
  auto write = WriteUsing(WriteList(token.data(), {{500, 16}}), 0x22);
  ASSERT_EQ(write->record.m_ScsiStatus, ssc::kScsiGood);
  for (uint32_t b = 0; b < 8; ++b) {
    EXPECT_EQ(disk_.Block(500 + b)[0], static_cast<uint8_t>(0x10 + b));
    EXPECT_EQ(disk_.Block(508 + b)[0], 0);  // blocks 100.. were never filled
  }
  auto written = Rrti(0x22, 56);
  EXPECT_EQ(written->data[4], 0x11);
  EXPECT_EQ(written->data[5], 0x01);
  EXPECT_EQ(BigEndian(written->data.data() + 16, 8), 16u);
  EXPECT_EQ(BigEndian(written->data.data() + 52, 4), 0u);
}

TEST_F(TokenTest, WriteUsingTokenRefusesTokensItCannotUse) {
  disk_.Fill(0, 8, 1);
  Populate(PopulateList({{0, 8}}, false, 1), 1);
  Populate(PopulateList({{8, 8}}, false, 1), 2);
  Populate(PopulateList({{16, 8}}, false, 1), 3);
  const std::vector<uint8_t> valid = TokenOf(1), invalidated = TokenOf(2), expiring = TokenOf(3);
  std::vector<uint8_t> unknown = valid;
  unknown[20] ^= 0xFF;
  Write10(12, 1);  // into the second token's range
  Write10(40, 1);  // into nobody's
  CROD* expiring_rod = manager()->FindRODByToken(expiring.data());
  ASSERT_NE(expiring_rod, nullptr);
  const int32_t using_before = expiring_rod->GetUsingRefCount();
  os::ManualClock clock;
  {
    os::ScopedClockOverride use(clock);
    expiring_rod->UpdateTimeLastUsed();
    clock.Advance(1001);
    const struct {
      const char* what;
      std::vector<uint8_t> list;
      uint32_t answer;
      Sense sense;
    } cases[] = {
        {"an unknown token", WriteList(unknown.data(), {{200, 8}}), 1, {5, 0x23, 0x04}},
        {"a token whose blocks were written", WriteList(invalidated.data(), {{200, 8}}), 1,
         {5, 0x23, 0x00}},
        {"an expired token", WriteList(expiring.data(), {{200, 8}}), 1, {5, 0x23, 0x07}},
        {"an offset at the token's size", WriteList(valid.data(), {{200, 8}}, 8), 1,
         {5, 0x26, 0}},
        {"an offset one block past it", WriteList(valid.data(), {{200, 8}}, 9), 1, {5, 0x26, 0}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      ExpectAnswer(*WriteUsing(c.list, 9), c.answer, c.sense);
    }
  }
  EXPECT_EQ(expiring_rod->GetUsingRefCount(), using_before);
  expiring_rod->Deref();
  // One block less than the token's size writes its last block, and says it wrote only that.
  auto last = WriteUsing(WriteList(valid.data(), {{300, 8}}, 7), 10);
  ExpectAnswer(*last, 1, {0x0A, 0x0D, 0x04});
  EXPECT_EQ(BigEndian(last->sense + 3, 4), 1u);
  EXPECT_EQ(disk_.Block(300)[0], 8);
  EXPECT_EQ(BigEndian(Rrti(10, 56)->data.data() + 16, 8), 1u);
}

TEST_F(TokenTest, WriteUsingTokenChecksItsLengths) {
  const std::vector<uint8_t> zero = ZeroToken(1 << 20);
  std::vector<uint8_t> good = WriteList(zero.data(), {{0, 8}});
  std::vector<uint8_t> long_by_one = good;
  PutBigEndian(long_by_one.data(), 551, 2);
  std::vector<uint8_t> bad_token_length = good;
  PutBigEndian(bad_token_length.data() + 16 + 6, 0x1F0, 2);
  std::vector<uint8_t> past = good;
  PutBigEndian(past.data(), 566, 2);
  PutBigEndian(past.data() + 534, 32, 2);
  const struct {
    const char* what;
    std::vector<uint8_t> list;
    uint32_t answer;
    Sense sense;
  } cases[] = {
      {"data length 550 with 16", good, kGood, {}},
      {"data length 551 with 16", long_by_one, 1, {5, 0x26, 0}},
      {"a token length other than 1F8h", bad_token_length, 1, {5, 0x26, 0}},
      {"a list shorter than its header", std::vector<uint8_t>(535, 0), 1, {5, 0x1A, 0}},
      {"descriptors past the list", past, 1, {5, 0x1A, 0}},
  };
  uint32_t id = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectAnswer(*WriteUsing(c.list, ++id), c.answer, c.sense);
  }
}

TEST_F(TokenTest, AShortRodWritesWhatItHoldsAndReportsTheUnderrun) {
  disk_.Fill(0, 100, 3);
  Populate(PopulateList({{0, 100}}), 1);
  const std::vector<uint8_t> token = TokenOf(1);
  auto write = WriteUsing(WriteList(token.data(), {{400, 200}}), 2);
  ExpectAnswer(*write, 1, {0x0A, 0x0D, 0x04});
  EXPECT_EQ(BigEndian(write->sense + 3, 4), 100u);
  auto info = Rrti(2, 56);
  const uint8_t* r = info->data.data();
  EXPECT_EQ(r[5], 0x03);
  EXPECT_EQ(r[12], 0x02);
  EXPECT_EQ(r[14], 18);
  EXPECT_EQ(BigEndian(r + 16, 8), 100u);
  EXPECT_EQ(r[32], 0x70);
  EXPECT_EQ(r[32 + 2], 0x0A);
  EXPECT_EQ(BigEndian(r + 32 + 3, 4), 100u);
  EXPECT_EQ(r[32 + 12], 0x0D);
  EXPECT_EQ(r[32 + 13], 0x04);
  EXPECT_EQ(disk_.Block(499)[0], static_cast<uint8_t>(3 + 99));
  EXPECT_EQ(disk_.Block(500)[0], 0);
}

TEST_F(TokenTest, TheZeroTokenWritesZerosWithoutARod) {
  disk_.Fill(600, 16, 0x77);
  const std::vector<uint8_t> zero = ZeroToken(16 * 512);
  ASSERT_EQ(WriteUsing(WriteList(zero.data(), {{600, 8}, {610, 4}}, 0, true), 5)
                ->record.m_ScsiStatus,
            ssc::kScsiGood);
  for (uint64_t b : {600, 607, 610, 613}) EXPECT_EQ(disk_.Block(b)[0], 0) << b;
  EXPECT_EQ(disk_.Block(608)[0], 0x77 + 8);
  EXPECT_EQ(Rrti(5, 56)->data[5], 0x01);
}

TEST_F(TokenTest, APopulateWhoseReadFailsRegistersNoRod) {
  const struct {
    const char* what;
    uint32_t good_reads;
  } cases[] = {{"the first read fails", 0}, {"a later read fails", 1}};
  uint32_t id = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    disk_.reads_before_fault = c.good_reads;
    disk_.read_fault = testing::ScriptedExecutor::Fault::kCheckCondition;
    auto populate = Populate(PopulateList({{0, 1000}}), ++id);
    ExpectAnswer(*populate, 1, {0x0A, 0x0D, 0x04});
    EXPECT_EQ(Rrti(id, 570)->data[5], 0x03);
    EXPECT_EQ(manager()->RodCount(), 0u);
  }
}

// A copy that ends part-way fails its command, unless IMMED answered it already: a client that
// never asks RRTI must not take a failed copy for a finished one. The sense holds the blocks that
// were transferred, as RRTI reports them.
TEST_F(TokenTest, ACopyThatFailsEndsItsCommandWithTheTransferCountUnlessImmed) {
  using Fault = testing::ScriptedExecutor::Fault;
  const std::vector<uint8_t> zero = ZeroToken(600 * 512);
  const struct {
    const char* what;
    bool populate;
    bool immed;
    uint32_t good_reads;
    Fault read_fault, write_fault;
  } cases[] = {
      {"a populate whose second read fails", true, false, 1, Fault::kCheckCondition, Fault::kNone},
      {"a populate whose read is not carried", true, false, 0, Fault::kNotDispatched, Fault::kNone},
      {"an immediate populate whose read fails", true, true, 1, Fault::kCheckCondition,
       Fault::kNone},
      {"a write that fails at the medium", false, false, 0, Fault::kNone, Fault::kCheckCondition},
      {"a write that is not carried", false, false, 0, Fault::kNone, Fault::kNotDispatched},
      {"a write that transfers short", false, false, 0, Fault::kNone, Fault::kShort},
      {"an immediate write that fails", false, true, 0, Fault::kNone, Fault::kCheckCondition},
  };
  uint32_t id = 0x300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    disk_.reads_before_fault = c.good_reads;
    disk_.read_fault = c.read_fault;
    disk_.write_fault = c.write_fault;
    std::vector<uint8_t> list = c.populate ? PopulateList({{0, 1000}}, c.immed)
                                           : WriteList(zero.data(), {{100, 600}});
    if (c.immed) list[2] |= 0x01;
    auto command = std::make_unique<TokenCommand>(0x83, c.populate ? 0x10 : 0x11, ++id, list);
    if (c.immed) {
      ASSERT_EQ(filter_.onBeforeExec(&command->record), kFilterAnswered);
      EXPECT_EQ(command->record.m_ScsiStatus, ssc::kScsiGood);
      AwaitWorkerEnd(id);
    } else {
      Run(*command);
    }
    auto info = Rrti(id, 570);
    EXPECT_EQ(info->data[5], 0x03);
    const uint64_t transferred = BigEndian(info->data.data() + 16, 8);
    if (c.populate && c.good_reads != 0) {
      EXPECT_GT(transferred, 0u);
    }
    if (c.immed) continue;
    ExpectAnswer(*command, 1, {0x0A, 0x0D, 0x04});
    EXPECT_EQ(command->sense[0] & 0x80, 0x80);  // INFORMATION holds the count
    EXPECT_EQ(BigEndian(command->sense + 3, 4), transferred);
  }
  disk_.read_fault = Fault::kNone;
  disk_.write_fault = Fault::kNone;
  EXPECT_EQ(manager()->RodCount(), 0u);
}

// A list identifier is the client's name for a copy on one device: the same identifier on a second
// device of the process is a copy of its own, which RRTI and COPY OPERATION ABORT there find alone.
TEST_F(TokenTest, TheSameListIdentifierOnTwoDevicesNamesTwoCopies) {
  testing::TokenDisk other_disk(1024);
  SscFilterExtendedCopyODX other(&other_disk, manager());
  auto on_other = [&](TokenCommand& command) {
    if (other.onBeforeExec(&command.record) == kFilterTakenOver) {
      ASSERT_TRUE(other_disk.AwaitCompletion());
    }
  };
  Populate(PopulateList({{0, 8}}), 5);
  TokenCommand second(0x83, 0x10, 5, PopulateList({{0, 16}}));
  on_other(second);
  EXPECT_EQ(second.record.m_ScsiStatus, ssc::kScsiGood);
  TokenCommand other_info(0x84, 0x07, 5, {}, 570);
  on_other(other_info);
  ASSERT_EQ(other_info.record.m_ScsiStatus, ssc::kScsiGood);
  EXPECT_EQ(other_info.data[5], 0x01);
  EXPECT_EQ(BigEndian(other_info.data.data() + 16, 8), 16u);
  auto info = Rrti(5, 570);
  EXPECT_EQ(info->data[5], 0x01);
  EXPECT_EQ(BigEndian(info->data.data() + 16, 8), 8u);
  // An abort on the second device ends its copy alone.
  TokenCommand abort(0x83, 0x1C, 0, {});
  PutBigEndian(abort.record.m_Cdb + 2, 5, 4);
  on_other(abort);
  EXPECT_EQ(abort.record.m_ScsiStatus, ssc::kScsiGood);
  CTokenOperation* mine = manager()->FindTokenOperationById(&disk_, 5);
  CTokenOperation* theirs = manager()->FindTokenOperationById(&other_disk, 5);
  ASSERT_TRUE(mine != nullptr && theirs != nullptr);
  EXPECT_FALSE(mine->IsCancelled());
  EXPECT_TRUE(theirs->IsCancelled());
  mine->Dereference();
  theirs->Dereference();
  other.CloseTokenOperations();
}

TEST_F(TokenTest, AWriteCountsOutOnlyWhenItCountedInAndAPopulateWaitsForIt) {
  uint8_t sense[18] = {};
  uint8_t data[512] = {};
  ssc::LUMIVANE_SCSI_COMMAND stray;
  InitFilterCommand(&stray, 6, ssc::kDataOut, data, 512, sense, sizeof sense);
  stray.m_Cdb[0] = 0x0A;
  filter_.onAfterExec(&stray);  // never seen by onBeforeExec
  EXPECT_EQ(filter_.writes_in_flight(), 0);

  ssc::LUMIVANE_SCSI_COMMAND write6;
  InitFilterCommand(&write6, 6, ssc::kDataOut, data, 512, sense, sizeof sense);
  write6.m_Cdb[0] = 0x0A;
  write6.m_Cdb[3] = 0;  // LBA 0, TRANSFER LENGTH 0: 256 blocks
  ASSERT_EQ(filter_.onBeforeExec(&write6), kFilterNotMine);
  EXPECT_EQ(filter_.writes_in_flight(), 1);
  // A populate of blocks 255.. starts now, and must not read before the write has ended.
  auto populate = std::make_unique<TokenCommand>(0x83, 0x10, 1, PopulateList({{255, 1}}));
  ASSERT_EQ(filter_.onBeforeExec(&populate->record), kFilterTakenOver);
  EXPECT_EQ(os::WaitForOne(disk_.completed, 50), os::kWaitTimeout);
  filter_.onAfterExec(&write6);
  filter_.onAfterExec(&write6);  // a second after-hook of the same write counts nothing
  ASSERT_TRUE(disk_.AwaitCompletion());
  EXPECT_EQ(filter_.writes_in_flight(), 0);
  EXPECT_EQ(Rrti(1, 570)->data[5], 0x01);
  // WRITE(6) of length 0 covers 256 blocks: block 255 was among them, but before the populate.
  const std::vector<uint8_t> token = TokenOf(1);
  EXPECT_EQ(WriteUsing(WriteList(token.data(), {{700, 1}}), 2)->record.m_ScsiStatus,
            ssc::kScsiGood);
}

TEST_F(TokenTest, ClientAbortsAreGoodAndUnknownServiceActionsAreRefused) {
  TokenCommand abort(0x83, 0x1C, 0, {});
  PutBigEndian(abort.record.m_Cdb + 2, 0x1234, 4);
  Run(abort);
  EXPECT_EQ(abort.record.m_ScsiStatus, ssc::kScsiGood);
  for (uint8_t action : {0x04, 0x05}) {
    SCOPED_TRACE(action);
    TokenCommand results(0x84, action, 0, {}, 64);
    Run(results);
    ExpectAnswer(results, 1, {5, 0x24, 0});
  }
  TokenCommand unknown(0x83, 0x12, 0, {});
  Run(unknown);
  ExpectAnswer(unknown, 1, {5, 0x24, 0});
}

TEST_F(TokenTest, ImmediatePopulateIsGoodAtOnce) {
  auto populate = std::make_unique<TokenCommand>(0x83, 0x10, 3, PopulateList({{0, 64}}, true));
  EXPECT_EQ(filter_.onBeforeExec(&populate->record), kFilterAnswered);
  EXPECT_EQ(populate->record.m_ScsiStatus, ssc::kScsiGood);
  // The worker finishes by itself; RRTI sees it done in the end.
  for (int i = 0; i < 3000 && Rrti(3, 570)->data[5] != 0x01; ++i) {
    os::WaitForOne(disk_.completed, 10);
  }
  EXPECT_EQ(Rrti(3, 570)->data[5], 0x01);
}

// A device that goes while a token copy runs on the pool cancels the copy and waits for its
// worker, which reads through the device to its last step; a copy asked of a device that is
// going never reaches the pool.
TEST_F(TokenTest, ADeviceThatGoesCancelsItsRunningCopyAndWaitsForItsWorker) {
  auto going = std::make_unique<SscFilterExtendedCopyODX>(&disk_, manager());
  disk_.hold_reads.store(true);
  // IMMED: answered at once; the worker reads the 1024 blocks in two pieces.
  TokenCommand populate(0x83, 0x10, 7, PopulateList({{0, 1024}}, true));
  ASSERT_EQ(going->onBeforeExec(&populate.record), kFilterAnswered);
  ASSERT_EQ(os::WaitForOne(disk_.read_held, 30000), os::kWaitObject0);
  EXPECT_EQ(going->workers_running(), 1);
  std::atomic<bool> gone{false};
  std::thread closer([&] {
    going.reset();
    gone.store(true);
  });
  for (bool cancelled = false; !cancelled; std::this_thread::yield()) {
    CTokenOperation* operation = manager()->FindTokenOperationById(&disk_, 7);
    ASSERT_NE(operation, nullptr);
    cancelled = operation->IsCancelled();
    operation->Dereference();
  }
  // The worker is still in its first read: the filter and the device must stay.
  EXPECT_FALSE(gone.load());
  disk_.reads_released.Set();
  closer.join();
  EXPECT_EQ(Rrti(7, 570)->data[5], kCopyTerminated);
  const std::vector<uint8_t> opcodes = disk_.ReadWriteOpcodes();
  EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), 0x88), 1);  // the second piece not read
  EXPECT_EQ(manager()->RodCount(), 0u);

  SscFilterExtendedCopyODX closed(&disk_, manager());
  closed.CloseTokenOperations();
  for (const uint8_t action : {0x10, 0x11}) {
    SCOPED_TRACE(action);
    const std::vector<uint8_t> token = ZeroToken(8 * 512);
    TokenCommand late(0x83, action, 8 + action,
                      action == 0x10 ? PopulateList({{0, 8}}) : WriteList(token.data(), {{0, 8}}));
    ASSERT_EQ(closed.onBeforeExec(&late.record), kFilterAnswered);
    if (action == 0x10) {
      ExpectAnswer(late, 1, {2, 0x55, 0x03});
    } else {
      // A write using a token is done on the request thread instead.
      ExpectAnswer(late, kGood, {});
    }
    EXPECT_EQ(closed.workers_running(), 0);
  }
}

TEST_F(TokenTest, ThePagesTransferLimitsFollowTheDevicesSize) {
  // MAXIMUM TOKEN TRANSFER SIZE at bytes 24-31 of the page, OPTIMAL TRANSFER COUNT at 32-39.
  const struct {
    const char* what;
    uint64_t blocks;
    uint64_t maximum, optimal;
  } cases[] = {
      {"a device below 64 MiB", 1024, 0, 0},
      {"grown to 64 MiB", 131072, 0, 131072},
      {"grown to 128 MiB", 262144, 262144, 131072},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    filter_.SetDeviceSize(c.blocks, 512);
    TokenCommand inquiry(0x12, 0x01, 0, {}, 400);
    inquiry.record.m_Cdb[2] = 0x8F;
    inquiry.record.m_Cdb[3] = 0x01;
    inquiry.record.m_Cdb[4] = 0x90;
    Run(inquiry);
    ASSERT_EQ(inquiry.record.m_ScsiStatus, ssc::kScsiGood);
    EXPECT_EQ(BigEndian(inquiry.data.data() + 2, 2), 396u);
    EXPECT_EQ(BigEndian(inquiry.data.data() + 24, 8), c.maximum);
    EXPECT_EQ(BigEndian(inquiry.data.data() + 32, 8), c.optimal);
  }
}

}  // namespace
}  // namespace duplane
