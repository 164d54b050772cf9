/*
 * Fills a list control with the archives found under a source tree item and keeps a parallel
 * vector of tree items, so that a row number can be turned back into its item. Selection changes,
 * whether made by the user or by code, end in one method that tells the controller. A flag
 * silences that method while rows are rebuilt or the selection is moved in several steps. To keep
 * the selection over a rebuild, remember it first, show the archives, then select.
 */
#include "console/backup/console/views/archives_list_ctrl.h"

#include "console/backup/console/views/archive_kinds.h"
#include "console/backup/model/archive.h"
#include "console/controller/snapin_item.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/panes/console_controls_view_controller.h"
#include "platform/ui/controls/notifications.h"

namespace {

// The children a list shows (the tree's mode 1 are its rows).
constexpr int kListChildren = 2;

struct ArchiveColumn {
  const char* captionKey;
  int width;
};
// The order fixes the column numbers: AddRow writes cells 0 to 4 in this order, and Localize
// rewrites the kind in column 1.
constexpr ArchiveColumn kArchiveColumns[] = {
    {"IDS_ARCHIVES_COLUMN_NAME", 220},     {"IDS_ARCHIVES_COLUMN_KIND", 110},
    {"IDS_ARCHIVES_COLUMN_SIZE", 80},      {"IDS_ARCHIVES_COLUMN_CREATED", 140},
    {"IDS_ARCHIVES_COLUMN_LAST_WRITE", 140},
};

// The range check comes before the shift, since shifting a 32-bit value by a negative count or by
// 32 and more is undefined. Such kinds meet no mask. Kind 1 meets the mask 3, as bit 1 is set in
// it.
bool MeetsMask(const Archive& archive, uint32_t mask) {
  const int kind = archive.GetKind();
  return kind >= 0 && kind < 32 && (mask & (1u << kind)) != 0;
}

bool MeetsFormatMask(const Archive& archive, uint32_t mask) {
  const int format = archive.GetFormat();
  return format >= 0 && format < 32 && (mask & (1u << format)) != 0;
}

// Two items match when they are one object, when they call themselves equal, or when their
// archives are the same. The last test lets a remembered item match a row whose tree item was
// created anew. An empty item matches nothing, not even another empty one.
bool SameArchive(const SharedPtr<SnapinItem>& a, const SharedPtr<SnapinItem>& b) {
  if (a.Get() == nullptr || b.Get() == nullptr) return false;
  if (a.Get() == b.Get() || a->IsEqual(b)) return true;
  return a->GetArchive().Get() != nullptr && a->GetArchive()->IsSameArchive(b->GetArchive());
}

}  // namespace

ArchivesListCtrl::~ArchivesListCtrl() = default;

bool ArchivesListCtrl::Create(ui::Window* parent, int id, const ui::Rect& rect) {
  if (!CListViewEx::Create(parent, id, rect)) return false;
  CreateColumns();
  return true;
}

// The list follows its selection itself: the notice still reaches its parent, whose handlers (a
// wizard page's change handlers) run as for any list.
void ArchivesListCtrl::OnItemStateChanged(const ui::NotifyListView& notice) {
  // The exclusive or keeps only the bits that changed, so a notice about focus alone is ignored.
  if ((notice.changed & ui::kListChangedState) != 0 &&
      ((notice.new_state ^ notice.old_state) & ui::lvis::kSelected) != 0) {
    OnSelectionChanged();
  }
}

// Existing columns are removed first, so a second call replaces the set instead of doubling it.
void ArchivesListCtrl::CreateColumns() {
  while (GetColumnCount() > 0) DeleteColumn(0);
  int index = 0;
  for (const ArchiveColumn& column : kArchiveColumns) {
    InsertColumn(index++, GetLocalizationManager().GetText(column.captionKey), column.width);
  }
}

void ArchivesListCtrl::Localize() {
  int index = 0;
  for (const ArchiveColumn& column : kArchiveColumns) {
    SetColumnText(index++, GetLocalizationManager().GetText(column.captionKey));
  }
  // The kind texts are words too.
  for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
    if (const SharedPtr<Archive>& archive = rows_[row]->GetArchive(); archive.Get() != nullptr) {
      SetItemText(row, 1, archive_texts::KindText(*archive));
    }
  }
}

