#include "console/pages/server/host_configuration_page.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/server_events.h"
#include "console/model/vsa_server.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/report/report_notifications.h"

namespace {

struct TaskLink {
  const char* captionKey;
  const char* descriptionKey;
  unsigned id;
  unsigned image;
};

constexpr TaskLink kConsoleTasks[] = {
    {"IDS_HOST_CFG_PAGE_MANAGE_INTERFACE_TASK", "IDS_HOST_CFG_PAGE_MANAGE_INTERFACE_TASK_DESCR",
     HostConfigurationPage::kManagementInterfaceTask, 269},
    {"IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG", "IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG_DESCR",
     HostConfigurationPage::kEventPopupTask, 31888},
};
constexpr TaskLink kServerTasks[] = {
    {"IDS_HOST_CFG_PAGE_NETWORK_TASK", "IDS_HOST_CFG_PAGE_NETWORK_TASK_DESCR", HostConfigurationPage::kNetworkTask, 273},
    {"IDS_HOST_CFG_PAGE_ISNS_TASK", "IDS_HOST_CFG_PAGE_ISNS_TASK_DESCR", HostConfigurationPage::kISNSTask, 272},
    {"IDS_HOST_CFG_PAGE_MANAGE_SRV_INTERFACE_TASK", "IDS_HOST_CFG_PAGE_MANAGE_SRV_INTERFACE_TASK_DESCR",
     HostConfigurationPage::kServerInterfaceTask, 271},
    {"IDS_HOST_CFG_PAGE_ADV_CFG_TASK", "IDS_HOST_CFG_PAGE_ADV_CFG_TASK_DESCR", HostConfigurationPage::kAdvancedTask, 300},
    {"IDS_HOST_CFG_PAGE_EVENTS_CFG_TASK", "IDS_HOST_CFG_PAGE_EVENTS_CFG_TASK_DESCR",
     HostConfigurationPage::kEventRulesTask, 301},
    {"IDS_HOST_CFG_PAGE_ISCSI_BOOT", "IDS_HOST_CFG_PAGE_ISCSI_BOOT_DESCR", HostConfigurationPage::kISCSIBootTask, 31890},
    {"IDS_HOST_CFG_PAGE_EXP_FEATURES", "IDS_HOST_CFG_PAGE_EXP_FEATURES_DESCR", HostConfigurationPage::kExpFeaturesTask,
     34156},
};
constexpr TaskLink kApplianceTasks[] = {
    {"IDS_HOST_CFG_PAGE_VSA_NETWORK_TASK", "IDS_HOST_CFG_PAGE_VSA_NETWORK_TASK_DESCR",
     HostConfigurationPage::kApplianceNetworkTask, 379},
    {"IDS_HOST_CFG_PAGE_VSA_STORAGE_TASK", "IDS_HOST_CFG_PAGE_VSA_STORAGE_TASK_DESCR",
     HostConfigurationPage::kApplianceStorageTask, 380},
};

struct HeaderAction {
  unsigned id;
  const char* captionKey;
};

// In display order.
constexpr HeaderAction kHeaderActions[] = {
    {HostConfigurationPage::kAddEventRule, "IDS_CONSOLE_PAGE_HOST_CFG_ADD_ACTION_RULE"},
    {HostConfigurationPage::kModifyEventRule, "IDS_CONSOLE_PAGE_HOST_CFG_MODIFY_ACTION_RULE"},
    {HostConfigurationPage::kRemoveEventRule, "IDS_CONSOLE_PAGE_HOST_CFG_REMOVE_ACTION_RULE"},
    {HostConfigurationPage::kUnmountVolume, "IDS_CONSOLE_PAGE_HOST_CFG_VSA_STORAGE_UNMOUNT_VOLUME_ACTION"},
    {HostConfigurationPage::kFormatVolume, "IDS_CONSOLE_PAGE_HOST_CFG_VSA_STORAGE_FORMAT_VOLUME_ACTION"},
    {HostConfigurationPage::kMountVolume, "IDS_CONSOLE_PAGE_HOST_CFG_VSA_STORAGE_MOUNT_VOLUME_ACTION"},
    {HostConfigurationPage::kCreateVolume, "IDS_CONSOLE_PAGE_HOST_CFG_VSA_STORAGE_CREATE_VOLUME_ACTION"},
    {HostConfigurationPage::kScanStorages, "IDS_CONSOLE_PAGE_HOST_CFG_VSA_STORAGE_SCAN_STORAGES_ACTION"},
    {HostConfigurationPage::kModifyAdvanced, "IDS_HOST_CFG_PAGE_ACTION_EDIT_SRV_CTRL_INT"},
    {HostConfigurationPage::kRemoveInterface, "IDS_CONSOLE_PAGE_HOST_CFG_REMOVE_NETWORK_INTERFACE"},
    {HostConfigurationPage::kModifyInterface, "IDS_CONSOLE_PAGE_HOST_CFG_MODIFY_NETWORK_INTERFACE"},
    {HostConfigurationPage::kAddInterface, "IDS_CONSOLE_PAGE_HOST_CFG_ADD_NETWORK_INTERFACE"},
    {HostConfigurationPage::kRemoveISNSServer, "IDS_CONSOLE_PAGE_HOST_CFG_EDIT_ISNS_REMOVE_SERVER_ACTION"},
    {HostConfigurationPage::kModifyISNSServer, "IDS_CONSOLE_PAGE_HOST_CFG_EDIT_ISNS_MODIFY_SERVER_ACTION"},
    {HostConfigurationPage::kAddISNSServer, "IDS_CONSOLE_PAGE_HOST_CFG_EDIT_ISNS_ADD_SERVER_ACTION"},
    {HostConfigurationPage::kModifyEventPopup, "IDS_CONSOLE_PAGE_HOST_CFG_EVENT_POPUP_MODIFY_ACTION"},
};

constexpr int kConsoleTasksId = 2037;
constexpr int kServerTasksId = 2010;
constexpr int kApplianceTasksId = 2030;
constexpr int kInfoBarId = 2040;
constexpr int kHeaderId = 2015;
constexpr int kExpFeaturesId = 2041;
constexpr int kISNSListId = 2011;
constexpr ui::Rect kConsoleTasksRect{30, 30, 250, 100};
constexpr ui::Rect kServerTasksRect{30, 130, 250, 365};
constexpr ui::Rect kApplianceTasksRect{30, 395, 250, 505};
constexpr ui::Rect kInfoBarRect{280, 30, 910, 78};
constexpr ui::Rect kActionHeaderRect{280, 30, 910, 50};
constexpr ui::Point kControlOrigin{280, 50};
constexpr ui::Rect kControlRect{280, 50, 280, 50};
constexpr int kTaskPaneWidth = 220;
constexpr int kServerTasksHeight = 235;
constexpr int kPaneGap = 30;
constexpr int kPropertiesLabelWidth = 270;
constexpr ui::Size kConfigurationScrollSize{940, 280};
constexpr int kMinimumControlWidth = 630;
constexpr int kMinimumControlHeight = 250;
constexpr int kRightMargin = 310;
constexpr int kBottomMargin = 60;
constexpr int kControlsLeft = 280;
constexpr int kTop = 30;
constexpr int kHeaderHeight = 20;

// The numeric Tag of a clicked link; 0 for anything else.
unsigned LinkTag(const ui::markup::Element& link) {
  return static_cast<unsigned>(std::strtoul(link.tag().c_str(), nullptr, 10));
}

}  // namespace

