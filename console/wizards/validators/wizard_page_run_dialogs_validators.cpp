#include "console/wizards/validators/wizard_page_run_dialogs_validators.h"

#include "console/plugins/expressions/expression.h"
#include "console/plugins/loader/plugin.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/notifications/task_dialog_request.h"
#include "console/wizards/context/wizard_dialog.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/xml/element.h"

namespace {

IWizardDialog* CreateDialogOf(IPlugin& plugin, const std::string& name) {
  IWizardDialog* dialog = nullptr;
  plugin.CreateDialog(name, &dialog);
  return dialog;
}

}  // namespace

WizardPageRunDialogsValidators::WizardPageRunDialogsValidators()
    : dialogName_(new Expression()) {}
WizardPageRunDialogsValidators::~WizardPageRunDialogsValidators() = default;

bool WizardPageRunDialogsValidators::Load(const xml::XmlElement& element) {
  if (!WizardPageValidator::Load(element)) return false;
  dialogName_ = SharedPtr<IExpression>(new Expression(element.GetAttribute("dlgName", "")));
  return true;
}

bool WizardPageRunDialogsValidators::Validate(IWizardPage* page, IWizardExecutionServices* services,
                                              std::string& message, std::string& details) {
  WizardExecutionContext* context = services != nullptr ? services->GetExecutionContext() : nullptr;
  IPlugin* plugin = context != nullptr ? context->GetPlugin() : nullptr;
  if (plugin == nullptr) return true;
  const std::string name = dialogName_->Evaluate(context);
  IWizardDialog* dialog = CreateDialogOf(*plugin, name);
  if (dialog == nullptr) return true;
  const ILanguageDataProvider* language = nullptr;
  plugin->GetLanguageDataProvider(&language);
  if (language != nullptr) dialog->GetLocalizable()->Localize(language);
  WizardPageTemplate* propertyPage = page != nullptr ? page->GetPropertyPage() : nullptr;
  IWizardExecutionController* controller =
      propertyPage != nullptr ? propertyPage->GetExecutionController() : nullptr;
  std::string failure;
  std::string failureDetails;
  const bool passed = dialog->Validate(controller, failure, failureDetails);
  dialog->Release();
  if (passed) return true;

  TaskDialogRequest request;
  request.mainText = failure;
  request.mainIcon = notification_kind::kError;
  request.commonButtons = -1;
  request.buttonTexts[0] = GetLocalizationManager().GetText("IDS_DLG_BUTTON_OK");
  request.buttonTexts[1] = GetLocalizationManager().GetText("IDS_DLG_BUTTON_EDIT");
  if (GetNotificationManager().ShowTaskDialog(request) == kEditButton) {
    if (IWizardDialog* editor = CreateDialogOf(*plugin, name)) {
      editor->ShowModal(controller);
      editor->Release();
      if (controller != nullptr) controller->SetCurrentPage(page);
    }
  }
  message.clear();
  details.clear();
  return false;
}
