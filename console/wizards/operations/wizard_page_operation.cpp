#include "console/wizards/operations/wizard_page_operation.h"

#include <exception>
#include <vector>

#include "console/controller/operations/operation_named_parameter.h"
#include "console/controller/operations/wizard_execution_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/plugins/expressions/expression_parser.h"
#include "console/services/log_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/context/wizard_page.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

int ParseWizardOperation(const std::string& name) {
  static const char* const kNames[] = {
      "DoEnableControl",     "DoDisableControl",  "DoShowControl",          "DoSetFocus",
      "DoSetSelected",       "DoHideControl",     "DoRefreshControl",       "DoActualControl",
      "DoNotActualControl",  "DoSetControlValue", "DoSetControlCaption",    "DoSetContextParamValue",
      "DoUpdateControl",     "DoNotifyControl",   "DoSetControlParamValue", "DoHideWizardPage",
      "DoShowWizardPage",    "DoReplaceStr",      "DoMoveControl"};
  for (int i = 0; i < static_cast<int>(std::size(kNames)); ++i) {
    if (EqualsIgnoringCase(name, kNames[i])) return i + 1;
  }
  return WizardPageOperation::kUnknown;
}

WizardPageOperation::WizardPageOperation() = default;
WizardPageOperation::WizardPageOperation(int code, const std::string& target)
    : code_(code), target_(target) {}
WizardPageOperation::~WizardPageOperation() = default;

bool WizardPageOperation::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  Operation::Load(element);
  std::vector<std::string> parts;
  SplitString(element.GetAttribute("targetName", ""), parts, ".");
  if (parts.size() == 2) {
    pageName_ = parts[0];
    target_ = parts[1];
  } else {
    pageName_.clear();
    target_ = parts.empty() ? std::string() : parts[0];
  }
  value_ = SharedPtr<Expression>(new Expression(element.GetAttribute("value", "")));
  paramName_ = element.GetAttribute("paramName", "");
  code_ = ParseWizardOperation(element.GetAttribute("operation", ""));
  const xml::XmlElement params = FirstChildNamed(element, "params", false);
  ForEachChildNamed(params, "param", false, [this](const xml::XmlElement& child) {
    SharedPtr<OperationNamedParameter> parameter(new OperationNamedParameter());
    parameter->Load(child);
    AddParameter(parameter);
  });
  return true;
}

namespace {

void Finish(IConsoleOperationResult* result, int code) {
  if (result != nullptr) result->SetResultCode(code);
}

void LogMissingPage() {
  GetLogManager().LogError(0, "WizardPageOperation::Execute failed! wizardPage = NULL!");
}

}  // namespace

bool WizardPageOperation::NeedsControl() const {
  return code_ != kSetContextParamValue && code_ != kHideWizardPage && code_ != kShowWizardPage;
}

void WizardPageOperation::Execute(IWizardExecutionServices* services,
                                  IConsoleOperationResult* result) {
  IWizardExecutionContext* context = services != nullptr ? services->GetExecutionContext() : nullptr;
  if (context == nullptr) return Finish(result, kFailed);
  IWizardPage* page = pageName_.empty() ? context->GetCurrentPage() : services->FindPage(pageName_);
  if (page == nullptr) {
    LogMissingPage();
    return Finish(result, kFailed);
  }
  SharedPtr<WizardPageControl> control;
  if (NeedsControl()) {
    control = page->FindControl(target_);
    if (control.Get() == nullptr) {
      GetLogManager().LogError(0, ">>>WizardPageOperation::Execute : control %s doesn't exists",
                               target_.c_str());
      return Finish(result, kFailed);
    }
  }
  Run(*context, control.Get(), result);
}

void WizardPageOperation::Run(IWizardExecutionContext& context, WizardPageControl* control,
                              IConsoleOperationResult* result) {
  try {
    RunAction(context, control);
  } catch (const std::exception&) {
    return Finish(result, kFailed);
  }
  Finish(result, kCompleted);
}

