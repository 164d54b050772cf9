#pragma once

// The main window and its two views as the front controller drives them. The shell implements
// them; the controller reaches them through the main frame it is given (SetMainFrame) and does
// no view work while there is none. UI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "platform/ui/window/geometry.h"

class Cluster;
class Connection;
class ConsolePage;
class Group;
class HostID;
class IConsoleSnapInView;
class SnapinItem;
class Target;

// The navigation tree.
class IConsoleTreeViewController {
 public:
  virtual ~IConsoleTreeViewController() = default;
  // The tree view's window (ui::WindowHandle).
  virtual std::uint64_t GetWindowHandle() const = 0;
  // Empty when nothing is selected.
  virtual SharedPtr<SnapinItem> GetSelectedItem() const = 0;
  virtual SharedPtr<Connection> GetSelectedConnection() const = 0;
  // The server list's item; empty when none.
  virtual SharedPtr<SnapinItem> GetRootItem() const = 0;
  // Rebuilds the server and group items from the selected row down.
  virtual void RebuildTree() = 0;
  // Rebuilds every row from the servers root, keeping the expansion and the selection where
  // their items are still there.
  virtual void RefreshTree() = 0;
  virtual void RebuildHostItem(const HostID& server, const SharedPtr<SnapinItem>& item) = 0;
  virtual void RefreshSelectedItemView() = 0;
  virtual void SelectServersRoot() = 0;
  virtual void SelectClustersRoot() = 0;
  virtual void ExpandFocusedRow() = 0;
  virtual void FocusHostRow(const HostID& server) = 0;
  virtual void ExpandHostItem(const HostID& server) = 0;
  virtual void SelectHostItem(const HostID& server) = 0;
  virtual void SelectChildItem(const SharedPtr<SnapinItem>& item) = 0;
  virtual void UpdateHostItem(const HostID& server) = 0;
  virtual void UpdateClusterItem(const SharedPtr<Cluster>& cluster) = 0;
  virtual void UpdateClusterHostItem(const SharedPtr<Cluster>& cluster, const HostID& server) = 0;
  // Selects `item` (a row of the server's, such as a new target's) under the server's row.
  virtual void SelectItem(const HostID& server, const SharedPtr<SnapinItem>& item) = 0;
  // The item of the server's row; empty when the tree has none.
  virtual SharedPtr<SnapinItem> GetServerItem(const HostID& server) const = 0;
  // Focuses the row of the cluster's storage that has a device of exactly `deviceName` on
  // `server`, under the cluster's storages row.
  virtual void SelectClusterDevice(const SharedPtr<Cluster>& cluster, const HostID& server,
                                   const std::string& deviceName) = 0;
  // The server's row in the cluster's servers folder, and a target of it by name.
  virtual void SelectClusterServer(const SharedPtr<Cluster>& cluster, const HostID& server) = 0;
  virtual void SelectClusterTarget(const SharedPtr<Cluster>& cluster, const HostID& server,
                                   const std::string& targetName) = 0;
  virtual void RemoveHostChildItems(const HostID& server) = 0;
  virtual void ReplaceHostID(const HostID& oldServer, const HostID& newServer) = 0;
  // Shows the server under its server group.
  virtual void ShowHostInGroup(const HostID& server) = 0;
  // Re-creates the target's item under its target group.
  virtual void MoveTargetItem(const SharedPtr<Target>& target, const SharedPtr<Group>& group) = 0;
  virtual void UpdateTargetGroupItems() = 0;

  // The backup branch (while the backup product is on). Nothing when the row is not in the tree.
  // Rebuilds the backup server's rows keeping the expansion and the selection.
  virtual void UpdateBackupServer(const HostID& backupServer) = 0;
  // Selects the backup server's row in the backup servers folder, its record expanded.
  virtual void SelectBackupServer(const HostID& backupServer) = 0;
  // Selects the row of the ESX server of that identity of that backup server in the ESX
  // servers group, the group expanded.
  virtual void SelectEsxServer(const HostID& backupServer, const HostID& esxServer) = 0;
  // Selects the row of the Hyper-V server at `server`'s address or name in the backup server's
  // Hyper-V servers folder, the folder expanded.
  virtual void SelectHyperVServer(const HostID& backupServer, const HostID& server) = 0;
  // Selects the first row below the backup server's row (its storage pools), the rows above it
  // expanded; the Ex form is the same selection.
  virtual void SelectBackupServerFirstChild(const HostID& backupServer) = 0;
  virtual void SelectBackupServerFirstChildEx(const HostID& backupServer) = 0;
  // The item of the backup server's row; empty when the tree has none.
  virtual SharedPtr<SnapinItem> GetBackupServerItem(const HostID& backupServer) const = 0;
  // Removes the backup server's rows from the backup branch.
  virtual void RemoveBackupServer(const HostID& backupServer) = 0;
  // The archives folder's item; empty when the tree shows none.
  virtual SharedPtr<SnapinItem> GetArchivesItem() const = 0;
};

