#pragma once

#include <string>

#include "console/controller/operations/operation.h"
#include "foundation/memory/shared_ptr.h"

class Expression;
class IWizardExecutionServices;
class IWizardPage;
class WizardPageControl;

// A control that takes the texts of "DoNotifyControl" that name no action (the channel lists).
class IWizardControlCustomEvent {
 public:
  virtual ~IWizardControlCustomEvent() = default;
  virtual void OnCustomEvent(const std::string& text) = 0;
};

// A `do` element of a wizard description: one action on a control of the current page, a
// context parameter or a page, run against the wizard's execution context. Read once with its
// description and run any number of times; keeps nothing between runs. It reports only through
// its result (1 ran, 3 failed) and the console log. User-interface thread.
class WizardPageOperation : public Operation {
 public:
  enum Code : int {
    kUnknown = 0,
    kEnableControl = 1,
    kDisableControl = 2,
    kShowControl = 3,
    kSetFocus = 4,
    kSetSelected = 5,
    kHideControl = 6,
    kRefreshControl = 7,
    kActualControl = 8,
    kNotActualControl = 9,
    kSetControlValue = 10,
    kSetControlCaption = 11,
    kSetContextParamValue = 12,
    kUpdateControl = 13,
    kNotifyControl = 14,
    kSetControlParamValue = 15,
    kHideWizardPage = 16,
    kShowWizardPage = 17,
    kReplaceStr = 18,
    kMoveControl = 19,
  };
  static constexpr int kCompleted = 1;
  static constexpr int kFailed = 3;

  WizardPageOperation();
  // An operation made in code: no page, value, paramName or parameters.
  WizardPageOperation(int code, const std::string& target);
  ~WizardPageOperation() override;

  // Reads "operation", "description", "targetName" (page.control), "value", "paramName" and
  // the "params" children. False for an invalid element.
  bool Load(const xml::XmlElement& element) override;
  bool IsValid() const override { return code_ != kUnknown; }
  int GetOperationKind() const override { return 0; }
  // Runs on the context's current page; a target naming a page fails here, as that form does
  // not look pages up.
  void Execute(IWizardExecutionContext& context, IConsoleOperationResult* result,
               bool interactive) override;
  // Runs on the page the target names ("page.control"), else on the context's current page:
  // the form validators use.
  void Execute(IWizardExecutionServices* services, IConsoleOperationResult* result);

  int GetCode() const { return code_; }
  const std::string& GetPageName() const { return pageName_; }
  const std::string& GetTarget() const { return target_; }

 private:
  // Whether the code acts on a control of the page (all but context parameters and pages).
  bool NeedsControl() const;
  // Runs the action, leaving the result at 1, or at 3 when it raised.
  void Run(IWizardExecutionContext& context, WizardPageControl* control,
           IConsoleOperationResult* result);
  void RunAction(IWizardExecutionContext& context, WizardPageControl* control);
  std::string Value(IWizardExecutionContext& context) const;
  std::string ItemText(IWizardExecutionContext& context) const;
  void ReplaceString(IWizardExecutionContext& context) const;

  int code_ = kUnknown;
  std::string pageName_;
  std::string target_;
  std::string paramName_;
  SharedPtr<Expression> value_;
};

// The code of an operation name (any case); 0 for an empty or unknown one.
int ParseWizardOperation(const std::string& name);
