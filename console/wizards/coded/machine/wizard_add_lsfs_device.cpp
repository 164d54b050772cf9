/*
 * Lets the user pick a kind of device and then runs the pages of the plug-in wizard that creates
 * it. The constructor prepares the context, and BuildPageList builds the tree of choices from the
 * starter's settings or from the plug-ins. If that tree leaves a single leaf and no group page is
 * wanted, the leaf's pages are registered at once; otherwise the selection pages come first and
 * the plug-in's pages follow on the kBuildPages step. The execution context carries the chosen
 * plug-in, command and wizard name from the choice to the registration, and later to the plug-in's
 * extension.
 */
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"

#include <map>
#include <vector>

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/device_group.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_product_info.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/machine/wizard_page_select_lsfs_device_specific.h"
#include "console/wizards/coded/target/run_wizard_description.h"
#include "console/wizards/coded/target/server_product.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_step_result.h"
#include "platform/ui/app/new_window_skinning.h"

namespace {

// Every device group at once, as plug-ins read the number.
constexpr int kAllDeviceGroups = 11;

// The product's text, else the console's text of `key`.
std::string ProductTextOr(const LumivaneProductInfo* product, const std::string& (LumivaneProductInfo::*text)() const,
                          const char* key) {
  // An empty product text counts as missing, so a product can replace one header and leave the
  // other to the console.
  if (product != nullptr && !(product->*text)().empty()) return (product->*text)();
  return GetLocalizationManager().GetText(key);
}

}  // namespace

// Delegates to the constructor below and then builds the pages. That one stops before the page
// list, so whoever calls it directly has to build the list itself.
WizardAddLSFSDevice::WizardAddLSFSDevice(const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings)
    : WizardAddLSFSDevice(server, settings,
                          settings.Get() != nullptr ? settings->contextDevice : SharedPtr<Device>()) {
  BuildPageList();
}

WizardAddLSFSDevice::WizardAddLSFSDevice(const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings,
                                         const SharedPtr<Device>& contextDevice)
    : CodedWizardSheet(settings, true), error_(target_wizard_template::kError), settings_(settings) {
  RegisterTargetWizardTemplates();
  WizardExecutionContext& context = *GetExecutionContext();
  context.SetHost(server);
  // The flag is true just when there is a context device.
  context.SetDevice(contextDevice, contextDevice.Get() != nullptr);
  // The product the starter knows stands for a server the catalogue does not know.
  if (settings.Get() != nullptr && settings->product.Get() != nullptr) context.SetProductInfo(settings->product);
  if (IsAeroWizard()) {
    // Keeps the earlier state, so the destructor switches skinning back on only if it was on
    // before.
    skinningOff_ = ui::IsNewWindowSkinning();
    ui::SetNewWindowSkinning(false);
  }
}

WizardAddLSFSDevice::~WizardAddLSFSDevice() {
  // Runs in the destructor's body, while the finish, error and group pages, which are members,
  // still exist.
  Teardown();
  if (skinningOff_) ui::SetNewWindowSkinning(true);
}

std::string WizardAddLSFSDevice::GetCreatedDeviceName() {
  return GetExecutionContext()->GetParameterValue("DeviceName");
}

int WizardAddLSFSDevice::GetLastPageIndex() const {
  const SharedPtr<WizardAddDeviceStep> step = GetCurrentStep();
  const int level = step.Get() != nullptr ? step->GetLevel() : 0;
  // Counts the selection pages up to the current step, as an index from 0. At level 2 with a
  // welcome page this gives 2 + 1 - 1 = 2; without the welcome page it gives 1, and with neither a
  // step nor a welcome page -1.
  return level + (IsWelcomeShown() ? 1 : 0) - 1;
}

bool WizardAddLSFSDevice::IsFinalPage(int) const {
  const int templateId = GetActiveTemplateId();
  return templateId == target_wizard_template::kAddDeviceFinish || templateId == target_wizard_template::kAttachFinish;
}

