#pragma once

#include <functional>
#include <memory>

#include "console/controller/backup_operations.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/critical_section.h"

class ConsoleFrontController;

// The console's actions on the backup product's servers, reached through
// ConsoleFrontController::GetBackupActions. The backup console installs what each action does
// (the refreshes, the addition and its BackupOperations); until then an action does nothing. Owned by the front controller; any thread may call the
// actions, the UI thread alone the view refreshes (workers reach them through the posted
// kRefreshMessage).
class BackupActions {
 public:
  using Work = std::function<void()>;
  // The module id of the backup product's console plug-in in the plug-ins manager.
  static constexpr int kPluginModuleId = 11126;
  // The main window's status-bar pane that the refresh clears.
  static constexpr int kActionPaneId = 4030;

  explicit BackupActions(ConsoleFrontController& controller);
  BackupActions(const BackupActions&) = delete;
  BackupActions& operator=(const BackupActions&) = delete;
  virtual ~BackupActions() = default;

  // Refreshes the backup servers' storage information (the background task's work). Exceptions
  // of the installed work reach the caller.
  void RefreshStorageServers();
  // Updates the backup servers' job states, unless another refresh holds the actions' lock: then
  // it returns at once without waiting.
  void RefreshJobs();

  // The add-backup-server dialog and what follows it (UI thread). It runs outside the actions'
  // lock, so the refreshes go on meanwhile.
  void AddBackupServers();

  static int GetPluginModuleID() { return kPluginModuleId; }

  // The main window's answer to kRefreshMessage (0x8011): clears the action pane's text (unless
  // a refresh of every server still runs, whose indicator it holds), then refreshes the tree and
  // the details view. Nothing without a main window. UI thread.
  void OnRefreshMessage();
  // The refresh of every backup server: the main window shows its refreshing indicator, then
  // `refresh` runs, then the status refresh (OnRefreshMessage) clears the indicator and
  // refreshes the views, also when `refresh` throws. Asked for again while one runs (from a
  // modal loop inside it), it returns at once: the one running reads every server. UI thread.
  void RefreshAll(const Work& refresh);
  // Refreshes the tree (when the main window has one) and the details view's pages; `item`, the
  // model object the action worked on, is only released. UI thread.
  template <class T>
  void RefreshViews(SharedPtr<T> item) {
    item = SharedPtr<T>();
    RefreshTreeAndPages();
  }
  // As RefreshViews, then shows the tree's selection again in the details view, so that its
  // pages are rebuilt from the refreshed model. UI thread.
  template <class T>
  void RefreshViewsAndReselect(SharedPtr<T> item) {
    item = SharedPtr<T>();
    RefreshTreeAndPages();
    ReselectTreeSelection();
  }

  // The installed operations, or a BackupOperations that does nothing. The installed object
  // stays alive for callers holding it while another is installed.
  std::shared_ptr<BackupOperations> Operations() const;
  void SetOperations(std::shared_ptr<BackupOperations> operations);

  void SetStorageServersRefresh(Work work);
  void SetJobsRefresh(Work work);
  void SetBackupServersAddition(Work work);

 private:
  void RefreshTreeAndPages();
  void ReselectTreeSelection();

  ConsoleFrontController& controller_;
  bool refreshingAll_ = false;  // UI thread
  CriticalSection lock_;
  Work storageServersRefresh_;  // guarded by lock_
  Work jobsRefresh_;            // guarded by lock_
  Work backupServersAddition_;  // guarded by lock_
  mutable CriticalSection operationsLock_;
  std::shared_ptr<BackupOperations> operations_;  // guarded by operationsLock_
};
