/*
 * Builds a wizard sheet whose middle pages come from a plug-in and keeps the tree of steps and
 * items that device pages walk. Complete calls Begin, which carries the settings into the
 * execution context, adds the welcome page where the product shows one and attaches the closing
 * pages; ResolveNextStep then builds the rest. The plug-in and the wizard name must be in the
 * context before BuildPages reads them. The tree starts with MakeRootStep, BuildSteps fills a step
 * from the plug-ins given to SetPlugins, and the current step and chosen item mark the user's
 * place in it.
 */
#include "console/wizards/coded/machine/coded_wizard_sheet.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "console/backup/model/backup_server.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/lumivane_product_info.h"
#include "console/plugins/generic/device_creation_description.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/server_product.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/controls/wizard_page_control.h"

// A derived sheet's own pages are constructed after this body, so the shared templates are
// registered by then.
CodedWizardSheet::CodedWizardSheet(const SharedPtr<WizardAddDeviceSettings>& settings, bool aero)
    : WizardFormTemplate(281, aero), error_(coded_wizard_template::kError), settings_(settings) {
  RegisterCodedWizardTemplates();
}

CodedWizardSheet::~CodedWizardSheet() { Teardown(); }

void CodedWizardSheet::Teardown() {
  // Steps and the items of the steps above them hold each other: break the rings first.
  for (const SharedPtr<WizardAddDeviceStep>& step : steps_) step->Clear();
  // The plug-in's pages go before the window; the sheet's own go with it.
  SetPlugin(nullptr);
  Destroy();
}

void CodedWizardSheet::Complete(WizardPageTemplate& summary, WizardPageTemplate& finish, const char* titleKey,
                                const WelcomeTexts& welcome, const BackupServer* backupServer) {
  // Begin comes first because BuildPages, reached through step code 99 below, uses the title and
  // the two page pointers that Begin stores.
  Begin(summary, finish, titleKey, welcome, backupServer);
  WizardExecutionContext& context = *GetExecutionContext();
  context.SetPlugin(GetPluginsManager().FindPluginByModuleID(kBackupPluginModuleId));
  context.SetRunWizardName(settings_.Get() != nullptr ? settings_->wizardName : std::string());
  ResolveNextStep(kBuildPages);
  // The pages are fixed now: a start page the sheet has opens first.
  const int start = settings_.Get() != nullptr ? settings_->startPage : -1;
  // With four pages 0 to 3 count; -1, the value without settings, and 4 or more leave the start
  // page as it is.
  if (start >= 0 && start < GetPageCount()) SetStartPage(start);
}

void CodedWizardSheet::Begin(WizardPageTemplate& summary, WizardPageTemplate& finish, const char* titleKey,
                             const WelcomeTexts& welcome, const BackupServer* backupServer) {
  summary_ = &summary;
  finish_ = &finish;
  WizardExecutionContext& context = *GetExecutionContext();
  const LumivaneProductInfo* product = TakeSettings();
  // Set after TakeSettings, because that call resets the context's parameters.
  if (backupServer != nullptr) context.SetParameterValue(WizardExecutionContext::kHostId, backupServer->GetHostID().GetValueText());
  ShowProductHeader(*this, product);
  const LocalizationManager& texts = GetLocalizationManager();
  title_ = texts.GetText(titleKey);
  // The welcome page is added here, ahead of BuildPages, so that it stands first. The summary and
  // finish pages are only attached now and are added behind the plug-in's pages later.
  if (product != nullptr && product->IsWelcomePageDisplayed()) {
    AddWelcomePage(title_, texts.GetText(welcome.headerKey), welcome.body);
    welcome_.SetContinueText(texts.GetText(welcome.footerKey));
  }
  summary.AttachToWizard(this, title_);
  finish.AttachToWizard(this, title_);
  error_.AttachToWizard(this, title_);
}

std::string CodedWizardSheet::WelcomeBodyOf(const SharedPtr<WizardAddDeviceSettings>& settings) {
  if (settings.Get() == nullptr || settings->product.Get() == nullptr) return {};
  return settings->product->GetWelcomeBodyText();
}

