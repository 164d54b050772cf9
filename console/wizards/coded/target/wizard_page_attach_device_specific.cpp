/*
 * Offers the choice between an existing and a new target and manages the pages that follow from
 * it. Those pages are members of this one, and the sheet is given only pointers to them, so this
 * page has to outlive the sheet's use of them. GetNextStep adds the pages for the current choice,
 * and RefreshControlsOnReturn takes them off again when the user comes back, so that a different
 * choice can be made.
 */
#include "console/wizards/coded/target/wizard_page_attach_device_specific.h"

#include "console/wizards/controls/wizard_page_control.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/sheet/wizard_form_template.h"

namespace {

// Spans x from 21 to 501 and y from 0 to 250, which makes the list 480 wide and 250 high.
const ui::Rect kChoicesRect{21, 0, 21 + 480, 250};
constexpr int kPlainChoice = 0;

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

}  // namespace

WizardPageAttachDeviceSpecific::WizardPageAttachDeviceSpecific()
    : WizardPageTemplate(target_wizard_template::kChoice), error_(target_wizard_template::kError) {}

WizardPageAttachDeviceSpecific::~WizardPageAttachDeviceSpecific() = default;

bool WizardPageAttachDeviceSpecific::OnInitDialog() {
  if (!WizardPageTemplate::OnInitDialog()) return false;
  // The list is created once but emptied and refilled on each initialisation, so a repeated call
  // does not double the two choices.
  if (!choices_.IsCreated()) choices_.Create(kChoicesRect, this, target_wizard_id::kSwitchList);
  choices_.RemoveAllItems();
  choices_.AddItem(Text("IDS_WIZARD_SELECT_CAPTION_EXIST_TARGET_FOR_DEVICE"),
                   Text("IDS_WIZARD_SELECT_DESCRIPTION_EXIST_TARGET_FOR_DEVICE"), "0", kPlainChoice);
  choices_.AddItem(Text("IDS_WIZARD_SELECT_CAPTION_NEW_TARGET_FOR_DEVICE"),
                   Text("IDS_WIZARD_SELECT_DESCRIPTION_NEW_TARGET_FOR_DEVICE"), "1", kPlainChoice);
  choices_.SetSelectedIndex(0);
  choices_.Render();
  return true;
}

WizardStepResult WizardPageAttachDeviceSpecific::GetNextStep() {
  IWizardExecutionController* wizard = GetExecutionController();
  if (wizard == nullptr) return WizardStepResult::Success();
  finish_.AttachToWizard(wizard, "");
  error_.AttachToWizard(wizard, "");
  WizardPageTemplate* chosen = nullptr;
  // Index 1 is the new target; anything not above 0 leads to the existing-target page.
  if (choices_.GetSelectedIndex() > 0) {
    // Lets the name of an existing target pass, which the attach step handles by adding the
    // devices to it.
    newTarget_.SetAllowExistingTarget(true);
    newTarget_.AttachToWizard(wizard, Text("IDS_WIZARD_ADD_EMPTY_TARGET_TITLE"), Text("IDS_WIZARD_NEW_TARGET_NAME_HEADER"),
                              Text("IDS_WIZARD_NEW_TARGET_NAME_SUBHEADER"));
    chosen = &newTarget_;
  } else {
    existingTarget_.AttachToWizard(wizard, Text("IDS_WIZARD_ATTACH_DEVICE_TO_TARGET_TITLE"),
                                   Text("IDS_WIZARD_SELECT_TARGET_NAME_HEADER"),
                                   Text("IDS_WIZARD_SELECT_TARGET_NAME_SUBHEADER"));
    chosen = &existingTarget_;
  }
  if (auto* sheet = dynamic_cast<WizardFormTemplate*>(wizard)) {
    // The order fixes the indexes: behind the choice page at 0 come the chosen page at 1, the
    // finish page at 2 and the error page at 3.
    sheet->AddPage(chosen);
    sheet->AddPage(&finish_);
    sheet->AddPage(&error_);
  }
  return WizardStepResult::Success();
}

void WizardPageAttachDeviceSpecific::RefreshControlsOnReturn() {
  auto* sheet = dynamic_cast<WizardFormTemplate*>(GetExecutionController());
  if (sheet == nullptr) return;
  sheet->SuspendActivation();
  // Runs from the end so that a removal does not shift the indexes still to come. With four pages
  // and a last page index of 0 it removes 3, 2 and 1; if they stayed, the next GetNextStep would
  // add its pages behind the old ones.
  for (int index = sheet->GetPageCount() - 1; index > sheet->GetLastPageIndex(); --index) sheet->RemovePageAt(index);
  sheet->ResumeActivation();
}
