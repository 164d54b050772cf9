/*
 * Drives a wizard page from a descriptor: it clones the described controls, then runs the
 * descriptor's conditions, validators and callbacks at the matching moments. On activation,
 * operations run first, then values are shown and the controls are notified. On the way forward,
 * window values are stored and checked, validator groups run, and callbacks can hold the page or
 * send the wizard to an error page. Most steps reach the plug-in's data through the execution
 * controller and its context, and either may be null.
 */
#include "console/wizards/pages/wizard_page_generic.h"

#include "console/controller/operations/operation.h"
#include "console/controller/window_manager.h"
#include "console/plugins/loader/plugin.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "console/wizards/conditions/wizard_page_condition.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/description/wizard_page_callback.h"
#include "console/wizards/description/wizard_page_descriptor.h"
#include "console/wizards/description/wizard_page_parameters.h"
#include "console/wizards/pages/described_page_template.h"
#include "console/wizards/validators/validator_groups.h"
#include "console/wizards/validators/wizard_page_validator.h"
#include "foundation/values/language_data_provider.h"
#include "platform/ui/window/geometry.h"
#include "platform/ui/window/window.h"

// Only the controls are cloned; the other lists are kept as the descriptor hands them out. A
// change made through one of those lists may therefore concern more than this page.
WizardPageGeneric::WizardPageGeneric(const SharedPtr<WizardPageDescriptor>& descriptor,
                                     const ILanguageDataProvider* phrases, int templateId)
    : WizardPageTemplate(templateId),
      validators_(descriptor->GetValidators()),
      callbacks_(descriptor->GetCallbacks()),
      nextStepConditions_(descriptor->GetNextStepConditions()),
      activateConditions_(descriptor->GetActivateConditions()),
      inParameters_(descriptor->GetInParameters()),
      outParameters_(descriptor->GetOutParameters()) {
  // Registration covers the default template alone, so a caller that passes another id has to
  // provide that template itself.
  if (templateId == kDefaultTemplateId) RegisterDescribedPageTemplate();
  descriptor->CloneControlsInto(*GetControls());
  SetHelpTopic(descriptor->GetHelpId());
  SetPageName(descriptor->GetName());
  const ILanguageDataProvider& console = GetLocalizationManager();
  // Without phrases the descriptor's text ids cannot be resolved, so titles stay as the base left
  // them and its own button ids are ignored. A titleID of "T", for example, is not looked up.
  if (phrases == nullptr) {
    SetNextCaption(console.GetText("IDS_WIZARD_NEXT_BUTTON_CAPTION"));
    SetFinishCaption(console.GetText("IDS_WIZARD_FINISH_CLOSE_BUTTON_CAPTION"));
    return;
  }
  if (!descriptor->GetTitleId().empty()) SetTitle(phrases->GetText(descriptor->GetTitleId()));
  SetHeaderTitle(phrases->GetText(descriptor->GetHeaderId()));
  SetHeaderSubtitle(descriptor->GetSubHeaderId().empty()
                        ? std::string()
                        : phrases->GetText(descriptor->GetSubHeaderId()));
  const std::string& next = descriptor->GetNextButtonId();
  const std::string& finish = descriptor->GetFinishButtonId();
  // An empty id falls back to the standard one, but the lookup still goes to the phrases given, so
  // that provider needs the standard caption ids as well.
  SetNextCaption(phrases->GetText(next.empty() ? "IDS_WIZARD_NEXT_BUTTON_CAPTION" : next));
  SetFinishCaption(
      phrases->GetText(finish.empty() ? "IDS_WIZARD_FINISH_CLOSE_BUTTON_CAPTION" : finish));
}

// Destroy is called here while this class's members still exist and virtual calls still reach its
// overrides; in a base destructor neither would hold.
WizardPageGeneric::~WizardPageGeneric() { Destroy(); }

// The first controller wins: a null or a later one is ignored.
void WizardPageGeneric::AttachController(IWizardExecutionController* controller) {
  if (controller != nullptr && GetExecutionController() == nullptr) SetController(controller);
}

bool WizardPageGeneric::OnInitDialog() {
  WizardPageTemplate::OnInitDialog();
  return true;
}

// A null provider means "ask the plug-in", which works only once a controller with a context and a
// plug-in is attached. If that yields nothing either, the texts stay untouched.
void WizardPageGeneric::Localize(const ILanguageDataProvider* provider) {
  if (provider == nullptr) {
    IWizardExecutionController* controller = GetExecutionController();
    WizardExecutionContext* context =
        controller != nullptr ? controller->GetExecutionContext() : nullptr;
    IPlugin* plugin = context != nullptr ? context->GetPlugin() : nullptr;
    // The plug-in may fill in the local pointer, hence the second null check below.
    if (plugin != nullptr) plugin->GetLanguageDataProvider(&provider);
  }
  if (provider == nullptr) return;
  for (const auto& control : *GetControls()) control->Localize(provider);
  for (const auto& group : *validators_) group->Localize(provider);
  for (const auto& callback : *callbacks_) callback->Localize(provider);
}

void WizardPageGeneric::LayOutControls() {
  // The page's window is made at its first activation; the controls' windows need it.
  if (laidOut_ || !IsCreated()) return;
  LayOutDescribedControls(*this);
  // Set only after the layout has run. A call made before the window exists leaves the flag clear,
  // so a later call can still do the work.
  laidOut_ = true;
}

// Numbering starts one above the base: for base 3081 the first window gets 3082 and the next 3083.
int WizardPageGeneric::AllocateControlId(uint16_t baseId, ui::Window* window) {
  return AllocateDescribedWindowId(WindowsByBaseId(), baseId, baseId + 1, window);
}

