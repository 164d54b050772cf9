#pragma once

// The two folders of a server's targets side: the folder of all its target groups (its menu adds
// targets and target groups) and the initiators folder, which lists nothing and has no menu.
// UI thread.

#include "console/controller/snapin_item.h"

class SnapinTargets : public SnapinItem {
 public:
  static constexpr int kTreeIcon = 157;
  static constexpr int kListIcon = 193;
  static constexpr int kMenu = 185;
  static constexpr unsigned kAddTargetGroupCommand = 33388;
  static constexpr unsigned kAddEmptyTargetCommand = 33704;
  // The Insert key's command: a new device.
  static constexpr unsigned kAddDeviceCommand = 32869;

  explicit SnapinTargets(SharedPtr<Connection> connection);
  void Localize(int) override;
  int GetImage(ui::Image& icon) const override;
  int GetTreeImage(ui::Image& icon) const override;
  // Mode 1 (the tree): one row per target group, none when the server has one group only; mode
  // 2 (the lists): the targets of every group instead; any other mode nothing.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // The targets folder of the same server.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  // Menu 185 as the resource has it.
  bool FillContextMenu(ui::Menu& menu, int mode) override;
  // A new target, device or target group, the server's refresh; true for every command.
  bool OnCommand(unsigned commandId) override;
  // Insert adds a device.
  void OnKeyAction(int action) override;
};

class SnapinInitiators : public SnapinItem {
 public:
  static constexpr int kTreeIcon = 155;
  static constexpr int kListIcon = 194;

  SnapinInitiators();
  void Localize(int) override;
  int GetImage(ui::Image& icon) const override;
  int GetTreeImage(ui::Image& icon) const override;
  // The folder has no server: it equals another initiators folder without one.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
};
