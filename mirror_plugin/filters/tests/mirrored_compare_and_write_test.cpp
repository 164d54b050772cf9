/*
 * Checks the COMPARE AND WRITE filter of a mirrored device, whose locked blocks are shared with a
 * partner by notices. Local commands enter the mirror's section, announce their block, do their
 * work and announce the leave; partner notices add, reuse and leave blocks by id in the same
 * table. A local command that meets a partner's block waits, so those tests run it on a second
 * thread and drive the timeout with a manual clock. The table can also be exported and imported as
 * a byte buffer, whose layout and size checks are tested here.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <tuple>
#include <vector>

#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/filters/mirrored_compare_and_write.h"
#include "mirror_plugin/filters/tests/scripted_executor.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace duplane {
namespace {

using testing::ScriptedExecutor;


// The mirror as the filter sees it: a section that counts its holders, and the notices sent.
class RecordingMirror : public CompareAndWriteMirror {
 public:
  uint16_t EnterSection() override {
    // The filter may call from a test's second thread, so each callback takes the lock; the tests
    // read the records after that thread is joined.
    std::lock_guard hold(lock_);
    ++entered;
    // The first entry returns 0x101 and each later one a new number, so a test can see that the
    // filter leaves with the very value it got on entering.
    return static_cast<uint16_t>(0x100 + entered);
  }
  void LeaveSection(uint16_t entry) override {
    std::lock_guard hold(lock_);
    left.push_back(entry);
  }
  void SendNotice(uint32_t action, const LockedBlockGuid&, uint64_t start,
                  uint32_t count) override {
    std::lock_guard hold(lock_);
    notices.emplace_back(action, start, count);
  }
  std::mutex lock_;
  int entered = 0;
  std::vector<uint16_t> left;
  std::vector<std::tuple<uint32_t, uint64_t, uint32_t>> notices;
};

LockedBlockGuid Id(uint32_t n) {
  LockedBlockGuid id;
  id.data1 = n;
  // The number is put at both ends of the GUID, so an exported record shows where the GUID begins
  // and ends.
  id.data4[7] = static_cast<uint8_t>(n);
  return id;
}

// A COMPARE AND WRITE of one block at `lba` whose verify data are zeros.
struct OneBlockCaw {
  // The zero half matches a fresh disk, so the comparison succeeds and 0x77 on the disk proves the
  // write.
  explicit OneBlockCaw(uint64_t lba) : data(2 * ScriptedExecutor::kBlock, 0) {
    std::fill(data.begin() + ScriptedExecutor::kBlock, data.end(), 0x77);
    InitFilterCommand(&command, 16, ssc::kDataOut, data.data(), 2 * ScriptedExecutor::kBlock, sense, sizeof sense);
    command.m_Cdb[0] = 0x89;
    PutBigEndian(command.m_Cdb + 2, lba, 8);
    command.m_Cdb[13] = 1;
  }
  std::vector<uint8_t> data;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND command{};
};

TEST(MirroredCompareAndWrite, ACommandHoldsTheSectionAndAnnouncesItsBlock) {
  ScriptedExecutor disk;
  RecordingMirror mirror;
  CHADeviceSscFilterCompareAndWrite filter(&disk, &mirror);
  OneBlockCaw caw(9);
  EXPECT_EQ(filter.onBeforeExec(&caw.command), kFilterAnswered);
  EXPECT_EQ(caw.command.m_ScsiStatus, ssc::kScsiGood);
  EXPECT_EQ(mirror.entered, 1);
  EXPECT_EQ(mirror.left, std::vector<uint16_t>{0x101});
  using Notice = std::tuple<uint32_t, uint64_t, uint32_t>;
  // The block is announced before the leave, both with the same range, so the partner can pair
  // them.
  EXPECT_EQ(mirror.notices, (std::vector<Notice>{{kCawActionAdd, 9, 1}, {kCawActionLeave, 9, 1}}));
  EXPECT_EQ(filter.LockedBlockCount(), 0u);
}

TEST(MirroredCompareAndWrite, PartnerNoticesAddReuseAndLeaveBlocksByTheirId) {
  ScriptedExecutor disk;
  CHADeviceSscFilterCompareAndWrite filter(&disk, nullptr);
  filter.addLockedBlockFromPartner(Id(1), 10, 4);
  filter.addLockedBlockFromPartner(Id(2), 12, 4);  // intersects: logged, added all the same
  EXPECT_EQ(filter.LockedBlockCount(), 2u);
  filter.reuseLockedBlockFromPartner(Id(1), 100, 2);  // replaces the range, one more reference
  filter.reuseLockedBlockFromPartner(Id(9), 0, 1);    // unknown: nothing
  filter.leaveLockedBlockFromPartner(Id(9));
  EXPECT_EQ(filter.LockedBlockCount(), 2u);

  // A 4-byte header with the record count, then 32 bytes for each block: 68 bytes for two.
  uint8_t state[4 + 2 * 32] = {};
  uint32_t size = sizeof state;
  ASSERT_TRUE(filter.exportState_CMD_V1(state, &size));
  // The count is little-endian, so reading its first byte alone is enough for small values.
  EXPECT_EQ(BigEndian(state, 1), 2u);
  const uint8_t* first = state + 4;
  EXPECT_EQ(first[0], 100);  // start sector, little-endian
  EXPECT_EQ(first[8], 2);    // sector count
  EXPECT_EQ(first[12], 2);   // references: the add's and the reuse's
  EXPECT_EQ(first[16], 1);   // Data1 of the GUID
  EXPECT_EQ(first[31], 1);   // its last byte of Data4

  // The add and the reuse each took a reference, so the first leave brings 2 down to 1 and the
  // block stays; the second removes it.
  filter.leaveLockedBlockFromPartner(Id(1));  // one of two references
  EXPECT_EQ(filter.LockedBlockCount(), 2u);
  filter.leaveLockedBlockFromPartner(Id(1));
  filter.leaveLockedBlockFromPartner(Id(2));
  EXPECT_EQ(filter.LockedBlockCount(), 0u);
}

TEST(MirroredCompareAndWrite, TheStateBufferIsCheckedAndReportsTheSizeItNeeds) {
  ScriptedExecutor disk;
  CHADeviceSscFilterCompareAndWrite source(&disk, nullptr);
  uint8_t empty[8];
  // The filler makes it visible that export clears all 8 bytes, not just the 4 of the header.
  std::fill(std::begin(empty), std::end(empty), 0xEE);
  uint32_t size = sizeof empty;
  ASSERT_TRUE(source.exportState_CMD_V1(empty, &size));
  EXPECT_EQ(std::vector<uint8_t>(empty, empty + 8), std::vector<uint8_t>(8, 0));
  EXPECT_FALSE(source.exportState_CMD_V1(nullptr, &size));

  source.addLockedBlockFromPartner(Id(3), 7, 1);
  uint8_t state[36] = {};
  size = 35;
  EXPECT_FALSE(source.exportState_CMD_V1(state, &size));
  // The refused export writes the size it needs, 4 + 32, into `size`, and the next call relies on
  // that value.
  EXPECT_EQ(size, 36u);
  ASSERT_TRUE(source.exportState_CMD_V1(state, &size));

  CHADeviceSscFilterCompareAndWrite target(&disk, nullptr);
  const struct {
    const char* what;
    uint32_t size;
    // 0x08000000 records of 32 bytes make exactly 2^32, which is 0 in 32 bits; a check multiplying
    // in that width would see 4 bytes needed and accept the buffer.
    uint32_t count;  // N written into the header
    bool imported;
  } cases[] = {
      {"less than a header", 3, 1, false},
      {"a record cut off", 35, 1, false},
      {"more records than bytes", 36, 2, false},
      {"a count that wraps the size", 36, 0x08000000, false},
      {"no records", 4, 0, true},
      {"one record", 36, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t copy[36];
    std::copy(std::begin(state), std::end(state), copy);
    copy[0] = static_cast<uint8_t>(c.count);
    copy[1] = static_cast<uint8_t>(c.count >> 8);
    copy[2] = static_cast<uint8_t>(c.count >> 16);
    copy[3] = static_cast<uint8_t>(c.count >> 24);
    // The target is shared by all cases, so each compares with its own starting count; a refused
    // import must add nothing.
    const size_t before = target.LockedBlockCount();
    EXPECT_EQ(target.importState_CMD_V1(copy, c.size), c.imported);
    EXPECT_EQ(target.LockedBlockCount(), before + (c.imported ? c.count : 0));
  }
  // Import does not merge records with the same id: the one block from the loop becomes two.
  EXPECT_TRUE(target.importState_CMD_V1(state, sizeof state));  // the same state twice: twice
  EXPECT_EQ(target.LockedBlockCount(), 2u);
}

// A local COMPARE AND WRITE that meets a partner's block waits for its leave notice, or for
// the 30 s since it arrived.
TEST(MirroredCompareAndWrite, APartnerBlockHoldsALocalCommandBackForThirtySecondsAtMost) {
  const struct {
    const char* what;
    uint64_t before_command_ms;  // time passed between the block's arrival and the command
    bool waits;
  } cases[] = {
      {"a block older than 30 s lets the command pass at once", 30001, false},
      {"a younger block holds it until the 30 s are over", 10000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    os::ManualClock clock;
    os::ScopedClockOverride use_clock(clock);
    ScriptedExecutor disk;
    CHADeviceSscFilterCompareAndWrite filter(&disk, nullptr);
    // The block's age counts from this call, so the manual clock has to be in force before it. It
    // covers 20 to 27, and the command's block 24 lies inside.
    filter.addLockedBlockFromPartner(Id(4), 20, 8);
    clock.Advance(c.before_command_ms);
    OneBlockCaw caw(24);
    os::Event done(os::EventReset::kManual, false);
    os::Thread thread;
    ASSERT_EQ(thread.Start([&] {
      filter.onBeforeExec(&caw.command);
      done.Set();
      return 0u;
    }),
              os::kErrorSuccess);
    if (c.waits) {
      // Time may move on only once the command is waiting; otherwise it could arrive after the
      // timeout and pass without having waited.
      ASSERT_TRUE(clock.AwaitBlockedWaitersUnless(1, done));
      // 10000 ms have passed, so 19999 more make 29999 and the command must still wait; the last
      // millisecond completes the 30 s and lets it go.
      clock.Advance(30000 - c.before_command_ms - 1);
      ASSERT_TRUE(clock.AwaitBlockedWaitersUnless(1, done));
      EXPECT_FALSE(done.IsSet());
      clock.Advance(1);
    }
    ASSERT_EQ(thread.Join(os::kInfinite), os::kWaitObject0);
    EXPECT_EQ(caw.command.m_ScsiStatus, ssc::kScsiGood);
    EXPECT_EQ(disk.Block(24)[0], 0x77);
    // The timer took the partner's reference, the command its own: nothing is left.
    EXPECT_EQ(filter.LockedBlockCount(), 0u);
  }
}

TEST(MirroredCompareAndWrite, ALeaveNoticeLetsTheWaitingCommandGoOnItsWidenedBlock) {
  os::ManualClock clock;
  os::ScopedClockOverride use_clock(clock);
  ScriptedExecutor disk;
  RecordingMirror mirror;
  CHADeviceSscFilterCompareAndWrite filter(&disk, &mirror);
  filter.addLockedBlockFromPartner(Id(5), 20, 2);
  OneBlockCaw caw(23);  // touches nothing: a block of its own
  // Block 23 lies clear of the partner's 20 to 21, so the call returns on this thread without
  // waiting.
  EXPECT_EQ(filter.onBeforeExec(&caw.command), kFilterAnswered);
  OneBlockCaw inside(21);
  os::Event done(os::EventReset::kManual, false);
  os::Thread thread;
  ASSERT_EQ(thread.Start([&] {
    filter.onBeforeExec(&inside.command);
    done.Set();
    return 0u;
  }),
            os::kErrorSuccess);
  // The leave has to come after the command has met the partner's block. Sent earlier, it would
  // empty the table, and the command would announce an add of its own block instead of a reuse.
  ASSERT_TRUE(clock.AwaitBlockedWaitersUnless(1, done));
  filter.leaveLockedBlockFromPartner(Id(5));
  ASSERT_EQ(thread.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(inside.command.m_ScsiStatus, ssc::kScsiGood);
  using Notice = std::tuple<uint32_t, uint64_t, uint32_t>;
  EXPECT_EQ(mirror.notices,
            (std::vector<Notice>{{kCawActionAdd, 23, 1},
                                 {kCawActionLeave, 23, 1},
                                 {kCawActionReuse, 20, 2},  // the partner's range already covers it
                                 {kCawActionLeave, 20, 2}}));
  EXPECT_EQ(filter.LockedBlockCount(), 0u);
}

}  // namespace
}  // namespace duplane
