#include "console/wizards/controls/wizard_control_input_target_name.h"

#include <memory>

#include "console/pages/controls/console_edit_tool_tip.h"
#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/operations/wizard_page_operation.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "console/model/configuration_manager.h"
#include "console/services/options/options_application.h"
#include "foundation/network/iqn_names.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/window/geometry.h"

namespace {

std::string DefaultTargetNameTemplate() {
  return GetConfigurationManager().GetApplicationOptions().GetTargetNamePrefix() + ":%s-%s";
}

}  // namespace

WizardControlInputTargetName::WizardControlInputTargetName() = default;
WizardControlInputTargetName::WizardControlInputTargetName(
    const WizardControlInputTargetName& other)
    : WizardControlInputBox(other),
      aliasDescriptor_(other.aliasDescriptor_),
      autoGenerateActive_(other.autoGenerateActive_),
      checkBoxCaptionKey_(other.checkBoxCaptionKey_),
      hostNameField_(other.hostNameField_),
      template_(other.template_) {
  if (other.aliasBox_.Get() != nullptr) {
    aliasBox_ = SharedPtr<WizardPageControl>(other.aliasBox_->Clone());
  }
}
WizardControlInputTargetName::~WizardControlInputTargetName() = default;

bool WizardControlInputTargetName::Load(const xml::XmlElement& element) {
  if (!WizardControlInputBox::Load(element)) return false;
  if (template_.empty()) template_ = DefaultTargetNameTemplate();
  const xml::XmlElement value = FirstChildNamed(element, "value", false);
  if (value.IsValid()) hostNameField_ = value.GetAttribute("hostNameField", "");
  WizardPageControlCaption& caption = Descriptor().caption;
  caption.position = WizardPageControlCaption::kAbove;
  checkBoxCaptionKey_ = caption.text;
  caption.text.clear();
  const xml::XmlElement alias = FirstChildNamed(element, "alias", false);
  // The schema requires the alias; without one the control is a plain name input.
  if (!alias.IsValid()) return true;
  aliasDescriptor_ = SharedPtr<TargetAliasDescriptor>(new TargetAliasDescriptor());
  TargetAliasDescriptor& record = *aliasDescriptor_;
  record.value = alias.GetText();
  record.paramName = alias.GetAttribute("paramName", "");
  record.paramCaption = alias.GetAttribute("paramCaption", "");
  record.caption = alias.GetAttribute("caption", "");
  record.isLocal = alias.GetAttributeBool("isLocal", true);
  record.isAutoGenerateTargetNameActive =
      alias.GetAttributeBool("isAutoGenerateTargetNameActive", true);

  WizardControlSettings settings;
  settings.id = GetId() + "alias";
  settings.paramName = record.paramName;
  settings.paramCaption = record.paramCaption;
  settings.captionText = record.caption;
  settings.valueText = record.value;
  settings.isLocal = record.isLocal;
  settings.captionPosition = WizardPageControlCaption::kAbove;
  aliasBox_ = SharedPtr<WizardPageControl>(new WizardControlInputBox(settings));
  // Every keystroke in the alias refreshes this control, which then generates the name.
  SharedPtr<WizardEventHandler> changing(new WizardEventHandler(kWizardEventValueChanging));
  const std::string& self = GetDescriptor().paramName.empty() ? GetId() : GetDescriptor().paramName;
  changing->AddOperation(SharedPtr<WizardPageOperation>(
      new WizardPageOperation(WizardPageOperation::kRefreshControl, self)));
  aliasBox_->AddEventHandler(changing);
  autoGenerateActive_ = record.isAutoGenerateTargetNameActive;
  return true;
}

void WizardControlInputTargetName::Localize(const ILanguageDataProvider* provider) {
  WizardControlInputBox::Localize(provider);
  const ILanguageDataProvider& texts = provider != nullptr ? *provider : GetLocalizationManager();
  checkBoxText_ = checkBoxCaptionKey_.empty() ? std::string() : texts.GetText(checkBoxCaptionKey_);
  if (aliasBox_.Get() != nullptr) aliasBox_->Localize(provider);
}

bool WizardControlInputTargetName::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  // The base placement tells the control its page before the check box asks it for an id.
  WizardPageControl::PlaceOnPage(context);
  if (aliasBox_.Get() != nullptr) aliasBox_->PlaceOnPage(context);
  auto box = std::make_unique<ui::CheckBox>();
  const int id = AllocateRoutedWindowId(*this, kCheckBoxBaseId, kLastCheckBoxId, box.get());
  if (id != WizardPageTemplate::kNoIdLeft) {
    const WizardPageControlPosition& position = GetPosition();
    const int width = position.width != -2 ? position.width : context->GetAvailableWidth();
    const int height = LayoutMetric(*context, WizardMetric::kCheckBoxHeight);
    box->Create(context->GetParent(), id, checkBoxText_,
                ui::Rect::FromSize(AddHeld(context->x(), position.x), context->y(), width, height),
                ui::cs::kTabStop | ui::cs::kNotify);
    checkBox_ = box.get();
    checkBoxId_ = id;
    OwnWindow(std::move(box));
    context->NextLine(height, 0, true);
  }
  return PlaceEditBox(context);
}