// The control's rows and rows_ are emptied together, because every lookup by row number relies on
// the two matching.
void ArchivesListCtrl::Clear(bool columns) {
  DeleteAllItems();
  rows_.clear();
  if (columns) {
    while (GetColumnCount() > 0) DeleteColumn(0);
  }
}

void ArchivesListCtrl::ShowArchives(const SharedPtr<SnapinItem>& source, bool clearRows,
                                    bool rebuildColumns, uint32_t kindMask, uint32_t formatMask) {
  source_ = source;
  // Deleting and adding rows may raise selection notices; they are held back until the end. No
  // event follows the rebuild by itself, so the caller selects a row to inform the controller.
  selecting_ = true;
  if (clearRows) Clear(false);
  if (rebuildColumns) CreateColumns();
  if (source.Get() != nullptr) {
    std::vector<SharedPtr<SnapinItem>> children;
    source->GetChildren(children, kListChildren);
    for (const SharedPtr<SnapinItem>& child : children) {
      if (child.Get() == nullptr || child->GetArchive().Get() == nullptr) continue;
      if (!MeetsFormatMask(*child->GetArchive(), formatMask)) continue;
      // A base image outside the kind mask still has its increments listed. With the mask
      // kIncrements they appear as plain rows without an indent, since there is no parent row
      // above them.
      const bool shown = MeetsMask(*child->GetArchive(), kindMask);
      if (shown) AddRow(child, false);
      std::vector<SharedPtr<SnapinItem>> increments;
      child->GetChildren(increments, kListChildren);
      for (const SharedPtr<SnapinItem>& increment : increments) {
        if (increment.Get() == nullptr || increment->GetArchive().Get() == nullptr) continue;
        if (MeetsMask(*increment->GetArchive(), kindMask)) AddRow(increment, shown);
      }
    }
  }
  selecting_ = false;
}

void ArchivesListCtrl::AddRow(const SharedPtr<SnapinItem>& item, bool subRow) {
  const Archive& archive = *item->GetArchive();
  const int row = InsertItem(GetItemCount(), (subRow ? kSubRowIndent : "") + archive.GetName());
  SetItemText(row, 1, archive_texts::KindText(archive));
  SetItemText(row, 2, archive_texts::SizeText(archive.GetSize()));
  SetItemText(row, 3, archive.GetCreationTime());
  SetItemText(row, 4, archive.GetLastWriteTime());
  // Inserted at the index the control returned, not simply appended, so rows_ stays in step with
  // the control's order.
  rows_.insert(rows_.begin() + row, item);
}

SharedPtr<SnapinItem> ArchivesListCtrl::GetRowItem(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return SharedPtr<SnapinItem>();
  return rows_[static_cast<std::size_t>(row)];
}

SharedPtr<SnapinItem> ArchivesListCtrl::GetSelectedArchive() const {
  // With nothing selected the row number is -1, which GetRowItem answers with an empty item.
  return GetRowItem(GetNextSelectedItem(-1));
}

void ArchivesListCtrl::RememberSelection() { remembered_ = GetSelectedArchive(); }

void ArchivesListCtrl::SelectArchive(const SharedPtr<SnapinItem>& item) {
  const SharedPtr<SnapinItem> wanted = item.Get() != nullptr ? item : remembered_;
  for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
    if (SameArchive(rows_[static_cast<std::size_t>(row)], wanted)) {
      SelectRow(row);
      return;
    }
  }
  // Reached when the wanted archive has no row, and also when neither an item nor a remembered
  // selection exists.
  SelectFirstRow();
}

void ArchivesListCtrl::SelectFirstRow() {
  if (!rows_.empty()) SelectRow(0);
}

// Other rows are deselected before this one is marked. The flag hides the steps in between, and
// the call at the end reports the result once, even if the row was selected before.
void ArchivesListCtrl::SelectRow(int row) {
  constexpr uint32_t kMark = ui::lvis::kSelected | ui::lvis::kFocused;
  selecting_ = true;
  for (int other = GetNextSelectedItem(-1); other >= 0; other = GetNextSelectedItem(other)) {
    if (other != row) SetItemState(other, 0, kMark);
  }
  SetItemState(row, kMark, kMark);
  SetSelectionMark(row);
  EnsureVisible(row);
  selecting_ = false;
  OnSelectionChanged();
}

void ArchivesListCtrl::OnSelectionChanged() {
  if (selecting_ || controller_ == nullptr) return;
  controller_->OnControlEvent(IConsoleControlsViewController::kSelectionChanged, GetSelectedArchive());
}