const LumivaneProductInfo* CodedWizardSheet::TakeSettings() {
  if (settings_.Get() == nullptr) return nullptr;
  WizardExecutionContext& context = *GetExecutionContext();
  // The starter's parameters count whether or not the catalogue knows the product: a server the
  // catalogue does not know must not lose them.
  const LumivaneProductInfo* product = settings_->product.Get();
  if (product != nullptr) context.SetProductInfo(settings_->product);
  // Cleared first, so the context starts with the settings' parameters alone; BuildPages applies
  // them at its end.
  context.ResetParameters();
  context.SetInitialParameters(std::map<std::string, std::string>(settings_->parameters.begin(),
                                                                  settings_->parameters.end()));
  context.SetPageTemplateId(settings_->dialogTemplateId);
  return product;
}

// Has to run before other pages are added for the page to come first. It also raises the flag that
// makes GetLastPageIndex count one page more.
void CodedWizardSheet::AddWelcomePage(const std::string& title, const std::string& header, const std::string& body) {
  welcomeShown_ = true;
  welcome_.AttachToWizard(this, title);
  AddPage(&welcome_);
  welcome_.SetTitleText(header);
  welcome_.SetBodyText(body);
}

bool CodedWizardSheet::OnInitDialog() {
  const bool result = WizardFormTemplate::OnInitDialog();
  Localize(nullptr);
  return result;
}

// On level 2 with a welcome page and a lead-in page this gives 2 + 1 + 1 - 1 = 3; without a step
// or a welcome page, but with the lead-in page, it gives 0.
int CodedWizardSheet::GetLastPageIndex() const {
  const int level = currentStep_.Get() != nullptr ? currentStep_->GetLevel() : 0;
  return level + (welcomeShown_ ? 1 : 0) + (leadInPage_ ? 1 : 0) - 1;
}

bool CodedWizardSheet::IsFinalPage(int) const {
  const int templateId = GetActiveTemplateId();
  return templateId == target_wizard_template::kAddDeviceFinish || templateId == coded_wizard_template::kFinish;
}

int CodedWizardSheet::ResolveNextStep(int step) {
  if (step != kBuildPages) return -1;
  BuildPages();
  return 0;
}

void CodedWizardSheet::BuildPages() {
  WizardExecutionContext& context = *GetExecutionContext();
  std::pair<std::string, std::string> info;
  // The plug-in is asked for its wizard's info only after its pages went in, and 0 is its answer
  // for success. Otherwise the three parameters and the help topics stay unset.
  if (AddPluginWizardPages(title_, nullptr) && context.GetPlugin()->GetWizardInfo(context.GetRunWizardName(), info) == 0) {
    context.SetParameterValue("ModuleID", "StoragePool");
    context.SetParameterValue("CtxDeviceType", "Storage Pool");
    context.SetParameterValue("DeviceSymName", "StoragePool");
    // The error page too, although the sheet never shows it.
    for (IWizardPage* page : {static_cast<IWizardPage*>(&welcome_), static_cast<IWizardPage*>(summary_),
                              static_cast<IWizardPage*>(&error_), static_cast<IWizardPage*>(finish_)}) {
      page->SetHelpTopic(info.second);
    }
  }
  // Added whether or not the plug-in gave pages, so the sheet has at least these two.
  AddPage(summary_);
  AddPage(finish_);
  if (errorPageShown_) AddPage(&error_);
  // Applied last, so that a value from the settings, for example a ModuleID, wins over the one set
  // above.
  context.ApplyInitialParameters();
}

// The choice is dropped before the base class moves, so the page that opens next finds no chosen
// item. On deeper levels the choice stays.
int CodedWizardSheet::MoveToPreviousPage() {
  if (selectedItem_.Get() != nullptr && currentStep_.Get() != nullptr && currentStep_->GetLevel() == 1) {
    selectedItem_ = SharedPtr<WizardAddDeviceStepItem>();
  }
  return WizardFormTemplate::MoveToPreviousPage();
}

