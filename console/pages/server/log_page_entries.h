#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

class HostID;
class LVLog;
class SnapinItem;

// What the two log pages share: the selector's texts of a server's log list, the local copy of
// an entry, and when a page shows its log again. UI thread.

// The selector's texts for `entries` in list order (FormatLogName's text with `formatNames`,
// else the file name), each at most 511 characters, and the position to select when none is
// remembered: the last entry of index 0, else 0.
struct LogSelectorChoices {
  static constexpr std::size_t kMaxText = 511;
  std::vector<std::string> texts;
  int defaultPosition = 0;
};
LogSelectorChoices MakeLogSelectorChoices(const std::vector<SharedPtr<LVLog>>& entries, bool formatNames);

// True when a local copy of `entry` is on disk: at its own path, or else where the download
// puts it (GetLocalLogPath with `appliance`), which then becomes its path.
bool FindLocalCopy(LVLog& entry, const HostID& server, bool appliance);

// The state of the item's server connection (Connection::GetState); -1 without one.
int ConnectionStateOf(const SharedPtr<SnapinItem>& item);

// Whether a page that last showed the log of `shown` shows that of `item` again: not for the
// same server in the connection state `recorded`, which then takes the state it has now.
bool NeedsShowingAgain(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& shown, int& recorded);
