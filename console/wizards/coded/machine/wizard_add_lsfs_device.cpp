#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"

#include <map>
#include <utility>
#include <vector>

#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_product_info.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/plugins/plugin.h"
#include "console/services/plugins/plugins_manager.h"
#include "console/wizards/coded/bases/wizard_add_device_settings.h"
#include "console/wizards/coded/target/server_product.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_step_result.h"
#include "platform/ui/app/new_window_skinning.h"

namespace {

// Every device group at once, as plug-ins read the number.
constexpr int kAllDeviceGroups = 11;

}  // namespace

WizardAddLSFSDevice::WizardAddLSFSDevice(const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings)
    : CodedWizardSheet(settings, true), error_(target_wizard_template::kError), settings_(settings) {
  RegisterTargetWizardTemplates();
  WizardExecutionContext& context = *GetExecutionContext();
  context.SetHost(server);
  context.SetDevice(SharedPtr<Device>(), false);
  if (IsAeroWizard()) {
    skinningOff_ = ui::IsNewWindowSkinning();
    ui::SetNewWindowSkinning(false);
  }
  BuildPageList();
}

WizardAddLSFSDevice::~WizardAddLSFSDevice() {
  Teardown();
  if (skinningOff_) ui::SetNewWindowSkinning(true);
}

std::string WizardAddLSFSDevice::GetCreatedDeviceName() {
  return GetExecutionContext()->GetParameterValue("DeviceName");
}

int WizardAddLSFSDevice::GetLastPageIndex() const {
  const SharedPtr<WizardAddDeviceStep> step = GetCurrentStep();
  const int level = step.Get() != nullptr ? step->GetLevel() : 0;
  return level + (IsWelcomeShown() ? 1 : 0) - 1;
}

bool WizardAddLSFSDevice::IsFinalPage(int) const {
  const int templateId = GetActiveTemplateId();
  return templateId == target_wizard_template::kAddDeviceFinish || templateId == target_wizard_template::kAttachFinish;
}

int WizardAddLSFSDevice::ResolveNextStep(int step) {
  switch (step) {
    case kFinishPage:
      return target_wizard_template::kAttachFinish;
    case WizardStepResult::kErrorPage:
      return target_wizard_template::kError;
    case kBuildPages:
      RegisterPluginPages();
      return 0;
    default:
      return -1;
  }
}

void WizardAddLSFSDevice::BuildPageList() {
  WizardExecutionContext& context = *GetExecutionContext();
  const SharedPtr<LumivaneProductInfo> product = ProductOfWizardServer(context);
  ShowProductHeader(*this, product.Get());
  if (product.Get() != nullptr) context.SetProductInfo(product);
  const LocalizationManager& texts = GetLocalizationManager();
  title_ = texts.GetText("IDS_WIZARD_ADD_TARGET_TITLE");
  SetText(title_);

  if (product.Get() != nullptr && product->IsWelcomePageDisplayed()) {
    WizardPageWelcome& page = welcome();
    page.AttachToWizard(this, title_);
    AddPage(&page);
    page.SetTitleText(product->GetWelcomeHeaderText());
    page.SetBodyText(product->GetWelcomeBodyText());
  }
  SetGroupingSystemGroups(true);
  finish_.AttachToWizard(this, title_);
  error_.AttachToWizard(this, title_);
  SetPlugins(GetPluginsManager().GetPlugins(product.Get()));
  BuildStepTree();

  const SharedPtr<WizardAddDeviceStepItem> leaf = GetCurrentStep()->FindSingleChoice();
  if (leaf.Get() != nullptr) TakeLeaf(*leaf);
  ResolveNextStep(kBuildPages);
}

void WizardAddLSFSDevice::BuildStepTree() {
  const SharedPtr<WizardAddDeviceStep> root = MakeRootStep();
  WizardExecutionContext& context = *GetExecutionContext();
  if (settings_.Get() != nullptr) {
    context.SetInitialParameters(std::map<std::string, std::string>(settings_->parameters.begin(),
                                                                    settings_->parameters.end()));
  }
  const std::string wizard = settings_.Get() != nullptr ? settings_->wizardName : std::string();
  if (wizard.empty()) {
    BuildSteps(kAllDeviceGroups, root);
  } else {
    const PluginsManager& plugins = GetPluginsManager();
    for (int i = 0; i < plugins.GetPluginCount(); ++i) {
      IPlugin* plugin = plugins.GetPlugin(i);
      std::pair<std::string, std::string> info;
      if (plugin != nullptr && plugin->GetWizardInfo(wizard, info) == 0 && !info.first.empty()) {
        root->InsertItem(WizardAddDeviceStepItem::MakeNamedWizard(wizard, plugin));
        break;
      }
    }
  }
  SelectRootStep();
}

void WizardAddLSFSDevice::TakeLeaf(const WizardAddDeviceStepItem& leaf) {
  WizardExecutionContext& context = *GetExecutionContext();
  context.ResetParameters();
  context.SetPlugin(leaf.GetPlugin());
  context.SetRunCommandName(leaf.GetRunCommand());
  context.SetRunWizardName(leaf.GetRunWizard());
}

void WizardAddLSFSDevice::RegisterPluginPages() {
  WizardExecutionContext& context = *GetExecutionContext();
  const std::vector<std::string>* hidden = settings_.Get() != nullptr ? &settings_->hiddenPages : nullptr;
  const bool registered = context.GetPlugin() != nullptr && AddPluginWizardPages(title_, hidden);
  if (registered) {
    std::pair<std::string, std::string> info;
    if (context.GetPlugin()->GetWizardInfo(context.GetRunWizardName(), info) == 0 && !info.first.empty()) {
      if (const SharedPtr<DeviceInfo> type = GetDeviceTypesRegistry().FindDeviceType(info.first); type.Get() != nullptr) {
        context.SetParameterValue("ModuleID", type->GetModuleIdText());
        context.SetParameterValue("CtxDeviceType", type->GetTypeName());
        context.SetParameterValue("DeviceSymName", type->GetSymName());
      }
      welcome().SetHelpTopic(info.second);
      finish_.SetHelpTopic(info.second);
      error_.SetHelpTopic(info.second);
    }
    AddPage(&finish_);
  } else {
    // Nothing would be created: the run ends on the error page, never on "completed".
    std::string wizard = context.GetRunWizardName();
    if (wizard.empty() && settings_.Get() != nullptr) wizard = settings_->wizardName;
    const LocalizationManager& texts = GetLocalizationManager();
    context.SetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter,
                              wizard.empty() ? texts.GetText("IDS_WIZARD_ADD_DEVICE_NO_SINGLE_KIND")
                                             : texts.FormatText("IDS_WIZARD_ADD_DEVICE_NO_PAGES", wizard));
  }
  AddPage(&error_);
  context.ApplyInitialParameters();
}
