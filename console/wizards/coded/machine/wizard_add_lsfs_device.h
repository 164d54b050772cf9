#pragma once

#include <set>
#include <string>
#include <vector>

#include "console/wizards/coded/machine/coded_wizard_sheet.h"
#include "console/wizards/coded/machine/wizard_page_add_lsfs_device_finish.h"
#include "console/wizards/coded/machine/wizard_page_select_device_group.h"
#include "console/wizards/coded/target/wizard_page_add_device_error.h"

class Device;
class HostID;
class LumivaneProductInfo;

// The add-device wizard: the plug-ins' device-creation rules make the tree of device kinds,
// which the device-group page and the device-type pages (one per level, five at most) walk
// down to a leaf; once a leaf is chosen (or the tree offers only one and no group page shows),
// that plug-in's described wizard adds its pages, and the run ends on the finish page (step
// code -3) or the error page (98). A plug-in that adds no pages for the chosen wizard leads
// straight to the error page, which names the wizard. Shown modally on the UI thread by its
// creator, which reads the created device's name afterwards.
class WizardAddLSFSDevice : public CodedWizardSheet {
 public:
  static constexpr int kFinishPage = -3;
  // The device-type pages, one per level of the tree below the device-group page.
  static constexpr int kDeviceTypePages = 5;

  WizardAddLSFSDevice(const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings);
  ~WizardAddLSFSDevice() override;

  // The context's "DeviceName"; empty when the plug-in's wizard set none.
  std::string GetCreatedDeviceName();

  // The current step's level, plus one for the welcome page, less one.
  int GetLastPageIndex() const override;
  // The active page is the finish page (templates 173 and 209).
  bool IsFinalPage(int index) const override;
  // -3 gives the finish page, 98 the error page, 99 adds the chosen plug-in's pages; any other
  // code -1.
  int ResolveNextStep(int step) override;

  // Finish: the plug-in's finished-wizard turn (IPluginGenericExtension::OnWizardFinished).
  void OnExecutionStep() override;

  WizardPageSelectDeviceGroup& group_page() { return groupPage_; }
  WizardPageAddLSFSDeviceFinish& finish_page() { return finish_; }
  WizardPageAddDeviceError& error_page() { return error_; }

 protected:
  // Everything but the page list: the context gets the server and `contextDevice` (its named
  // parameters copied when there is one).
  WizardAddLSFSDevice(const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings,
                      const SharedPtr<Device>& contextDevice);
  // The page list's start both forms share: the product's header, the title, the welcome page
  // when shown, the finish and error pages attached, the settings' parameters handed to the
  // context. Returns the server's product; empty when
  // the catalogue does not know it.
  SharedPtr<LumivaneProductInfo> BeginPageList();
  // The page names the plug-in leaves out: the settings', none without settings.
  virtual const std::vector<std::string>* HiddenPageNames() const;
  // Leaving the last page of the plug-in's wizard, whose validators add the device: the
  // plug-in's turn before the addition (IPluginGenericExtension::OnWizardBeforeAddDevice) comes
  // first; a failure keeps the page, its reason shown by the plug-in.
  bool BeforePageValidators(int index) override;

 private:
  void BuildPageList();
  void BuildStepTree();
  // The root's items from the settings: the named wizard's leaf, or the rules of the settings'
  // devices' creation steps.
  void AddSettingsSpecifications(const SharedPtr<WizardAddDeviceStep>& root);
  void AddDeviceTypePages(const std::string& header, const std::string& subheader);
  // The leaf's plug-in and wizard become the context's; the parameters start afresh.
  void TakeLeaf(const WizardAddDeviceStepItem& leaf);
  void RegisterPluginPages();

  WizardPageSelectDeviceGroup groupPage_;
  WizardPageAddLSFSDeviceFinish finish_;
  WizardPageAddDeviceError error_;
  SharedPtr<WizardAddDeviceSettings> settings_;
  std::string title_;
  bool groupPageShown_ = false;
  bool skinningOff_ = false;
};
