#pragma once

// The tree items of a server's targets: a target (its row lists the target's devices) and a
// target group (its row lists the targets the group names). Both read their model objects at
// every call. UI thread.

#include "console/tree/snapin_item.h"

class SnapinTarget : public SnapinItem {
 public:
  // Tree icons by the target's icon state (TargetIconState).
  static constexpr int kTreeIcons[] = {260, 354, 395, 33355, 33822};

  // `target` may be empty (a target that was not found): the item then stands for none.
  SnapinTarget(SharedPtr<Connection> connection, SharedPtr<Target> target);

  // The alias; the target name when it has none.
  std::string GetDisplayName() const override;
  int GetTreeImage(ui::Image& icon) const override;
  // The target's devices.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // The same target (name, ignoring case) of the same server.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  // Whether the store still holds the server and the server the target.
  bool IsExist() const override;
  // The tooltip of its first device.
  bool HasToolTip() const override;
  void FillToolTip(ui::TipWindow& tip) const override;
  // Command 1000: stores the background refresh's replies in the server's connection.
  void OnSnapinCommand(int command, const ConsoleRefreshResult& result) override;
};

// 0 when every device of `target` is well; 1 when one has no known type, is not in state 0 or
// is in trouble (error, warning); 2, 3 or 4 for the last device in one of a plug-in's three
// states 6, 7 or 8.
int TargetIconState(const Target* target);

class SnapinTargetsGroup : public SnapinItem {
 public:
  static constexpr int kTreeIcon = 157;

  SnapinTargetsGroup(SharedPtr<Group> group, SharedPtr<Connection> connection);
  // The group's name; the translated general caption for the general group.
  std::string GetDisplayName() const override;
  int GetTreeImage(ui::Image& icon) const override;
  // The targets the group names, in group order.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // The same group (group identifier).
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
};
