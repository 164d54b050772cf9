/*
 * Runs a page of two task panes at the left and four settings controls stacked in one place at the
 * right. A click on a task goes to SelectTask, which shows that task's control and sets the
 * header; a click in a control or the header goes to RunControlAction, which opens a dialog or
 * switches a setting and refreshes the control concerned. Both kinds of link carry their number in
 * the tag. The server is looked up anew through Server() for each use, so one removed from the
 * model counts as none. Create must come before SetItem, because it fills the task map the rest
 * relies on.
 */
#include "console/pages/server/storage_server_configuration_page.h"

#include <algorithm>

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/dialogs/events/rule_dialogs/event_rule_descriptor_dialog.h"
#include "console/dialogs/server/host_new_add.h"
#include "console/model/server_authentication.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/text/number_text.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"

namespace {

constexpr ui::Size kBackupConfigurationScrollSize{700, 280};
// Two links with their icons need 110 pixels; the server settings follow 20 below.
constexpr ui::Rect kBackupConsoleTasksRect{30, 30, 290, 140};
// The top is 140 + 20 = 160, and the 260 by 120 size equals kServerTasksSize, which
// InitServerTasks applies again.
constexpr ui::Rect kBackupServerTasksRect{30, 160, 290, 280};
constexpr ui::Rect kBackupConfigurationHeaderRect{320, 30, 670, 50};
// Directly under the header, whose rectangle starts at 320 and ends at 50.
constexpr ui::Point kBackupSettingsOrigin{320, 50};
// What the page keeps at its right and below the settings.
constexpr int kBackupSettingsRightMargin = 350;
constexpr int kBackupSettingsBottomMargin = 60;

unsigned BackupConfigurationTag(const ui::markup::Element& link) {
  return static_cast<unsigned>(StrToInt(link.tag(), 0));
}

// Empty when there is no front controller, so callers test the result before using it.
std::shared_ptr<BackupOperations> BackupConfigurationOperations() {
  ConsoleFrontController* controller = GetFrontController();
  return controller != nullptr ? controller->GetBackupActions().Operations() : std::shared_ptr<BackupOperations>();
}

}  // namespace

// No window exists yet and the task map is empty, so this only loads the texts; Create localizes
// again once the controls are there.
StorageServerConfigurationPage::StorageServerConfigurationPage() { Localize(); }

StorageServerConfigurationPage::~StorageServerConfigurationPage() { Destroy(); }

bool StorageServerConfigurationPage::Create(ui::Window* parent) {
  if (!ui::ScrollView::Create(parent, kPageId, "StorageServerConfigurationPage", "", ui::Rect{}, 0)) return false;
  SetScrollSizes(kBackupConfigurationScrollSize);
  header_.Create(this, kHeaderId, kBackupConfigurationHeaderRect);
  header_.SetLinkClickHandler(ControlLinks());
  // The caption was loaded by the constructor's Localize. UpdateHeader decides when the action is
  // visible.
  header_.AddTask(kModifyEventRuleAction, eventRuleActionText_, false);
  header_.Render();
  // All four share one origin and one control id and start hidden; SelectTask keeps at most one of
  // them visible.
  for (ServerConfigurationPane* control : std::initializer_list<ServerConfigurationPane*>{
           &location_, &advanced_, &eventNotification_, &authentication_}) {
    control->Create(this, ServerLocationCtrl::kControlId, kBackupSettingsOrigin);
    control->Show(false);
    control->SetLinkClickHandler(ControlLinks());
  }
  // SelectTask, UpdateControls, RecalcLayout and Localize reach the settings through this map, so
  // a control left out of it would never be shown, filled, sized or translated.
  taskMap_ = {{kLocationTask, &location_},
              {kAdvancedTask, &advanced_},
              {kEventNotificationTask, &eventNotification_},
              {kAuthenticationTask, &authentication_}};
  CreateTaskPane(consoleTasks_, "IDS_STORAGE_SERVER_CFG_PAGE_CONSOLE_SETT_HEADER", kBackupConsoleTasksRect,
                 kConsoleTasksId);
  CreateTaskPane(serverTasks_, "IDS_STORAGE_SERVER_CFG_PAGE_SERVER_SETT_HEADER", kBackupServerTasksRect,
                 kServerTasksId);
  // This time the map is filled, so the settings get their texts as well.
  Localize();
  RecalcLayout();
  return true;
}

bool StorageServerConfigurationPage::CreateTaskPane(ConsoleTaskPane& pane, const char* titleKey, const ui::Rect& rect,
                                                    int id) {
  if (!pane.Create(titleKey, 0, rect, this, id)) return false;
  pane.ShowDescriptions(0);
  pane.SetLinkClickHandler([this](ui::markup::Element& link, ui::markup::EventArgs& args) {
    // A click on anything but a link stays unhandled.
    if (link.type_name() != "Hyperlink") return;
    SelectTask(BackupConfigurationTag(link));
    args.handled = true;
  });
  return true;
}

