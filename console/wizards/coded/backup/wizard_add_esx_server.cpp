#include "console/wizards/coded/backup/wizard_add_esx_server.h"

#include <memory>

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_server.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_product_info.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/backup/wizard_page_add_esx_select_device_specific.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_step_result.h"
#include "platform/ui/desktop/help.h"
#include "platform/ui/wizard/sheet_constants.h"

namespace {

const LumivaneProductInfo* ProductOf(const SharedPtr<WizardAddDeviceSettings>& settings) {
  return settings.Get() != nullptr ? settings->product.Get() : nullptr;
}

std::string ProductTextOr(const std::string& text, const char* key) {
  return !text.empty() ? text : GetLocalizationManager().GetText(key);
}

// The help file of the backup server selected in the tree, else the backup plug-in's, without
// its ".chm".
std::string HelpFileName() {
  ConsoleFrontController* controller = GetFrontController();
  IConsoleTreeViewController* tree = controller != nullptr ? controller->GetTreeViewController() : nullptr;
  const SharedPtr<SnapinItem> item = tree != nullptr ? tree->GetSelectedItem() : SharedPtr<SnapinItem>();
  if (item.Get() != nullptr && item->GetBackupServer().Get() != nullptr) {
    const SharedPtr<LumivaneProductDescriptor> descriptor = item->GetBackupServer()->GetProductDescriptor();
    const SharedPtr<LumivaneProductInfo> info =
        descriptor.Get() != nullptr ? descriptor->GetProductInfo() : SharedPtr<LumivaneProductInfo>();
    if (info.Get() != nullptr) return info->GetHelpFile();
  }
  const std::string file = ConfigurationManager::GetBackupPluginHelpFile();
  return file.substr(0, file.find('.'));
}

}  // namespace

WizardAddESXServer::WizardAddESXServer(const SharedPtr<BackupServer>& server,
                                       const SharedPtr<WizardAddDeviceSettings>& settings, bool aero)
    : CodedWizardSheet(settings, aero), server_(server) {
  Begin(summary_, finish_, "IDS_WIZARD_ADD_ESX_SERVER_TITLE",
        {"IDS_WIZARD_ADD_ESX_SERVER_WELCOME_HEADER", WelcomeBodyOf(settings), "IDS_WIZARD_ADD_ESX_SERVER_WELCOME_FOOTER"},
        nullptr);
  const LocalizationManager& texts = GetLocalizationManager();
  summary_.AttachToWizard(this, texts.GetText("IDS_WIZARD_ADD_ESX_SUMMARY_TITLE"));
  SetLeadInPage(false);
  SetErrorPageShown(true);
  const LumivaneProductInfo* product = ProductOf(settings);
  bool optionPages = product != nullptr && product->GetDeviceGroupingMethod() == LumivaneProductInfo::kGroupingByPhysicalType;
  bool grouping = true;
  if (settings.Get() != nullptr) {
    optionPages = settings->showDeviceGroupPage;
    grouping = settings->showDevicePages;
  }
  SetGroupingSystemGroups(grouping);
  const std::string header = ProductTextOr(product != nullptr ? product->GetDeviceTypePageHeaderText() : std::string(),
                                           "IDS_WIZARD_ADD_ESX_SERVER_SELECT_GROUP_HEADER");
  const std::string subheader =
      ProductTextOr(product != nullptr ? product->GetDeviceTypePageSubHeaderText() : std::string(),
                    "IDS_WIZARD_ADD_ESX_SERVER_SELECT_GROUP_SUB_HEADER");

  const SharedPtr<WizardAddDeviceStep> root = MakeRootStep();
  SetPlugins(GetPluginsManager().GetPlugins(product));
  BuildSteps(kAllGroups, root);
  HasUsableItem(root);
  SelectRootStep();

  const SharedPtr<WizardAddDeviceStepItem> single = root->FindSingleChoice();
  if (!optionPages && single.Get() != nullptr) {
    WizardExecutionContext& context = *GetExecutionContext();
    context.ResetParameters();
    context.SetPlugin(single->GetPlugin());
    context.SetRunCommandName(single->GetRunCommand());
    context.SetRunWizardName(single->GetRunWizard());
    ResolveNextStep(kBuildPages);
    return;
  }
  for (int index = 0; index < kOptionPages; ++index) {
    SharedPtr<IWizardPage> page(new WizardPageAddESXSelectDeviceSpecific());
    if (index < 3) {
      page->GetPropertyPage()->AttachToWizard(this, GetWizardTitle(), header, subheader);
    } else {
      page->GetPropertyPage()->AttachToWizard(this, GetWizardTitle(),
                                              texts.GetText("IDS_WIZARD_SELECT_DEVICE_CREATION_METHOD_HEADER"), "");
    }
    AppendDevicePage(page);
  }
  AddPage(GetDevicePage(0).Get());
}

WizardAddESXServer::~WizardAddESXServer() { Teardown(); }

int WizardAddESXServer::ResolveNextStep(int step) {
  if (step == WizardStepResult::kErrorPage) return coded_wizard_template::kError;
  return CodedWizardSheet::ResolveNextStep(step);
}

void WizardAddESXServer::PrepareActivePage() {
  CodedWizardSheet::PrepareActivePage();
  SetHeaderFlags(header_flags() | ui::psh::kHasHelp);
}

SharedPtr<BackupServer> WizardAddESXServer::GetSelectedBackupServer() {
  return GetBackupServersStorage().FindServerByAddress(GetExecutionContext()->GetParameterValue("storageServerName"));
}

void WizardAddESXServer::SetCreatedESXServer(WizardExecutionContext& context, const SharedPtr<ESXServer>& esx) {
  context.SetEsxWizardObject(std::make_shared<SharedPtr<ESXServer>>(esx));
}

SharedPtr<ESXServer> WizardAddESXServer::GetCreatedESXServer() {
  const WizardExecutionContext::WizardObject& held = GetExecutionContext()->GetEsxWizardObject();
  return held != nullptr ? *std::static_pointer_cast<SharedPtr<ESXServer>>(held) : SharedPtr<ESXServer>();
}

void WizardAddESXServer::OnHelpCommand() {
  IWizardPage* page = GetPage(GetActiveIndex());
  if (page == nullptr) return;
  std::string topic = page->GetPropertyPage()->GetHelpTopic();
  if (topic.empty()) topic = kDefaultHelpTopic;
  std::string path = GetConfigurationManager().GetHelpFolder();
  path.append(HelpFileName()).append(".chm::/").append(topic);
  ui::ShowHelpTopic(path);
}