bool WizardControlInputTargetName::HandleEvent(int code) {
  if (code == kRefreshEvent && autoGenerateActive_) SetValue(MakeTargetName());
  return WizardControlInputBox::HandleEvent(code);
}

void WizardControlInputTargetName::SetValue(const std::string& text) {
  WizardControlInputBox::SetValue(KeepIqnCharacters(text));
}

void WizardControlInputTargetName::EvaluateValue(IWizardExecutionContext* context) {
  WizardControlInputBox::EvaluateValue(context);
  template_ = GetInitialValue().GetText();
  if (aliasBox_.Get() != nullptr) aliasBox_->EvaluateValue(context);
}

bool WizardControlInputTargetName::HandleCommand(int code, int windowId) {
  if (WizardControlInputBox::HandleCommand(code, windowId)) return true;
  if (code != kWizardEventValueChanged || checkBoxId_ == 0 || windowId != checkBoxId_) return false;
  autoGenerateActive_ = checkBox_->GetCheck() == 0;
  ApplyAutoGenerateState(autoGenerateActive_);
  return true;
}

bool WizardControlInputTargetName::Validate(std::string& errorText) {
  if (!WizardControlInputBox::Validate(errorText)) return false;
  if (!IsActual() || IsLeftOut()) return true;
  const std::string alias = aliasBox_.Get() != nullptr ? aliasBox_->GetWindowText() : std::string();
  const std::string name = GetWindowText();
  if (IsValidIqn(name) && !alias.empty()) return true;
  WizardExecutionContext* context = GetExecutionContext();
  const ILanguageDataProvider* texts =
      context != nullptr ? context->GetLanguageDataProvider() : nullptr;
  // What is missing, before what is wrong.
  const char* reason = alias.empty() && aliasBox_.Get() != nullptr ? "IDS_MSG_ERR_ALIAS_IS_EMPTY"
                       : name.empty()                              ? "IDS_MSG_ERR_TARGET_NAME_IS_EMPTY"
                                                                   : "IDS_MSG_ERR_TARGET_HAS_INVALID_FORMAT";
  errorText = (texts != nullptr ? *texts : GetLocalizationManager()).GetText(reason);
  return false;
}

void WizardControlInputTargetName::LoadFromContext() {
  WizardControlInputBox::LoadFromContext();
  if (aliasBox_.Get() == nullptr) return;
  aliasBox_->LoadFromContext();
  autoGenerateActive_ = aliasDescriptor_->isAutoGenerateTargetNameActive;
  if (checkBox_ != nullptr) checkBox_->SetCheck(autoGenerateActive_ ? 0 : 1);
  ApplyAutoGenerateState(autoGenerateActive_);
}

void WizardControlInputTargetName::AddChildControlsTo(
    std::vector<SharedPtr<WizardPageControl>>& controls) {
  if (aliasBox_.Get() != nullptr) controls.push_back(aliasBox_);
}

std::string WizardControlInputTargetName::MakeTargetName() const {
  const std::string alias = aliasBox_.Get() != nullptr ? aliasBox_->GetWindowText() : std::string();
  if (template_.empty()) return KeepIqnCharacters(alias);
  WizardExecutionContext* context = GetExecutionContext();
  std::string host;
  if (context != nullptr) {
    host = !hostNameField_.empty() ? context->GetParameterValue(hostNameField_)
                                   : context->GetHostID().GetHostName();
  }
  // A server known by its address alone has no host name: the name goes without the host's
  // part and the "-" after it ("iqn...:disk1", not "iqn...:-disk1").
  std::string pattern = template_;
  const std::size_t hostPart = pattern.find("%s");
  if (host.empty() && hostPart != std::string::npos && pattern.compare(hostPart + 2, 1, "-") == 0) {
    pattern.erase(hostPart + 2, 1);
  }
  return KeepIqnCharacters(FillTwoTexts(pattern, LowerCaseAscii(host), alias));
}

void WizardControlInputTargetName::ApplyAutoGenerateState(bool active) {
  if (active) {
    SetEnabled(false);
    SetValue(MakeTargetName());
  } else {
    SetEnabled(true);
  }
}
