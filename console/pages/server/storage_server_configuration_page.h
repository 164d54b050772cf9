#pragma once

#include <map>
#include <string>

#include "console/dialogs/server/console_advanced_config_ctrl.h"
#include "console/dialogs/server/event_notification_ctrl.h"
#include "console/dialogs/server/server_authentification_ctrl.h"
#include "console/dialogs/server/server_location_ctrl.h"
#include "console/shell/panes/console_actions_pane.h"
#include "console/shell/panes/console_tasks_pane.h"
#include "console/shell/panes/plain_page.h"
#include "platform/ui/window/scroll_view.h"

class BackupServer;

// The "Configuration" tab of a backup server (page 4025): at the left the "Management Console
// Settings" tasks (where the console reaches the server, whether it connects at start-up) and,
// while the server is connected, the "Backup Server Settings" tasks (its login, its event
// notifications); at the right the chosen task's settings under a header with its title and,
// for the event notifications of a connected server, the "Modify" action. The settings' links
// open the dialogs and hand the change to the backup actions. Showing an item returns the page
// to "Management Interface". UI thread; the details view owns it.
class StorageServerConfigurationPage : public PlainPage<ui::ScrollView> {
 public:
  static constexpr int kPageId = 4025;
  static constexpr int kConsoleTasksId = 4023;
  static constexpr int kServerTasksId = 4031;
  static constexpr int kHeaderId = 4024;
  // Tasks.
  static constexpr unsigned kLocationTask = 33669;
  static constexpr unsigned kAdvancedTask = 33817;
  static constexpr unsigned kAuthenticationTask = 33779;
  static constexpr unsigned kEventNotificationTask = 33674;
  // The header's action and the settings' links.
  static constexpr unsigned kModifyLocationAction = ServerLocationCtrl::kModifyLocation;
  static constexpr unsigned kModifyEventRuleAction = 2;
  static constexpr unsigned kModifyLoginAction = ServerAuthentificationCtrl::kModifyLogin;
  static constexpr unsigned kSwitchAutoConnectAction = ConsoleAdvancedConfigCtrl::kSwitchAutoConnection;
  static constexpr ui::Size kServerTasksSize{260, 120};
  // The settings never get narrower or lower than this, however small the page.
  static constexpr int kMinimumWidth = 350;
  static constexpr int kMinimumHeight = 250;

  StorageServerConfigurationPage();
  ~StorageServerConfigurationPage() override;

  // Creates the page's window (hidden, id 4025), the header, the four settings and the two task
  // panes as children of `parent`; false when the page's window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView. SetItem keeps the item, adds the links once, selects "Management
  // Interface" and fills the settings; UpdateItem fills them again.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void OnPageActivate() override {}
  std::string GetPageTitle() const override { return caption_; }
  int GetPageId() const override { return kPageId; }

  // ILocalizable: the caption, the task panes, the header and the settings.
  void Localize() override;

  // Shows the task's settings and highlights its link; nothing for the task already selected.
  void SelectTask(unsigned task);
  // Runs the header's or a settings link's action.
  void RunControlAction(unsigned action);

  unsigned selected_task() const { return selectedTask_; }
  ui::Window* shown_control() const { return shownControl_; }
  ConsoleTaskPane& console_tasks() { return consoleTasks_; }
  ConsoleTaskPane& server_tasks() { return serverTasks_; }
  ConsolePageConfigurationHeader& header() { return header_; }
  ServerLocationCtrl& location() { return location_; }
  ConsoleAdvancedConfigCtrl& advanced() { return advanced_; }
  EventNotificationCtrl& event_notification() { return eventNotification_; }
  ServerAuthentificationCtrl& authentication() { return authentication_; }

 protected:
  void OnSize(int width, int height) override;

 private:
  bool CreateTaskPane(ConsoleTaskPane& pane, const char* titleKey, const ui::Rect& rect, int id);
  ui::markup::EventHandler ControlLinks();
  SharedPtr<BackupServer> Server() const;
  bool IsServerConnected() const;
  void InitConsoleTasks();
  void InitServerTasks();
  void UpdateHeader();
  void UpdateControls();
  void RecalcLayout();
  void EditLocation();
  void EditEventRule();
  void SwitchAutoConnect();

  std::string eventRuleActionText_;
  SharedPtr<SnapinItem> item_;
  std::string caption_;
  ConsolePageConfigurationHeader header_;
  ConsoleTaskPane consoleTasks_;
  ConsoleTaskPane serverTasks_;
  ConsoleTaskPane* currentPane_ = nullptr;
  ServerLocationCtrl location_;
  ConsoleAdvancedConfigCtrl advanced_;
  EventNotificationCtrl eventNotification_;
  ServerAuthentificationCtrl authentication_;
  ui::Window* shownControl_ = nullptr;
  unsigned selectedTask_ = 0;
  std::map<unsigned, ServerConfigurationPane*> taskMap_;
};
