#pragma once

// The tree item of one device of a server: below its target's row, or below the server's row
// when it is attached to no target and belongs to no other device. Its row shows the device's
// name and its large icon; a device in trouble has a tooltip with its state. Its context menu
// removes, attaches, detaches and refreshes the device, switches it to restore mode and carries
// the entries of the device's console plug-in, which gets every command the item does not run
// itself. UI thread.

#include <memory>

#include "console/controller/snapin_item.h"

class ConsoleContextMenu;
class ConsoleContextMenuItem;
class IPlugin;

class SnapinDevice : public SnapinItem {
 public:
  // Menu resources: the normal one and the one of the maintenance mode.
  static constexpr int kMenu = 213;
  static constexpr int kMaintenanceMenu = 228;
  // Commands of the device's menu and of the tree's removal questions.
  static constexpr unsigned kRemoveCommand = 32838;
  static constexpr unsigned kForceRemoveCommand = 32884;
  static constexpr unsigned kRemoveWithStorageCommand = 33953;
  static constexpr unsigned kRemoveWithTargetCommand = 33954;
  static constexpr unsigned kRemoveWithTargetAndStorageCommand = 33955;
  static constexpr unsigned kRestoreModeCommand = 34143;
  static constexpr unsigned kMountAllCommand = 33978;
  static constexpr unsigned kAttachCommand = 33716;
  static constexpr unsigned kDetachCommand = 33717;
  // Module ids of the device types the menu rules name: the mirrored devices and the
  // deduplicated disk.
  static constexpr unsigned kMirrorModule = 11121;
  static constexpr unsigned kMirrorLikeModule = 11124;
  static constexpr unsigned kDeduplicatedModule = 11126;
  // The edition whose servers may connect a mirrored device to the local host.
  static constexpr const char* kMountAllEdition = "VaVO";
  // Device::GetMode of a device in restore (service) mode.
  static constexpr int kServiceMode = 8;

  SnapinDevice(SharedPtr<Connection> connection, SharedPtr<Device> device);
  ~SnapinDevice() override;

  // The device's name ("DeviceName").
  std::string GetDisplayName() const override;
  // 0 with the device's small icon.
  int GetImage(ui::Image& icon) const override;
  // 0 with the device's large icon.
  int GetTreeImage(ui::Image& icon) const override;
  // The device's own parameter of that name when it is not empty; else, ignoring case,
  // "DEVICE_LUN" ("-" for none), "DEVICE_TARGET_NAME", "DEVICE_NAME", "DEVICE_TYPE" (the type's
  // caption, else its raw name) and "DEVICE_STATE" (StateCaption); empty for any other key.
  std::string GetFieldValue(const std::string& key) const override;
  // The translated text of a device's state number: 0 "Active", 1 "Non-active", 3 "Disabled";
  // empty for any other.
  static std::string StateCaption(int state);
  // What the device's plug-in reports of it; 0 without a plug-in.
  int QueryPluginValue() const override;
  // Mode 2 (the lists' mode) gives the device's storage device when that one names this device
  // as its parent; the tree's mode gives nothing.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // The same device (name, ignoring case) of the same server.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  // The device's name with its letters lowered.
  std::string GetIdentityKey() const override;
  // A device whose status code is neither 0 nor 1 has a tooltip: a warning (2), error (4) or
  // information (any other) title with the status text.
  bool HasToolTip() const override;
  void FillToolTip(ui::TipWindow& tip) const override;
  // Delete removes the device.
  void OnKeyAction(int action) override;

  // Mode kSeveralSelected asks for the menu of a list with several device rows selected. A
  // child device has no menu.
  static constexpr int kSeveralSelected = 1;
  bool FillContextMenu(ui::Menu& menu, int mode) override;
  // The icon of the plug-in's top-level entry of that command; null when none.
  ui::Image GetContextMenuIcon(unsigned commandId) const override;
  // The first top-level entry of the plug-in's menu with that command id; null when none.
  std::shared_ptr<ConsoleContextMenuItem> GetContextMenuItem(unsigned commandId) const;
  bool OnCommand(unsigned commandId) override;

  // Command 1000: stores the background refresh's target, device and permission lists in the
  // server's connection and brings the tree rows and the pages up to date.
  void OnSnapinCommand(int command, const ConsoleRefreshResult& result) override;

 private:
  IPlugin* FindPlugin() const;
  // The plug-in's entries for the device; false without a plug-in.
  bool BuildPluginMenu(ConsoleContextMenu& entries) const;
  void FillOneDeviceMenu(ui::Menu& popup, bool maintenance) const;
  // The device's own commands; false for a command it leaves to the plug-in.
  bool RunOwnCommand(unsigned commandId);
  void Remove(unsigned commandId);
  void Attach();
  void Detach();
  void Refresh();
};
