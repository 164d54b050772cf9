#pragma once

#include <cstdint>
#include <vector>

#include "console/pages/controls/list_view_ex.h"
#include "foundation/memory/shared_ptr.h"

class IConsoleContextMenuController;
class IConsoleControlsViewController;
class SnapinItem;

// The list of a machine's or a pool's backup archives: one row per archive item under a source
// tree item, each base image followed by its increments as indented sub-rows. Columns: name,
// kind, size, created, last written. A row carries its tree item; the list hands out items, never
// rows. Selection changes reach the controller (code 1 with the first selected row's item).
// UI thread.
class ArchivesListCtrl : public CListViewEx {
 public:
  // Kind-mask bits: an archive of kind K counts when bit (1 << K) is set.
  static constexpr uint32_t kBaseImages = 1u << 0;
  static constexpr uint32_t kIncrements = 1u << 1;
  static constexpr uint32_t kAllKinds = kBaseImages | kIncrements;
  // The sub-rows' first text starts with this indent.
  static constexpr const char* kSubRowIndent = "    ";

  ArchivesListCtrl() = default;
  ~ArchivesListCtrl() override;

  // Creates the list in `parent` and routes its selection notices from there.
  bool Create(ui::Window* parent, int id, const ui::Rect& rect);

  // Format-mask bits: an archive of format F (Archive::GetFormat) counts when bit (1 << F) is
  // set; its increments go with it.
  static constexpr uint32_t kAllFormats = ~0u;

  // Takes `source`; with `clearRows` empties the list first, with `rebuildColumns` makes the
  // columns anew in the current language; then adds a row per archive child of the source
  // (the tree's children of mode 2) whose kind meets `kindMask` and whose format meets
  // `formatMask`, with the archive's own children that meet the kind mask as sub-rows. An empty
  // source adds nothing.
  void ShowArchives(const SharedPtr<SnapinItem>& source, bool clearRows, bool rebuildColumns,
                    uint32_t kindMask, uint32_t formatMask = kAllFormats);
  // Empties the rows and, with `columns`, the columns.
  void Clear(bool columns);

  // The first selected row's item; empty when none.
  SharedPtr<SnapinItem> GetSelectedArchive() const;
  // Keeps the selected item to be selected again after the rows were rebuilt.
  void RememberSelection();
  // Selects the row of the same archive as `item` (empty: the remembered one); without such a
  // row, the first row when there is one.
  void SelectArchive(const SharedPtr<SnapinItem>& item = SharedPtr<SnapinItem>());
  void SelectFirstRow();

  // The row's item; empty outside the rows.
  SharedPtr<SnapinItem> GetRowItem(int row) const;
  const SharedPtr<SnapinItem>& GetSource() const { return source_; }

  void SetController(IConsoleControlsViewController* controller) { controller_ = controller; }
  void SetContextMenuController(IConsoleContextMenuController* controller) {
    contextMenuController_ = controller;
  }

  // The column captions in the current language.
  void Localize();

 protected:
  void OnItemStateChanged(const ui::NotifyListView& notice) override;

 private:
  void CreateColumns();
  void AddRow(const SharedPtr<SnapinItem>& item, bool subRow);
  void SelectRow(int row);
  void OnSelectionChanged();

  SharedPtr<SnapinItem> source_;
  SharedPtr<SnapinItem> remembered_;
  std::vector<SharedPtr<SnapinItem>> rows_;  // the items of the rows, in row order
  IConsoleControlsViewController* controller_ = nullptr;
  IConsoleContextMenuController* contextMenuController_ = nullptr;
  bool selecting_ = false;  // the list's own selection changes tell the controller once
};
