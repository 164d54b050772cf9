#pragma once

#include <string>

#include "console/plugins/expressions/localizable_description.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class IExpression;
class WizardExecutionContext;

// What a page does when a callback fails ("errorAction", compared exactly; anything else or
// none is kShowErrorPage).
enum class CallbackErrorAction : int {
  kDeniedNextStepAndShowMsg = 0,
  kShowErrorPage = 1,
  kDeniedNextStep = 2,
  kCloseWizard = 3,
};
CallbackErrorAction ParseCallbackErrorAction(const std::string& text);

// A page's `callback`: a named operation of the backup product that runs, when "shouldRun"
// holds, as the user leaves the page forward, with "param1" as its value and an action on
// failure. Read once with its page description and shared by every page made from it; keeps
// nothing between runs. User-interface thread.
class WizardPageCallback : public ISerializable, public ILocalizableDescription {
 public:
  static constexpr int kBackupProductPlugin = 5100;

  WizardPageCallback();
  ~WizardPageCallback() override;
  WizardPageCallback(const WizardPageCallback&) = delete;
  WizardPageCallback& operator=(const WizardPageCallback&) = delete;

  bool Save(const xml::XmlElement&) const override { return true; }
  // "name", "errorMessage", "errorAction", "shouldRun", "param1"; false for an invalid element.
  bool Load(const xml::XmlElement& element) override;
  // A callback that should not run succeeds. Otherwise `message` becomes the error message and
  // only the backup product's plug-in (5100) runs the operation, which sets `succeeded`, may
  // put a text into `details` and sets `reported` when it showed its own message; for any
  // other plug-in, or none, `succeeded` keeps what the caller gave.
  virtual void Run(WizardExecutionContext* context, bool& succeeded, std::string& message,
           std::string& details, bool& reported);
  // The should-run value is empty, "yes" or "true" (any case).
  bool ShouldRun(WizardExecutionContext* context) const;
  CallbackErrorAction GetErrorAction() const { return errorAction_; }
  const std::string& GetName() const { return name_; }
  // Translates the error message key; nothing for a null provider or an empty key.
  void Localize(const ILanguageDataProvider* provider) override;

 private:
  std::string errorMessageKey_;
  std::string errorMessageText_;
  std::string name_;
  CallbackErrorAction errorAction_ = CallbackErrorAction::kShowErrorPage;
  SharedPtr<IExpression> shouldRun_;
  SharedPtr<IExpression> parameter_;
};
