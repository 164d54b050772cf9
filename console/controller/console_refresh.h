#pragma once

// What the background refresh and the navigation tree hand each other: the request that the
// tree fills from its selected item, the result that the tree passes on to that item, and the
// two messages that carry them to the tree's window. The worker sends both synchronously, so
// the records live on its stack and are valid only while their message is handled; the tree
// keeps no pointer to them. The tree's side runs on the UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"

class Connection;
class SnapinItem;
namespace ui {
class Window;
}

// Sent to the tree's window with the request as lParam: the tree fills it from its selection.
inline constexpr uint32_t kConsoleRefreshRequestMessage = 0x8000 + 0x1B;  // WM_APP + 0x1B
// Sent with the result as lParam: the tree passes it to the selected item when it is still the
// result's item.
inline constexpr uint32_t kConsoleRefreshResultMessage = 0x8000 + 0x1C;  // WM_APP + 0x1C

// The selected item as the background refresh sees it; kind 0 when nothing is selected.
struct ConsoleRefreshRequest {
  int kind = 0;
  std::string itemText;  // not read by the refresh
  std::string targetId;  // the TargetId of the item's target; empty when it has none
  HostID host;
  const SnapinItem* item = nullptr;  // identity only, never dereferenced by the worker
};

// The replies of one refresh cycle for one item.
struct ConsoleRefreshResult {
  static constexpr int kCommand = 1000;
  // The XML bodies in this order: "GetListTargets", "getTargetStatistic" (empty for a device
  // item), "GetListDevice", "GetListPermissions".
  enum Text { kTargets = 0, kStatistic = 1, kDevices = 2, kPermissions = 3 };

  // The request the replies answer: its item, and what the item was (an item freed meanwhile
  // may have left its address to another).
  ConsoleRefreshRequest request;
  int command = kCommand;
  std::array<std::string, 4> texts;
};

// Fills `request` from the selected item (kind, server, item, target id); leaves it as it is
// when nothing is selected.
void FillConsoleRefreshRequest(const SharedPtr<SnapinItem>& selected,
                               ConsoleRefreshRequest& request);
// Hands `result` to the selected item's snap-in command handler when that item is the
// result's (the same item, still of the same kind, server and target); true when it did, false
// when the result was dropped.
bool DeliverConsoleRefreshResult(const SharedPtr<SnapinItem>& selected,
                                 const ConsoleRefreshResult& result);

// Stores the replies of `result` in `connection`: its target, device and permission lists, and,
// when the result has one and the request names a target, that target's statistics. An empty or
// unreadable reply leaves its list as it was.
void ApplyConsoleRefreshResult(Connection& connection, const ConsoleRefreshResult& result);

// Lets `treeWindow` answer the two messages with the item `selection` gives (the tree's
// selected item, asked on the UI thread when a message arrives); `delivered`, when set, runs
// with the item after a result was handed to it. The tree view calls it once its window exists.
void HandleConsoleRefreshMessages(ui::Window& treeWindow,
                                  std::function<SharedPtr<SnapinItem>()> selection,
                                  std::function<void(const SharedPtr<SnapinItem>&)> delivered = {});
