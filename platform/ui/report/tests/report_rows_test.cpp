/*
 * Checks how records become report rows, and how the record list adds and removes, without any
 * window. Records are built from short cell lists, turned into a row tree by BuildReportRows with
 * sort keys, group keys and collapsed group paths, and flattened to one line of text by Describe,
 * so that order and nesting are compared in a single string. The last two tests leave rows out and
 * work on ReportRecords directly.
 */
#include "platform/ui/report/report_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/report/report_record.h"

namespace ui {
namespace {

struct Cell {
  // Not explicit, so that a nested brace such as {"10", 10} turns into a cell with a text and a
  // number, and {"x"} into one with a text alone.
  Cell(const char* text, std::optional<double> number = std::nullopt) : text(text), number(number) {}
  std::string text;
  std::optional<double> number;
};

// A cell's place in the list becomes its item index, and the length of the list decides how many
// items the record has. A shorter list is how the sort test gets records with a missing item.
std::unique_ptr<ReportRecord> MakeRecord(std::vector<Cell> cells) {
  auto record = std::make_unique<ReportRecord>();
  for (const Cell& cell : cells) record->AddItem(cell.text).sort_number = cell.number;
  return record;
}

// The first item's text of each row, depth first over every row, group rows as "[caption]".
std::string Describe(const std::vector<std::unique_ptr<ReportRow>>& rows) {
  // Children are written whether or not their row is expanded, so the text shows structure and
  // order but not the collapsed state.
  std::string out;
  for (const auto& row : rows) {
    if (!out.empty()) out += ' ';
    out += row->IsGroupRow() ? "[" + row->group_caption + "]" : row->record->GetItem(0)->text;
    if (!row->children.empty()) out += " (" + Describe(row->children) + ")";
  }
  return out;
}

TEST(ReportRowsTest, SortOrdersByNumbersTextsAndDirectionAndKeepsTiesInInsertionOrder) {
  struct Case {
    const char* name;
    std::vector<ReportOrderKey> order;
    const char* expected;
  };
  // Item 1 shows why numbers matter: as texts "10" would come before "2", as numbers A10 goes
  // last. In the descending case on item 3 only c has that item, so it leads, and the other three
  // tie and keep the order they were added in, not the reverse.
  const Case cases[] = {
      {"no order keeps insertion", {}, "b2 A10 a1 c"},
      {"text ignores case", {{0, true}}, "a1 A10 b2 c"},
      {"numbers, not texts; an empty text first", {{1, true}}, "c a1 b2 A10"},
      {"numbers descending", {{1, false}}, "A10 b2 a1 c"},
      {"ties keep insertion order", {{2, true}}, "b2 A10 a1 c"},
      {"a missing item sorts before any item", {{3, false}}, "c b2 A10 a1"},
      {"second key breaks ties of the first", {{2, true}, {0, false}}, "b2 A10 a1 c"},
  };
  for (const Case& c : cases) {
    ReportRecords records;
    records.Add(MakeRecord({{"b2"}, {"2", 2}, {"x"}}));
    records.Add(MakeRecord({{"A10"}, {"10", 10}, {"x"}}));
    records.Add(MakeRecord({{"a1"}, {"1", 1}, {"x"}}));
    records.Add(MakeRecord({{"c"}, {""}, {"y"}, {"z"}}));
    EXPECT_EQ(Describe(BuildReportRows(records, c.order, {}, {})), c.expected) << c.name;
  }
}

TEST(ReportRowsTest, GroupsGatherTopRecordsUnderSortedCaptionsAndChildrenFollowTheirParent) {
  ReportRecords records;
  ReportRecord* disk = records.Add(MakeRecord({{"disk"}, {"Device"}}));
  disk->AddChild(MakeRecord({{"lun2"}, {""}}));
  disk->AddChild(MakeRecord({{"lun1"}, {""}}));
  records.Add(MakeRecord({{"alpha"}, {"Target"}}));
  records.Add(MakeRecord({{"beta"}, {"device"}}));  // same group as "Device", case aside
  auto hidden = MakeRecord({{"hidden"}, {"Target"}});
  hidden->SetVisible(false);
  records.Add(std::move(hidden));

  // Groups sort by item 1 descending, so Target precedes Device, and item 0 orders the records in
  // a group as well as the children under disk. The hidden record appears nowhere. The caption
  // stays "Device" although beta, whose text is "device", sorts first in the group.
  const auto rows = BuildReportRows(records, {{0, true}}, {{1, false}}, {});
  EXPECT_EQ(Describe(rows), "[Target] (alpha) [Device] (beta disk (lun1 lun2))");
  ASSERT_EQ(rows.size(), 2u);
  // Group row, record, child: depth counts from 0 at the group, so lun1 is at 2, and its position
  // 0 is its place among its siblings after sorting.
  const ReportRow& lun1 = *rows[1]->children[1]->children[0];
  EXPECT_EQ(lun1.depth, 2);
  EXPECT_EQ(lun1.position, 0);
  EXPECT_EQ(lun1.parent->record, disk);
  EXPECT_TRUE(rows[0]->IsExpanded());
  EXPECT_EQ(GroupPath(*rows[1]), "Device");

  // The groups now ascend, so Device is at index 0. It is collapsed by the same path that
  // GroupPath gives for it.
  const auto collapsed = BuildReportRows(records, {}, {{1, true}}, {"Device"});
  EXPECT_FALSE(collapsed[0]->IsExpanded());
  EXPECT_TRUE(collapsed[1]->IsExpanded());
}

TEST(ReportRowsTest, RemovingARecordFindsItAtAnyDepthAndRefusesStrangers) {
  ReportRecords records;
  ReportRecord* parent = records.Add(MakeRecord({{"p"}}));
  ReportRecord* child = parent->AddChild(MakeRecord({{"c"}}));
  ReportRecord stranger;
  EXPECT_FALSE(records.Remove(&stranger));
  EXPECT_FALSE(records.Remove(nullptr));
  // The child goes first, while it can still be reached through its parent.
  EXPECT_TRUE(records.Remove(child));
  EXPECT_FALSE(parent->HasChildren());
  EXPECT_TRUE(records.Remove(parent));
  EXPECT_EQ(records.GetCount(), 0);
}

TEST(ReportRowsTest, ABlockOfRecordsGoesInAtItsIndexInItsOwnOrder) {
  const struct {
    int index;
    const char* order;
  } cases[] = {{0, "x y a b"}, {1, "a x y b"}, {2, "a b x y"}, {-1, "a b x y"}, {9, "a b x y"}};
  for (const auto& c : cases) {
    ReportRecords records;
    records.Add(MakeRecord({{"a"}}));
    records.Add(MakeRecord({{"b"}}));
    std::vector<std::unique_ptr<ReportRecord>> block;
    block.push_back(MakeRecord({{"x"}}));
    block.push_back(MakeRecord({{"y"}}));
    records.InsertAll(c.index, std::move(block));
    std::string order;
    for (const auto& record : records.all()) order += (order.empty() ? "" : " ") + record->GetItem(0)->text;
    EXPECT_EQ(order, c.order) << c.index;
    // Records of a block become top records without a parent; with index 0 the record looked at is
    // x, from the block.
    EXPECT_EQ(records.GetAt(0)->parent(), nullptr);
  }
}

}  // namespace
}  // namespace ui