// Translates step codes into template ids. kBuildPages is different: it registers the pages of the
// wizard named in the context, so the plug-in and the wizard's name have to be set by then.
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

SharedPtr<LumivaneProductInfo> WizardAddLSFSDevice::BeginPageList() {
  WizardExecutionContext& context = *GetExecutionContext();
  // Looked up after the constructor has set the host and the starter's product, since the lookup
  // works from the context.
  const SharedPtr<LumivaneProductInfo> product = ProductOfWizardServer(context);
  const LumivaneProductInfo* described = product.Get();
  ShowProductHeader(*this, described);
  if (described != nullptr) context.SetProductInfo(product);
  const WizardAddDeviceSettings* settings = settings_.Get();
  // A title from the settings wins if it is not empty. The pages are attached with this title, so
  // it is settled before the first AttachToWizard.
  title_ = settings != nullptr && !settings->title.empty() ? settings->title
                                                           : GetLocalizationManager().GetText("IDS_WIZARD_ADD_TARGET_TITLE");
  SetText(title_);

  welcome().AttachToWizard(this, title_);
  // With settings, their flag alone decides; the product is asked only when there are none.
  const bool welcomeShown = settings != nullptr ? settings->showWelcomePage
                                                : described != nullptr && described->IsWelcomePageDisplayed();
  if (welcomeShown) {
    AddWelcomePage(title_, described != nullptr ? described->GetWelcomeHeaderText() : std::string(),
                   described != nullptr ? described->GetWelcomeBodyText() : std::string());
  }
  finish_.AttachToWizard(this, title_);
  error_.AttachToWizard(this, title_);
  // Applied once the plug-in's pages are registered, over what the device type gave.
  if (settings != nullptr) {
    context.SetInitialParameters(std::map<std::string, std::string>(settings->parameters.begin(),
                                                                    settings->parameters.end()));
  }
  return product;
}

const std::vector<std::string>* WizardAddLSFSDevice::HiddenPageNames() const {
  // Points into the settings, which this sheet holds, so the list stays valid while the sheet
  // lives. Null means that there are no settings to name hidden pages.
  return settings_.Get() != nullptr ? &settings_->hiddenPages : nullptr;
}

void WizardAddLSFSDevice::BuildPageList() {
  const SharedPtr<LumivaneProductInfo> product = BeginPageList();
  const LumivaneProductInfo* described = product.Get();
  WizardExecutionContext& context = *GetExecutionContext();
  const LocalizationManager& texts = GetLocalizationManager();
  const WizardAddDeviceSettings* settings = settings_.Get();
  // Decided before BuildStepTree, which reads it to choose between a tree that starts with device
  // groups and a flat one. Settings override the product's grouping method here too.
  groupPageShown_ = settings != nullptr ? settings->showDeviceGroupPage
                                        : described != nullptr &&
                                              described->GetDeviceGroupingMethod() == LumivaneProductInfo::kGroupingByPhysicalType;
  const std::string typeHeader =
      ProductTextOr(described, &LumivaneProductInfo::GetDeviceTypePageHeaderText, "IDS_WIZARD_SELECT_DEVICE_TYPE_HEADER");
  const std::string typeSubheader = ProductTextOr(described, &LumivaneProductInfo::GetDeviceTypePageSubHeaderText,
                                                  "IDS_WIZARD_SELECT_DEVICE_TYPE_SUB_HEADER");
  SetGroupingSystemGroups(settings != nullptr ? settings->useSystemGroups : true);
  SetUngroupedSystemGroupsAsItems(true);
  // The plug-ins and the grouping rules are set before the tree is built from them.
  SetPlugins(GetPluginsManager().GetPlugins(described));
  BuildStepTree();

  const SharedPtr<WizardAddDeviceStepItem> leaf = GetCurrentStep()->FindSingleChoice();
  // An empty root with a wizard name given means that AddSettingsSpecifications found no plug-in
  // for it.
  if (settings != nullptr && !settings->wizardName.empty() && GetCurrentStep()->GetItemCount() == 0) {
    // No plug-in knows the wizard the starter names: there is nothing to choose from, and the
    // error page says which wizard it was.
    groupPageShown_ = false;
    context.SetRunWizardName(settings->wizardName);
    ResolveNextStep(kBuildPages);
    return;
  }
  if (groupPageShown_) {
    AddPage(&groupPage_);
    groupPage_.AttachToWizard(this, title_, texts.GetText("IDS_WIZARD_SELECT_DEVICE_GROUP_HEADER"),
                              texts.GetText("IDS_WIZARD_SELECT_DEVICE_GROUP_SUB_HEADER"));
  }
  // The type pages are needed when there is a real choice, and also behind the group page, even if
  // the tree leads to just one leaf.
  if (leaf.Get() == nullptr || groupPageShown_) {
    AddDeviceTypePages(typeHeader, typeSubheader);
    return;
  }
  // Nothing to choose: the leaf goes into the context first, because registering the pages reads
  // the plug-in and the wizard's name from there.
  TakeLeaf(*leaf);
  ResolveNextStep(kBuildPages);
}