void CodedWizardSheet::OnExecutionStep() {
  WizardFormTemplate::OnExecutionStep();
  IPlugin* plugin = GetExecutionContext()->GetPlugin();
  if (plugin == nullptr) return;
  // Starts as null, so a plug-in that hands out no handler is simply passed over.
  IPluginGenericExtension* handler = nullptr;
  plugin->GetExecutionHandler(&handler);
  if (handler != nullptr) handler->OnWizardFinished(this);
}

// The root goes to the front, where SelectRootStep looks for it, while OpenChildStep appends at
// the back. A second call puts its root before the first, which stays in the list for Teardown to
// clear.
SharedPtr<WizardAddDeviceStep> CodedWizardSheet::MakeRootStep() {
  SharedPtr<WizardAddDeviceStep> root(new WizardAddDeviceStep(1));
  steps_.insert(steps_.begin(), root);
  return root;
}

void CodedWizardSheet::SelectRootStep() {
  if (steps_.empty()) throw std::invalid_argument("the wizard has no device-kind steps");
  currentStep_ = steps_.front();
}

// MakeRootStep gives a root no parent, so going up from it leaves no current step;
// EnterSelectedItem then leads back to the root.
void CodedWizardSheet::SelectParentStep() {
  if (currentStep_.Get() != nullptr) currentStep_ = currentStep_->GetParentStep();
}

void CodedWizardSheet::EnterSelectedItem() {
  if (selectedItem_.Get() == nullptr) return;
  if (currentStep_.Get() != nullptr) {
    // For an item without a child step this leaves the current step empty.
    currentStep_ = selectedItem_->GetChildStep();
  } else {
    SelectRootStep();
  }
}

SharedPtr<IWizardPage> CodedWizardSheet::GetDevicePage(int index) const {
  if (index < 0 || index >= static_cast<int>(devicePages_.size())) {
    throw std::invalid_argument("no device page " + std::to_string(index));
  }
  return devicePages_[static_cast<std::size_t>(index)];
}

void CodedWizardSheet::SetConnection(const SharedPtr<Connection>& connection) { connection_ = connection; }

SharedPtr<Device> CodedWizardSheet::GetContextDevice() { return GetExecutionContext()->GetDevice(); }

// Links the new step both ways, which makes the ring that Teardown has to break. Entering it in
// the step list is what lets Teardown reach it.
void CodedWizardSheet::OpenChildStep(const SharedPtr<WizardAddDeviceStep>& step,
                                     const SharedPtr<WizardAddDeviceStepItem>& item) {
  SharedPtr<WizardAddDeviceStep> child(new WizardAddDeviceStep(step->GetLevel() + 1));
  steps_.push_back(child);
  item->SetChildStep(child);
  child->SetParentStep(step);
}

// With `only` holding "keep", a specification "keep" passes and "drop" does not. One with an empty
// id passes only when `only` is empty.
bool SpecificationFilter::Admits(const DeviceCreationSpecification& specification) const {
  return only.empty() || (!specification.GetId().empty() && only.count(specification.GetId()) != 0);
}

