/*
 * Builds the tree of display rows from the records, the sort order and the group order. Hidden
 * records are dropped and footer records set aside; the rest is sorted by group captions, cut into
 * nested groups, and sorted by the sort keys inside each innermost group. Without group keys the
 * records are sorted directly. Footer rows are appended last. Rows point to their records without
 * owning them, so they must be discarded before those records go.
 */
#include "platform/ui/report/report_rows.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "platform/ui/report/report_record.h"

namespace ui {

namespace {

// Compares byte by byte, and a text that is a prefix of the other comes first: "ab" against "ABC"
// gives -1. The unsigned char casts are required because tolower is undefined for negative values
// other than EOF.
int CompareTextsIgnoringCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareGroups(const ReportRecord& a, const ReportRecord& b, int item_index) {
  return CompareTextsIgnoringCase(GroupCaptionOf(a, item_index), GroupCaptionOf(b, item_index));
}

using Records = std::vector<ReportRecord*>;

void SortRecords(Records& records, const std::vector<ReportOrderKey>& group_order,
                 const std::vector<ReportOrderKey>& sort_order) {
  std::stable_sort(records.begin(), records.end(), [&](const ReportRecord* a, const ReportRecord* b) {
    // Rank is settled before any key and ignores direction: rank 0 stays above rank 1 even under a
    // descending key.
    if (a->sort_rank != b->sort_rank) return a->sort_rank < b->sort_rank;
    for (const ReportOrderKey& key : group_order) {
      const int c = CompareGroups(*a, *b, key.item_index);
      if (c != 0) return key.ascending ? c < 0 : c > 0;
    }
    for (const ReportOrderKey& key : sort_order) {
      const int c = CompareRecords(*a, *b, key.item_index);
      if (c != 0) return key.ascending ? c < 0 : c > 0;
    }
    // Ties must report false to keep the ordering valid; the stable sort then leaves such records
    // in their incoming order.
    return false;
  });
}

// Dropping a hidden record drops its whole subtree, since children are reached only through their
// parent's row.
Records VisibleRecords(const std::vector<std::unique_ptr<ReportRecord>>& list) {
  Records out;
  out.reserve(list.size());
  for (const auto& record : list) {
    if (record->visible()) out.push_back(record.get());
  }
  return out;
}

// Takes the records by value, so sorting them leaves the caller's list alone. Child rows are built
// for collapsed records as well.
void AddRecordRows(std::vector<std::unique_ptr<ReportRow>>& into, ReportRow* parent, Records records,
                   const std::vector<ReportOrderKey>& sort_order, bool with_children = true) {
  SortRecords(records, {}, sort_order);
  into.reserve(into.size() + records.size());
  for (ReportRecord* record : records) {
    auto row = std::make_unique<ReportRow>();
    row->record = record;
    row->parent = parent;
    row->depth = parent == nullptr ? 0 : parent->depth + 1;
    // Counts rows already in the list: after 5 ordinary rows, the first footer row gets position
    // 5.
    row->position = static_cast<int>(into.size());
    // Children may keep row.get() as their parent because moving the unique_ptr into the list
    // later does not move the row itself.
    if (with_children && record->HasChildren()) AddRecordRows(row->children, row.get(), VisibleRecords(record->children()), sort_order);
    into.push_back(std::move(row));
  }
}

// Records arrive sorted by every group key; splits them into runs of equal captions for the
// key at `level` and recurses, putting the records' own rows below the innermost groups.
void AddGroupRows(std::vector<std::unique_ptr<ReportRow>>& into, ReportRow* parent, Records::const_iterator begin,
                  Records::const_iterator end, size_t level, const std::vector<ReportOrderKey>& group_order,
                  const std::vector<ReportOrderKey>& sort_order, const std::vector<std::string>& collapsed) {
  if (level == group_order.size()) {
    AddRecordRows(into, parent, Records(begin, end), sort_order);
    return;
  }
  const int item_index = group_order[level].item_index;
  while (begin != end) {
    const std::string caption = GroupCaptionOf(**begin, item_index);
    // Finding the run's end this way needs equal captions to be adjacent, which the earlier sort
    // by group keys provides. The group takes its first record's spelling: "Inbox" followed by
    // "inbox" makes one group named "Inbox".
    auto run_end = std::find_if(begin, end, [&](const ReportRecord* r) { return CompareTextsIgnoringCase(GroupCaptionOf(*r, item_index), caption) != 0; });
    auto group = std::make_unique<ReportRow>();
    group->group_caption = caption;
    group->parent = parent;
    group->depth = parent == nullptr ? 0 : parent->depth + 1;
    group->position = static_cast<int>(into.size());
    // GroupPath reads the caption and climbs the parent links, so both have to be set before this.
    // Groups are expanded unless their path is listed as collapsed.
    group->group_expanded = std::find(collapsed.begin(), collapsed.end(), GroupPath(*group)) == collapsed.end();
    AddGroupRows(group->children, group.get(), begin, run_end, level + 1, group_order, sort_order, collapsed);
    into.push_back(std::move(group));
    begin = run_end;
  }
}

}  // namespace

// A record row's state lives in the record and so survives a rebuild; a group row's is worked out
// anew from the collapsed paths.
bool ReportRow::IsExpanded() const { return record == nullptr ? group_expanded : record->expanded(); }

int CompareRecords(const ReportRecord& a, const ReportRecord& b, int item_index) {
  const ReportRecordItem* ia = a.GetItem(item_index);
  const ReportRecordItem* ib = b.GetItem(item_index);
  // A missing item sorts before a present one: 0 - 1 gives -1 when only b has it. Two missing
  // items are equal.
  if (ia == nullptr || ib == nullptr) return (ia != nullptr) - (ib != nullptr);
  if (ia->sort_number && ib->sort_number) {
    return *ia->sort_number < *ib->sort_number ? -1 : (*ib->sort_number < *ia->sort_number ? 1 : 0);
  }
  return CompareTextsIgnoringCase(ia->text, ib->text);
}

// A record without the item gets an empty caption and so shares a group with records whose text is
// empty.
std::string GroupCaptionOf(const ReportRecord& record, int item_index) {
  const ReportRecordItem* item = record.GetItem(item_index);
  if (item == nullptr) return {};
  return item->group_caption.empty() ? item->text : item->group_caption;
}

std::vector<std::unique_ptr<ReportRow>> BuildReportRows(const ReportRecords& records,
                                                        const std::vector<ReportOrderKey>& sort_order,
                                                        const std::vector<ReportOrderKey>& group_order,
                                                        const std::vector<std::string>& collapsed_groups) {
  std::vector<std::unique_ptr<ReportRow>> rows;
  Records top = VisibleRecords(records.all());
  Records footer;
  std::copy_if(top.begin(), top.end(), std::back_inserter(footer), [](const ReportRecord* r) { return r->footer; });
  // Has to follow the copy above, which still needs the footer records in top.
  std::erase_if(top, [](const ReportRecord* r) { return r->footer; });
  if (group_order.empty()) {
    AddRecordRows(rows, nullptr, std::move(top), sort_order);
  } else {
    // The sort keys are left empty here because AddRecordRows applies them within each innermost
    // group.
    SortRecords(top, group_order, {});
    AddGroupRows(rows, nullptr, top.cbegin(), top.cend(), 0, group_order, sort_order, collapsed_groups);
  }
  // Footer rows keep their own order, after everything else.
  AddRecordRows(rows, nullptr, std::move(footer), {}, false);
  return rows;
}

// Joins captions from the outermost group inwards: "Open" inside "Work" gives "Work", a newline,
// then "Open". This keeps equal captions under different parents apart.
std::string GroupPath(const ReportRow& group_row) {
  std::string path = group_row.group_caption;
  for (const ReportRow* p = group_row.parent; p != nullptr; p = p->parent) {
    if (p->IsGroupRow()) path = p->group_caption + "\n" + path;
  }
  return path;
}

}  // namespace ui