void WizardAddLSFSDevice::AddDeviceTypePages(const std::string& header, const std::string& subheader) {
  const LocalizationManager& texts = GetLocalizationManager();
  // Creates a selection page for each depth the tree may reach, but puts just the first into the
  // sheet; the others wait in the list of device pages.
  for (int index = 0; index < kDeviceTypePages; ++index) {
    SharedPtr<IWizardPage> page(new WizardPageSelectLSFSDeviceSpecific());
    std::string pageHeader = header;
    std::string pageSubheader = subheader;
    // Indexes 0 and 1 keep the headers passed in, and so does index 2 outside Aero style. From
    // index 3 on the page asks for the creation method in either style.
    if (index == 2 && IsAeroWizard()) {
      pageHeader = texts.GetText("IDS_WIZARD_SELECT_DISK_TYPE_HEADER");
      pageSubheader = texts.GetText("IDS_WIZARD_SELECT_DISK_TYPE_SUB_HEADER");
    } else if (index >= 3) {
      pageHeader = texts.GetText("IDS_WIZARD_SELECT_DEVICE_CREATION_METHOD_HEADER");
      pageSubheader = texts.GetText("IDS_WIZARD_SELECT_DEVICE_CREATION_METHOD_SUB_HEADER");
    }
    page->GetPropertyPage()->AttachToWizard(this, title_, pageHeader, pageSubheader);
    AppendDevicePage(page);
  }
  AddPage(GetDevicePage(0).Get());
  SetText(title_);
}

void WizardAddLSFSDevice::BuildStepTree() {
  const SharedPtr<WizardAddDeviceStep> root = MakeRootStep();
  const WizardAddDeviceSettings* settings = settings_.Get();
  // Devices or a wizard named by the starter take precedence over grouping, so the device groups
  // are not read in that case.
  if (settings != nullptr && (!settings->devices.empty() || !settings->wizardName.empty())) {
    AddSettingsSpecifications(root);
  } else if (groupPageShown_) {
    for (const SharedPtr<DeviceGroup>& group : GetDeviceTypesRegistry().GetDeviceGroups()) {
      if (group.Get() == nullptr) continue;
      const SharedPtr<WizardAddDeviceStepItem> item = WizardAddDeviceStepItem::MakeDeviceGroup(*group);
      // The item is inserted and its child step opened before BuildSteps, which fills that child
      // step.
      root->InsertItem(item);
      OpenChildStep(root, item);
      BuildSteps(group->GetId(), item->GetChildStep());
    }
  } else {
    BuildSteps(kAllDeviceGroups, root);
  }
  SelectRootStep();
}

