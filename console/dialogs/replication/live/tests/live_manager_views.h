// What the windows' tests over live mirrors read of the replication manager and of the nodes
// while a window shows: the partners' targets its rows name, the point a click on a row takes,
// and the tail of every node's service log for a failure's message. Header only; the UI thread.
#pragma once

#include <string>
#include <vector>

#include "console/dialogs/replication/control_list_record.h"
#include "console/dialogs/replication/replication_list_ctrl.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "platform/ui/window/geometry.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace live_manager_views {

// The target each row of the manager's partner list names, in row order.
inline std::vector<std::string> RowTargets(ReplicationManagerDialog& manager) {
  std::vector<std::string> targets;
  for (int row = 0; row < manager.GetList()->GetRowCount(); ++row) {
    targets.push_back(manager.GetList()->RecordAt(row)->GetText(0));
  }
  return targets;
}

// A point inside row `row`, scrolled into sight, away from its icon.
inline ui::Point RowPoint(ReplicationManagerDialog& manager, int row) {
  manager.GetList()->EnsureVisible(row);
  const ui::Rect rect = manager.GetList()->GetRowRect(row);
  return {rect.right - 20, (rect.top + rect.bottom) / 2};
}

// The last `bytes` of each node's service log under its number; empty without nodes.
inline std::string NodeLogs(test_support::MirrorNodes* mirror, size_t bytes) {
  std::string logs;
  for (size_t n = 1; mirror != nullptr && n <= mirror->count(); ++n) {
    logs += "\nnode " + std::to_string(n) + ":\n" + mirror->LogTail(n, bytes);
  }
  return logs;
}

}  // namespace live_manager_views
