#pragma once

#include <functional>

#include "foundation/sync/critical_section.h"

// The console's actions on the backup product's servers, reached through
// ConsoleFrontController::GetBackupActions. The backup console installs what each action does;
// until then an action does nothing. Owned by the front controller; any thread may call it.
class BackupActions {
 public:
  using Work = std::function<void()>;

  BackupActions() = default;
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

  void SetStorageServersRefresh(Work work);
  void SetJobsRefresh(Work work);
  void SetBackupServersAddition(Work work);

 private:
  CriticalSection lock_;
  Work storageServersRefresh_;  // guarded by lock_
  Work jobsRefresh_;            // guarded by lock_
  Work backupServersAddition_;  // guarded by lock_
};
