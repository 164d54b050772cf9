#pragma once

#include <string>

#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

class IDevice;

// The modal dialog that creates the management device of a device and its target on the
// device's server: the user names the target (a name made from the device's is offered), OK
// sends "AddControlDevice" for it behind the wait dialog. OK ends the dialog only after the
// server created the device; an empty or malformed name and a refusal are shown and the dialog
// stays open; a lost connection is reported and ends it as cancelled. UI thread; the device
// outlives the dialog.
class CreateManagementDevice : public ui::Dialog {
 public:
  static constexpr int kHeader = 1001;
  static constexpr int kTargetName = 1003;

  CreateManagementDevice(const IDevice& device, const HostID& server, ui::Window* parent = nullptr);

  // After OK: the created target's name, and the text to look it up by among the server's
  // targets (the same name).
  const std::string& GetTargetName() const { return targetName_; }
  const std::string& GetTargetText() const { return targetName_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  const IDevice& device_;
  HostID server_;
  std::string targetName_;
};
