#pragma once

// The tree item of one managed storage server: its row shows the server's HostID text and its
// connection state, and lists, while connected, the server's target groups, the targets of its
// general target group and its devices attached to no target. Its menu connects, disconnects,
// removes, moves, refreshes and reboots the server and runs the wizards that add targets, devices
// and clustered storage on it, through the console's front controller; a new target then joins
// the server's target group and is selected. A command that the menu greys for the server's
// state (one chosen before the server was lost) does nothing. It keeps no state of its own: it
// reads its connection, the groups manager and the product catalogue at every call. UI thread.

#include "console/controller/snapin_item.h"

class SnapinHost : public SnapinItem {
 public:
  // Tree icons by connection state: 0 connected, 1 not connected, 2 the third state.
  static constexpr int kConnectedIcon = 142;
  static constexpr int kDisconnectedIcon = 143;
  static constexpr int kThirdStateIcon = 183;
  // List icons by connection state.
  static constexpr int kConnectedListIcon = 190;
  static constexpr int kDisconnectedListIcon = 192;
  static constexpr int kThirdStateListIcon = 191;

  // Commands of the server's menu.
  static constexpr unsigned kConnectCommand = 32828;
  static constexpr unsigned kDisconnectCommand = 32827;
  static constexpr unsigned kRemoveCommand = 32829;
  static constexpr unsigned kRemoveFromClusterCommand = 33974;
  static constexpr unsigned kMoveToGeneralGroupCommand = 33366;
  // Moving to the server group at index (command - kMoveToGroupFirstCommand); the range ends
  // at kMoveToGroupLastCommand (index 19): 33387 and on belong to other commands.
  static constexpr unsigned kMoveToGroupFirstCommand = 33367;
  static constexpr unsigned kMoveToGroupLastCommand = 33386;
  static constexpr unsigned kAddEmptyTargetCommand = 33704;
  static constexpr unsigned kQuickAddDeviceCommand = 33967;
  static constexpr unsigned kAddDeviceCommand = 33968;
  static constexpr unsigned kAddControlDeviceCommand = 34102;
  static constexpr unsigned kAddClusteredStorageCommand = 33976;
  static constexpr unsigned kAddToClusterCommand = 33981;
  static constexpr unsigned kGroupManagerCommand = 33960;
  static constexpr unsigned kRebootCommand = 33348;
  static constexpr unsigned kBarAddDeviceCommand = 34137;
  // The position of the move-to popup in the server's menu.
  static constexpr int kMoveToPosition = 4;

  // `parentKind`: the kind of the item the server is listed under (1000, 3000, 7800 or 7200);
  // `cluster`: the cluster whose servers folder lists it, empty elsewhere.
  SnapinHost(SharedPtr<Connection> connection, int parentKind, SharedPtr<Cluster> cluster);

  std::string GetDisplayName() const override;
  // By connection state; no icon (0, no picture) for the states after 2. An active co-branding
  // product gives its pictures (0 with the picture); otherwise the tree icon of the server's
  // catalogue product, when one matches, comes as a picture.
  int GetImage(ui::Image& icon) const override;
  int GetTreeImage(ui::Image& icon) const override;
  // "NAME", "IPADDRESS" and "PORT": the parts of the server's HostID as text.
  std::string GetFieldValue(const std::string& key) const override;
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // Of the same server (HostID).
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  // Whether the connection store still holds the server.
  bool IsExist() const override;
  // Menu 181 adapted to the connection state, the server groups and the cluster.
  bool FillContextMenu(ui::Menu& menu, int mode) override;
  bool OnCommand(unsigned commandId) override;
  // Delete removes the server in any state; Enter connects a server that is not connected.
  void OnKeyAction(int action) override;
};
