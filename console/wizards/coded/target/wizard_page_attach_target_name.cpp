/*
 * Offers the targets of the wizard's server in a markup list and hands the chosen one to the later
 * steps through context parameters. AttachToWizard takes the target list from the connection into
 * targets_, OnInitDialog creates the list control, and FillTargetList turns targets_ into rows,
 * anew after a click on the check box. A row carries its target's name as a tag; ValidateControls
 * and GetNextStep read that tag through SelectedTargetName and look the target up on the
 * connection by name. AttachToWizard has to run before the dialog is initialised, or the first
 * fill finds no targets.
 */
#include "console/wizards/coded/target/wizard_page_attach_target_name.h"

#include "console/wizards/controls/wizard_page_control.h"
#include "console/model/configuration_manager.h"
#include "console/services/options/options_view.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/model/mirrored_device.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/markup/escape.h"

namespace {

using namespace target_wizard_id;

// The list's place on the page, in dialog units.
constexpr ui::DluRect kListRect{10, 23, 327, 113};

std::string TargetMarkup(const Target& target, bool mirrored) {
  using ui::markup::EscapeText;
  // The font name lands in a quoted attribute, the alias and the name in element content. All
  // three are escaped, since a raw quote, ampersand or angle bracket in them would break the row's
  // markup.
  const std::string font = EscapeText(GetConfigurationManager().GetViewOptions().GetFontName());
  std::string markup = "<StackPanel TextBlock.FontFamily='" + font + "'>";
  markup += "<Grid><Grid.ColumnDefinitions><ColumnDefinition Width='Auto' /><ColumnDefinition Width='Auto' />"
            "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='Auto' /></Grid.RowDefinitions>";
  markup += "<StackPanel Grid.Column='0'><Image Margin='3, 3, 3, 0' Source='res://#" +
            std::to_string(mirrored ? WizardPageAttachTargetName::kMirroredTargetImage
                                    : WizardPageAttachTargetName::kTargetImage) +
            "'></Image></StackPanel>";
  markup += "<StackPanel Grid.Column='1'><TextBlock Margin='5, 0, 0, 0' VerticalAlignment='Top' "
            "HorizontalAlignment='Left' FontSize='14' ";
  // The grey alias marks a row that cannot be chosen; the name below it is grey in both cases.
  markup += mirrored ? "Foreground='#a1a1a1'" : "";
  markup += ">" + EscapeText(target.GetAlias()) + "</TextBlock>";
  markup += "<TextBlock Margin='5, 0, 0, 0' VerticalAlignment='Top' HorizontalAlignment='Left' FontSize='12' "
            "Foreground='#a1a1a1'>" +
            EscapeText(target.GetName()) + "</TextBlock></StackPanel></Grid></StackPanel>";
  return markup;
}

// Shows the error and returns the same text as a failure with kStay, so the user can correct the
// choice on this page.
WizardStepResult Refuse(const char* key) {
  const std::string text = GetLocalizationManager().GetText(key);
  GetNotificationManager().ShowError("", text, nullptr);
  return WizardStepResult::Failure(text, "", WizardStepResult::kStay);
}

}  // namespace

WizardPageAttachTargetName::WizardPageAttachTargetName() : WizardPageTemplate(target_wizard_template::kTargetList) {}

WizardPageAttachTargetName::~WizardPageAttachTargetName() = default;

// Gives a null pointer when the page has no controller or the controller no context, so callers
// test the result before use.
SharedPtr<Connection> WizardPageAttachTargetName::ConnectionOfWizard() const {
  IWizardExecutionController* controller = GetExecutionController();
  WizardExecutionContext* context = controller != nullptr ? controller->GetExecutionContext() : nullptr;
  return context != nullptr ? context->GetConnection() : SharedPtr<Connection>();
}

void WizardPageAttachTargetName::AttachToWizard(IWizardExecutionController* controller, const std::string& title,
                                                const std::string& headerTitle, const std::string& headerSubtitle) {
  WizardPageTemplate::AttachToWizard(controller, title, headerTitle, headerSubtitle);
  // Without a connection targets_ stays as it was; while it is null, FillTargetList shows no rows.
  if (const SharedPtr<Connection> connection = ConnectionOfWizard(); connection.Get() != nullptr) {
    targets_ = connection->GetTargets();
  }
}

bool WizardPageAttachTargetName::OnInitDialog() {
  const bool initialised = WizardPageTemplate::OnInitDialog();
  // The control is created once per window; a second creation over a live list is avoided by the
  // check. The rectangle is in dialog units and has to be mapped to this dialog first.
  if (!list_.IsCreated()) list_.Create(this, kTargetList, MapDialogRect(kListRect));
  // Reset before the fill, so that a newly initialised dialog starts with the full list.
  emptyOnly_ = false;
  FillTargetList();
  return initialised;
}