void WizardPageOperation::Execute(IWizardExecutionContext& context, IConsoleOperationResult* result,
                                  bool) {
  IWizardPage* page = pageName_.empty() ? context.GetCurrentPage() : nullptr;
  if (page == nullptr) {
    LogMissingPage();
    return Finish(result, kFailed);
  }
  SharedPtr<WizardPageControl> control;
  if (NeedsControl()) {
    control = page->FindControl(target_);
    if (control.Get() == nullptr) {
      std::string message = "Control \"";
      message.append(target_).append("\" doesn't exist on page \"");
      message.append(context.GetRunWizardName()).append("::").append(page->GetPageName());
      message.append("\"");
      GetLogManager().LogError(0, "%s", std::string(">>>WizardPageOperation::Execute : ")
                                            .append(message)
                                            .c_str());
      if (result != nullptr) result->SetMessage(message);
      return Finish(result, kFailed);
    }
  }
  Run(context, control.Get(), result);
}

std::string WizardPageOperation::Value(IWizardExecutionContext& context) const {
  return value_.Get() != nullptr ? value_->Evaluate(&context) : std::string();
}

std::string WizardPageOperation::ItemText(IWizardExecutionContext& context) const {
  if (GetParamCount() == 0) return {};
  const SharedPtr<OperationNamedParameter>& first = GetParameters().GetValueAt(0);
  SharedPtr<Expression> expression = first->GetExpression();
  return expression.Get() != nullptr ? expression->Evaluate(&context)
                                     : context.GetParameterValue(first->GetValueFrom());
}

void WizardPageOperation::ReplaceString(IWizardExecutionContext& context) const {
  const size_t comma = paramName_.find(',');
  if (comma == std::string::npos) return;
  Expression search(paramName_.substr(0, comma));
  Expression replacement(paramName_.substr(comma + 1));
  if (search.IsEmpty()) return;
  std::string text = Value(context);
  const std::string with = replacement.Evaluate(&context);
  const std::string what = search.Evaluate(&context);
  if (what.empty()) return;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  context.SetParameterValue(target_, text);
}

void WizardPageOperation::RunAction(IWizardExecutionContext& context, WizardPageControl* control) {
  switch (code_) {
    case kEnableControl:
    case kDisableControl:
      control->SetEnabled(code_ == kEnableControl, ItemText(context));
      break;
    case kShowControl:
    case kHideControl:
      control->SetVisible(code_ == kShowControl);
      break;
    case kSetFocus:
      control->SetFocus();
      break;
    case kSetSelected:
      control->SelectText(ParseBool(Value(context), false));
      break;
    case kRefreshControl:
      control->HandleEvent(7);
      break;
    case kActualControl:
    case kNotActualControl:
      control->SetActual(code_ == kActualControl);
      break;
    case kSetControlValue:
      control->SetValue(Value(context));
      break;
    case kSetControlCaption:
      control->SetCaption(Value(context));
      break;
    case kSetContextParamValue:
      context.SetParameterValue(target_, Value(context));
      break;
    case kUpdateControl:
      control->FireEvent(1);
      break;
    case kNotifyControl: {
      const std::string text = Value(context);
      const int action = ParseConditionAction(text);
      if (action != 0) {
        control->HandleEvent(action);
      } else if (auto* custom = dynamic_cast<IWizardControlCustomEvent*>(control)) {
        custom->OnCustomEvent(text);
      }
      break;
    }
    case kSetControlParamValue:
      control->Notify(paramName_, Value(context));
      break;
    case kHideWizardPage:
    case kShowWizardPage:
      if (!target_.empty()) context.SetPageVisible(target_, code_ == kShowWizardPage);
      break;
    case kReplaceStr:
      ReplaceString(context);
      break;
    case kMoveControl: {
      std::vector<std::string> parts;
      SplitString(Value(context), parts, ",");
      if (parts.size() == 2) control->MoveTo(StrToInt(parts[0], 0), StrToInt(parts[1], 0));
      break;
    }
    default:
      break;
  }
}
