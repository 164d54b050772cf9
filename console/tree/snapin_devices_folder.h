#pragma once

// The devices folder of one server: no rows of its own in the tree; a page that shows it lists
// the server's devices. Its menu adds devices to the server and reads the device selected in
// that page again. UI thread.

#include "console/controller/snapin_item.h"

class SnapinDevices : public SnapinItem {
 public:
  static constexpr int kTreeIcon = 184;
  static constexpr int kListIcon = 189;
  static constexpr int kMenu = 187;
  static constexpr unsigned kRefreshDeviceCommand = 32837;
  static constexpr unsigned kAddDeviceCommand = 33724;
  static constexpr unsigned kAddAdvancedDeviceCommand = 33884;

  explicit SnapinDevices(SharedPtr<Connection> connection);
  void Localize(int) override;
  int GetImage(ui::Image& icon) const override;
  int GetTreeImage(ui::Image& icon) const override;
  // "SnapinDevice".
  int GetChildrenClasses(std::vector<std::string>& classes) const override;
  // The devices folder of the same server.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  // Menu 187 as the resource has it.
  bool FillContextMenu(ui::Menu& menu, int mode) override;
  // The quick and the advanced add-device wizards (a new device's target joins the server's
  // general target group and is selected) and the refresh of the page's selected device; false
  // for every other command.
  bool OnCommand(unsigned commandId) override;

 private:
  void AddDevice(unsigned commandId);
};
