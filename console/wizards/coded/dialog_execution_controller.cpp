#include "console/wizards/coded/dialog_execution_controller.h"

#include "console/wizards/coded/wizard_dialog_generic.h"
#include "console/wizards/controls/wizard_context_parameter.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/window/messages.h"

DialogExecutionController::DialogExecutionController(IWizardExecutionController* caller,
                                                     WizardDialogGeneric* dialog)
    : caller_(caller), dialog_(dialog) {}

DialogExecutionController::~DialogExecutionController() {
  context_.SetCurrentPage(nullptr);
  context_.GetGenericParameters().Clear();
}

ui::Window* DialogExecutionController::GetSheet() { return dialog_; }

void DialogExecutionController::AddPage(WizardDialogGeneric& dialog) {
  WizardExecutionContext* caller = caller_ != nullptr ? caller_->GetExecutionContext() : nullptr;
  if (caller == nullptr) return;
  if (caller->GetConnection().Get() != nullptr) context_.SetHost(caller->GetHostID());
  // The controls name their parameters first: a name may be an expression.
  for (const SharedPtr<WizardPageControl>& control : *dialog.GetControls()) {
    control->EvaluateValue(&context_);
  }
  WizardExecutionContext::GenericParameters& bound = context_.GetGenericParameters();
  for (int i = 0; i < caller->GetParametersCount(); ++i) {
    std::string name;
    std::string value;
    caller->GetParameterAt(i, name, value);
    if (name.empty()) continue;
    for (const SharedPtr<WizardPageControl>& control : *dialog.GetControls()) {
      if (control->GetParameterName() != name || bound.Contains(name)) continue;
      bound.SetValue(name, SharedPtr<WizardContextParameter>(new WizardContextParameter(control)));
      break;
    }
    context_.SetParameterValue(name, value);
  }
  context_.SetPlugin(caller->GetPlugin());
  context_.SetDevice(caller->GetDevice(), false);
}

bool DialogExecutionController::QueryCancel() {
  if (!cancelLocked_) return true;
  cancelRequested_ = true;
  return false;
}

void DialogExecutionController::Close() {
  if (dialog_ != nullptr && dialog_->IsCreated()) dialog_->Post(ui::msg::kClose);
}
