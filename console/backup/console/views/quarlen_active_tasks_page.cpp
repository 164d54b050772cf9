/*
 * Lists the jobs of all connected backup servers, one row per job, in a list control. Each refresh
 * reads the model into plain text rows and then changes only the cells that differ. Every row has
 * a key made of server, agent and job, kept in row order, which lets the selection follow its job
 * when rows move. A window message asks for a refresh but is limited to a minimum interval, while
 * creation and a language change refresh at once.
 */
#include "console/backup/console/views/quarlen_active_tasks_page.h"

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <iterator>
#include <tuple>
#include <utility>

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/job_info.h"
#include "console/services/localization/localization_manager.h"
#include "platform/os/clock.h"
#include "platform/ui/controls/notifications.h"

namespace {

struct JobColumn {
  const char* captionKey;
  int width;
};
// The order must match the texts assembled in ReadRows and the number in kProgressColumn; only the
// count is checked at compile time.
constexpr JobColumn kJobColumns[] = {
    {"IDS_JOBS_COLUMN_MACHINE", 160},     {"IDS_JOBS_COLUMN_TYPE", 130},        {"IDS_JOBS_COLUMN_SCHEDULE", 80},
    {"IDS_JOBS_COLUMN_SIZE", 70},         {"IDS_JOBS_COLUMN_LAST_RUN", 125},    {"IDS_JOBS_COLUMN_LAST_FINISH", 125},
    {"IDS_JOBS_COLUMN_NEXT_RUN", 125},    {"IDS_JOBS_COLUMN_PROGRESS", 90},     {"IDS_JOBS_COLUMN_SERVER", 150},
};

constexpr int kProgressColumn = 7;

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

// "Backup (Base)", "Backup (Increment)", "Backup" for a kind without a word, "Restore".
std::string JobText(const JobInfo& job) {
  // Every type other than backup is worded as a restore.
  if (job.GetJobType() != JobInfo::kJobTypeBackup) return Text("IDS_JOB_TYPE_RESTORE");
  std::string text = Text("IDS_JOB_TYPE_BACKUP");
  switch (job.GetBackupKind()) {
    case 0:
    case 1:
      return text.append(" (").append(Text("IDS_JOB_KIND_BASE")).append(")");
    case 2:
      return text.append(" (").append(Text("IDS_JOB_KIND_INCREMENT")).append(")");
    default:
      return text;
  }
}

// Whole gigabytes with one decimal, "-" for a machine of no size.
std::string SizeText(const JobInfo& job) {
  if (job.GetMachineSize() == 0) return "-";
  char text[64];
  // The shift drops the fraction before the division into decimals could show it, so 1610612736
  // bytes (1.5 times 2^30) print as 1.0, padded to four characters.
  std::snprintf(text, sizeof text, "%4.1lf %s", static_cast<double>(job.GetMachineSize() >> 30),
                Text("IDS_TYPE_PRESENTATION_GB").c_str());
  return text;
}

// Day, month, year, hour and minute; "-" for no time (a job that never ran).
std::string TimeText(const SYSTEMTIME& time) {
  if (time.wYear == 0) return "-";
  char text[64];
  // Day, month and time are padded to two digits: 5 March 2024, 7:09, becomes "05-03-2024 07:09".
  std::snprintf(text, sizeof text, "%02u-%02u-%02u %02u:%02u", time.wDay, time.wMonth, time.wYear, time.wHour,
                time.wMinute);
  return text;
}

// Only waiting and preparing have words; any other status shows the percentage.
std::string ProgressText(const JobInfo& job) {
  switch (job.GetStatus()) {
    case JobInfo::kStatusWaiting:
      return Text("IDS_CONSOLE_PAGE_TASKS_PAGE_JOB_STATUS_IDLE");
    case JobInfo::kStatusPreparing:
      return Text("IDS_CONSOLE_PAGE_TASKS_PAGE_JOB_STATUS_PREPARING");
    default:
      return std::to_string(job.GetPercent()) + " %";
  }
}

}  // namespace

bool QuarlenActiveTasksPage::Create(ui::Window* parent, const ui::Rect& rect) {
  if (!CListViewEx::Create(parent, kPaneId, rect)) return false;
  // The columns come first, because Refresh writes cell texts into them.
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
  // Job types, schedules and states are words too, so the cells are rewritten along with the
  // captions.
  Refresh();
}

