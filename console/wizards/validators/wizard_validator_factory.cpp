/*
 * Turns the name of a validator element into a new validator object. CreateWizardValidator walks a
 * fixed table of names and maker functions and calls the maker of the first match, so a validator
 * is built only when its name is asked for. A new validator class needs its header included here
 * and a row in the table.
 */
#include <functional>

#include "console/wizards/validators/wizard_message_box.h"
#include "console/wizards/validators/wizard_page_compare_validator.h"
#include "console/wizards/validators/wizard_page_operation_validator.h"
#include "console/wizards/validators/wizard_page_run_dialogs_validators.h"
#include "console/wizards/validators/wizard_page_validator.h"
#include "console/wizards/validators/wizard_local_validators.h"
#include "console/wizards/validators/wizard_server_async_validator.h"
#include "console/wizards/validators/wizard_server_file_validators.h"
#include "console/wizards/validators/wizard_server_host_validators.h"
#include "console/wizards/validators/wizard_server_name_validators.h"
#include "console/wizards/validators/wizard_server_validator.h"
#include "console/wizards/validators/wizard_storage_pool_validator.h"
#include "foundation/values/text_compare.h"

namespace {

// One table row: the element name and the function that builds its validator.
struct ValidatorMaker {
  const char* name;
  // Each lambda returns a pointer to its own class, which std::function converts to the base
  // pointer. The object comes from new, so whoever calls make must take ownership.
  std::function<WizardPageValidator*()> make;
};

// The validators by element name, in the order names are matched.
const ValidatorMaker kValidatorMakers[] = {
    {"requestServerActivePermission", [] { return new WizardServerAuthenticationValidator(); }},
    {"serverFileValidator", [] { return new WizardServerFileValidator(); }},
    {"messageBox", [] { return new WizardMessageBox(); }},
    {"localFileValidator", [] { return new WizardLocalFileValidator(); }},
    {"serverValidator", [] { return new WizardServerValidator(); }},
    {"storagePoolValidator", [] { return new WizardStoragePoolValidator(); }},
    {"serverConnectivityValidator", [] { return new WizardServerConnectivityValidator(); }},
    {"do", [] { return new WizardPageOperationValidator(); }},
    {"compareValidator", [] { return new WizardPageCompareValidator(); }},
    {"serverFreeSpaceValidator", [] { return new WizardServerFreeSpaceValidator(); }},
    {"serverPartnerHostValidator", [] { return new WizardServerPartnerHostValidator(); }},
    {"networkPathValidator", [] { return new WizardServerNetworkPathValidator(); }},
    {"networkPathAccessibilityValidator", [] { return new WizardServerNetworkPathAccessibilityValidator(); }},
    {"networkPathRWValidator", [] { return new WizardServerNetworkPathRWValidator(); }},
    {"requestUniqueDeviceName", [] { return new WizardServerDeviceNameValidator(); }},
    {"serverAsyncValidator", [] { return new WizardServerAsyncValidator(); }},
    {"serverHBInterfaceValidator", [] { return new WizardServerHBInterfaceValidator(); }},
    {"serverHAAutoConfValidator", [] { return new WizardServerHAAutoConfValidator(); }},
    {"findInValueValidator", [] { return new WizardPageFindInValueValidator(); }},
    {"requestTatgetName", [] { return new WizardServerTargetNameValidator(); }},
    {"serverPluginCallbackValidator", [] { return new WizardPluginCallBackValidator(); }},
    {"validateDeviceId", [] { return new WizardServerValidateDeviceId(); }},
    {"compareHostsValidator", [] { return new WizardPageCompareHostsValidator(); }},
    {"ipaddressValidator", [] { return new WizardPageIpAddressValidator(); }},
    {"runDialogsValidators", [] { return new WizardPageRunDialogsValidators(); }},
    {"serverConnectivityExValidator", [] { return new WizardServerConnectivityExValidator(); }},
    {"requestTatgetNameEx", [] { return new WizardServerTargetNameValidatorEx(); }},
};

}  // namespace

// Returns a validator as its constructor left it: nothing here reads the element, so Load has
// still to be called. The table is filled during static initialization, so this must not be called
// from the initializer of a static object in another source file.
SharedPtr<WizardPageValidator> CreateWizardValidator(const std::string& name) {
  for (const ValidatorMaker& maker : kValidatorMakers) {
    // Whole names are compared without regard to case: "STORAGEPOOLVALIDATOR" finds the
    // "storagePoolValidator" row. The first match wins, so a later row whose name differs only in
    // case would never be reached.
    if (EqualsIgnoringCase(name, maker.name)) return SharedPtr<WizardPageValidator>(maker.make());
  }
  // An unknown name gives a null pointer, which callers must test before use.
  return {};
}
