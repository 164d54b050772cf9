/*
 * Lists the root step's groups as radio rows and turns the chosen row back into a tree item.
 * Groups without device kinds get no row, so a row number is not an item index; filling the list
 * and storing the choice both filter with HasKinds and must keep doing so in step. The tree
 * position and the chosen item live in the wizard sheet.
 */
#include "console/wizards/coded/machine/wizard_page_select_device_group.h"

#include "console/wizards/coded/machine/coded_wizard_sheet.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/controls/wizard_page_control.h"

namespace {

constexpr int kPlainGroupRow = 0;

// A group shows only when it holds device kinds.
bool HasKinds(const WizardAddDeviceStepItem& item) {
  // A missing child step and a child step without items both count as no kinds.
  const SharedPtr<WizardAddDeviceStep> child = item.GetChildStep();
  return child.Get() != nullptr && child->GetItemCount() > 0;
}

}  // namespace

WizardPageSelectDeviceGroup::WizardPageSelectDeviceGroup() : WizardPageTemplate(coded_wizard_template::kDeviceGroup) {
  RegisterCodedWizardTemplates();
}

WizardPageSelectDeviceGroup::~WizardPageSelectDeviceGroup() = default;

CodedWizardSheet* WizardPageSelectDeviceGroup::Wizard() const {
  return dynamic_cast<CodedWizardSheet*>(GetExecutionController());
}

bool WizardPageSelectDeviceGroup::OnInitDialog() {
  if (!WizardPageTemplate::OnInitDialog()) return false;
  if (!choices_.IsCreated()) {
    choices_.Create(kListRect, this, target_wizard_id::kSwitchList);
    choices_.CueOnTabIn(*this);
  }
  return true;
}

void WizardPageSelectDeviceGroup::RefreshControls() {
  WizardPageTemplate::RefreshControls();
  choices_.RemoveAllItems();
  CodedWizardSheet* wizard = Wizard();
  if (wizard == nullptr) return;
  // Comes before the step is read, so the list starts from the root even if the wizard stood on a
  // deeper level.
  wizard->SelectRootStep();
  const SharedPtr<WizardAddDeviceStep> root = wizard->GetCurrentStep();
  for (int i = 0; i < root->GetItemCount(); ++i) {
    const SharedPtr<WizardAddDeviceStepItem> item = root->GetItem(i);
    if (HasKinds(*item)) {
      choices_.AddItem(item->GetLabel(), item->GetDescription(), item->GetKey(), kPlainGroupRow, item->GetIcon());
    }
  }
  choices_.SetSelectedIndex(0);
  choices_.Render();
}

void WizardPageSelectDeviceGroup::RefreshControlsOnReturn() {
  if (CodedWizardSheet* wizard = Wizard()) wizard->SelectParentStep();
}

void WizardPageSelectDeviceGroup::StoreControlValues() {
  CodedWizardSheet* wizard = Wizard();
  if (wizard == nullptr) return;
  const SharedPtr<WizardAddDeviceStep> root = wizard->GetCurrentStep();
  SharedPtr<WizardAddDeviceStepItem> chosen;
  // Counts down over the shown groups only. With groups A, B (no kinds) and C, row 1 drops to 0 at
  // A, B is skipped, and C is chosen. A negative row never reaches 0 and leaves the choice empty.
  int row = static_cast<int>(choices_.GetSelectedIndex());
  for (int i = 0; root.Get() != nullptr && i < root->GetItemCount(); ++i) {
    const SharedPtr<WizardAddDeviceStepItem> item = root->GetItem(i);
    if (!HasKinds(*item)) continue;
    if (row-- == 0) {
      chosen = item;
      break;
    }
  }
  wizard->SetSelectedItem(chosen);
}