std::vector<QuarlenActiveTasksPage::JobRow> QuarlenActiveTasksPage::ReadRows() {
  // Breaks the build when a column is added without a text for it, or the other way round.
  static_assert(std::size(kJobColumns) == std::tuple_size_v<decltype(JobRow::texts)>);
  std::vector<JobRow> rows;
  BackupServersStorage& servers = GetBackupServersStorage();
  for (int i = 0; i < servers.GetCount(); ++i) {
    const SharedPtr<BackupServer> server = servers.GetServer(i);
    // Servers that are not connected contribute no rows, so their jobs leave the list at the next
    // refresh.
    if (server.Get() == nullptr || server->GetState() != BackupServer::kStateConnected) continue;
    const std::string serverText = server->GetHostID().GetValueText();
    const SharedPtr<JobList> jobs = server->GetJobs();
    for (const SharedPtr<JobInfo>& job : *jobs) {
      if (job.Get() == nullptr) continue;
      JobRow row;
      // Job numbers alone could coincide between agents or servers. The parts are joined with
      // tabs, so agent 1 with job 23 and agent 12 with job 3 give different keys.
      row.key.append(serverText).append("\t").append(std::to_string(job->GetAgentID()))
          .append("\t").append(std::to_string(job->GetID()));
      // A job that runs once shows "-" for its last finish and next run, whatever times it holds.
      const bool periodical = job->IsPeriodical();
      row.texts = {job->GetMachineName(),
                   JobText(*job),
                   Text(periodical ? "IDS_JOB_SCHEDULE_PERIODICAL" : "IDS_JOB_SCHEDULE_ONCE"),
                   SizeText(*job),
                   TimeText(job->GetLastRunTime()),
                   periodical ? TimeText(job->GetLastFinishTime()) : "-",
                   periodical ? TimeText(job->GetNextRunTime()) : "-",
                   ProgressText(*job),
                   serverText};
      const uint8_t status = job->GetStatus();
      // For waiting and preparing jobs progress keeps the default of JobRow, matching the words
      // shown in that column instead of a percentage.
      if (status != JobInfo::kStatusWaiting && status != JobInfo::kStatusPreparing) row.progress = job->GetPercent();
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

void QuarlenActiveTasksPage::Refresh() {
  refreshed_ = true;
  lastRefreshMs_ = os::CurrentClock().MonotonicMilliseconds();
  // The selected row's key has to be taken before keys_ is cleared, as the number alone says
  // nothing once rows have moved.
  const int selected = GetNextSelectedItem(-1);
  const std::string selectedKey =
      selected >= 0 && static_cast<std::size_t>(selected) < keys_.size() ? keys_[static_cast<std::size_t>(selected)] : "";
  const std::vector<JobRow> rows = ReadRows();
  // The rows are rewritten where they stand, so the list keeps its scroll position.
  keys_.clear();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i);
    if (row >= GetItemCount()) InsertItem(row, "");
    for (std::size_t column = 0; column < rows[i].texts.size(); ++column) {
      // Comparing first leaves unchanged cells alone, so a refresh that finds nothing new writes
      // nothing to them.
      if (GetItemText(row, static_cast<int>(column)) != rows[i].texts[column]) {
        SetItemText(row, static_cast<int>(column), rows[i].texts[column]);
      }
    }
    if (GetItemProgress(row, kProgressColumn) != rows[i].progress) SetItemProgress(row, kProgressColumn, rows[i].progress);
    keys_.push_back(rows[i].key);
  }
  while (GetItemCount() > static_cast<int>(rows.size())) DeleteItem(GetItemCount() - 1);
  // The selection stays with its job, wherever the job's row is now; a job that ended takes it.
  const auto found = selectedKey.empty() ? keys_.end() : std::find(keys_.begin(), keys_.end(), selectedKey);
  // -1 stands for no selection, both when nothing was selected and when the selected job is gone.
  const int now = found == keys_.end() ? -1 : static_cast<int>(found - keys_.begin());
  // If the job moved from row 3 to row 1, row 3 is deselected and row 1 selected. An unchanged row
  // number leaves the control's state alone.
  if (now != selected) {
    // The old row may have been deleted with the surplus rows at the end, so its number is checked
    // against the current count.
    if (selected >= 0 && selected < GetItemCount()) SetItemState(selected, 0, ui::lvis::kSelected | ui::lvis::kFocused);
    if (now >= 0) SetItemState(now, ui::lvis::kSelected | ui::lvis::kFocused, ui::lvis::kSelected | ui::lvis::kFocused);
  }
}

intptr_t QuarlenActiveTasksPage::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kPageRefreshMessage) {
    const uint64_t now = os::CurrentClock().MonotonicMilliseconds();
    // A request that comes too early is dropped, not postponed; a later message has to bring the
    // update. The flag lets the first refresh through, when lastRefreshMs_ holds no real time yet.
    if (!refreshed_ || now - lastRefreshMs_ >= kMinRefreshMs) Refresh();
    return 0;
  }
  return CListViewEx::WindowProc(message, wparam, lparam);
}