ui::markup::EventHandler StorageServerConfigurationPage::ControlLinks() {
  return [this](ui::markup::Element& link, ui::markup::EventArgs& args) {
    if (link.type_name() != "Hyperlink") return;
    args.handled = true;
    RunControlAction(BackupConfigurationTag(link));
  };
}

// Gives an empty pointer for no item, an item without a server and a server the storage has
// dropped, so callers need a single test.
SharedPtr<BackupServer> StorageServerConfigurationPage::Server() const {
  if (item_.Get() == nullptr) return {};
  // The item's own server, unless the model no longer holds it.
  const SharedPtr<BackupServer> server = item_->GetBackupServer();
  return server.Get() != nullptr && GetBackupServersStorage().ContainsServer(server) ? server
                                                                                      : SharedPtr<BackupServer>();
}

bool StorageServerConfigurationPage::IsServerConnected() const {
  const SharedPtr<BackupServer> server = Server();
  return server.Get() != nullptr && server->GetState() == BackupServer::kStateConnected;
}

void StorageServerConfigurationPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  item_ = item;
  // The console tasks come first: they move the selection to the location task, so InitServerTasks
  // finds no server task selected when the new item is not connected.
  InitConsoleTasks();
  InitServerTasks();
  UpdateControls();
}

// Works on the item kept by SetItem and leaves the selected task as it is, unless InitServerTasks
// has to move it off a disconnected server.
void StorageServerConfigurationPage::UpdateItem(const SharedPtr<SnapinItem>&) {
  InitServerTasks();
  UpdateHeader();
  UpdateControls();
}

void StorageServerConfigurationPage::InitConsoleTasks() {
  // The links are added on the first showing only; later items reuse them.
  if (consoleTasks_.GetActionsCount() == 0) {
    consoleTasks_.AddAction("IDS_STORAGE_SERVER_CFG_PAGE_MANAGE_INTERFACE_TASK",
                            "IDS_STORAGE_SERVER_CFG_PAGE_MANAGE_INTERFACE_TASK", kLocationTask, 269);
    consoleTasks_.AddAction("IDS_STORAGE_SERVER_CFG_PAGE_CONSOLE_ADVANCED_TASK",
                            "IDS_STORAGE_SERVER_CFG_PAGE_CONSOLE_ADVANCED_TASK", kAdvancedTask, 269);
    consoleTasks_.Localize();
  }
  // Every showing starts at "Management Interface", also for the item shown before.
  selectedTask_ = 0;
  // Zero is no task's number, so SelectTask does not return early when the location task was
  // already selected, and the header is drawn again for the new item.
  SelectTask(kLocationTask);
  consoleTasks_.Render();
}

void StorageServerConfigurationPage::InitServerTasks() {
  if (serverTasks_.GetActionsCount() == 0) {
    serverTasks_.AddAction("IDS_STORAGE_SERVER_CFG_PAGE_SERVER_INTERFACE_TASK",
                           "IDS_STORAGE_SERVER_CFG_PAGE_SERVER_INTERFACE_TASK", kAuthenticationTask, 269);
    serverTasks_.AddAction("IDS_STORAGE_SERVER_CFG_PAGE_EVENT_NOTIFICATION_TASK",
                           "IDS_STORAGE_SERVER_CFG_PAGE_EVENT_NOTIFICATION_TASK", kEventNotificationTask, 301);
    serverTasks_.Localize();
  }
  serverTasks_.Resize(kServerTasksSize.width, kServerTasksSize.height);
  serverTasks_.Render();
  const bool connected = IsServerConnected();
  serverTasks_.Show(connected);
  // A server's settings chosen while it was connected are not left showing once it is not.
  if (!connected && currentPane_ == &serverTasks_) {
    selectedTask_ = 0;
    SelectTask(kLocationTask);
  }
}

void StorageServerConfigurationPage::SelectTask(unsigned task) {
  if (task == selectedTask_) return;
  if (shownControl_ != nullptr) shownControl_->Show(false);
  // Cleared before the lookup, so a number missing from the map leaves no control shown and no
  // pointer to the hidden one.
  shownControl_ = nullptr;
  const auto found = taskMap_.find(task);
  if (found != taskMap_.end()) {
    shownControl_ = found->second;
    shownControl_->Show(true);
  }
  selectedTask_ = task;
  currentPane_ = nullptr;
  // Both panes are asked, with no stop at the first match. The one that answers true supplies the
  // header's title and tells InitServerTasks which side the selection is on.
  for (ConsoleTaskPane* pane : {&consoleTasks_, &serverTasks_}) {
    if (pane->SelectAction(task)) currentPane_ = pane;
  }
  UpdateHeader();
}

void StorageServerConfigurationPage::UpdateHeader() {
  // Everything is hidden first, so without an item no action remains and the title is empty.
  header_.HideAllTasks();
  std::string title;
  if (item_.Get() != nullptr) {
    header_.SetTaskVisible(kModifyEventRuleAction, selectedTask_ == kEventNotificationTask && IsServerConnected());
    if (currentPane_ != nullptr) title = currentPane_->GetActionCaption(selectedTask_);
  }
  header_.SetTitle(title);
  header_.Render();
}

