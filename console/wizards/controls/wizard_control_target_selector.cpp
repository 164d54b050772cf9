/*
 * Asks a portal for its targets through the wizard's server and keeps the chosen or typed name as
 * the control's value. Drop-down and refresh events and the refresh button lead to FetchTargets,
 * which clears the old list, checks host and port, sends the command behind a wait dialog and
 * hands a good reply to FillFromReply. The item list and the combo box rows are filled side by
 * side, because GetWindowValue and ShowValue use a row number as an index into the items. Load
 * must come first, as it supplies the expressions and the command name.
 */
#include "console/wizards/controls/wizard_control_target_selector.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_input_numeric.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"

namespace {

constexpr int kFetchDialogSeconds = 150;

void ShowTargetsError(const std::string& key) {
  GetNotificationManager().ShowError("", GetLocalizationManager().GetText(key), nullptr);
}

}  // namespace

WizardControlTargetSelector::WizardControlTargetSelector() : items_(new Items()) {}
// The copy shares the item list with its source, so clearing or filling through one changes the
// list the other sees. The windows, the value and the fetched flag are not copied and belong to
// each control alone.
WizardControlTargetSelector::WizardControlTargetSelector(const WizardControlTargetSelector& other)
    : WizardPageControl(other),
      host_(other.host_),
      port_(other.port_),
      commandName_(other.commandName_),
      resultKey_(other.resultKey_),
      items_(other.items_) {}
WizardControlTargetSelector::~WizardControlTargetSelector() = default;

bool WizardControlTargetSelector::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  items_->clear();
  const xml::XmlElement host = FirstChildNamed(element, "host", false);
  if (host.IsValid()) host_ = host.GetText();
  const xml::XmlElement port = FirstChildNamed(element, "port", false);
  if (port.IsValid()) port_ = port.GetText();
  commandName_ = element.GetAttribute("runCommand", "");
  // This covers an attribute that is present but empty as well as a missing one, so a command name
  // is there whenever a fetch runs.
  if (commandName_.empty()) commandName_ = "GetTargets";
  resultKey_ = element.GetAttribute("commandStatusField", "Query");
  return true;
}

bool WizardControlTargetSelector::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  windows_ = PlaceRefreshCombo(*this, *context, kComboBaseId, kLastComboId);
  // Without a combo box no room is taken on the page, yet the control is still marked as rendered.
  if (windows_.combo != nullptr) {
    AdvancePastControl(*context, GetPosition(), windows_.comboWidth, windows_.height);
  }
  SetRendered();
  return true;
}

bool WizardControlTargetSelector::HandleEvent(int code) {
  switch (code) {
    case kDropDownEvent:
      if (windows_.combo == nullptr) return false;
      // The flag is set after the attempt whatever its result, so a failed or empty fetch is not
      // repeated at every drop-down. A refresh does not set it: if a refresh brings no rows before
      // the first drop-down, that drop-down still asks once.
      if (windows_.combo->GetCount() == 0 && !fetchedOnce_) {
        FetchTargets();
        fetchedOnce_ = true;
      }
      return true;
    case kRefreshListEvent:
      return FetchTargets() != 0;
    case kResetListEvent:
      ClearItems();
      fetchedOnce_ = false;
      return true;
    default:
      return false;
  }
}

bool WizardControlTargetSelector::HandleCommand(int code, int windowId) {
  if (WizardPageControl::HandleCommand(code, windowId)) return true;
  // A button id of 0 stands for no button and is ruled out first, so a click from a window with id
  // 0 cannot start a fetch.
  if (code != kWizardEventButtonClicked || windows_.buttonId == 0 || windowId != windows_.buttonId) {
    return false;
  }
  return FetchTargets() != 0;
}

void WizardControlTargetSelector::ClearItems() {
  items_->clear();
  // The value goes together with the items, which lets FillFromReply take the first new target as
  // the value.
  value_.Clear();
  if (windows_.combo != nullptr && windows_.combo->IsCreated()) windows_.combo->ResetContent();
}

