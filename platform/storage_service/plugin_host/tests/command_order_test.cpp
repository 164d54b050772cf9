/*
 * Checks the two halves of command ordering without a device or threads. The extent tests compare
 * what ExtentOf reads from a CDB with the expected blocks and then check when two extents overlap.
 * The order test plays scripted arrivals, finishes and withdrawals against a CommandOrder and
 * compares, after each step, which waiting commands were let go and in what order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_host/command_extent.h"
#include "platform/storage_service/plugin_host/command_order.h"

namespace storage_service {
namespace {

using Reach = CommandExtent::Reach;

// A length of zero means different things here: READ(6) takes it as 256 blocks, WRITE(10) as none,
// and WRITE SAME(10) as everything up to the end, which is expected as the whole unit. In the
// WRITE(6) row the top three bits of byte 1 are no part of the address, so FF FF FF becomes
// 0x1FFFFF.
TEST(CommandExtentTest, ReadsTheBlocksOfEachCommandKind) {
  // A default extent stands for the whole unit. It is also the expected answer for a READ(10) of
  // only 4 bytes, whose address and length cannot be read: a command of unknown reach has to be
  // kept apart from all block commands.
  const CommandExtent whole{};
  struct Case {
    const char* what;
    std::vector<uint8_t> cdb;
    CommandExtent extent;
  } cases[] = {
      {"READ(6) of 0 blocks reads 256", {0x08, 0x01, 0x02, 0x03, 0, 0}, CommandExtent::Blocks(0x10203, 256)},
      {"WRITE(6) keeps 21 bits of LBA", {0x0A, 0xFF, 0xFF, 0xFF, 4, 0}, CommandExtent::Blocks(0x1FFFFF, 4)},
      {"READ(10)", {0x28, 0, 0, 0, 1, 0, 0, 0, 8, 0}, CommandExtent::Blocks(256, 8)},
      {"WRITE(10) of no block", {0x2A, 0, 0, 0, 0, 9, 0, 0, 0, 0}, CommandExtent::Blocks(9, 0)},
      {"VERIFY(10)", {0x2F, 0, 0, 0, 0, 7, 0, 1, 0, 0}, CommandExtent::Blocks(7, 256)},
      {"WRITE(12)", {0xAA, 0, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0}, CommandExtent::Blocks(5, 3)},
      {"WRITE(16)", {0x8A, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0}, CommandExtent::Blocks(1ull << 32, 2)},
      {"ORWRITE(16), a read and a write of its blocks",
       {0x8B, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 3, 0, 0}, CommandExtent::Blocks(12, 3)},
      {"PRE-FETCH(10)", {0x34, 0, 0, 0, 0, 6, 0, 0, 2, 0}, CommandExtent::Blocks(6, 2)},
      {"COMPARE AND WRITE", {0x89, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 1, 0, 0}, CommandExtent::Blocks(64, 1)},
      {"WRITE SAME(16) of 4 blocks", {0x93, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0}, CommandExtent::Blocks(8, 4)},
      {"WRITE SAME(10) to the end of the medium", {0x41, 0, 0, 0, 0, 8, 0, 0, 0, 0}, whole},
      {"READ(16) up to the last LBA does not wrap",
       {0x88, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 1, 0, 0, 0},
       CommandExtent::Blocks(0xFFFFFFFFFFFFFFF0ull, 256)},
      {"TEST UNIT READY", {0x00, 0, 0, 0, 0, 0}, whole},
      {"SYNCHRONIZE CACHE(10)", {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, whole},
      {"PERSISTENT RESERVE OUT", {0x5F, 1, 0, 0, 0, 0, 0, 0, 24, 0}, whole},
      {"a READ(10) cut short", {0x28, 0, 0, 0}, whole},
      {"a vendor-specific command", {0xF2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {Reach::kOwn, 0, 0}},
      {"the first vendor-specific code", {0xC0, 0, 0, 0, 0, 0}, {Reach::kOwn, 0, 0}},
  };
  for (const Case& c : cases) {
    const CommandExtent extent = ExtentOf(c.cdb);
    EXPECT_EQ(extent.reach, c.extent.reach) << c.what;
    // The block numbers are compared only where the reach is a block range; for the other kinds
    // the reach alone is the answer.
    if (c.extent.reach == Reach::kBlocks) {
      EXPECT_EQ(extent.first, c.extent.first) << c.what;
      EXPECT_EQ(extent.end, c.extent.end) << c.what;
    }
  }
}

// The end of a range is exclusive: Blocks(0, 8) covers 0 to 7, so it shares block 7 with Blocks(7,
// 1) and nothing with Blocks(8, 8). An own extent overlaps nothing, not even the whole unit, and
// the checks ask this from either side.
TEST(CommandExtentTest, OverlapOfBlocksWholeAndOwn) {
  const CommandExtent a = CommandExtent::Blocks(0, 8), whole{}, own{Reach::kOwn, 0, 0};
  EXPECT_TRUE(a.Overlaps(CommandExtent::Blocks(7, 1)));
  EXPECT_FALSE(a.Overlaps(CommandExtent::Blocks(8, 8)));  // adjacent
  EXPECT_FALSE(CommandExtent::Blocks(4, 0).Overlaps(a));   // no block at all
  EXPECT_TRUE(whole.Overlaps(a));
  EXPECT_TRUE(whole.Overlaps(whole));
  EXPECT_FALSE(own.Overlaps(whole));
  EXPECT_FALSE(a.Overlaps(own));
}

// One step of a scenario: a command arrives (and starts at once or waits), a running command
// finishes, or a command is withdrawn; the commands that start because of it, in order.
struct Step {
  enum Kind { kArrive, kFinish, kWithdraw } kind;
  char name;
  // The extent and the attribute matter only for kArrive; later steps use what the command was
  // given when it arrived.
  CommandExtent extent = {};
  uint32_t attribute = ssc::kTaskSimple;
  bool starts = false;      // kArrive: starts at once; kWithdraw: it was waiting
  std::string ready = "";   // names of the commands that start now, in order
};

// `ready` stays empty because an arrival reports its own start through the return value and
// releases no other command.
Step Arrive(char name, CommandExtent extent, bool starts, uint32_t attribute = ssc::kTaskSimple) {
  return {Step::kArrive, name, extent, attribute, starts};
}
Step Finish(char name, std::string ready) { return {Step::kFinish, name, {}, 0, false, std::move(ready)}; }
// The expected result of Withdraw travels in `starts`: true when the command was still waiting,
// false when it had already started and so must still finish.
Step Withdraw(char name, bool was_waiting, std::string ready) {
  return {Step::kWithdraw, name, {}, 0, was_waiting, std::move(ready)};
}
CommandExtent Blocks(uint64_t first, uint64_t count) { return CommandExtent::Blocks(first, count); }

// A new command is held back by waiting commands as well as running ones. With A running on blocks
// 0 to 7 and B waiting for 0 to 15, C on 8 to 15 waits although A does not touch it, or it would
// overtake B. D on 16 to 23 meets neither and starts. A's end then lets B go, and B's end lets C
// go.
TEST(CommandOrderTest, KeepsCommandsOnCommonBlocksApartAndHonoursTheirAttributes) {
  const CommandExtent whole{}, own{Reach::kOwn, 0, 0};
  struct Case {
    // In the HEAD OF QUEUE case, H on block 4 passes the waiting B but not the running A. When A
    // ends only H starts, because B covers block 4 too and has to wait for H.
    const char* what;
    // The withdrawal cases differ in what C still meets. With C on blocks 8 to 15 and A running on
    // 0 to 3, only B held C back, so withdrawing B starts it. With all three on 0 to 7, C still
    // waits for A.
    std::vector<Step> steps;
  } cases[] = {
      {"overlapping writes run one after the other",
       {Arrive('A', Blocks(0, 8), true), Arrive('B', Blocks(4, 8), false), Finish('A', "B"), Finish('B', "")}},
      {"adjacent and distant commands run side by side",
       {Arrive('A', Blocks(0, 8), true), Arrive('B', Blocks(8, 8), true), Arrive('C', Blocks(1000, 1), true), Finish('A', ""),
        Finish('B', ""), Finish('C', "")}},
      {"a command waits behind a waiting one it overlaps, one past them both goes ahead",
       {Arrive('A', Blocks(0, 8), true), Arrive('B', Blocks(0, 16), false), Arrive('C', Blocks(8, 8), false),
        Arrive('D', Blocks(16, 8), true), Finish('A', "B"), Finish('D', ""), Finish('B', "C"), Finish('C', "")}},
      {"an ORDERED command waits for every earlier one and holds back every later one",
       {Arrive('A', Blocks(0, 8), true), Arrive('O', Blocks(100, 8), false, ssc::kTaskOrdered),
        Arrive('C', Blocks(200, 8), false), Finish('A', "O"), Finish('O', "C"), Finish('C', "")}},
      {"an ORDERED command on an idle unit starts at once",
       {Arrive('O', Blocks(0, 1), true, ssc::kTaskOrdered), Arrive('B', Blocks(50, 1), false), Finish('O', "B"),
        Finish('B', "")}},
      {"ACA is ordered as ORDERED is",
       {Arrive('A', Blocks(0, 1), true), Arrive('X', Blocks(9, 1), false, ssc::kTaskAca), Finish('A', "X"),
        Finish('X', "")}},
      {"HEAD OF QUEUE goes ahead of the waiting commands but waits for a running one it overlaps",
       {Arrive('A', Blocks(0, 8), true), Arrive('B', Blocks(0, 8), false),
        Arrive('H', Blocks(4, 1), false, ssc::kTaskHeadOfQueue), Finish('A', "H"), Finish('H', "B"), Finish('B', "")}},
      {"HEAD OF QUEUE passes a waiting ORDERED command",
       {Arrive('A', Blocks(0, 8), true), Arrive('O', Blocks(20, 8), false, ssc::kTaskOrdered),
        Arrive('H', Blocks(500, 1), true, ssc::kTaskHeadOfQueue), Finish('A', ""), Finish('H', "O"), Finish('O', "")}},
      {"a command without blocks of its own reaches the whole unit",
       {Arrive('A', Blocks(0, 8), true), Arrive('T', whole, false), Arrive('B', Blocks(900, 8), false),
        Finish('A', "T"), Finish('T', "B"), Finish('B', "")}},
      {"vendor-specific commands are the plug-in's to order",
       {Arrive('A', whole, true), Arrive('V', own, true), Arrive('W', own, true), Finish('V', ""),
        Finish('A', "")}},
      {"a withdrawn waiting command lets the one it held back start; a running one is not withdrawn",
       {Arrive('A', Blocks(0, 4), true), Arrive('B', Blocks(0, 16), false), Arrive('C', Blocks(8, 8), false),
        Withdraw('A', false, ""), Withdraw('B', true, "C"), Withdraw('C', false, ""), Finish('A', ""),
        Finish('C', "")}},
      {"a withdrawn command that still waited for a running one starts nothing",
       {Arrive('A', Blocks(0, 8), true), Arrive('B', Blocks(0, 8), false), Arrive('C', Blocks(0, 8), false),
        Withdraw('B', true, ""), Finish('A', "C"), Withdraw('C', false, ""), Finish('C', "")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandOrder order;
    // Commands are recognised by address below, so they must not move as others are added. A
    // std::map keeps its elements in place; a vector could reallocate and break the match.
    std::map<char, OrderedCommand> commands;
    for (const Step& step : c.steps) {
      // The first mention of a name creates its command, and later steps find the same object
      // again.
      OrderedCommand& command = commands[step.name];
      std::vector<OrderedCommand*> ready;
      switch (step.kind) {
        case Step::kArrive:
          // Both fields are set before Arrive, which has to judge the command by them.
          command.extent = step.extent;
          command.attribute = step.attribute;
          EXPECT_EQ(order.Arrive(command), step.starts) << "arrival of " << step.name;
          break;
        case Step::kFinish:
          order.Finish(command, &ready);
          break;
        case Step::kWithdraw:
          EXPECT_EQ(order.Withdraw(command, &ready), step.starts) << "withdrawal of " << step.name;
          break;
      }
      // Names are appended in the order of `ready`, so the comparison checks the sequence of
      // starts as well as the set.
      std::string started;
      for (const OrderedCommand* one : ready) {
        for (const auto& [name, known] : commands) {
          // The match is by address: the order must hand back the caller's own objects, not
          // copies.
          if (&known == one) started.push_back(name);
        }
      }
      EXPECT_EQ(started, step.ready) << "after step " << step.kind << " of " << step.name;
    }
    EXPECT_TRUE(order.empty());
  }
}

}  // namespace
}  // namespace storage_service
