#pragma once

#include "console/wizards/coded/backup/wizard_page_command_info_finish.h"
#include "console/wizards/coded/backup/wizard_page_config_storage_pool_summary.h"
#include "console/wizards/coded/machine/coded_wizard_sheet.h"

class StoragePoolInfo;

// The storage pool wizard: the welcome page when the product shows one, the backup plug-in's
// pages of the settings' wizard name ("WzConfigStoragePool": location, name, description and
// the number of archives kept), the summary, whose Next sends the pool to its backup server,
// and the finish page with the outcome. The pool is the one the wizard was started for; the
// settings' "HostID" names its backup server. Shown modally on the UI thread; the caller reads
// nothing back (the outcome is in the backup server's model).
class WizardStoragePool : public CodedWizardSheet {
 public:
  WizardStoragePool(const SharedPtr<StoragePoolInfo>& pool, const SharedPtr<WizardAddDeviceSettings>& settings,
                    bool aero);
  ~WizardStoragePool() override;

  WizardPageConfigStoragePoolSummary& summary_page() { return summary_; }
  WizardPageConfigStoragePoolFinish& finish_page() { return finish_; }

 private:
  WizardPageConfigStoragePoolSummary summary_;
  WizardPageConfigStoragePoolFinish finish_;
};
