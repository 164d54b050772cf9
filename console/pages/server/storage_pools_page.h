#pragma once

#include "console/backup/console/views/archives_view_page.h"
#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/controls/lv_tab_ctrl_ex.h"
#include "console/pages/server/docked_list_page.h"
#include "console/pages/server/tree_item_list_view.h"
#include "console/shell/panes/console_controls_view_controller.h"

// The details view's page of a backup server's storage pools (page 3382): the pools (the
// storage-pools item's children) in a list, and below it a docked pane with one tab, "Archives",
// holding the chosen pool's archives over the chosen archive's properties. Choosing another pool
// shows its archives with the archive chosen before when the new pool has it, else its first; a
// refresh or the tab's activation keeps the chosen pool when it is still listed (else the first)
// and the list's sort. A right click opens the clicked pool's menu or the storage-pools item's;
// Insert and Delete go to the items. UI thread; the details view owns it.
class StoragePoolsPage : public DockedListPage,
                         public IConsoleContextMenuController,
                         public IStoragePoolsListController,
                         public IConsoleControlsViewController {
 public:
  static constexpr int kPageId = 3382;
  static constexpr int kTabsId = 4037;
  // The kinds of archives the tab lists: every kind.
  static constexpr uint32_t kArchiveKinds = 15;

  StoragePoolsPage();
  ~StoragePoolsPage() override;

  // Makes the page's window (hidden, id 3382), the list and the pane with its tab; false when the
  // page's window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView. SetItem lists the item's pools and shows the first one's archives;
  // UpdateItem (its item not read) lists them again keeping the chosen pool.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;

  // ILocalizable: the caption, the columns, the tab and the archives in the current language.
  void Localize() override;

  void OnContextMenuCommand(int) override {}
  void OnSelectionChanged(int row) override;
  void OnControlEvent(int code, const SharedPtr<SnapinItem>& item) override;

  StoragePoolsView& list() { return list_; }
  ui::TabControl& tabs() { return tabs_; }
  ArchivesViewPage& archives() { return archives_; }
  const SharedPtr<SnapinItem>& item() const { return item_; }

 private:
  void ShowArchivesOf(const SharedPtr<SnapinItem>& pool);

  SharedPtr<SnapinItem> item_;
  StoragePoolsView list_;
  CLVTabCtrlEx tabs_;
  ArchivesViewPage archives_;
};
