#pragma once

// The tree items of a server's targets: a target (its row lists the target's devices) and a
// target group (its row lists the targets the group names). Both read their model objects at
// every call. UI thread.

#include "console/controller/snapin_item.h"

class SnapinTarget : public SnapinItem {
 public:
  // Tree icons by the target's icon state (TargetIconState).
  static constexpr int kTreeIcons[] = {260, 354, 395, 33355, 33822};

  // `target` may be empty (a target that was not found): the item then stands for none.
  SnapinTarget(SharedPtr<Connection> connection, SharedPtr<Target> target);

  // The menu resource and its commands.
  static constexpr int kMenu = 262;
  static constexpr int kMoveToPosition = 9;
  static constexpr unsigned kAddNewDeviceCommand = 33781;
  static constexpr unsigned kAddExistingDeviceCommand = 33782;
  static constexpr unsigned kAddControlDeviceCommand = 34102;
  static constexpr unsigned kRemoveCommand = 32870;
  static constexpr unsigned kForceRemoveCommand = 32872;
  static constexpr unsigned kAddEmptyTargetCommand = 33704;
  static constexpr unsigned kMoveToGeneralGroupCommand = 33366;
  // Move to the target group at index j: 33500 + j, up to the last handled id.
  static constexpr unsigned kMoveToGroupFirstCommand = 33500;
  static constexpr unsigned kMoveToGroupLastCommand = 33620;
  // The add-device wizard's page that a device added to this target has no use for.
  static constexpr const char* kTargetParametersPage = "WZ_PAGE_TARGET_PARAMETERS";
  // FillContextMenu's mode for several selected targets.
  static constexpr int kSeveralSelected = 1;

  // The alias; the target name when it has none.
  std::string GetDisplayName() const override;
  int GetTreeImage(ui::Image& icon) const override;
  // The target's devices.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // The same target (name, ignoring case) of the same server.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  // The target's name with its letters lowered.
  std::string GetIdentityKey() const override;
  // Whether the store still holds the server and the server the target.
  bool IsExist() const override;
  // The tooltip of its first device.
  bool HasToolTip() const override;
  void FillToolTip(ui::TipWindow& tip) const override;
  // "TARGET_IQN_NAME", "TARGET_ALIAS", "TARGET_CLUSTERING" (yes or no), "TARGET_GROUP" (the
  // last group that holds the target); empty for any other key.
  std::string GetFieldValue(const std::string& key) const override;
  // A target that holds a mirrored device takes no further device; several selected targets
  // neither. The move-to menu offers the server's other target groups.
  bool FillContextMenu(ui::Menu& menu, int mode) override;
  bool OnCommand(unsigned commandId) override;
  // Delete removes the target; the other keys do nothing.
  void OnKeyAction(int action) override;
  // Command 1000: stores the background refresh's four replies (the target's statistics give
  // its initiators) in the server's connection and brings the views up to date.
  void OnSnapinCommand(int command, const ConsoleRefreshResult& result) override;

 private:
  void Refresh();
  void AddNewDevice();
  void MoveTo(unsigned commandId);
};

// 0 when every device of `target` is well; 1 when one has no known type, is not in state 0 or
// is in trouble (error, warning); 2, 3 or 4 for the last device in one of a plug-in's three
// states 6, 7 or 8.
int TargetIconState(const Target* target);

class SnapinTargetsGroup : public SnapinItem {
 public:
  static constexpr int kTreeIcon = 157;
  // The command of a new device whose target joins the group.
  static constexpr unsigned kAddDeviceCommand = 32869;

  SnapinTargetsGroup(SharedPtr<Group> group, SharedPtr<Connection> connection);
  // The group's name; the translated general caption for the general group.
  std::string GetDisplayName() const override;
  int GetTreeImage(ui::Image& icon) const override;
  // The targets the group names, in group order.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // The same group (group identifier).
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  // Menu 33360 without adding servers; the general group can be neither renamed nor removed.
  bool FillContextMenu(ui::Menu& menu, int mode) override;
  // Removing the group, a new target or device entered into the group, the refresh of the
  // selection; true for every command.
  bool OnCommand(unsigned commandId) override;

 private:
  void AddDevice();
};
