/*
 * Runs the work installed for the backup servers and brings the main window's views up to date
 * afterwards. The three work callbacks share one lock and the operations object has another, so
 * fetching the operations does not wait for a running refresh. The view refreshes take neither
 * lock; they ask the controller for the main window each time and do nothing without one.
 */
#include "console/controller/backup_actions.h"

#include <utility>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "foundation/sync/critical_section_owner.h"

BackupActions::BackupActions(ConsoleFrontController& controller)
    : controller_(controller), operations_(std::make_shared<BackupOperations>()) {}

std::shared_ptr<BackupOperations> BackupActions::Operations() const {
  CCriticalSectionOwner guard(&operationsLock_);
  return operations_;
}

void BackupActions::SetOperations(std::shared_ptr<BackupOperations> operations) {
  CCriticalSectionOwner guard(&operationsLock_);
  // A null argument installs a fresh do-nothing object, so callers of Operations can use the
  // result without a null check.
  operations_ = operations ? std::move(operations) : std::make_shared<BackupOperations>();
}

void BackupActions::OnRefreshMessage() {
  CMainFrame* frame = controller_.GetMainFrame();
  if (frame == nullptr) return;
  if (!refreshingAll_) frame->SetStatusPaneText(kActionPaneId, "");
  RefreshTreeAndPages();
}

void BackupActions::RefreshAll(const Work& refresh) {
  if (refreshingAll_) return;
  refreshingAll_ = true;
  if (CMainFrame* frame = controller_.GetMainFrame()) frame->ShowRefreshingIndicator();
  try {
    if (refresh) refresh();
  } catch (...) {
    // The flag must fall before OnRefreshMessage on both paths: while it is set, that method
    // leaves the pane text alone and the indicator would stay.
    refreshingAll_ = false;
    OnRefreshMessage();
    throw;
  }
  refreshingAll_ = false;
  OnRefreshMessage();
}

void BackupActions::RefreshTreeAndPages() {
  CMainFrame* frame = controller_.GetMainFrame();
  if (frame == nullptr) return;
  if (IConsoleTreeViewController* tree = frame->GetTreeView()) tree->RefreshTree();
  if (IConsoleSnapInsViewController* details = frame->GetDetailsView()) details->UpdatePages();
}

void BackupActions::ReselectTreeSelection() {
  CMainFrame* frame = controller_.GetMainFrame();
  if (frame == nullptr) return;
  IConsoleTreeViewController* tree = frame->GetTreeView();
  IConsoleSnapInsViewController* details = frame->GetDetailsView();
  if (tree == nullptr || details == nullptr) return;
  details->SelectItem(tree->GetSelectedItem(), SharedPtr<SnapinItem>(), true);
}

void BackupActions::RefreshStorageServers() {
  // The lock is held while the work runs, so a RefreshJobs on another thread returns at once and
  // the setters wait until the work ends.
  CCriticalSectionOwner guard(&lock_);
  if (storageServersRefresh_) storageServersRefresh_();
}

void BackupActions::RefreshJobs() {
  if (!lock_.TryLock()) return;
  // Declared only after TryLock succeeded, so it releases a lock that is really held, also when
  // the work throws.
  struct Unlock {
    CriticalSection& lock;
    ~Unlock() { lock.Unlock(); }
  } unlock{lock_};
  if (jobsRefresh_) jobsRefresh_();
}

void BackupActions::AddBackupServers() {
  Work addition;
  {
    // The copy stays valid after the lock is released, even if other work is installed while this
    // one runs.
    CCriticalSectionOwner guard(&lock_);
    addition = backupServersAddition_;
  }
  if (addition) addition();
}

void BackupActions::SetStorageServersRefresh(Work work) {
  CCriticalSectionOwner guard(&lock_);
  storageServersRefresh_ = std::move(work);
}

void BackupActions::SetJobsRefresh(Work work) {
  CCriticalSectionOwner guard(&lock_);
  jobsRefresh_ = std::move(work);
}

void BackupActions::SetBackupServersAddition(Work work) {
  CCriticalSectionOwner guard(&lock_);
  backupServersAddition_ = std::move(work);
}
