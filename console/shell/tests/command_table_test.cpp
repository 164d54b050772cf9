/*
 * Pins the contents of the command table and its two lookups, from a caption key to a command and
 * from a command to an image. Each test builds its own constant table, so the tests share no
 * state. The expected numbers are literals, so a row added to the table means a new row count
 * here.
 */
#include "console/shell/command_table.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(CommandTable, HoldsEveryRowInOrderWithStateZero) {
  const CommandTable table;
  const auto& rows = table.Rows();
  ASSERT_EQ(rows.size(), 102u);
  EXPECT_EQ(rows.front().command, 57665);
  EXPECT_EQ(rows.front().caption, "IDS_MENU_EXIT");
  EXPECT_EQ(rows[1].command, 57664);
  EXPECT_EQ(rows.back().command, 34118);
  EXPECT_EQ(rows.back().image, 34116);
  EXPECT_TRUE(rows.back().caption.empty());
  for (const CommandTableRow& row : rows) EXPECT_EQ(row.state, 0) << row.command;
  // Only 32838 and 32884 are listed twice.
  std::multiset<int32_t> ids;
  // The set keeps repeats, so the 102 rows must come to 100 different commands.
  for (const CommandTableRow& row : rows) ids.insert(row.command);
  for (int32_t id : ids) EXPECT_EQ(ids.count(id), id == 32838 || id == 32884 ? 2u : 1u) << id;
}

// A row without an image is no match, and 0 is the answer when no match is left.
TEST(CommandTable, CaptionLookupTakesTheLastRowWithAnImage) {
  const CommandTable table;
  struct Case {
    const char* caption;
    int32_t command;
  };
  const Case cases[] = {
      {"IDS_CTX_MENU_REFRESH", 32837},
      {"IDS_CTX_MENU_ADD_IQN_NAME", 33065},  // the rows without an image come first
      {"IDS_CTX_MENU_REMOVE_DEVICE", 0},     // only on a row without an image
      {"IDS_MENU_EXIT", 57665},
      {"IDS_NO_SUCH_KEY", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(table.CommandForCaption(c.caption), c.command) << c.caption;
}

// The answer for a command without an image is -1, the same value that marks a row without one.
TEST(CommandTable, ImageBindingSkipsRowsWithoutAnImage) {
  const CommandTable table;
  EXPECT_EQ(table.ImageForCommand(32838), 396);
  EXPECT_EQ(table.ImageForCommand(32884), 397);
  EXPECT_EQ(table.ImageForCommand(34140), 34141);
  EXPECT_EQ(table.ImageForCommand(34143), -1);
  EXPECT_EQ(table.ImageForCommand(1), -1);
}

}  // namespace
