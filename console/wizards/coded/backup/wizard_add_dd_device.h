#pragma once

#include <string>

#include "console/wizards/coded/backup/wizard_page_add_dd_device_summary.h"
#include "console/wizards/coded/machine/coded_wizard_sheet.h"
#include "console/wizards/coded/target/wizard_page_add_device_finish.h"
#include "console/wizards/coded/target/wizard_page_select_host.h"

class Device;
class HostID;

// The wizard that makes a deduplicated disk on a storage server the user names and exports it
// through a new target: the host page, the pages the backup product's plug-in (5100) describes
// for the settings' wizard name, the summary, whose Next creates the device through the
// deduplication plug-in (11126), then the finish page (step code -3 or the page order) or the
// error page (98). A connection the host page opened is logged off when the sheet goes, after
// Finish or Cancel alike. Shown modally on the UI thread; the starter reads the device, the
// server and the added target's name afterwards.
class WizardAddDDDevice : public CodedWizardSheet {
 public:
  static constexpr unsigned kDeduplicationPluginModuleId = 11126;
  static constexpr char kRunWizardName[] = "WzDDDisk_MOUNT_NEW";
  static constexpr int kFinishPage = -3;

  explicit WizardAddDDDevice(const SharedPtr<WizardAddDeviceSettings>& settings);
  ~WizardAddDDDevice() override;

  // -3 the finish page, 98 the error page, 99 builds the pages after the host page; any other
  // code -1.
  int ResolveNextStep(int step) override;

  // The server the host page named.
  HostID GetServerHostID();
  // The device the summary's step created; empty before.
  SharedPtr<Device> GetDevice();
  // The target the summary's step added; empty when it added none.
  const std::string& GetAddedTargetName() const { return addedTargetName_; }
  void SetAddedTargetName(const std::string& name) { addedTargetName_ = name; }

  WizardPageSelectHost& host_page() { return host_; }
  WizardPageAddDDDeviceSummary& summary_page() { return summary_; }
  WizardPageAddDeviceFinish& finish_page() { return finish_; }

 private:
  void BuildPages();
  // Logs off the connection the host page opened, when it opened one.
  void LogOffOwnConnection();

  WizardPageSelectHost host_;
  WizardPageAddDDDeviceSummary summary_;
  WizardPageAddDeviceFinish finish_;
  SharedPtr<WizardAddDeviceSettings> settings_;
  std::string title_;
  std::string addedTargetName_;
};