HostConfigurationPage::HostConfigurationPage() : iscsiBoot_(&infoBar_) { Localize(); }

HostConfigurationPage::~HostConfigurationPage() { Destroy(); }

bool HostConfigurationPage::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kPageId, "HostConfigurationPage", "HostConfigurationPage", ui::Rect{0, 0, 0, 0}, 0)) {
    return false;
  }
  SetScrollSizes(kConfigurationScrollSize);
  infoBar_.Create(this, kInfoBarId, kInfoBarRect, ui::cs::kHidden);
  header_.Create(this, kHeaderId, kActionHeaderRect);
  for (const HeaderAction& action : kHeaderActions) header_.AddTask(action.id, "", false);
  header_.SetLinkClickHandler(CommandLinks());
  OnMessage(kSelectTaskMessage, [this](uintptr_t task, intptr_t) {
    SelectTask(static_cast<unsigned>(task));
    return intptr_t{0};
  });
  OnNotifyRange(VSAStoragesListCtrl::kControlId, VSAStoragesListCtrl::kControlId, ui::rn::kSelectionChanged,
                [this](ui::NotifyHeader&) {
                  if (selectedTask_ == kApplianceStorageTask) RebuildHeaderActions();
                  return intptr_t{1};
                });
  CreateTaskControls();
  if (!CreateTaskPane(consoleTasks_, "IDS_CONSOLE_PAGE_HOST_CFG_MC_TASKS_HEADER", 0, kConsoleTasksRect, kConsoleTasksId)) {
    return true;
  }
  if (!CreateTaskPane(serverTasks_, "IDS_CONSOLE_PAGE_HOST_CFG_SERVER_TASKS_HEADER", ui::cs::kHidden, kServerTasksRect,
                      kServerTasksId)) {
    return true;
  }
  CreateTaskPane(applianceTasks_, "IDS_CONSOLE_PAGE_HOST_CFG_VSA_TASKS_HEADER", ui::cs::kHidden, kApplianceTasksRect,
                 kApplianceTasksId);
  Localize();
  return true;
}

