#include "console/wizards/validators/wizard_message_box.h"

#include "console/services/notifications/notification_manager.h"
#include "console/services/notifications/task_dialog_request.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/validators/validator_groups.h"
#include "foundation/text/number_text.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/ui/window/window.h"

namespace {

int IconOf(const std::string& messageType) {
  if (EqualsIgnoringCase(messageType, "error")) return notification_kind::kError;
  if (EqualsIgnoringCase(messageType, "information")) return notification_kind::kInformation;
  if (EqualsIgnoringCase(messageType, "question")) return notification_kind::kQuestion;
  return notification_kind::kWarning;
}

}  // namespace

WizardMessageBox::WizardMessageBox() : descriptor_(new WizardMessageDescriptor()) {}
WizardMessageBox::~WizardMessageBox() = default;

bool WizardMessageBox::Load(const xml::XmlElement& element) {
  if (!WizardPageValidator::Load(element)) return false;
  return descriptor_->Load(element);
}

void WizardMessageBox::Localize(const ILanguageDataProvider* provider) {
  if (provider != nullptr && descriptor_->IsDefined()) descriptor_->Localize(provider);
}

void WizardMessageBox::ShowMessageBox(IWizardExecutionController* controller) {
  continueAllowed_ = false;
  WizardExecutionContext* context = controller != nullptr ? controller->GetExecutionContext() : nullptr;
  if (context == nullptr) return;
  const ILanguageDataProvider* language = context->GetLanguageDataProvider();
  TaskDialogRequest request;
  request.mainText = descriptor_->GetText(*controller);
  request.mainIcon = IconOf(descriptor_->GetMessageType());
  request.commonButtons = -1;
  for (int i = 0; i < WizardMessageDescriptor::kShownButtons; ++i) {
    const MessageButtonDescription& button = descriptor_->GetButton(i);
    request.buttonTexts[static_cast<size_t>(i)] = button.captionText;
    if (!button.captionText.empty() && button.verifyButton) {
      request.verificationButton = WizardMessageDescriptor::kFirstButtonId + i;
    }
  }
  if (!descriptor_->GetVerificationText().empty()) {
    request.verificationText = language != nullptr
                                   ? language->GetText(descriptor_->GetVerificationText())
                                   : descriptor_->GetVerificationText();
    request.checkBoxState = ParseBool(descriptor_->GetVerificationChecked(), false);
  }
  ui::Window* sheet = controller->GetSheet();
  request.parent = sheet != nullptr && sheet->IsCreated() ? sheet : nullptr;
  const int index = GetNotificationManager().ShowTaskDialog(request) -
                    WizardMessageDescriptor::kFirstButtonId;
  if (index < 0 || index >= WizardMessageDescriptor::kShownButtons) return;
  const MessageButtonDescription& pressed = descriptor_->GetButton(index);
  if (!descriptor_->GetResultParameter().empty()) {
    context->SetParameterValue(descriptor_->GetResultParameter(), pressed.value);
  }
  continueAllowed_ = pressed.allowContinue;
  if (!RunButtonValidators(controller, pressed.validators.Get()).succeeded) continueAllowed_ = false;
}

WizardStepResult WizardMessageBox::RunButtonValidators(
    IWizardExecutionController* controller, const MessageButtonDescription::Validators* validators) {
  if (validators == nullptr || controller == nullptr) return WizardStepResult::Success();
  return RunValidatorGroups(*validators, controller->GetPage(controller->GetActiveIndex()),
                            controller);
}