// Expects settings to be present, which BuildStepTree has checked. A wizard name goes before a
// list of devices: when both are given, the list is not used.
void WizardAddLSFSDevice::AddSettingsSpecifications(const SharedPtr<WizardAddDeviceStep>& root) {
  const WizardAddDeviceSettings& settings = *settings_;
  if (!settings.wizardName.empty()) {
    const PluginsManager& plugins = GetPluginsManager();
    for (int i = 0; i < plugins.GetPluginCount(); ++i) {
      IPlugin* plugin = plugins.GetPlugin(i);
      std::pair<std::string, std::string> info;
      // The first plug-in that answers 0 and gives a non-empty name gets the wizard, and the
      // search ends. If none does, the root stays empty, which BuildPageList takes as an unknown
      // wizard.
      if (plugin != nullptr && plugin->GetWizardInfo(settings.wizardName, info) == 0 && !info.first.empty()) {
        root->InsertItem(WizardAddDeviceStepItem::MakeNamedWizard(settings.wizardName, plugin));
        return;
      }
    }
    return;
  }
  SpecificationFilter filter;
  filter.wizardRulesOnly = settings.wizardRulesOnly;
  // Limits the tree to the steps the starter listed; the set drops duplicates.
  for (const WizardAddDeviceSettings::StartingDevice& device : settings.devices) filter.only.insert(device.step);
  BuildSteps(kAllDeviceGroups, root, filter);
}

void WizardAddLSFSDevice::TakeLeaf(const WizardAddDeviceStepItem& leaf) {
  WizardExecutionContext& context = *GetExecutionContext();
  // Clears the parameters before the new choice is stored, so values of an earlier choice do not
  // reach this wizard.
  context.ResetParameters();
  context.SetPlugin(leaf.GetPlugin());
  context.SetRunCommandName(leaf.GetRunCommand());
  context.SetRunWizardName(leaf.GetRunWizard());
}

void WizardAddLSFSDevice::RegisterPluginPages() {
  WizardExecutionContext& context = *GetExecutionContext();
  // The finish page directly follows the plug-in's last page, which BeforePageValidators relies
  // on. It is left out when the plug-in added nothing, so just the error page follows then.
  if (const RunWizardPages pages = AddRunWizardPages(*this, title_, HiddenPageNames()); pages.added) {
    if (pages.description.described) {
      welcome().SetHelpTopic(pages.description.helpId);
      finish_.SetHelpTopic(pages.description.helpId);
      error_.SetHelpTopic(pages.description.helpId);
    }
    AddPage(&finish_);
  }
  AddPage(&error_);
  // Comes last, so the starting values are put over those set while the pages were registered.
  context.ApplyInitialParameters();
}

namespace {

// Gives null for a missing plug-in, and also when the plug-in leaves the pointer untouched, so
// callers need a single check.
IPluginGenericExtension* ExtensionOf(IPlugin* plugin) {
  IPluginGenericExtension* extension = nullptr;
  if (plugin != nullptr) plugin->GetGenericExtension(&extension);
  return extension;
}

}  // namespace

bool WizardAddLSFSDevice::BeforePageValidators(int index) {
  // The page before the finish page is the plug-in wizard's last.
  if (GetPage(index + 1) != &finish_) return true;
  IPluginGenericExtension* extension = ExtensionOf(GetExecutionContext()->GetPlugin());
  // A plug-in without the extension has no say and the step goes on; otherwise its answer decides.
  return extension == nullptr || extension->OnWizardBeforeAddDevice(this).succeeded;
}

void WizardAddLSFSDevice::OnExecutionStep() {
  // The base class does its step first, so the plug-in hears of the end after the sheet's own
  // work.
  CodedWizardSheet::OnExecutionStep();
  if (IPluginGenericExtension* extension = ExtensionOf(GetExecutionContext()->GetPlugin())) {
    extension->OnWizardFinished(this);
  }
}