// The list and value are cleared before any check, so a missing host or a bad port also loses the
// previous choice. The result tells the callers whether the event was dealt with, not whether
// targets were found: a shown error gives 1 as well.
int WizardControlTargetSelector::FetchTargets() {
  ClearItems();
  WizardExecutionContext* context = GetExecutionContext();
  if (context == nullptr) return 0;
  const std::string moduleId = context->GetParameterValue("ModuleID");
  // Both expressions are evaluated anew at each fetch, so parameters changed since the last one
  // take effect.
  const std::string host = Expression(host_).Evaluate(context);
  const std::string port = Expression(port_).Evaluate(context);
  if (host.empty()) {
    ShowTargetsError("IDS_ERR_MSG_TGCMB_EMPTY_DATA_HOST_ADDRESS");
    return 1;
  }
  // Port "0" is treated as not filled in and gets the same message as an empty one, before the
  // general check of the number.
  if (port.empty() || port == "0") {
    ShowTargetsError("IDS_ERR_MSG_TGCMB_EMPTY_DATA_HOST_PORT");
    return 1;
  }
  if (!IsValidPortNumberText(port)) {
    ShowTargetsError("IDS_GLOBAL_ERR_MESSAGE_INVALID_PORT_NUMBER");
    return 1;
  }
  LVCommandBuilder command(commandName_);
  command.AddParam("pluginname", moduleId);
  command.AddParam("TargetAdress", host);
  command.AddParam("port", port);
  if (windows_.combo != nullptr && windows_.combo->IsCreated()) {
    windows_.combo->ResetContent();
    // Emptying the rows is not relied on to remove text typed into an editable box, so the text is
    // cleared separately.
    windows_.combo->SetText("");
  }
  CLVResponse reply;
  // The status field and failure marker are set before the reply is handed to the wait, so they
  // are in place when IsSucceeded is asked below.
  reply.SetResultKey(resultKey_);
  reply.SetFailureMarker("Failed");
  const HostID server = context->GetHostID();
  CWaitForCompletion2 wait(kFetchDialogSeconds, nullptr, &LumivaneFacade::SendCommandRaw, server,
                           &reply, command.GetXml(),
                           GetLocalizationManager().GetText("IDS_MSG_GETTING_TARGETS_LIST"), "",
                           false, 0);
  wait.DoModal();
  // A command refused unsent (a value that cannot go into its line) leaves the server connected:
  // its reason is the reply's description, shown below.
  if (wait.GetResult() == LumivaneFacade::kResponseFailed) {
    if (ConsoleFrontController* controller = GetFrontController()) {
      controller->OnHostLoseConnection(server, true, 0);
    }
    return 0;
  }
  if (reply.IsOK() && reply.IsSucceeded()) {
    // Filling comes first, since ShowValue looks for the value among the new items.
    FillFromReply(reply.GetXmlText());
    ShowValue();
    return 1;
  }
  GetNotificationManager().ShowErrorEx(
      "", GetLocalizationManager().GetText("IDS_ERR_MSG_TGCMB_FAILED_TO_GET_TARGETS"),
      reply.GetDescription(), false, nullptr);
  return 1;
}

// Text that does not parse, or that has no root, leaves the list empty without a message.
void WizardControlTargetSelector::FillFromReply(const std::string& xmlText) {
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(xmlText)) return;
  const xml::XmlElement root = document.GetRoot();
  if (!root.IsValid()) return;
  ForEachChildNamed(root, "TargetName", false, [this](const xml::XmlElement& element) {
    const std::string name = element.GetText();
    // Empty names are skipped before either list grows, which keeps items and combo box rows in
    // step.
    if (name.empty()) return;
    SharedPtr<ListItemDescriptor> item(new ListItemDescriptor());
    item->targetName = name;
    items_->push_back(item);
    if (windows_.combo != nullptr && windows_.combo->IsCreated()) windows_.combo->AddString(name);
    // The first target becomes the value unless one is already set; later names find the size
    // above 1 and leave it alone.
    if (items_->size() == 1 && value_.IsEmpty()) value_.SetValue(name);
  });
}

std::string WizardControlTargetSelector::GetWindowValue() const {
  const ui::ComboBox* combo = windows_.combo;
  if (combo == nullptr || !combo->IsCreated()) return {};
  if (!IsDropDownList()) return combo->GetText();
  const int row = combo->GetCurSel();
  // No selection gives a negative row, and a row past the end can occur if the shared items have
  // shrunk; both yield an empty text.
  if (row < 0 || static_cast<std::size_t>(row) >= items_->size()) return {};
  return (*items_)[static_cast<std::size_t>(row)]->targetName;
}

void WizardControlTargetSelector::StoreWindowValue() {
  const std::string shown = GetWindowValue();
  // In a drop-down list an empty text means that no row is chosen, so the stored value is kept. In
  // an editable box an empty text is a real entry and is stored.
  if (!IsDropDownList() || !shown.empty()) value_.SetValue(shown);
}

bool WizardControlTargetSelector::IsValueChanged() const {
  return !value_.IsEqualToText(GetWindowValue());
}

void WizardControlTargetSelector::ShowValue() {
  ui::ComboBox* combo = windows_.combo;
  if (combo == nullptr || !combo->IsCreated()) return;
  if (!IsDropDownList()) {
    combo->SetText(value_.GetText());
    return;
  }
  for (std::size_t i = 0; i < items_->size(); ++i) {
    // Case is ignored when matching. If no item matches, the loop ends and the combo box keeps its
    // present selection.
    if (EqualsIgnoringCase((*items_)[i]->targetName, value_.GetText())) {
      combo->SetCurSel(static_cast<int>(i));
      return;
    }
  }
}

void WizardControlTargetSelector::LoadFromContext() {
  const std::string text = BoundParameterValue();
  const std::string previous = value_.GetText();
  value_.SetValue(text.empty() ? defaultValue_.GetText() : text);
  ShowValue();
  // The event fires after the window has been updated and only if the value differs from the
  // earlier one, so reloading the same value raises nothing.
  if (!value_.IsEqualToText(previous)) FireEvent(kWizardEventValueChanged);
}

void WizardControlTargetSelector::SetVisible(bool show) {
  WizardPageControl::SetVisible(show);
  // The refresh button is a window of its own beside the combo box, so it is shown or hidden here
  // in addition to the base's work.
  if (windows_.button != nullptr && windows_.button->IsCreated()) windows_.button->Show(show);
}

void WizardControlTargetSelector::SetEnabled(bool enable, const std::string& item) {
  WizardPageControl::SetEnabled(enable, item);
  if (windows_.button != nullptr && windows_.button->IsCreated()) windows_.button->Enable(enable);
}