ui::markup::EventHandler HostConfigurationPage::CommandLinks() {
  return [this](ui::markup::Element& link, ui::markup::EventArgs& args) {
    ExecuteCommand(LinkTag(link));
    args.handled = true;
  };
}

void HostConfigurationPage::CreateTaskControls() {
  for (ServerConfigurationPane* pane : std::initializer_list<ServerConfigurationPane*>{
           &managementInterface_, &eventPopup_, &clientConnection_, &advancedOptions_}) {
    pane->SetLabelColumnWidth(kPropertiesLabelWidth);
  }
  advancedOptions_.SetScrollable(true);
  managementInterface_.Create(this, ServerManagementInterfaceCtrl::kControlId, kControlOrigin);
  eventPopup_.Create(this, ServerEventPopUpConfig::kControlId, kControlOrigin);
  clientConnection_.Create(this, ClientAuthenticationCtrl::kControlId, kControlOrigin);
  advancedOptions_.Create(this, ServerAdvancedConfigCtrl::kControlId, kControlOrigin);
  networkList_.Create(this, kControlRect);
  networkList_.SetContextMenuController(this);
  isnsList_.Create(this, kISNSListId, kControlRect);
  eventRules_.Create(this, kControlOrigin);
  eventRules_.SetCommandTarget(this);
  storages_.Create(this, kControlRect);
  storages_.SetContextMenuController(this);
  applianceNetwork_.Create(this, kControlOrigin);
  iscsiBoot_.CreateInParent(this, kControlOrigin);
  expFeatures_.Create(this, kExpFeaturesId, kControlRect, ui::cs::kHidden);
  managementInterface_.SetLinkClickHandler(CommandLinks());
  expFeatures_.SetLinkClickHandler(CommandLinks());
  clientConnection_.SetLinkClickHandler(CommandLinks());
  eventPopup_.SetLinkClickHandler(CommandLinks());
  OnNotifyRange(kISNSListId, kISNSListId, ui::nm::kDoubleClick, [this](ui::NotifyHeader&) {
    if (ConsoleFrontController* controller = GetFrontController()) isnsList_.OnLButtonDblClk(*controller);
    RebuildHeaderActions();
    return intptr_t{0};
  });
  OnNotifyRange(kISNSListId, kISNSListId, ui::nm::kListColumnClick, [this](ui::NotifyHeader& header) {
    isnsList_.OnColumnClick(reinterpret_cast<ui::NotifyListView&>(header).sub_item);
    return intptr_t{0};
  });
  taskMap_ = {{kServerInterfaceTask, &managementInterface_}, {kEventPopupTask, &eventPopup_},
              {kISNSTask, &isnsList_},                       {kNetworkTask, &networkList_},
              {kAdvancedTask, &advancedOptions_},            {kEventRulesTask, &eventRules_},
              {kManagementInterfaceTask, &clientConnection_}, {kApplianceStorageTask, &storages_},
              {kApplianceNetworkTask, &applianceNetwork_},    {kISCSIBootTask, &iscsiBoot_},
              {kExpFeaturesTask, &expFeatures_}};
  for (const auto& [task, control] : taskMap_) control->Show(false);
}

bool HostConfigurationPage::CreateTaskPane(ConsoleTaskPane& pane, const char* titleKey, uint32_t style,
                                           const ui::Rect& rect, int id) {
  if (!pane.Create(titleKey, style, rect, this, id)) return false;
  pane.ShowDescriptions(0);
  pane.SetLinkClickHandler([this](ui::markup::Element& link, ui::markup::EventArgs& args) {
    SelectTask(LinkTag(link));
    args.handled = true;
  });
  return true;
}

HostID HostConfigurationPage::Server() const { return item_.Get() != nullptr ? item_->GetHostID() : HostID(); }

SharedPtr<Connection> HostConfigurationPage::FindConnection() const {
  return item_.Get() != nullptr ? GetConnectionsStorage().FindConnection(item_->GetHostID()) : SharedPtr<Connection>();
}

void HostConfigurationPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  if (item_.Get() == nullptr || item.Get() == nullptr || !item_->IsEqual(item)) selectedTask_ = kManagementInterfaceTask;
  item_ = item;
  FillPanes();
}

void HostConfigurationPage::UpdateItem(const SharedPtr<SnapinItem>&) { FillPanes(); }