// The base id is ignored because captions of all controls draw on one sequence.
int WizardPageGeneric::AllocateCaptionId(int, ui::Window* window) {
  return AllocateDescribedCaptionId(WindowsByBaseId(), window);
}

void WizardPageGeneric::RefreshControls() {
  WizardPageTemplate::RefreshControls();
  // Operations run before the values are shown, so whatever they change is already in place when
  // the windows are filled.
  RunActivateOperations();
  ShowControlValues();
  IWizardExecutionController* controller = GetExecutionController();
  IWizardExecutionContext* context =
      controller != nullptr ? controller->GetExecutionContext() : nullptr;
  // The context is passed on even when null, so controls must cope with that.
  for (const auto& control : *GetControls()) control->OnPageUpdate(context, false);
}

// Coming back neither repeats the activate operations nor shows the values again; controls are
// just told, by the true flag, that this is a return.
void WizardPageGeneric::RefreshControlsOnReturn() {
  IWizardExecutionController* controller = GetExecutionController();
  IWizardExecutionContext* context =
      controller != nullptr ? controller->GetExecutionContext() : nullptr;
  for (const auto& control : *GetControls()) control->OnPageUpdate(context, true);
}

// Each condition is evaluated right before its own operations, so it sees the effects of those
// earlier in the list. Reordering the list can change which ones apply. Without a context nothing
// runs.
void WizardPageGeneric::RunConditions(const Conditions& conditions) {
  IWizardExecutionController* controller = GetExecutionController();
  WizardExecutionContext* context =
      controller != nullptr ? controller->GetExecutionContext() : nullptr;
  if (context == nullptr) return;
  for (const auto& condition : conditions) {
    if (!condition->Evaluate(controller)) continue;
    // A failing operation stops neither the list nor the page: operations report through the
    // log only.
    for (int i = 0; i < condition->GetOperationCount(); ++i) {
      OperationExecutionResult result;
      condition->GetOperation(i)->Execute(*context, &result, true);
    }
  }
}

WizardStepResult WizardPageGeneric::RunActivateOperations() {
  RunConditions(*activateConditions_);
  return WizardStepResult::Success();
}

WizardStepResult WizardPageGeneric::RunNextStepOperations() {
  RunConditions(*nextStepConditions_);
  return WizardStepResult::Success();
}

void WizardPageGeneric::StoreControlValues() {
  for (const auto& control : *GetControls()) control->StoreWindowValue();
}

void WizardPageGeneric::ShowControlValues() {
  for (const auto& control : *GetControls()) control->ShowValue();
}

// Each value is stored before its check. The first failure ends the loop, so if the second of
// three controls fails, the third is neither stored nor checked.
WizardStepResult WizardPageGeneric::ValidateControls() {
  WizardStepResult result = WizardStepResult::Success();
  for (const auto& control : *GetControls()) {
    control->StoreWindowValue();
    std::string error;
    if (!control->Validate(error)) {
      result = WizardStepResult::Failure(error, "", WizardStepResult::kStay);
      break;
    }
  }
  IWizardExecutionController* controller = GetExecutionController();
  // Checked after the loop, whether or not a control failed, and before the error is shown.
  if (controller != nullptr && controller->IsCancelRequested()) controller->Close();
  if (!result.succeeded) GetNotificationManager().ShowError("", result.message, this);
  return result;
}

WizardStepResult WizardPageGeneric::RunPageValidators() {
  // The base's validators come first; the described groups run only if those pass.
  WizardStepResult result = WizardPageTemplate::RunPageValidators();
  if (!result.succeeded) return result;
  return RunValidatorGroups(*validators_, this, GetExecutionController());
}

// Callbacks run in list order, and a success moves on to the next one. When the loop ends without
// returning, the base chooses the next step.
WizardStepResult WizardPageGeneric::GetNextStep() {
  IWizardExecutionController* controller = GetExecutionController();
  WizardExecutionContext* context =
      controller != nullptr ? controller->GetExecutionContext() : nullptr;
  for (const auto& callback : *callbacks_) {
    bool succeeded = false;
    bool reported = false;
    std::string message;
    std::string details;
    callback->Run(context, succeeded, message, details, reported);
    if (succeeded) continue;
    // The user has already been told, so the callback's error action is skipped and no second
    // message appears.
    if (reported) return WizardStepResult::Failure(message, details, WizardStepResult::kStay);
    switch (callback->GetErrorAction()) {
      case CallbackErrorAction::kDeniedNextStepAndShowMsg:
        // Keeps the main text from being blank: an empty message with details "Disk full" becomes
        // message "Disk full" with empty details.
        if (message.empty()) message.swap(details);
        GetNotificationManager().ShowErrorEx("", message, details, false, nullptr);
        return WizardStepResult::Failure(message, details, WizardStepResult::kStay);
      case CallbackErrorAction::kShowErrorPage:
        return WizardStepResult::Failure(message, details, WizardStepResult::kErrorPage);
      case CallbackErrorAction::kDeniedNextStep:
        return WizardStepResult::Failure(message, details, WizardStepResult::kStay);
      case CallbackErrorAction::kCloseWizard:
        GetWindowManager().CloseAllWindows();
        // Staying keeps the wizard from moving to another page after its windows were told to
        // close.
        return WizardStepResult::Failure(message, details, WizardStepResult::kStay);
    }
  }
  return WizardPageTemplate::GetNextStep();
}

bool WizardPageGeneric::OnWizardFinish() {
  IWizardExecutionController* controller = GetExecutionController();
  // A failed validation stops the finish before the base sees it; without a controller the base
  // decides alone.
  if (controller != nullptr && !controller->ValidateActivePage()) return false;
  return WizardPageTemplate::OnWizardFinish();
}
