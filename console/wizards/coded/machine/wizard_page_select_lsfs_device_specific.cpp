#include "console/wizards/coded/machine/wizard_page_select_lsfs_device_specific.h"

#include <string>

#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/coded/machine/coded_wizard_sheet.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_page_control.h"

namespace {

constexpr int kPlainRow = 0;

WizardStepResult StayWithError(const char* key) {
  const std::string text = GetLocalizationManager().GetText(key);
  GetNotificationManager().ShowError("", text, nullptr);
  return WizardStepResult::Failure(text, "", WizardStepResult::kStay);
}

}  // namespace

WizardPageSelectLSFSDeviceSpecific::WizardPageSelectLSFSDeviceSpecific()
    : WizardPageSelectLSFSDeviceSpecific(target_wizard_template::kChoice) {}

WizardPageSelectLSFSDeviceSpecific::WizardPageSelectLSFSDeviceSpecific(int templateId)
    : WizardPageTemplate(templateId) {
  RegisterTargetWizardTemplates();
}

WizardPageSelectLSFSDeviceSpecific::~WizardPageSelectLSFSDeviceSpecific() = default;

CodedWizardSheet* WizardPageSelectLSFSDeviceSpecific::Wizard() const {
  return dynamic_cast<CodedWizardSheet*>(GetExecutionController());
}

bool WizardPageSelectLSFSDeviceSpecific::OnInitDialog() {
  if (!WizardPageTemplate::OnInitDialog()) return false;
  const ui::Rect page = GetRect();
  if (!choices_.IsCreated()) {
    choices_.Create(ui::Rect::FromSize(kListLeft, 0, page.Width() - kListLeft, page.Height()), this,
                    target_wizard_id::kSwitchList);
    choices_.CueOnTabIn(*this);
  }
  return true;
}

void WizardPageSelectLSFSDeviceSpecific::RefreshControls() {
  WizardPageTemplate::RefreshControls();
  pluginChosen_ = false;
  if (CodedWizardSheet* wizard = Wizard()) wizard->EnterSelectedItem();
  FillList();
  choices_.Render();
}

void WizardPageSelectLSFSDeviceSpecific::FillList() {
  // The list takes the page's size first: a list filled while it is smaller scrolls the chosen
  // row into its small sight.
  if (choices_.IsCreated()) {
    const ui::Rect page = GetRect();
    choices_.Move(ui::Rect::FromSize(kListLeft, 0, page.Width() - kListLeft, page.Height()));
  }
  choices_.RemoveAllItems();
  CodedWizardSheet* wizard = Wizard();
  const SharedPtr<WizardAddDeviceStep> step = wizard != nullptr ? wizard->GetCurrentStep() : SharedPtr<WizardAddDeviceStep>();
  if (step.Get() != nullptr) {
    for (int i = 0; i < step->GetItemCount(); ++i) {
      const SharedPtr<WizardAddDeviceStepItem> item = step->GetItem(i);
      choices_.AddItem(item->GetLabel(), item->GetDescription(), item->GetKey(), kPlainRow);
    }
    choices_.SetSelectedIndex(0);
  }
}

void WizardPageSelectLSFSDeviceSpecific::StoreControlValues() {
  CodedWizardSheet* wizard = Wizard();
  if (wizard == nullptr) return;
  const SharedPtr<WizardAddDeviceStep> step = wizard->GetCurrentStep();
  wizard->SetSelectedItem(step.Get() != nullptr ? step->GetItem(static_cast<int>(choices_.GetSelectedIndex()))
                                                : SharedPtr<WizardAddDeviceStepItem>());
}

WizardStepResult WizardPageSelectLSFSDeviceSpecific::GetNextStep() {
  CodedWizardSheet* wizard = Wizard();
  if (wizard == nullptr) return WizardStepResult::Success();
  const SharedPtr<WizardAddDeviceStepItem> item = wizard->GetSelectedItem();
  // An empty list leaves nothing to go on with.
  if (item.Get() == nullptr) return StayWithError("IDS_WIZARD_SELECT_DEVICE_TYPE_NOTHING_SELECTED");
  if (item->IsLeaf() && item->GetPlugin() != nullptr) {
    WizardExecutionContext& context = *wizard->GetExecutionContext();
    context.ResetParameters();
    context.SetPlugin(item->GetPlugin());
    context.SetRunCommandName(item->GetRunCommand());
    context.SetRunWizardName(item->GetRunWizard());
    pluginChosen_ = true;
    return WizardStepResult::Success(CodedWizardSheet::kBuildPages);
  }
  // A group (or a leaf no plug-in answers for) opens the next level, which needs a page of its
  // own: past the last one the tree is deeper than the wizard can show.
  const int next = wizard->GetCurrentStep()->GetLevel() + 1;
  if (next >= wizard->GetDevicePageCount()) return StayWithError("IDS_WIZARD_SELECT_DEVICE_TYPE_TOO_DEEP");
  wizard->AddPage(wizard->GetDevicePage(next).Get());
  pluginChosen_ = false;
  return WizardStepResult::Success();
}

void WizardPageSelectLSFSDeviceSpecific::RefreshControlsOnReturn() {
  CodedWizardSheet* wizard = Wizard();
  if (wizard == nullptr) return;
  const bool pluginChosen = pluginChosen_;
  if (!pluginChosen) wizard->SelectParentStep();
  // Every page behind this one goes; a later Next adds its pages anew.
  wizard->SuspendActivation();
  for (int last = wizard->GetPageCount() - 1; last > wizard->GetLastPageIndex(); --last) wizard->RemovePageAt(last);
  wizard->ResumeActivation();
  if (pluginChosen) {
    // The plug-in's pages are out of the sheet now: it may let them go.
    wizard->SetPlugin(nullptr);
    wizard->GetExecutionContext()->SetRunWizardName("");
    pluginChosen_ = false;
  }
}
