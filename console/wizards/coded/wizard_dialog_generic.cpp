/*
 * Runs a described dialog over a calling wizard, either shown modally or only checked. ShowModal
 * and Validate both begin by attaching a new controller, because the later steps read its context.
 * Once the window exists, OnInitDialog sizes it, lays out the controls and hands them that
 * context. OnOK copies values into the caller's context only after the controls and validator
 * groups have passed, while Cancel closes without copying.
 */
#include "console/wizards/coded/wizard_dialog_generic.h"

#include <mutex>

#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/coded/dialog_execution_controller.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/description/dialog_descriptor.h"
#include "console/wizards/pages/described_layout.h"
#include "console/wizards/validators/validator_groups.h"
#include "console/wizards/validators/wizard_page_validator.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/ziz_type.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/window/geometry.h"
#include "platform/ui/window/window.h"

namespace {

// The window's caption is the dialog's title; OK and Cancel keep their place to the lower
// right corner when the dialog takes its own size.
constexpr const char* kDialogTemplate = R"(<dialogs>
  <dialog id="31884" width="316" height="183" font="MS Shell Dlg" size="8" caption="">
    <control type="button" id="1" text="OK" x="205" y="162" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="259" y="162" width="50" height="14" style="tabstop"/>
  </dialog>
</dialogs>)";

// The template is loaded at the first construction of a dialog in the process. A failed load is
// logged and not tried again, because the lambda still returns normally and call_once counts it as
// done.
void RegisterDialogTemplate() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kDialogTemplate, &error)) {
      GetLogManager().LogError(0, "The described dialog's template cannot be read: %s",
                               error.c_str());
    }
  });
}

// Both values must match the button ids in the template: FitToSize finds the buttons by them, and
// OnOK and OnCancel pass them to EndDialog.
constexpr int kOkButton = 1;
constexpr int kCancelButton = 2;

}  // namespace

WizardDialogGeneric::WizardDialogGeneric(const DialogDescriptor& descriptor,
                                         const ILanguageDataProvider* language)
    : WizardPageTemplate(kTemplateId),
      titleKey_(descriptor.GetTitleId()),
      validators_(descriptor.GetValidators()),
      language_(language),
      width_(descriptor.GetWidth()),
      height_(descriptor.GetHeight()) {
  RegisterDialogTemplate();
  descriptor.CloneControlsInto(GetControls());
  SetHelpTopic(descriptor.GetHelpId());
  SetPageName(descriptor.GetName());
}

WizardDialogGeneric::~WizardDialogGeneric() {
  // The window is destroyed here, while the controls and this class's overrides still exist; in a
  // base destructor virtual calls would no longer reach this class. The controls then let go of
  // the page, since another shared pointer may keep one alive longer.
  Destroy();
  for (const auto& control : *GetControls()) control->DetachFromPage();
}

void WizardDialogGeneric::AttachController(IWizardExecutionController* caller) {
  // On a second use this assignment destroys the earlier controller, so SetController must follow
  // at once to replace the pointer given to the base class.
  controller_ = std::make_unique<DialogExecutionController>(caller, this);
  SetController(controller_.get());
  controller_->SetCurrentPage(this);
}

int WizardDialogGeneric::ShowModal(IWizardExecutionController* caller) {
  // Attached before the window opens: without a controller OnInitDialog would pass the controls no
  // context and TransferToCaller would have nowhere to write.
  AttachController(caller);
  return DoModal();
}

void WizardDialogGeneric::Localize(const ILanguageDataProvider* provider) {
  if (provider == nullptr && controller_ != nullptr && controller_->GetCaller() != nullptr) {
    if (WizardExecutionContext* context = controller_->GetCaller()->GetExecutionContext()) {
      provider = context->GetLanguageDataProvider();
    }
  }
  // The order is the given provider, then the caller's, then the plug-in's. With none of them the
  // texts stay as they are.
  if (provider == nullptr) provider = language_;
  if (provider == nullptr) return;
  // The caption needs a window, so a call before creation translates just the controls and
  // validators.
  if (IsCreated() && !titleKey_.empty()) SetText(provider->GetText(titleKey_));
  for (const auto& control : *GetControls()) control->Localize(provider);
  for (const auto& group : *validators_) group->Localize(provider);
}

bool WizardDialogGeneric::OnInitDialog() {
  WizardPageTemplate::OnInitDialog();
  // The window takes its final size before the controls are laid out in it.
  FitToSize();
  LayOutControls();
  if (controller_ != nullptr) {
    controller_->AddPage(*this);
    WizardPageTemplate::RefreshControls();
    for (const auto& control : *GetControls()) {
      control->OnPageUpdate(&controller_->GetContext(), false);
    }
  }
  return true;
}

