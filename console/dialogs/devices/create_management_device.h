#pragma once

#include <string>

#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

class CLVResponse;
class IDevice;

// The modal dialog that has a device's server create a management device beside it (a
// log-structured device in the same data folder) and a target that exports it. It proposes the
// alias "<device name>_MD" (then "_MD_1", "_MD_2", ... while the server has a target of that
// name) and the target name made from the alias and the server's host text; every alias change
// makes the name again, and the name is edited only while "Target Name" is checked. "Create"
// refuses a target name the server already has and stays open; otherwise it sends "AddDevice"
// and then "addTarget" behind wait dialogs and ends. A failed reply is shown with the server's
// description; a lost connection goes to the controller. A device left by a failed "addTarget"
// stays on the server, and the error names it. UI thread; the device outlives the dialog.
class CreateManagementDevice : public ui::Dialog {
 public:
  static constexpr int kTemplateId = 34108;
  static constexpr int kHeader = 3377;
  static constexpr int kAliasLabel = 34102;
  static constexpr int kAlias = 34103;
  static constexpr int kEditTargetName = 3338;
  static constexpr int kTargetName = 34104;

  CreateManagementDevice(const IDevice& device, const HostID& server, ui::Window* parent = nullptr);

  // Not empty exactly when the device and its target were created.
  const std::string& GetDeviceName() const { return deviceName_; }
  // The target name that was asked for.
  const std::string& GetTargetName() const { return targetName_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  // The target name of `alias` on this server.
  std::string TargetNameOf(const std::string& alias) const;
  // Runs one command behind the wait dialog; false after a lost connection (reported).
  bool Run(const std::string& commandXml, const char* messageKey, CLVResponse& reply);

  const IDevice& device_;
  HostID server_;
  std::string deviceName_;
  std::string targetName_;
};