void HostConfigurationPage::FillPanes() {
  if (!consoleTasks_.IsCreated()) return;
  // A pane's links are added, and the pane translated, once.
  const auto addLinks = [](ConsoleTaskPane& pane, std::span<const TaskLink> links) {
    if (pane.GetActionsCount() != 0) return;
    for (const TaskLink& link : links) pane.AddAction(link.captionKey, link.descriptionKey, link.id, link.image);
    pane.Localize();
  };
  addLinks(consoleTasks_, kConsoleTasks);
  addLinks(serverTasks_, kServerTasks);
  addLinks(applianceTasks_, kApplianceTasks);
  // The console's pane, too, grows when its title and links need more than its height.
  const ui::Rect console = consoleTasks_.GetRect();
  const int consoleHeight =
      std::max(kConsoleTasksRect.Height(), consoleTasks_.MeasureContent(kTaskPaneWidth, MarkupStatic::kUnlimited).height);
  consoleTasks_.Move(ui::Rect{console.left, console.top, console.left + kTaskPaneWidth, console.top + consoleHeight});
  const SharedPtr<Connection> connection = FindConnection();
  const bool connected = connection.Get() != nullptr && connection->GetState() == Connection::kConnected;
  eventsLoaded_ = connection.Get() != nullptr && connection->GetServerEvents().Get() != nullptr &&
                  connection->GetServerEvents()->IsLoaded();
  serverTasks_.SetActionIncluded(kEventRulesTask, eventsLoaded_);
  serverTasks_.Render();
  // The pane keeps its height unless its title and links need more, and stays below the
  // console's pane however tall that grew.
  const ui::Rect server = serverTasks_.GetRect();
  const int height = std::max(kServerTasksHeight, serverTasks_.MeasureContent(kTaskPaneWidth, MarkupStatic::kUnlimited).height);
  const int serverTop = std::max(kServerTasksRect.top, consoleTasks_.GetRect().bottom + kPaneGap);
  serverTasks_.Move(ui::Rect{server.left, serverTop, server.left + kTaskPaneWidth, serverTop + height});
  serverTasksVisible_ = connected;
  serverTasks_.Show(serverTasksVisible_);
  applianceTasksVisible_ = connected && connection->GetVSAServer().Get() != nullptr;
  applianceTasks_.Show(applianceTasksVisible_);
  if (applianceTasksVisible_) {
    const ui::Rect above = serverTasksVisible_ ? serverTasks_.GetRect() : consoleTasks_.GetRect();
    const ui::Rect pane = applianceTasks_.GetRect();
    const int top = above.bottom + kPaneGap;
    applianceTasks_.Move(ui::Rect{pane.left, top, pane.right, top + pane.Height()});
  }
  applianceTasks_.Render();
  consoleTasks_.Render();
  SelectTask(selectedTask_);

  const HostID host = Server();
  networkList_.SetServerItem(item_);
  storages_.SetServerItem(item_);
  isnsList_.Fill(host);
  eventRules_.SetServerItem(item_);
  applianceNetwork_.Fill(item_);
  iscsiBoot_.SetServerItem(item_);
  expFeatures_.Fill(item_);
  if (item_.Get() != nullptr) {
    managementInterface_.Refresh(item_);
    eventPopup_.Refresh(item_);
    clientConnection_.Refresh(item_);
    advancedOptions_.Refresh(item_);
  }
  RebuildHeaderActions();
}

void HostConfigurationPage::SelectTask(unsigned id) {
  const auto found = taskMap_.find(id);
  ui::Window* const next = found != taskMap_.end() ? found->second : nullptr;
  // The control already shown stays so: hiding and showing it again would make the boot page
  // load its configuration twice on every refresh.
  if (shownControl_ != nullptr && shownControl_ != next) shownControl_->Show(false);
  shownControl_ = next;
  selectedTask_ = id;
  selectedPane_ = nullptr;
  for (ConsoleTaskPane* pane : {&consoleTasks_, &serverTasks_, &applianceTasks_}) {
    if (pane->SelectAction(id)) selectedPane_ = pane;
  }
  RebuildHeaderActions();
  // Laid out after the show: the boot page may have shown the information bar above it.
  if (shownControl_ != nullptr) shownControl_->Show(true);
  RecalcLayout();
}

std::vector<unsigned> HostConfigurationPage::ShownActions() const {
  std::vector<unsigned> shown;
  for (const HeaderAction& action : kHeaderActions) {
    if (header_.IsTaskVisible(action.id)) shown.push_back(action.id);
  }
  return shown;
}

