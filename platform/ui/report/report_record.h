#pragma once

// The data a report control shows: records, each a row of record items (one per column
// index) with child records below it for the tree column.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window/color.h"

namespace ui {

class ReportRecords;

// One cell of a record. A plain value: the control reads it when it paints and sorts. A cell
// with `markup` is drawn by the markup renderer in the cell's rectangle (its text still sorts,
// groups and is copied).
// `sort_number`, when set, orders the item instead of its text (sizes, dates); `group_caption`,
// when not empty, is the caption of the group row the item falls into instead of its text.
struct ReportRecordItem {
  std::string text;
  std::string markup;
  std::string group_caption;
  std::optional<double> sort_number;
  uint32_t icon = 0;  // icon number in the control's image manager; 0: none
  bool has_check_box = false;
  bool checked = false;
  // The check box is drawn inactive and the user's clicks and keys leave it as it is.
  bool check_box_inactive = false;
  bool bold = false;
  std::optional<Color> text_color;
  std::optional<Color> background;
  uintptr_t data = 0;
};

// A record: its items by index, its own colours and boldness (for every item that sets none),
// and its child records. A record is owned by its parent record or, at the top, by the control;
// the control rebuilds its rows from the records on ReportControl::Populate, so changes made
// here show after the next Populate (or at once for a text or state change followed by
// ReportControl::RedrawRows). UI thread. Not copyable.
class ReportRecord {
 public:
  ReportRecord() = default;
  ReportRecord(const ReportRecord&) = delete;
  ReportRecord& operator=(const ReportRecord&) = delete;
  virtual ~ReportRecord() = default;

  // Appends an item and returns it; items are addressed by the index they were added at.
  ReportRecordItem& AddItem(std::string_view text = {});
  int GetItemCount() const { return static_cast<int>(items_.size()); }
  // The item at `index`, or null past the end.
  ReportRecordItem* GetItem(int index);
  const ReportRecordItem* GetItem(int index) const;

  // Child records (the tree column shows them below this one).
  ReportRecord* AddChild(std::unique_ptr<ReportRecord> child);
  // Removes and destroys the child; false when it is not a child of this record.
  bool RemoveChild(const ReportRecord* child);
  void RemoveAllChildren();
  const std::vector<std::unique_ptr<ReportRecord>>& children() const { return children_; }
  bool HasChildren() const { return !children_.empty(); }
  ReportRecord* parent() const { return parent_; }

  bool expanded() const { return expanded_; }
  void SetExpanded(bool expanded) { expanded_ = expanded; }
  // A hidden record (and its children) gets no row.
  bool visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }

  bool bold = false;
  std::optional<Color> text_color;
  std::optional<Color> background;
  uintptr_t data = 0;
  // A record that is not selectable never becomes selected by the user's clicks or keys (a row
  // that only invites an action, such as a list's "add one" line).
  bool selectable = true;
  // Records of a lower rank stand before those of a higher one in every sort order and
  // direction (a list that keeps one kind of rows on top).
  int sort_rank = 0;
  // A top-level footer record's row stands apart below every other row whatever the sort and
  // group orders (a list's default entry): right under the last row while the rows fit, and
  // kept in sight at the list's bottom edge while they scroll. Its children get no rows.
  bool footer = false;

 private:
  friend class ReportRecords;
  // Runs the removal hook of the records this one belongs to before `going` goes.
  void BeforeRemoval(const ReportRecord* going) const;
  std::vector<ReportRecordItem> items_;
  std::vector<std::unique_ptr<ReportRecord>> children_;
  ReportRecord* parent_ = nullptr;
  // The records a top-level record belongs to; null below the top and before it is added.
  ReportRecords* owner_ = nullptr;
  bool expanded_ = false;
  bool visible_ = true;
};

// The top-level records of a control, in insertion order. UI thread. Not copyable.
class ReportRecords {
 public:
  ReportRecords() = default;
  ReportRecords(const ReportRecords&) = delete;
  ReportRecords& operator=(const ReportRecords&) = delete;

  ReportRecord* Add(std::unique_ptr<ReportRecord> record);
  // Puts the record at `index` among the top-level records (at the end for an index outside
  // them) and returns it.
  ReportRecord* Insert(int index, std::unique_ptr<ReportRecord> record);
  // Puts `block` at `index` as Insert would, in the block's order, moving the records after it
  // once for the whole block rather than once for each record.
  void InsertAll(int index, std::vector<std::unique_ptr<ReportRecord>> block);
  // Removes and destroys `record` wherever it is (top level or below a parent); false when it
  // is not one of these records.
  bool Remove(const ReportRecord* record);
  void RemoveAll();
  // The owner's hook, run before any of these records or of their children goes: with the
  // record that goes (its children go with it), or null when all of them go. A control that
  // shows the records drops its rows there, so nothing draws a record that is gone.
  void SetRemovalHook(std::function<void(const ReportRecord*)> hook) { removal_hook_ = std::move(hook); }
  int GetCount() const { return static_cast<int>(records_.size()); }
  ReportRecord* GetAt(int index) const;
  const std::vector<std::unique_ptr<ReportRecord>>& all() const { return records_; }

 private:
  friend class ReportRecord;
  std::vector<std::unique_ptr<ReportRecord>> records_;
  std::function<void(const ReportRecord*)> removal_hook_;
};

}  // namespace ui
