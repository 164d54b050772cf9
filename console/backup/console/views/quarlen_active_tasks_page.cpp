#include "console/backup/console/views/quarlen_active_tasks_page.h"

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/job_info.h"
#include "console/services/localization/localization_manager.h"
#include "platform/os/clock.h"

namespace {

struct JobColumn {
  const char* captionKey;
  int width;
};
constexpr JobColumn kJobColumns[] = {
    {"IDS_JOBS_COLUMN_MACHINE", 180}, {"IDS_JOBS_COLUMN_TYPE", 90},    {"IDS_JOBS_COLUMN_KIND", 90},
    {"IDS_JOBS_COLUMN_PROGRESS", 80}, {"IDS_JOBS_COLUMN_SERVER", 160},
};

const char* TypeKey(const JobInfo& job) {
  return job.GetJobType() == JobInfo::kJobTypeBackup ? "IDS_JOB_TYPE_BACKUP" : "IDS_JOB_TYPE_RESTORE";
}

// Null for a kind without a word.
const char* KindKey(const JobInfo& job) {
  switch (job.GetBackupKind()) {
    case 0:
    case 1:
      return "IDS_JOB_KIND_BASE";
    case 2:
      return "IDS_JOB_KIND_INCREMENT";
    default:
      return nullptr;
  }
}

}  // namespace

bool QuarlenActiveTasksPage::Create(ui::Window* parent, const ui::Rect& rect) {
  if (!CListViewEx::Create(parent, kPaneId, rect)) return false;
  CreateColumns();
  Refresh();
  return true;
}

void QuarlenActiveTasksPage::CreateColumns() {
  int index = 0;
  for (const JobColumn& column : kJobColumns) {
    InsertColumn(index++, GetLocalizationManager().GetText(column.captionKey), column.width);
  }
}

void QuarlenActiveTasksPage::Localize() {
  int index = 0;
  for (const JobColumn& column : kJobColumns) {
    SetColumnText(index++, GetLocalizationManager().GetText(column.captionKey));
  }
  Refresh();
}

void QuarlenActiveTasksPage::Refresh() {
  refreshed_ = true;
  lastRefreshMs_ = os::CurrentClock().MonotonicMilliseconds();
  DeleteAllItems();
  BackupServersStorage& servers = GetBackupServersStorage();
  for (int i = 0; i < servers.GetCount(); ++i) {
    const SharedPtr<BackupServer> server = servers.GetServer(i);
    if (server.Get() == nullptr || server->GetState() != BackupServer::kStateConnected) continue;
    const SharedPtr<JobList> jobs = server->GetJobs();
    for (const SharedPtr<JobInfo>& job : *jobs) {
      if (job.Get() == nullptr) continue;
      const int row = InsertItem(GetItemCount(), job->GetMachineName());
      SetItemText(row, 1, GetLocalizationManager().GetText(TypeKey(*job)));
      SetItemText(row, 2, KindKey(*job) != nullptr ? GetLocalizationManager().GetText(KindKey(*job)) : "");
      const std::string percent = job->GetPercentText();
      SetItemText(row, 3, percent.empty() ? "" : percent + " %");
      SetItemText(row, 4, server->GetHostID().GetValueText());
    }
  }
}

intptr_t QuarlenActiveTasksPage::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kPageRefreshMessage) {
    const uint64_t now = os::CurrentClock().MonotonicMilliseconds();
    if (!refreshed_ || now - lastRefreshMs_ >= kMinRefreshMs) Refresh();
    return 0;
  }
  return CListViewEx::WindowProc(message, wparam, lparam);
}
