#include "console/plugins/generic/generic_plugin.h"

#include <algorithm>

#include "console/controller/operations/wizard_execution_context.h"
#include "console/dialogs/snapshots/wizard_page_snapshots_scheduler.h"
#include "console/plugins/menus/context_menu_description.h"
#include "console/plugins/states/device_states.h"
#include "console/plugins/views/device_view.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/localization/xml_language_set.h"
#include "console/wizards/description/wizard_descriptor.h"
#include "console/wizards/description/wizard_page_descriptor.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "console/wizards/sheet/wizard_pages_registrator.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/values/text_compare.h"

namespace {

// The class name of a described page that the snapshot schedule page stands in for.
constexpr char kSnapshotSchedulerClass[] = "WizardPageSnapshotsScheduler";

constexpr const char* kFallbackLanguage = "en-us";
PluginLookup installedLookup = nullptr;

}  // namespace

void SetPluginLookup(PluginLookup lookup) { installedLookup = lookup; }

IPlugin* LookupPlugin(unsigned uid) { return installedLookup != nullptr ? installedLookup(uid) : nullptr; }

GenericPlugin::GenericPlugin() : languages_(std::make_unique<CXMLLanguageSet>()) {}

GenericPlugin::~GenericPlugin() = default;

void GenericPlugin::SetIdentity(int uid, const std::string& version, const std::string& name,
                                const std::string& description) {
  uid_ = uid;
  version_ = version;
  name_ = name;
  description_ = description;
}

std::string GenericPlugin::GetText(const std::string& key) const {
  std::string text;
  if (languages_->Lookup(key, text)) return text;
  return GetLocalizationManager().GetText(key);
}

const std::string& GenericPlugin::GetCurrentLanguage() const { return languages_->GetCurrentName(); }

int GenericPlugin::Initialize(IConsole* console) {
  console_ = console;
  return 0;
}

void GenericPlugin::Uninitialize() { console_ = nullptr; }

int GenericPlugin::GetInfo(IPluginInfoRegistrator* registrator) {
  if (registrator == nullptr) return 0;
  const int32_t uid = uid_;
  registrator->Register(firstText_, version_, &uid, name_, description_);
  return 0;
}

int GenericPlugin::GetLanguageDataProvider(const ILanguageDataProvider** provider) {
  *provider = this;
  return 0;
}

int GenericPlugin::GetWizardInfo(const std::string& wizardName,
                                 std::pair<std::string, std::string>& info) {
  if (const WizardDescriptor* wizard = FindWizard(wizardName)) {
    info = {wizard->GetDeviceType(), wizard->GetDefaultHelpID()};
  }
  return 0;
}

int GenericPlugin::RegisterWizardPages(const std::string& wizardName, IWizardExecutionContext* context,
                                       IWizardPagesRegistrator* registrator,
                                       const std::vector<std::string>* hiddenPages) {
  pages_.clear();
  const WizardDescriptor* wizard = FindWizard(wizardName);
  if (wizard == nullptr || context == nullptr || registrator == nullptr) return 0;
  for (const SharedPtr<WizardPageDescriptor>& page : wizard->GetPages()) {
    if (page.Get() == nullptr) continue;
    if (hiddenPages != nullptr &&
        std::any_of(hiddenPages->begin(), hiddenPages->end(),
                    [&](const std::string& hidden) { return EqualsIgnoringCase(hidden, page->GetName()); })) {
      continue;
    }
    // A page with a coded body of the console's own stands in for the plain generic page.
    if (page->GetClassName() == kSnapshotSchedulerClass) {
      pages_.push_back(std::make_unique<WizardPageSnapshotsScheduler>(page, this));
    } else {
      pages_.push_back(std::make_unique<WizardPageGeneric>(page, this, context->GetPageTemplateId()));
    }
    registrator->RegisterPage(pages_.back().get());
  }
  return 0;
}

int GenericPlugin::GetContextErrorMessage(IWizardExecutionContext* context, std::string& text) {
  if (context != nullptr) text = context->GetParameterValue("CONTEXT_ERROR_MESSAGE");
  return 0;
}

void GenericPlugin::SetLanguage(const std::string& language) {
  if (!languages_->SelectLanguage(language)) languages_->SelectLanguage(kFallbackLanguage);
  for (const auto& [name, menu] : menus_) menu->Localize(this);
  LocalizeCommands();
  for (const auto& view : views_) view->Localize(this);
  for (const auto& [type, states] : states_) {
    for (const auto& state : *states) state->Localize(this);
  }
}

void GenericPlugin::SetIcon(const std::string& id, const ui::Image& icon) {
  if (!icon.IsNull()) icons_[id] = icon;
}

ui::Image GenericPlugin::GetIcon(const std::string& id) const {
  if (id.empty()) return {};
  const auto found = icons_.find(id);
  return found != icons_.end() ? found->second : ui::Image();
}

const GenericPlugin::DeviceInfo* GenericPlugin::FindDeviceInfo(const std::string& deviceType) const {
  for (const auto& info : devices_) {
    if (EqualsIgnoringCase(info->deviceType, deviceType)) return info.Get();
  }
  return nullptr;
}

void GenericPlugin::AddDeviceInfo(const DeviceInfo& info) {
  devices_.push_back(SharedPtr<DeviceInfo>(new DeviceInfo(info)));
}

void GenericPlugin::AddViewSpecification(const SharedPtr<DeviceViewSpecification>& view) {
  views_.push_back(view);
}

const WizardDescriptor* GenericPlugin::FindWizard(const std::string& name) const {
  const auto found = wizards_.find(name);
  return found != wizards_.end() ? found->second.Get() : nullptr;
}

const std::vector<SharedPtr<DeviceStateSpecification>>* GenericPlugin::GetStates(
    const std::string& deviceType) const {
  const auto found = states_.find(deviceType);
  return found != states_.end() ? found->second.Get() : nullptr;
}
