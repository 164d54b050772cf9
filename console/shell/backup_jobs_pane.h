#pragma once

#include <memory>

#include "foundation/memory/shared_ptr.h"

class QuarlenActiveTasksPage;
class SnapinItem;
namespace ui {
class DockingPane;
class DockingPaneManager;
}  // namespace ui

// The main window's pane of the backup product's running jobs, docked at the bottom while the
// tree's selection belongs to the backup product (an item of a backup server, or one of the
// backup folders and storage pools) and taken back for any other selection. The pane and its
// view are made the first time they are needed and kept for the life of the window; each
// showing reads the jobs again, and while it is shown the view follows the job manager's
// rounds, as the page on screen does. UI thread; the main window owns it, after its pane manager.
class BackupJobsPane {
 public:
  static constexpr int kHeight = 120;

  explicit BackupJobsPane(ui::DockingPaneManager& panes);
  ~BackupJobsPane();
  BackupJobsPane(const BackupJobsPane&) = delete;
  BackupJobsPane& operator=(const BackupJobsPane&) = delete;

  // Whether `item` puts the window into backup mode.
  static bool IsBackupItem(const SnapinItem& item);
  // Shows the pane for a backup item and takes it back for another; nothing without an item.
  void ShowForSelection(const SharedPtr<SnapinItem>& item);
  // Null until the first backup selection.
  ui::DockingPane* GetPane() const { return pane_; }
  QuarlenActiveTasksPage* GetView() const { return view_.get(); }
  bool IsShown() const;

 private:
  void Show();
  void Withdraw();

  ui::DockingPaneManager& panes_;
  ui::DockingPane* pane_ = nullptr;
  std::unique_ptr<QuarlenActiveTasksPage> view_;
};