void WizardDialogGeneric::FitToSize() {
  const ui::Rect before = GetRect();
  Resize(width_, height_);
  // The shift is measured from the window rectangles, not computed from width_ and height_.
  // Growing from 400 by 300 to 500 by 340 gives dx 100 and dy 40, so a button at 260, 270 moves to
  // 360, 310 and keeps its size.
  const ui::Rect after = GetRect();
  const int dx = after.Width() - before.Width();
  const int dy = after.Height() - before.Height();
  for (int id : {kOkButton, kCancelButton}) {
    ui::Window* button = GetDlgItem(id);
    if (button == nullptr) continue;
    const ui::Rect place = button->GetRect();
    button->Move(ui::Rect::FromSize(place.left + dx, place.top + dy, place.Width(), place.Height()));
  }
}

void WizardDialogGeneric::LayOutControls() {
  // A call before the window exists does not set laidOut_, so a later one still does the work;
  // after that, repeated calls change nothing.
  if (laidOut_ || !IsCreated()) return;
  LayOutDescribedControls(*this);
  laidOut_ = true;
}

int WizardDialogGeneric::AllocateControlId(uint16_t baseId, ui::Window* window) {
  return AllocateDescribedWindowId(WindowsByBaseId(), baseId, baseId + 1, window);
}

int WizardDialogGeneric::AllocateCaptionId(int, ui::Window* window) {
  return AllocateDescribedCaptionId(WindowsByBaseId(), window);
}

void WizardDialogGeneric::OnOK() {
  for (const auto& control : *GetControls()) {
    // The window's text is stored first, so Validate judges what the user sees. The first failure
    // leaves the dialog open and the caller's context untouched.
    control->StoreWindowValue();
    std::string error;
    if (!control->Validate(error)) {
      GetNotificationManager().ShowError("", error, nullptr);
      return;
    }
  }
  // The groups run after every control has been stored, so a validator that compares several
  // fields finds them all up to date.
  if (!RunValidatorGroups(*validators_, this, controller_.get()).succeeded) return;
  TransferToCaller();
  EndDialog(kOkButton);
}

void WizardDialogGeneric::OnCancel() { EndDialog(kCancelButton); }

void WizardDialogGeneric::TransferToCaller() {
  IWizardExecutionController* caller = controller_ != nullptr ? controller_->GetCaller() : nullptr;
  WizardExecutionContext* target = caller != nullptr ? caller->GetExecutionContext() : nullptr;
  if (target == nullptr) return;
  for (const auto& control : *GetControls()) {
    const std::string& name = control->GetParameterName();
    if (name.empty()) continue;
    const ZIZType* value = control->GetValueObject();
    // A disabled control, or one without a value, writes an empty string over whatever the caller
    // held under that name.
    target->SetParameterValue(name, control->IsEnabled() && value != nullptr ? value->GetText()
                                                                             : std::string());
  }
  const WizardExecutionContext& own = controller_->GetContext();
  for (int i = 0; i < own.GetParametersCount(); ++i) {
    std::string name;
    std::string value;
    own.GetParameterAt(i, name, value);
    // Suppose the dialog's store has Mode, New and _g_Path, and the caller already has Mode and
    // _g_Path. New and _g_Path are written, and Mode is left as it is.
    if (name.rfind(kGlobalPrefix, 0) == 0 || !target->HasParameter(name)) {
      target->SetParameterValue(name, value);
    }
  }
}

bool WizardDialogGeneric::Validate(IWizardExecutionController* caller, std::string& message,
                                   std::string& details) {
  AttachController(caller);
  const ILanguageDataProvider* language = controller_->GetContext().GetLanguageDataProvider();
  // Localized before any validator runs, so that a failure message can be in the context's
  // language.
  for (const auto& group : *validators_) group->Localize(language);
  controller_->AddPage(*this);
  for (const auto& group : *validators_) {
    if (!ValidatorGroupApplies(*group, controller_.get())) continue;
    for (int i = 0; i < group->GetValidatorsCount(); ++i) {
      // Cleared before each validator, so text left by one that passed cannot show up beside a
      // later failure. On failure both strings stay filled for the caller.
      message.clear();
      details.clear();
      if (!group->GetValidator(i)->Validate(this, controller_.get(), message, details)) return false;
    }
  }
  message.clear();
  details.clear();
  return true;
}
