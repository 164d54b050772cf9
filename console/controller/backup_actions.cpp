#include "console/controller/backup_actions.h"

#include <utility>

#include "foundation/sync/critical_section_owner.h"

void BackupActions::RefreshStorageServers() {
  CCriticalSectionOwner guard(&lock_);
  if (storageServersRefresh_) storageServersRefresh_();
}

void BackupActions::RefreshJobs() {
  if (!lock_.TryLock()) return;
  struct Unlock {
    CriticalSection& lock;
    ~Unlock() { lock.Unlock(); }
  } unlock{lock_};
  if (jobsRefresh_) jobsRefresh_();
}

void BackupActions::AddBackupServers() {
  Work addition;
  {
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
