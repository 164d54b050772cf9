#pragma once

// The rows a report control shows, built from its records: records sorted by the sort order,
// top-level records gathered under group rows by the group order, child records below their
// parent for the tree column. Plain data, no widgets, so that the ordering can be tested and
// measured on its own.

#include <memory>
#include <string>
#include <vector>

namespace ui {

class ReportRecord;
class ReportRecords;

// One key of a sort or group order: the record item index it reads and its direction.
struct ReportOrderKey {
  int item_index = 0;
  bool ascending = true;
  bool operator==(const ReportOrderKey&) const = default;
};

// A row: a record's row, or (record null) a group row with its caption. `depth` counts the
// rows above it in the tree (group rows included). Rows are owned by their parent row or by
// the row list; a group row's `expanded` is the row's own state, a record row's is its
// record's.
struct ReportRow {
  ReportRecord* record = nullptr;
  std::string group_caption;
  int depth = 0;
  int position = 0;  // index among its parent's children (or among the top rows)
  bool group_expanded = true;
  ReportRow* parent = nullptr;
  std::vector<std::unique_ptr<ReportRow>> children;

  bool IsGroupRow() const { return record == nullptr; }
  bool IsExpanded() const;
};

// Orders two items of the same index: numbers (ReportRecordItem::sort_number) when both have
// one, otherwise the texts without regard to ASCII case; a missing item sorts first. Negative,
// zero or positive as a strcmp.
int CompareRecords(const ReportRecord& a, const ReportRecord& b, int item_index);

// The text that puts a record into a group for `item_index`: the item's group caption, else its
// text; empty without the item.
std::string GroupCaptionOf(const ReportRecord& record, int item_index);

// Builds the row tree of `records` (visible ones only). Sorting is stable: records equal under
// every key keep their insertion order. Group rows follow `group_order` (outermost first), each
// sorted by its key's direction, and start expanded unless their caption is in
// `collapsed_groups` (the captions of the path joined by '\n', as GroupPath gives them). Footer
// records (ReportRecord::footer) come last, in insertion order, outside every group, without
// rows for their children.
std::vector<std::unique_ptr<ReportRow>> BuildReportRows(const ReportRecords& records,
                                                        const std::vector<ReportOrderKey>& sort_order,
                                                        const std::vector<ReportOrderKey>& group_order,
                                                        const std::vector<std::string>& collapsed_groups);

// The path of a group row: its caption after those of its parent groups, joined by '\n'.
std::string GroupPath(const ReportRow& group_row);

}  // namespace ui
