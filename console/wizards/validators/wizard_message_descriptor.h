#pragma once

#include <array>
#include <string>
#include <vector>

#include "console/plugins/expressions/localizable_description.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class IWizardExecutionController;

// One button of a described message box: its caption (a message key and its text), the value it
// writes into the box's result parameter, and what the message-box validator does with it. A
// button whose element is missing keeps empty texts, both flags false and no validators.
struct MessageButtonDescription {
  using Validators = std::vector<SharedPtr<WizardValidatorCondition>>;

  std::string captionText;
  std::string captionKey;
  std::string value;
  bool verifyButton = false;
  bool allowContinue = false;
  // Null when the button's element has no "validators".
  SharedPtr<Validators> validators;
};

// A message box of a wizard description (`messageBox`): its text, kind, result parameter, up to
// four buttons and a verification check box. It may be shown only when it is defined: it has a
// text (body or body expression) and its first button has both a caption and a value. Read once
// with its validator and shared with it; user-interface thread.
class WizardMessageDescriptor : public ISerializable, public ILocalizableDescription {
 public:
  static constexpr int kButtonCount = 4;
  // The identifier of the first button as the box shows it; the second and third follow.
  static constexpr int kFirstButtonId = 30;
  // Buttons 1 to 3 are shown; button 4 never is.
  static constexpr int kShownButtons = 3;

  WizardMessageDescriptor();
  ~WizardMessageDescriptor() override;
  bool Save(const xml::XmlElement&) const override { return true; }
  // "body", "bodyExp", "messageType" (default "warning"), "keepResultInParam", the buttons
  // "button1" to "button4" and "verification"; false, and no change, for an invalid element.
  bool Load(const xml::XmlElement& element) override;
  // Translates the caption of button 1 always and those of the other buttons when they have
  // one; nothing for a null provider. The body is translated when the box is shown.
  void Localize(const ILanguageDataProvider* provider) override;
  bool IsDefined() const { return defined_; }
  // Replaces the button's validators with those of `button`'s "validators" child, when it has
  // a valid one.
  void LoadButtonValidators(const xml::XmlElement& button, MessageButtonDescription& description);

  // Shows the box as a warning task dialog with buttons 1 to 3 (30, 31, 32; one without a
  // caption is left out) and stores the pressed button's value into the result parameter of
  // the controller's execution context; a closed dialog stores nothing. Returns the dialog's
  // result.
  int Show(IWizardExecutionController& controller) const;
  // The text the box shows: the body expression's value, else the body key translated by the
  // context's language.
  std::string GetText(IWizardExecutionController& controller) const;

  const std::string& GetBodyExpression() const { return bodyExpression_; }
  const std::string& GetBody() const { return body_; }
  const std::string& GetMessageType() const { return messageType_; }
  const std::string& GetResultParameter() const { return resultParameter_; }
  // Button 1 .. 4 at index 0 .. 3.
  const MessageButtonDescription& GetButton(int index) const;
  const std::string& GetVerificationText() const { return verificationText_; }
  const std::string& GetVerificationChecked() const { return verificationChecked_; }

 private:
  bool defined_ = false;
  std::string bodyExpression_;
  std::string body_;
  std::string messageType_ = "warning";
  std::string resultParameter_;
  std::array<MessageButtonDescription, kButtonCount> buttons_;
  std::string verificationText_;
  std::string verificationChecked_;
};
