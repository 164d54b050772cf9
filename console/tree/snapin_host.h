#pragma once

// The tree item of one managed storage server: its row shows the server's HostID text and its
// connection state, and lists, while connected, the server's target groups, the targets of its
// general target group and its devices attached to no target. It keeps no state of its own: it
// reads its connection at every call. UI thread.

#include "console/tree/snapin_item.h"

class SnapinHost : public SnapinItem {
 public:
  // Tree icons by connection state: 0 connected, 1 not connected, 2 the third state.
  static constexpr int kConnectedIcon = 142;
  static constexpr int kDisconnectedIcon = 143;
  static constexpr int kThirdStateIcon = 183;

  // `parentKind`: the kind of the item the server is listed under (1000 or 3000).
  SnapinHost(SharedPtr<Connection> connection, int parentKind);

  std::string GetDisplayName() const override;
  // No icon (0, no picture) for the states after 2.
  int GetTreeImage(ui::Image& icon) const override;
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // Of the same server (HostID).
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  // Whether the connection store still holds the server.
  bool IsExist() const override;
  // The server's commands (connect, disconnect, remove, add devices) come with its context menu.
  void OnCommand(unsigned) override {}
};