// The details view: the pages of the item selected in the tree, in tabs. Not found is an empty
// value; nothing here fails.
class IConsoleSnapInsViewController {
 public:
  using ItemList = std::vector<SharedPtr<SnapinItem>>;

  virtual ~IConsoleSnapInsViewController() = default;
  // Shows the page set of `item`'s kind and hands `item` and `targetItem` (may be empty) to its
  // pages; `force` asks them to reload. Nothing for an empty item.
  virtual void SelectItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& targetItem,
                          bool force) = 0;
  // Brings the tab of the shown set's page with that identifier to the front and returns the
  // page; empty, and the tabs as they were, when the set has none.
  virtual SharedPtr<IConsoleSnapInView> SelectPage(int pageId) = 0;
  // Every page of the shown set refills itself from the shown item.
  virtual void UpdatePages() = 0;
  // The device selected in a devices list's page (devices and devices-list items).
  virtual SharedPtr<SnapinItem> GetSelectedDeviceItem() const = 0;
  // The target selected in a targets list's page, and the item selected in the target view's
  // embedded page (target, targets-list and targets-group items).
  virtual SharedPtr<SnapinItem> GetSelectedTargetItem() const = 0;
  virtual SharedPtr<SnapinItem> GetSelectedTargetChildItem() const = 0;
  // The shown item's connection.
  virtual SharedPtr<Connection> GetCurrentConnection() const = 0;
  // The largest width and the largest height among the server pages' minimum sizes.
  virtual ui::Size GetLargestServerPageSize() const = 0;
  // The first page of any set with that identifier, without selecting anything.
  virtual SharedPtr<IConsoleSnapInView> FindPage(int pageId) const = 0;
  // The page of the selected tab.
  virtual SharedPtr<IConsoleSnapInView> GetCurrentPage() const = 0;
  // The items selected in the shown set's list pages (targets or devices), or in the child
  // views of the targets lists with `useChildView`; an empty list otherwise.
  virtual SharedPtr<ItemList> GetSelectedItems(bool useChildView) const = 0;
  // The item whose pages are shown; empty before the first selection.
  virtual SharedPtr<SnapinItem> GetShownItem() const = 0;
};

// A page that shows a server's notifications (the server log pages), told when the main window
// leaves the screen and comes back.
class IConsoleNotificationView {
 public:
  // The main window was minimised or hidden into the tray, and shown again.
  static constexpr int kMainWindowHidden = 0;
  static constexpr int kMainWindowShown = 5;

  virtual ~IConsoleNotificationView() = default;
  // `command` is kMainWindowHidden or kMainWindowShown. A page without windows of its own
  // outside the main window has nothing to do.
  virtual void OnMainWindowShow(int command) { (void)command; }
};

// The console's main window.
class CMainFrame {
 public:
  virtual ~CMainFrame() = default;
  virtual IConsoleTreeViewController* GetTreeView() = 0;
  virtual IConsoleSnapInsViewController* GetDetailsView() = 0;
  // The main window's window (ui::WindowHandle), which receives the workers' posted messages;
  // 0 while it has none.
  virtual std::uint64_t GetMainWindowHandle() const { return 0; }
  // Sets the text of the status bar's pane `paneId`; nothing when there is no such pane.
  virtual void SetStatusPaneText(int paneId, const std::string& text) {
    (void)paneId;
    (void)text;
  }
  // The page shown; empty when none.
  virtual SharedPtr<ConsolePage> GetActivePage() const = 0;
  virtual void AddNotificationView(IConsoleNotificationView* view) = 0;
  // After each change of the tree's selection: the command bars for `item`, and the lower part
  // of the window switched between the storage view and the backup product's job pane by
  // whether `item` belongs to that product; nothing more for an empty `item`.
  virtual void ShowPaneForSelection(const SharedPtr<SnapinItem>& item) = 0;
  // Shows in the status bar that every backup server is being refreshed, until the backup
  // product's status refresh clears it; nothing for a window without that pane.
  virtual void ShowRefreshingIndicator() {}
};
