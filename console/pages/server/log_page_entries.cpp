#include "console/pages/server/log_page_entries.h"

#include "console/controller/snapin_item.h"
#include "console/dialogs/downloads/local_log_path.h"
#include "console/model/connection.h"
#include "console/pages/server/format_log_name.h"
#include "control_client/logs/logs_info.h"

LogSelectorChoices MakeLogSelectorChoices(const std::vector<SharedPtr<LVLog>>& entries, bool formatNames) {
  LogSelectorChoices choices;
  for (const SharedPtr<LVLog>& entry : entries) {
    const std::string name = entry->fileName.substr(0, LogSelectorChoices::kMaxText);
    if (entry->index == 0) choices.defaultPosition = static_cast<int>(choices.texts.size());
    choices.texts.push_back(formatNames ? FormatLogName(name) : name);
  }
  return choices;
}

bool FindLocalCopy(LVLog& entry, const HostID& server, bool appliance) {
  if (entry.Exists({})) return true;
  const auto path = GetLocalLogPath(entry.fileName, server, appliance);
  if (!path || !entry.Exists(*path)) return false;
  entry.localPath = *path;
  return true;
}

int ConnectionStateOf(const SharedPtr<SnapinItem>& item) {
  const SharedPtr<Connection> connection = item.Get() != nullptr ? item->GetConnection() : SharedPtr<Connection>();
  return connection.Get() != nullptr ? connection->GetState() : -1;
}

bool NeedsShowingAgain(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& shown, int& recorded) {
  if (shown.Get() == nullptr || item.Get() == nullptr || !item->IsEqual(shown)) return true;
  const int state = ConnectionStateOf(item);
  const bool changed = state != recorded;
  recorded = state;
  return changed;
}