void WizardPageAttachTargetName::Localize(const ILanguageDataProvider*) {
  LocalizationManager& texts = GetLocalizationManager();
  if (ui::Window* caption = GetDlgItem(kTargetListCaption)) caption->SetText(texts.GetText("IDS_WIZARD_ATTACH_TARGET_CAPTION"));
  if (ui::Window* box = GetDlgItem(kShowEmptyTargets)) box->SetText(texts.GetText("IDS_WIZARD_ATTACH_TARGET_SHOW_EMPTY_TARGET"));
}

bool WizardPageAttachTargetName::OnCommand(int id, int code, ui::Window* control) {
  if (id == kShowEmptyTargets && code == ui::cmd::kButtonClicked) {
    auto* box = dynamic_cast<ui::CheckBox*>(GetDlgItem(kShowEmptyTargets));
    // The state is read from the box itself, not toggled, so the flag cannot drift from what the
    // user sees. A missing box counts as unchecked.
    emptyOnly_ = box != nullptr && box->GetCheck() != 0;
    FillTargetList();
    return true;
  }
  return WizardPageTemplate::OnCommand(id, code, control);
}

void WizardPageAttachTargetName::FillTargetList() {
  if (!list_.IsCreated()) return;
  // The old rows go before the check for targets, so a null target list leaves an empty control
  // and no stale rows.
  list_.ResetContent();
  if (targets_.Get() == nullptr) return;
  for (const SharedPtr<Target>& target : *targets_) {
    // With the switch on, a target with 0 devices is listed and one with 1 or more is skipped.
    if (target.Get() == nullptr || (emptyOnly_ && target->GetDeviceCount() > 0)) continue;
    const bool mirrored = HoldsMirroredDevice(*target);
    SharedPtr<MARKUP_LISTITEM> item(new MARKUP_LISTITEM(list_.markup_context()));
    // The tag keeps the plain name, not the escaped one of the markup, because it is later passed
    // to FindTarget.
    item->SetTag(target->GetName());
    item->SetSelectable(mirrored ? 0 : 1);
    item->SetMarkup(TargetMarkup(*target, mirrored));
    list_.InsertItem(-1, item);
  }
}

// Returns an empty string for no list, no current row or a row that is not selectable, so a
// mirrored target counts as no choice.
std::string WizardPageAttachTargetName::SelectedTargetName() const {
  const SharedPtr<MARKUP_LISTITEM> item = list_.IsCreated() ? list_.GetItem(list_.GetCurSel()) : SharedPtr<MARKUP_LISTITEM>();
  return item.Get() != nullptr && item->IsSelectable() ? item->GetTag() : std::string();
}

WizardStepResult WizardPageAttachTargetName::ValidateControls() {
  const std::string name = SelectedTargetName();
  if (name.empty()) return Refuse("IDS_MSG_ERR_TARGET_NAME_IS_EMPTY");
  const SharedPtr<Connection> connection = ConnectionOfWizard();
  if (targets_.Get() != nullptr && connection.Get() != nullptr) {
    const SharedPtr<Target> target = connection->FindTarget(name);
    // The count comes from the connection at this moment, not from the rows. A target with 255
    // devices still passes, one with 256 is refused.
    if (target.Get() != nullptr && target->GetDeviceCount() >= kMaxTargetLuns) {
      return Refuse("IDS_MSG_ERR_TARGET_CONTAINS_LIMIT_LUN");
    }
  }
  return WizardStepResult::Success();
}

WizardStepResult WizardPageAttachTargetName::GetNextStep() {
  IWizardExecutionController* controller = GetExecutionController();
  WizardExecutionContext* context = controller != nullptr ? controller->GetExecutionContext() : nullptr;
  if (context == nullptr) return WizardStepResult::Success();
  const SharedPtr<Connection> connection = ConnectionOfWizard();
  const std::string name = SelectedTargetName();
  const SharedPtr<Target> target =
      connection.Get() != nullptr && !name.empty() ? connection->FindTarget(name) : SharedPtr<Target>();
  // All three parameters are written even when no target is found, then as empty strings, so
  // values of an earlier choice do not linger in the context.
  context->SetParameterValue("TargetName", target.Get() != nullptr ? target->GetName() : std::string());
  context->SetParameterValue("TargetAlias", target.Get() != nullptr ? target->GetAlias() : std::string());
  context->SetParameterValue("clustered", target.Get() == nullptr ? std::string() : target->IsClustered() ? "Yes" : "No");
  return WizardStepResult::Success();
}
