#pragma once

// What the items of the tree's backup branch share besides their fixed look: the backup server
// they belong to, and the way they reach the backup console's actions (BackupActions::Operations
// of the front controller). The items never talk to a backup server themselves. UI thread.

#include <memory>
#include <string>

#include "console/tree/snapin_look_item.h"

class BackupOperations;
class BackupServer;
class Hypervisor;
namespace ui {
class Menu;
}

class SnapinBackupItem : public SnapinLookItem {
 public:
  // Command identifiers that several backup menus share.
  static constexpr unsigned kBackupWizardCommand = 33697;
  static constexpr unsigned kRestoreWizardCommand = 33425;
  static constexpr unsigned kAddEsxServerCommand = 33813;
  static constexpr unsigned kAddHyperVServerCommand = 33814;
  static constexpr unsigned kConfigurePoolCommand = 33422;
  // GetChildren's modes: the tree's rows and a list's.
  static constexpr int kTreeMode = 1;
  static constexpr int kListMode = 2;

  SnapinBackupItem(const Look& look, const SharedPtr<BackupServer>& server);

  // The backup server's identity; empty without a server.
  HostID GetHostID() const override;
  // The class's command (RunCommand); every command counts as handled.
  bool OnCommand(unsigned commandId) override;

 protected:
  virtual void RunCommand(unsigned commandId) { (void)commandId; }
  // The item's backup server is there and connected.
  bool IsServerConnected() const;
  // The commands every item of one backup server shares: its refresh (of a connected server)
  // and its backup and restore wizards. False for any other command.
  bool RunServerCommand(unsigned commandId);
  // The two wizard entries grayed unless some listed backup server is connected.
  static void GrayWizardsWithoutConnectedServer(ui::Menu& popup);
};

// The backup console's operations now installed (a do-nothing set while there is none).
std::shared_ptr<BackupOperations> BackupOps();
// The server is there and connected (state 0).
bool IsConnectedBackupServer(const SharedPtr<BackupServer>& server);
// The connected server read again (on a worker behind the wait dialog when it is slow), then
// the tree and the details view's pages rebuilt from the model. Nothing for a server that is
// missing or not connected.
void RefreshBackupServerViews(const SharedPtr<BackupServer>& server);
// The details view's pages refilled from the shown item.
void RefreshBackupPages();
// A server's name as the host item's captions show it: its host name, else its address.
std::string BackupServerText(const HostID& host);
// A Hyper-V server's name: its host information's server name, else (before the host has
// answered) the name its agent lists it by.
std::string HyperVServerName(const Hypervisor& hypervisor);
// The translation of `key` in an error box with an empty caption.
void ShowBackupItemError(const char* key);
// Grays the entry with that identifier.
void GrayEntry(ui::Menu& popup, unsigned commandId);
