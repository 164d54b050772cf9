/*
 * Keeps the tree of records a report control shows and announces removals from it. Parents own
 * their children through unique_ptr, and the top-level list owns the roots. Only a root stores a
 * link to that list, so a nested record climbs its parent links to reach the removal hook. The
 * hook runs while the departing record is still alive, which lets its receiver drop pointers to it
 * first.
 */
#include "platform/ui/report/report_record.h"

#include <algorithm>
#include <iterator>

namespace ui {

namespace {
// Searched from the end: a rebuild removes a record's children from the last one on.
std::vector<std::unique_ptr<ReportRecord>>::iterator FindChild(std::vector<std::unique_ptr<ReportRecord>>& list,
                                                               const ReportRecord* record) {
  const auto found = std::find_if(list.rbegin(), list.rend(), [record](const auto& r) { return r.get() == record; });
  // A reverse iterator's base() is one past its element: for a match at index 1, base() is at 2
  // and prev returns to 1. The rend() case is split off first because its base() is begin(), which
  // has nothing before it.
  return found == list.rend() ? list.end() : std::prev(found.base());
}

bool EraseChild(std::vector<std::unique_ptr<ReportRecord>>& list, const ReportRecord* record) {
  const auto found = FindChild(list, record);
  if (found == list.end()) return false;
  list.erase(found);
  return true;
}

bool IsBelow(const ReportRecord* record, const std::vector<std::unique_ptr<ReportRecord>>& top) {
  const ReportRecord* root = record;
  while (root->parent() != nullptr) root = root->parent();
  return std::any_of(top.begin(), top.end(), [root](const auto& r) { return r.get() == root; });
}
}  // namespace

// The returned reference lasts until the next AddItem, which may move the items to new storage.
ReportRecordItem& ReportRecord::AddItem(std::string_view text) {
  items_.emplace_back();
  items_.back().text = std::string(text);
  return items_.back();
}

ReportRecordItem* ReportRecord::GetItem(int index) {
  return index >= 0 && index < GetItemCount() ? &items_[static_cast<size_t>(index)] : nullptr;
}

const ReportRecordItem* ReportRecord::GetItem(int index) const {
  return index >= 0 && index < GetItemCount() ? &items_[static_cast<size_t>(index)] : nullptr;
}

// The child must not be null. The returned pointer survives later additions, since growing the
// vector moves the owning pointers and not the records.
ReportRecord* ReportRecord::AddChild(std::unique_ptr<ReportRecord> child) {
  child->parent_ = this;
  child->owner_ = nullptr;
  children_.push_back(std::move(child));
  return children_.back().get();
}

// Does nothing for a tree whose root has not been added to a ReportRecords yet, as its owner_ is
// null.
void ReportRecord::BeforeRemoval(const ReportRecord* going) const {
  const ReportRecord* root = this;
  while (root->parent_ != nullptr) root = root->parent_;
  if (root->owner_ != nullptr && root->owner_->removal_hook_) root->owner_->removal_hook_(going);
}

bool ReportRecord::RemoveChild(const ReportRecord* child) {
  const auto found = FindChild(children_, child);
  if (found == children_.end()) return false;
  // The hook must leave children_ unchanged, because the iterator found above is used again after
  // it.
  BeforeRemoval(child);
  children_.erase(found);
  return true;
}

void ReportRecord::RemoveAllChildren() {
  // Every child is announced before the first one is destroyed.
  for (const auto& child : children_) BeforeRemoval(child.get());
  children_.clear();
}

ReportRecord* ReportRecords::Add(std::unique_ptr<ReportRecord> record) {
  record->parent_ = nullptr;
  record->owner_ = this;
  records_.push_back(std::move(record));
  return records_.back().get();
}

ReportRecord* ReportRecords::Insert(int index, std::unique_ptr<ReportRecord> record) {
  record->parent_ = nullptr;
  record->owner_ = this;
  // With 3 records, an index of -1 or 7 becomes 3, the end.
  const int at = index < 0 || index > GetCount() ? GetCount() : index;
  return records_.insert(records_.begin() + at, std::move(record))->get();
}

void ReportRecords::InsertAll(int index, std::vector<std::unique_ptr<ReportRecord>> block) {
  // Links are set before the move below, which leaves null pointers in the block.
  for (const auto& record : block) {
    record->parent_ = nullptr;
    record->owner_ = this;
  }
  const int at = index < 0 || index > GetCount() ? GetCount() : index;
  records_.insert(records_.begin() + at, std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
}

bool ReportRecords::Remove(const ReportRecord* record) {
  if (record == nullptr || !IsBelow(record, records_)) return false;
  // RemoveChild runs the hook itself, so it is called here for top-level records only.
  if (record->parent() != nullptr) return record->parent()->RemoveChild(record);
  if (removal_hook_) removal_hook_(record);
  return EraseChild(records_, record);
}

void ReportRecords::RemoveAll() {
  if (removal_hook_ && !records_.empty()) removal_hook_(nullptr);
  records_.clear();
}

ReportRecord* ReportRecords::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? records_[static_cast<size_t>(index)].get() : nullptr;
}

}  // namespace ui
