#include "console/shell/backup_jobs_pane.h"

#include "console/backup/console/views/quarlen_active_tasks_page.h"
#include "console/controller/snapin_item.h"
#include "console/shell/job_manager.h"
#include "platform/ui/docking/docking_pane.h"

namespace {

constexpr uint32_t kPaneOptions = ui::pane_option::kNoCloseable | ui::pane_option::kNoHideable |
                                  ui::pane_option::kNoFloatable | ui::pane_option::kNoCaption;

}  // namespace

BackupJobsPane::BackupJobsPane(ui::DockingPaneManager& panes) : panes_(panes) {}

// The view goes before the pane that holds its window; the job manager forgets its window at its
// next round.
BackupJobsPane::~BackupJobsPane() { view_.reset(); }

bool BackupJobsPane::IsBackupItem(const SnapinItem& item) {
  if (item.GetBackupServer().Get() != nullptr) return true;
  switch (item.GetKind()) {
    case SnapinItem::kBackupRoot:
    case SnapinItem::kBackupServersList:
    case SnapinItem::kArchivesList:
    case SnapinItem::kEsxServerGroup:
    case SnapinItem::kHyperVServerGroup:
    case SnapinItem::kStoragePool:
      return true;
    default:
      return false;
  }
}

void BackupJobsPane::ShowForSelection(const SharedPtr<SnapinItem>& item) {
  if (item.Get() == nullptr) return;
  if (IsBackupItem(*item)) {
    Show();
  } else {
    Withdraw();
  }
}

bool BackupJobsPane::IsShown() const { return pane_ != nullptr && !pane_->IsHidden(); }

void BackupJobsPane::Show() {
  if (IsShown()) return;
  if (pane_ == nullptr) {
    pane_ = panes_.CreatePane(QuarlenActiveTasksPage::kPaneId, "", ui::DockSide::kBottom, kHeight, kPaneOptions);
    if (pane_ == nullptr) return;
  }
  // A pane made while the window is on screen is shown here too.
  panes_.ShowPane(QuarlenActiveTasksPage::kPaneId);
  pane_->SetExtent(kHeight);
  if (view_ == nullptr) {
    auto view = std::make_unique<QuarlenActiveTasksPage>();
    if (!view->Create(pane_, ui::Rect{})) return;
    view_ = std::move(view);
  } else {
    view_->Refresh();
  }
  view_->Show(true);
  GetJobManager().Follow(view_->handle());
}

void BackupJobsPane::Withdraw() {
  if (pane_ == nullptr) return;
  if (view_ != nullptr) {
    view_->Show(false);
    GetJobManager().Unfollow(view_->handle());
  }
  panes_.WithdrawPane(QuarlenActiveTasksPage::kPaneId);
}