void HostConfigurationPage::RebuildHeaderActions() {
  header_.BeginUpdate();
  for (const HeaderAction& action : kHeaderActions) header_.SetTaskVisible(action.id, false);
  header_.SetTitle("");
  if (item_.Get() == nullptr) {
    header_.EndUpdate();
    return;
  }
  const SharedPtr<Connection> connection = FindConnection();
  // The bar tells the boot page's messages, which that page hides itself when it goes.
  if (selectedTask_ != kISCSIBootTask && infoBar_.IsCreated() && infoBar_.IsVisible()) {
    infoBar_.Hide();
    RecalcLayout();
  }
  const auto show = [this](std::initializer_list<unsigned> ids) {
    for (const unsigned id : ids) header_.SetTaskVisible(id, true);
  };
  switch (selectedTask_) {
    case kNetworkTask:
      show({kRemoveInterface, kModifyInterface, kAddInterface});
      break;
    case kISNSTask:
      if (connection.Get() != nullptr && connection->GetState() == Connection::kConnected) {
        show({kRemoveISNSServer, kModifyISNSServer});
        if (connection->GetISNSServers()->size() < kMaxISNSServers) show({kAddISNSServer});
      }
      break;
    case kAdvancedTask:
      show({kModifyAdvanced});
      break;
    case kApplianceStorageTask: {
      show({kScanStorages});
      const SharedPtr<VSAStorageDiskVolume> volume = storages_.GetSelectedVolume();
      const SharedPtr<VSAStorageDisk> disk = storages_.GetSelectedDisk();
      if (volume.Get() != nullptr) {
        if (volume->IsMounted()) {
          show({kUnmountVolume});
        } else {
          show({kFormatVolume, kMountVolume});
        }
      } else if (disk.Get() != nullptr && disk->HasNoVolumes()) {
        show({kCreateVolume});
      }
      break;
    }
    case kEventRulesTask:
      show({kAddEventRule});
      if (eventRules_.records().GetCount() > 0) show({kModifyEventRule, kRemoveEventRule});
      break;
    case kEventPopupTask:
      show({kModifyEventPopup});
      break;
    case kISCSIBootTask:
      RecalcLayout();
      break;
    default:
      break;
  }
  if (selectedPane_ != nullptr) header_.SetTitle(selectedPane_->GetActionCaption(selectedTask_));
  header_.EndUpdate();
}

void HostConfigurationPage::RecalcLayout() {
  if (!IsCreated()) return;
  const ui::Size client = GetClientSize();
  const int width = std::max(client.width - kRightMargin, kMinimumControlWidth);
  const int height = std::max(client.height - kBottomMargin, kMinimumControlHeight);
  int y = kTop;
  int infoHeight = 0;
  if (infoBar_.IsCreated()) {
    infoBar_.Move(ui::Rect{kControlsLeft, y, kControlsLeft + width, y + infoBar_.GetRect().Height()});
    if (infoBar_.IsVisible()) {
      infoHeight = infoBar_.GetRect().Height();
      y += infoHeight;
    }
  }
  int headerHeight = kHeaderHeight;
  if (header_.IsCreated()) {
    headerHeight = header_.GetRect().Height();
    header_.Move(ui::Rect{kControlsLeft, y, kControlsLeft + width, y + headerHeight});
  }
  y += headerHeight;
  const int controlHeight = std::max(0, height - headerHeight - infoHeight);
  for (const auto& [task, control] : taskMap_) {
    if (control->IsCreated()) control->Move(ui::Rect{kControlsLeft, y, kControlsLeft + width, y + controlHeight});
  }
}

void HostConfigurationPage::OnSize(int width, int height) {
  ScrollView::OnSize(width, height);
  RecalcLayout();
}

void HostConfigurationPage::Localize() {
  SetPageTitle(GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOST_CONFIG_CAPTION"));
  if (!IsCreated()) return;
  consoleTasks_.Localize();
  serverTasks_.Localize();
  applianceTasks_.Localize();
  clientConnection_.Localize();
  networkList_.Localize();
  isnsList_.Localize();
  managementInterface_.Localize();
  eventPopup_.Localize();
  advancedOptions_.Localize();
  eventRules_.Localize();
  storages_.Localize();
  applianceNetwork_.Localize();
  iscsiBoot_.Localize();
  expFeatures_.Localize();
  header_.BeginUpdate();
  for (const HeaderAction& action : kHeaderActions) {
    header_.SetTaskCaption(action.id, GetLocalizationManager().GetText(action.captionKey));
  }
  if (selectedPane_ != nullptr) header_.SetTitle(selectedPane_->GetActionCaption(selectedTask_));
  header_.EndUpdate();
  infoBar_.Localize();
}