void CodedWizardSheet::BuildSteps(int groupCode, const SharedPtr<WizardAddDeviceStep>& step,
                                  const SpecificationFilter& filter) {
  for (IPlugin* plugin : plugins_) {
    if (plugin == nullptr) continue;
    // Each plug-in fills a collection of its own, so every leaf made from it can be given the
    // right plug-in.
    DeviceCreationSpecification collected;
    plugin->RegisterCreationSteps(groupCode, &collected, filter.wizardRulesOnly);
    for (const SharedPtr<DeviceCreationSpecification>& specification : collected.GetSteps()) {
      // A container that is refused takes its nested specifications with it, even those whose ids
      // are in the filter.
      if (!filter.Admits(*specification)) continue;
      SharedPtr<WizardAddDeviceStepItem> item;
      int group = specification->GetSysGroup();
      if (group != 0) {
        // An item that the group already has is shared, also across plug-ins and with grouping
        // off: "a" and "b" of group 5 from two plug-ins both land under one item.
        item = step->FindGroupItem(group);
        if (item.Get() == nullptr && !groupingSystemGroups_) {
          // Without grouping a group that has no item yet has no place in the tree, unless the
          // sheet takes its rules as rules of no group.
          if (!ungroupedSystemGroupsAsItems_) continue;
          // With 0 the rule gets its own item below, and AddSpecificationItems then takes its
          // nested rules rather than the rule itself.
          group = 0;
        } else if (item.Get() == nullptr) {
          item = WizardAddDeviceStepItem::MakeSystemGroup(group);
          step->InsertItem(item);
          OpenChildStep(step, item);
        }
      }
      if (group == 0) {
        item.Reset(new WizardAddDeviceStepItem(*specification));
        step->InsertItem(item);
        if (!item->IsLeaf()) OpenChildStep(step, item);
      }
      if (item->GetChildStep().Get() != nullptr) {
        // The container or group item itself gets no state here; HasUsableItem marks it when
        // nothing below it can be used.
        AddSpecificationItems(item->GetChildStep(), groupCode, *specification, plugin, group, filter);
      } else {
        // The plug-in goes in first, so the item has it when it evaluates its state.
        item->SetPlugin(plugin);
        item->UpdateState();
      }
    }
  }
}

void CodedWizardSheet::AddSpecificationItems(const SharedPtr<WizardAddDeviceStep>& step, int groupCode,
                                             const DeviceCreationSpecification& specification, IPlugin* plugin,
                                             int groupNumber, const SpecificationFilter& filter) {
  std::vector<const DeviceCreationSpecification*> choices;
  if (groupNumber != 0) {
    // Not filtered again, since BuildSteps has already admitted it.
    choices.push_back(&specification);
  } else {
    for (const SharedPtr<DeviceCreationSpecification>& nested : specification.GetSteps()) {
      if (filter.Admits(*nested)) choices.push_back(nested.Get());
    }
  }
  for (const DeviceCreationSpecification* choice : choices) {
    SharedPtr<WizardAddDeviceStepItem> item(new WizardAddDeviceStepItem(*choice));
    step->InsertItem(item);
    if (item->IsLeaf()) {
      item->SetPlugin(plugin);
      item->UpdateState();
      continue;
    }
    OpenChildStep(step, item);
    const SharedPtr<WizardAddDeviceStep> child = item->GetChildStep();
    // Group number 0 makes the call take the nested rules of `choice`. The child step is filled
    // completely before its items' states are read below.
    AddSpecificationItems(child, groupCode, *choice, plugin, 0, filter);
    // Stays true for an empty child step, so a container whose nested rules were all filtered out
    // is not available.
    bool noneAvailable = true;
    for (int i = 0; i < child->GetItemCount(); ++i) {
      if (child->GetItem(i)->GetState() != WizardAddDeviceStepItem::kNotAvailable) noneAvailable = false;
    }
    item->SetState(noneAvailable ? WizardAddDeviceStepItem::kNotAvailable : WizardAddDeviceStepItem::kAvailable);
  }
}

// Searches depth first and stops at the first available leaf, so containers after it keep the
// state they had. In a step with an empty container followed by an available leaf, the container
// is marked and the result is true; in the reverse order it is not touched.
bool CodedWizardSheet::HasUsableItem(const SharedPtr<WizardAddDeviceStep>& step) {
  for (int i = 0; i < step->GetItemCount(); ++i) {
    const SharedPtr<WizardAddDeviceStepItem> item = step->GetItem(i);
    if (item->IsLeaf()) {
      if (item->GetState() != WizardAddDeviceStepItem::kNotAvailable) return true;
      continue;
    }
    const SharedPtr<WizardAddDeviceStep> child = item->GetChildStep();
    if (child.Get() != nullptr && HasUsableItem(child)) return true;
    item->SetState(WizardAddDeviceStepItem::kNotAvailable);
  }
  return false;
}
