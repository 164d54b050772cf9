#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "console/dialogs/events/rule_list/server_events_config_list_ctrl.h"
#include "console/dialogs/network_boot/iscsi_boot_page.h"
#include "console/dialogs/server/client_authentication_ctrl.h"
#include "console/dialogs/server/isns_servers_list_ctrl.h"
#include "console/dialogs/server/server_advanced_config_ctrl.h"
#include "console/dialogs/server/server_event_popup_config.h"
#include "console/dialogs/server/server_management_interface_ctrl.h"
#include "console/pages/controls/appliance_network_interfaces_list_ctrl.h"
#include "console/pages/controls/console_page_info_bar.h"
#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/server/exp_features_list_ctrl.h"
#include "console/pages/storage/lumivane_network_list_ctrl.h"
#include "console/pages/storage/vsa_storages_list_ctrl.h"
#include "console/shell/panes/configuration_task_message.h"
#include "console/shell/panes/console_actions_pane.h"
#include "console/shell/panes/console_tasks_pane.h"
#include "console/shell/panes/titled_page.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/window/scroll_view.h"

class Connection;
class ConsoleFrontController;

// The "Configuration" tab of a storage server (page 1144): task panes at the left (the
// console's own settings always; the server's while it is connected; an appliance's for an
// appliance), and at the right an action header with the chosen task's actions and title above
// that task's control. Task links select the task (WM_APP + 25 with a task id does the same,
// also while the page is hidden); header and pane links run the page's commands
// (ExecuteCommand), the lists' menus its context-menu commands. Another server resets the
// chosen task to the console's management interface (33061); the same server keeps it. Every
// change goes through the controller, after which the affected control is filled again from the
// model. UI thread; the details view owns it.
class HostConfigurationPage : public TitledPage<ui::ScrollView, 1144>, public IConsoleContextMenuController {
 public:
  static constexpr uint32_t kSelectTaskMessage = kSelectConfigurationTaskMessage;
  // Task links.
  static constexpr unsigned kManagementInterfaceTask = 33061;
  static constexpr unsigned kEventPopupTask = 33638;
  static constexpr unsigned kNetworkTask = 33056;
  static constexpr unsigned kISNSTask = 33055;
  static constexpr unsigned kServerInterfaceTask = 33063;
  static constexpr unsigned kAdvancedTask = 33057;
  static constexpr unsigned kEventRulesTask = 33066;
  static constexpr unsigned kISCSIBootTask = 33071;
  static constexpr unsigned kExpFeaturesTask = 33072;
  static constexpr unsigned kApplianceNetworkTask = 33060;
  static constexpr unsigned kApplianceStorageTask = 33059;
  // Commands (the header's action ids and the panes' link tags).
  enum Command : unsigned {
    kModifyBinding = 1,
    kModifyServerAuthentication = 2,
    kAddInterface = 3,
    kRemoveInterface = 4,
    kModifyInterface = 5,
    kEnableInterface = 6,
    kDisableInterface = 7,
    kAddISNSServer = 8,
    kModifyISNSServer = 9,
    kRemoveISNSServer = 10,
    kModifyLocation = 11,
    kModifyCredentials = 12,
    kToggleAutoConnect = 13,
    kModifyAdvanced = 17,
    kScanStorages = 19,
    kMountVolume = 20,
    kUnmountVolume = 21,
    kCreateVolume = 22,
    kFormatVolume = 23,
    kAddEventRule = 26,
    kRemoveEventRule = 27,
    kModifyEventRule = 28,
    kModifyEventPopup = 29,
    kSwitchToExperimental = 30,
    kSwitchToRelease = 31,
  };
  // The most iSNS servers a server keeps: Add is offered below it.
  static constexpr size_t kMaxISNSServers = 16;
  // A freshly created volume is formatted up to this many times, this far apart.
  static constexpr int kFormatAttempts = 21;
  static constexpr uint32_t kFormatPauseMs = 6000;

  HostConfigurationPage();
  ~HostConfigurationPage() override;

  // Creates the page's window (hidden, id 1144) with its panes, header and task controls.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void Localize() override;

  // Shows the task's control, highlights its link and rebuilds the header's actions.
  void SelectTask(unsigned id);
  // Runs one of the commands above and rebuilds the header's actions; another id does nothing.
  void ExecuteCommand(unsigned id);
  // The lists' menu commands: 32862 and 32866 as commands 7 and 6, the storage and event-rule
  // commands without the header's rebuild.
  void OnContextMenuCommand(int commandId) override;

  // The item last given to SetItem; empty before.
  const SharedPtr<SnapinItem>& item() const { return item_; }
  unsigned selected_task() const { return selectedTask_; }
  // The actions the header shows now, in display order.
  std::vector<unsigned> ShownActions() const;
  // Whether a format of a new volume is waiting for its next attempt.
  bool IsFormatPending() const { return formatAttempts_ > 0; }

