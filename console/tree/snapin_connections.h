#pragma once

// The servers part of the tree above the server items: the root, under which the servers of the
// general server group hang directly, and one row per further server group. Both read the groups
// manager each time the tree asks for their children, and their commands call the console's
// front controller. UI thread.

#include <string>

#include "console/controller/snapin_item.h"

// The caption of a server or target group: its name; the translated general caption for the
// general group.
std::string GroupCaption(const Group& group);

// The commands of the root's and the groups' menus.
inline constexpr unsigned kAddServersCommand = 32808;
inline constexpr unsigned kServerGroupManagerCommand = 33359;
inline constexpr unsigned kRenameGroupCommand = 33361;
inline constexpr unsigned kRemoveGroupCommand = 33362;
inline constexpr unsigned kAddBackupServersCommand = 33395;
inline constexpr unsigned kRefreshSelectionCommand = 32823;

class SnapinConnections : public SnapinItem {
 public:
  static constexpr int kTreeIcon = 141;
  static constexpr int kListIcon = 188;

  SnapinConnections();
  void Localize(int) override;
  // Icons 188 and 141; an active co-branding product's pictures of them instead (0 with the
  // picture).
  int GetImage(ui::Image& icon) const override;
  int GetTreeImage(ui::Image& icon) const override;
  // The server-group rows in the manager's order, then the general group's servers.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // "SnapinHost".
  int GetChildrenClasses(std::vector<std::string>& classes) const override;
  // There is one root.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override { return IsSameKind(other); }
  // Menu 182, the same in every state.
  bool FillContextMenu(ui::Menu& menu, int mode) override;
  // Adding servers, the group manager, adding backup servers, the refreshes; true for every
  // command.
  bool OnCommand(unsigned commandId) override;
  // Insert adds servers.
  void OnKeyAction(int action) override;
};

class SnapinHostGroup : public SnapinItem {
 public:
  explicit SnapinHostGroup(SharedPtr<Group> group);
  // The group's name; the translated general caption for the general group.
  std::string GetDisplayName() const override;
  // Icon 141, or the co-branding product's picture of it.
  int GetTreeImage(ui::Image& icon) const override;
  // The group's servers in order.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // The same group (group identifier).
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  // Menu 33360 without the add-empty-target entry.
  bool FillContextMenu(ui::Menu& menu, int mode) override;
  // Adding servers, renaming and removing the group, the refreshes; true for every command.
  bool OnCommand(unsigned commandId) override;
};
