#include "console/wizards/coded/backup/wizard_storage_pool.h"

#include "console/backup/model/storage_pool_info.h"
#include "console/wizards/coded/backup/backup_wizard_server.h"
#include "console/wizards/controls/wizard_page_control.h"

WizardStoragePool::WizardStoragePool(const SharedPtr<StoragePoolInfo>& pool,
                                     const SharedPtr<WizardAddDeviceSettings>& settings, bool aero)
    : CodedWizardSheet(settings, aero) {
  SetWizardStoragePool(*GetExecutionContext(), pool);
  Complete(summary_, finish_, "IDS_WIZARD_CONF_STOR_POOL_TITLE",
           {"IDS_WIZARD_CONF_STOR_POOL_WELCOME_HEADER", "", "IDS_WIZARD_CONF_STOR_POOL_WELCOME_FOOTER"}, nullptr);
}

WizardStoragePool::~WizardStoragePool() { Teardown(); }
