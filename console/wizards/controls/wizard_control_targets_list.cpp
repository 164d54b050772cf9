/*
 * Lists the server's own targets with alias, name and clustered state, and stores a cell of the
 * marked row as the value. OnPageUpdate drives a forward arrival: LoadItems fetches and fills the
 * rows, LoadFromContext brings in the bound value, and StoreWindowValue reads the marked row back.
 * Notify runs LoadItems alone. The selection mark set at the end of LoadItems is what
 * StoreWindowValue relies on.
 */
#include "console/controller/console_front_controller.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/model/target.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_device_lists.h"
#include "console/wizards/controls/wizard_control_server_object_lists.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/list_view.h"

namespace {
constexpr int kTargetsWaitSeconds = 150;
}  // namespace

void WizardControlTargetsList::InitColumns(ui::ListView& list) {
  // A list that already has columns is left alone, so a repeated call does not add them twice.
  if (list.GetColumnCount() > 0) return;
  const int width = list.GetClientSize().width;
  LocalizationManager& texts = GetLocalizationManager();
  list.InsertColumn(0, texts.GetText("IDS_TARGETS_LIST_COL_TARGET_ALIAS"), width / 4);
  list.InsertColumn(1, texts.GetText("IDS_TARGETS_LIST_COL_TARGET_NAME"), width / 2);
  list.InsertColumn(2, texts.GetText("IDS_TARGETS_LIST_COL_CLUSTERED"), width / 4);
}

void WizardControlTargetsList::OnPageUpdate(IWizardExecutionContext* context, bool returning) {
  if (returning || context == nullptr) return;
  const HostID server = CurrentServerOf(*context);
  // With no server the method stops before LoadItems, so existing rows and the value stay
  // untouched.
  if (server.IsEmpty()) {
    GetLogManager().LogError(0, "Error, host restored from context is wrong");
    return;
  }
  LoadItems(server);
  LoadFromContext();
  StoreWindowValue();
}

void WizardControlTargetsList::Notify(const std::string&, const std::string&) {
  if (WizardExecutionContext* context = GetExecutionContext()) LoadItems(context->GetHostID());
}

void WizardControlTargetsList::LoadItems(const HostID& server) {
  WizardExecutionContext* context = GetExecutionContext();
  ui::ListView* list = GetListWindow();
  if (context == nullptr || list == nullptr || !list->IsCreated()) return;
  // Rows are removed before the request, so each early return below leaves an empty list instead
  // of outdated targets.
  list->DeleteAllItems();
  LVCommandBuilder command("GetListTargets");
  CLVResponse reply;
  CWaitForCompletion2 wait(kTargetsWaitSeconds, nullptr, &LumivaneFacade::SendCommandRaw, server, &reply,
                           command.GetXml(), GetLocalizationManager().GetText("IDS_MSG_GETTING_TARGETS_LIST"), "",
                           false, 0);
  wait.DoModal();
  // Any nonzero result of the wait is reported as a lost connection, and no message is shown here.
  // A reply that arrived but reports failure goes to the next test and shows its description.
  if (wait.GetResult() != 0) {
    if (ConsoleFrontController* controller = GetFrontController()) {
      controller->OnHostLoseConnection(context->GetHostID(), true, 0);
    }
    return;
  }
  if (!reply.IsOK() || !reply.IsSucceeded()) {
    GetNotificationManager().ShowErrorEx("", GetLocalizationManager().GetText("IDS_ERR_MSG_TGCMB_FAILED_TO_GET_TARGETS"),
                                         reply.GetDescription(), false, nullptr);
    return;
  }
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(reply.GetXmlText())) return;
  const xml::XmlElement root = document.GetRoot();
  // A document with another root name is dropped quietly, leaving the list empty.
  if (!root.IsValid() || root.GetName() != "response") return;
  bool anyTarget = false;
  ForEachChildNamed(root, "Target", false, [&](const xml::XmlElement& element) {
    anyTarget = true;
    const SharedPtr<Target> target = CreateTargetFromXml(element);
    // An element that yields no target is skipped and the rest are still listed, so there can be
    // fewer rows than "Target" elements.
    if (target.Get() == nullptr) return;
    const int row = list->InsertItem(list->GetItemCount(), target->GetAlias());
    list->SetItemText(row, 1, target->GetName());
    list->SetItemText(row, 2, target->IsClustered() ? "Yes" : "No");
  });
  if (!anyTarget || list->GetItemCount() == 0) return;
  // The first row gets the selected state for display and the mark for StoreWindowValue, which
  // does not look at the state.
  list->SetItemState(0, ui::lvis::kSelected | ui::lvis::kFocused, ui::lvis::kSelected | ui::lvis::kFocused);
  list->SetSelectionMark(0);
}

void WizardControlTargetsList::StoreWindowValue() {
  const ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  const int row = list->GetSelectionMark();
  // The column to store comes from GetFromColumn, so the value can be the alias, the name or the
  // clustered text. Without a marked row the value becomes empty, and the columns are exported
  // after it is set.
  Value().SetValue(row >= 0 ? list->GetItemText(row, GetFromColumn()) : std::string());
  ExportColumns();
}