void StorageServerConfigurationPage::UpdateControls() {
  // Hidden controls are refreshed too, which is why SelectTask only has to show one and does not
  // fill it.
  for (const auto& [task, control] : taskMap_) control->Refresh(item_);
}

void StorageServerConfigurationPage::RunControlAction(unsigned action) {
  // The header's action and the settings' links share this switch, so their numbers must differ;
  // two equal ones would not compile.
  switch (action) {
    case kModifyLocationAction: EditLocation(); break;
    case kModifyEventRuleAction: EditEventRule(); break;
    case kModifyLoginAction: {
      const std::shared_ptr<BackupOperations> operations = BackupConfigurationOperations();
      // The login is read again only after a successful edit.
      if (operations && operations->EditBackupServerAuthentication(Server())) authentication_.Refresh(item_);
      break;
    }
    case kSwitchAutoConnectAction: SwitchAutoConnect(); break;
    default: break;
  }
}

void StorageServerConfigurationPage::EditLocation() {
  const SharedPtr<BackupServer> server = Server();
  if (server.Get() == nullptr) return;
  // A copy taken before the dialog opens, so the update can name the server by its old identity
  // next to the new one.
  const HostID old = server->GetHostID();
  CHostNewAdd dialog(old, ServerAuthentication(), "IDS_DLG_EDIT_STORAGE_SERVER_LOCATION_CAPTION", true, false, false,
                     CHostNewAdd::kBackupServers, this);
  if (dialog.DoModal() != ui::id::kOk) return;
  // The backup actions change the identity themselves, after refusing one the console holds
  // already, so that two servers never share it.
  const std::shared_ptr<BackupOperations> operations = BackupConfigurationOperations();
  if (operations) operations->UpdateBackupServerLocation(old, dialog.GetHostID());
  // Runs whatever became of the update, so the control shows what the item holds now.
  location_.Refresh(item_);
}

void StorageServerConfigurationPage::EditEventRule() {
  const SharedPtr<BackupServer> server = Server();
  if (server.Get() == nullptr) return;
  const HostID host = server->GetHostID();
  EventRuleDescriptorDialog dialog(EventRuleDescriptorDialog::kSetRule, server->GetEventRuleDescriptor(), host, this);
  if (dialog.DoModal() != ui::id::kOk) return;
  const std::shared_ptr<BackupOperations> operations = BackupConfigurationOperations();
  // A refused rule ends here with the display unchanged. After an accepted one the server's rules
  // are refreshed first, because the control is filled from them next.
  if (!operations || !operations->SetBackupServerEventRule(host, dialog.GetFilter(), dialog.GetAction())) return;
  operations->RefreshBackupServerEventRules(host);
  eventNotification_.Refresh(item_);
}

void StorageServerConfigurationPage::SwitchAutoConnect() {
  const SharedPtr<BackupServer> server = Server();
  if (server.Get() == nullptr) return;
  // A saved password is the condition for switching; without one the user gets the error and the
  // setting stays.
  if (!server->IsPasswordSaved()) {
    GetNotificationManager().ShowError("", GetLocalizationManager().GetText("IDS_ERR_MSG_FAILED_TO_ENABLE_AUTOCONNECT"),
                                       this);
    return;
  }
  server->SetAutoconnect(!server->IsAutoconnect());
  advanced_.Refresh(item_);
}

void StorageServerConfigurationPage::OnSize(int width, int height) {
  ui::ScrollView::OnSize(width, height);
  RecalcLayout();
}

void StorageServerConfigurationPage::RecalcLayout() {
  // A size can arrive before the header exists; Create calls this again when all controls are
  // made.
  if (!IsCreated() || !header_.IsCreated()) return;
  const ui::Size client = GetClientSize();
  // A client area of 1000 by 600 gives 650 by 540. One of 600 by 300 would give 250 by 240 and is
  // raised to 350 by 250.
  const int width = std::max(client.width - kBackupSettingsRightMargin, kMinimumWidth);
  const int height = std::max(client.height - kBackupSettingsBottomMargin, kMinimumHeight);
  const ui::Rect header = header_.GetRect();
  header_.Resize(width, header.Height());
  // The height covers header and settings together: of 540, a header 20 high leaves 520. The lower
  // bound of 0 keeps a tall header from making it negative.
  for (const auto& [task, control] : taskMap_) control->Resize(width, std::max(0, height - header.Height()));
}

void StorageServerConfigurationPage::Localize() {
  caption_ = GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOST_CONFIG_CAPTION");
  eventRuleActionText_ = GetLocalizationManager().GetText("IDS_STORAGE_SERVER_CFG_PAGE_EVENT_NOTIF_ACTION_SET_RULE");
  consoleTasks_.Localize();
  serverTasks_.Localize();
  header_.SetTaskCaption(kModifyEventRuleAction, eventRuleActionText_);
  // Comes after the panes are localized, since the title is the caption of the selected link.
  if (currentPane_ != nullptr) header_.SetTitle(currentPane_->GetActionCaption(selectedTask_));
  for (const auto& [task, control] : taskMap_) control->Localize();
  // The constructor calls this before the header has a window.
  if (header_.IsCreated()) header_.Render();
}
