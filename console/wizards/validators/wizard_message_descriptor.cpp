#include "console/wizards/validators/wizard_message_descriptor.h"

#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {


void LoadButton(const xml::XmlElement& element, bool withVerify,
                MessageButtonDescription& button) {
  button.captionKey = element.GetAttribute("caption", "");
  button.value = element.GetAttribute("value", "");
  button.allowContinue = element.GetAttributeBool("allowContinue", false);
  if (withVerify) button.verifyButton = element.GetAttributeBool("verifyButton", false);
}

}  // namespace

WizardMessageDescriptor::WizardMessageDescriptor() = default;
WizardMessageDescriptor::~WizardMessageDescriptor() = default;

bool WizardMessageDescriptor::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  body_ = element.GetAttribute("body", "");
  bodyExpression_ = element.GetAttribute("bodyExp", "");
  messageType_ = element.GetAttribute("messageType", "warning");
  resultParameter_ = element.GetAttribute("keepResultInParam", "");
  static constexpr const char* kButtonNames[kButtonCount] = {"button1", "button2", "button3",
                                                             "button4"};
  for (int i = 0; i < kButtonCount; ++i) {
    const xml::XmlElement button = FirstChildNamed(element, kButtonNames[i], false);
    if (!button.IsValid()) continue;
    MessageButtonDescription& description = buttons_[static_cast<size_t>(i)];
    LoadButton(button, i < kShownButtons, description);
    LoadButtonValidators(button, description);
  }
  const xml::XmlElement verification = FirstChildNamed(element, "verification", false);
  if (verification.IsValid()) {
    verificationText_ = verification.GetAttribute("text", "");
    verificationChecked_ = verification.GetAttribute("checked", "");
  }
  const MessageButtonDescription& first = buttons_[0];
  defined_ = (!bodyExpression_.empty() || !body_.empty()) && !first.captionKey.empty() &&
             !first.value.empty();
  return true;
}

void WizardMessageDescriptor::LoadButtonValidators(const xml::XmlElement& button,
                                                   MessageButtonDescription& description) {
  const xml::XmlElement validators = FirstChildNamed(button, "validators", false);
  if (!validators.IsValid()) return;
  description.validators = SharedPtr<MessageButtonDescription::Validators>(
      new MessageButtonDescription::Validators());
  ReadValidatorConditions(validators, *description.validators);
}

void WizardMessageDescriptor::Localize(const ILanguageDataProvider* provider) {
  if (provider == nullptr) return;
  for (int i = 0; i < kButtonCount; ++i) {
    MessageButtonDescription& button = buttons_[static_cast<size_t>(i)];
    if (i == 0 || !button.captionKey.empty()) button.captionText = provider->GetText(button.captionKey);
  }
}

const MessageButtonDescription& WizardMessageDescriptor::GetButton(int index) const {
  return buttons_.at(static_cast<size_t>(index));
}

std::string WizardMessageDescriptor::GetText(IWizardExecutionController& controller) const {
  WizardExecutionContext* context = controller.GetExecutionContext();
  std::string text;
  if (!bodyExpression_.empty()) text = Expression(bodyExpression_).Evaluate(context);
  if (text.empty() && !body_.empty()) {
    const ILanguageDataProvider* language =
        context != nullptr ? context->GetLanguageDataProvider() : nullptr;
    text = language != nullptr ? language->GetText(body_) : body_;
  }
  return text;
}

int WizardMessageDescriptor::Show(IWizardExecutionController& controller) const {
  const int pressed = GetNotificationManager().ShowWarningWithButtons(
      "", GetText(controller), "", buttons_[0].captionText, buttons_[1].captionText,
      buttons_[2].captionText, nullptr);
  const int index = pressed - kFirstButtonId;
  WizardExecutionContext* context = controller.GetExecutionContext();
  if (index >= 0 && index < kShownButtons && context != nullptr && !resultParameter_.empty()) {
    context->SetParameterValue(resultParameter_, buttons_[static_cast<size_t>(index)].value);
  }
  return pressed;
}
