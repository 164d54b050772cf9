#pragma once

// The tree item of one device of a server: below its target's row, or below the server's row
// when it is attached to no target and belongs to no other device. Its row shows the device's
// name and its large icon; a device in trouble has a tooltip with its state. UI thread.

#include "console/tree/snapin_item.h"

class SnapinDevice : public SnapinItem {
 public:
  SnapinDevice(SharedPtr<Connection> connection, SharedPtr<Device> device);

  // The device's name ("DeviceName").
  std::string GetDisplayName() const override;
  // 0 with the device's large icon.
  int GetTreeImage(ui::Image& icon) const override;
  // The device's cells in the server's device list: "DEVICE_NAME", "DEVICE_TYPE" (the type's
  // caption, else its raw name), "DEVICE_STATE" (StateCaption), "DEVICE_TARGET_NAME" and "DEVICE_LUN" ("-" for
  // none); the common fields otherwise.
  std::string GetFieldValue(const std::string& key) const override;
  // The translated text of a device's state number: 0 "Active", 1 "Non-active", 3 "Disabled";
  // empty for any other.
  static std::string StateCaption(int state);
  // The same device (name, ignoring case) of the same server.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  // A device whose state kind is neither 0 nor 1 has a tooltip: a warning, error or information
  // title with the state's description.
  bool HasToolTip() const override;
  void FillToolTip(ui::TipWindow& tip) const override;
  // Command 1000: stores the background refresh's replies in the server's connection.
  void OnSnapinCommand(int command, const ConsoleRefreshResult& result) override;
};