  ConsolePageConfigurationHeader& header() { return header_; }
  ConsoleTaskPane& console_tasks() { return consoleTasks_; }
  ConsoleTaskPane& server_tasks() { return serverTasks_; }
  ConsoleTaskPane& appliance_tasks() { return applianceTasks_; }
  LumivaneNetworkListCtrl& network_list() { return networkList_; }
  ISNSServersListCtrl& isns_list() { return isnsList_; }
  ServerEventsConfigListCtrl& event_rules() { return eventRules_; }
  VSAStoragesListCtrl& storages() { return storages_; }
  ServerManagementInterfaceCtrl& management_interface() { return managementInterface_; }
  ClientAuthenticationCtrl& client_connection() { return clientConnection_; }
  CiSCSIBootPage& iscsi_boot() { return iscsiBoot_; }
  ConsolePageInfoBar& info_bar() { return infoBar_; }
  ui::Window* shown_control() const { return shownControl_; }

 protected:
  void OnSize(int width, int height) override;
  void OnTimer(uintptr_t timerId) override;

 private:
  void CreateTaskControls();
  bool CreateTaskPane(ConsoleTaskPane& pane, const char* titleKey, uint32_t style, const ui::Rect& rect, int id);
  void FillPanes();
  void RebuildHeaderActions();
  void RecalcLayout();
  // The command handler of the header and of the panes' links.
  ui::markup::EventHandler CommandLinks();
  HostID Server() const;
  SharedPtr<Connection> FindConnection() const;

  // Server settings commands (host_configuration_commands.cpp).
  void AddInterface();
  void ModifyInterface();
  void RemoveInterface();
  void SwitchInterface(bool enable);
  void AddISNSServer();
  void ModifyISNSServer();
  void RemoveISNSServer();
  void ModifyBinding();
  void ModifyServerAuthentication();
  void ModifyLocation();
  void ModifyCredentials();
  void ToggleAutoConnect();
  void AddEventRule();
  void ModifyEventRule();
  void RemoveEventRule();
  void ModifyEventPopup();
  void ModifyAdvanced();
  void SwitchModules(bool experimental);
  void UpdateNetworkList();
  void UpdateISNSList();
  // Sends the whole list to `server`, reads its list back and shows the page's.
  void SendISNSServers(ConsoleFrontController& controller, const HostID& server, const SharedPtr<iSNSServers>& servers);
  // `selected`; otherwise the error of the missing selection is shown first.
  bool ShownSelection(bool selected, const char* captionKey, const char* textKey);

  // Appliance storage commands (appliance_storage_commands.cpp). A step against `server` runs
  // behind the controller's wait; false when it was not carried (the loss is reported by then).
  bool RunStep(const HostID& server, const std::function<bool(ConsoleFrontController&, const HostID&)>& step);
  // The last reply is OK; otherwise it is shown and false.
  bool CheckLastReply();
  // The disks and their details read again, each checked; false at the first failure.
  bool ReadStorages(const HostID& server, bool disks);
  void UpdateStorages();
  void ScanStorages();
  void CreateVolume();
  void FormatVolume();
  void MountVolume(bool mount);
  void FormatNewVolume();
  void FinishNewVolume();

  SharedPtr<SnapinItem> item_;
  ConsolePageConfigurationHeader header_;
  ConsolePageInfoBar infoBar_;
  ConsoleTaskPane consoleTasks_;
  ConsoleTaskPane serverTasks_;
  ConsoleTaskPane applianceTasks_;
  ConsoleTaskPane* selectedPane_ = nullptr;
  ClientAuthenticationCtrl clientConnection_;
  LumivaneNetworkListCtrl networkList_;
  ISNSServersListCtrl isnsList_;
  ServerManagementInterfaceCtrl managementInterface_;
  ServerEventPopUpConfig eventPopup_;
  ServerAdvancedConfigCtrl advancedOptions_;
  ServerEventsConfigListCtrl eventRules_;
  VSAStoragesListCtrl storages_;
  TESSELetworkInterfacesListCtrl applianceNetwork_;
  // Tells its messages in infoBar_, which is declared, and so made, before it.
  CiSCSIBootPage iscsiBoot_;
  ExpFeaturesListCtrl expFeatures_;
  bool serverTasksVisible_ = false;
  bool applianceTasksVisible_ = false;
  bool eventsLoaded_ = false;
  ui::Window* shownControl_ = nullptr;
  unsigned selectedTask_ = kManagementInterfaceTask;
  std::map<unsigned, ui::Window*> taskMap_;
  // The new volume being formatted, on the server it was created on whichever server the page
  // shows meanwhile, and the attempts made so far (0: none pending).
  HostID formatServer_;
  std::string formatVolume_;
  int formatAttempts_ = 0;
};
