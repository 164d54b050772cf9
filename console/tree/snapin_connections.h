#pragma once

// The servers part of the tree above the server items: the root, under which the servers of the
// general server group hang directly, and one row per further server group. Both read the groups
// manager each time the tree asks for their children. UI thread.

#include <string>

#include "console/tree/snapin_item.h"

// The caption of a server or target group: its name; the translated general caption for the
// general group.
std::string GroupCaption(const Group& group);

class SnapinConnections : public SnapinItem {
 public:
  static constexpr int kTreeIcon = 141;

  SnapinConnections();
  void Localize(int) override;
  int GetTreeImage(ui::Image& icon) const override;
  // The server-group rows in the manager's order, then the general group's servers.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // There is one root.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override { return IsSameKind(other); }
  // The root's commands (adding servers, the group manager) come with its context menu.
  void OnCommand(unsigned) override {}
};

class SnapinHostGroup : public SnapinItem {
 public:
  explicit SnapinHostGroup(SharedPtr<Group> group);
  // The group's name; the translated general caption for the general group.
  std::string GetDisplayName() const override;
  int GetTreeImage(ui::Image& icon) const override;
  // The group's servers in order.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // The same group (group identifier).
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  // The group's commands (rename, remove) come with its context menu.
  void OnCommand(unsigned) override {}
};
