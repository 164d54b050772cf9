#pragma once

// The navigation tree: the left-hand view of the main window. It shows the console's tree items
// as rows of a report control with one tree column, and it is the only way in which the rest of
// the console changes or reads the tree (IConsoleTreeViewController).
//
// The main window makes it: Create (a child window of `parent`, holding the tree control 1002),
// then OnInitialUpdate (the servers root and its rows); it hands the view to the controller
// through CMainFrame::GetTreeView and learns of selection changes through
// SetSelectionChangedHandler. The controller's background refresh reaches it through
// GetWindowHandle and the two refresh messages (console_refresh.h).
//
// Everything runs on the UI thread. An operation whose lookup finds nothing changes nothing.
// Not copyable.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "console/controller/console_views.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/images/image.h"
#include "platform/ui/window/window.h"

class Device;
class LVConsoleTreeCtrl;
class LVConsoleTreeCtrlRecord;
namespace ui {
class ImageManager;
class ReportRecord;
class TipWindow;
}  // namespace ui

// One row as the view keeps it: its record (not owned; null in an empty data item, which stands
// for "not found") and its item.
struct ConsoleTreeDataItem {
  LVConsoleTreeCtrlRecord* record = nullptr;
  SharedPtr<SnapinItem> item;

  bool HasRecord() const { return record != nullptr; }
  // Both have records and the items stand for the same thing.
  bool IsSame(const ConsoleTreeDataItem& other) const;
};
using TreeDataItem = SharedPtr<ConsoleTreeDataItem>;

class ConsoleTreeView : public ui::Window, public IConsoleTreeViewController {
 public:
  static constexpr int kTreeControlId = 1002;
  // The icon of target groups.
  static constexpr int kTargetGroupIcon = 33956;
  static constexpr int kIconSize = 24;
  static constexpr int kPreferredWidth = 180;
  static constexpr int kPreferredHeight = 400;

  ConsoleTreeView();
  ~ConsoleTreeView() override;

  // Creates the view as a child of `parent` at `rect` with the tree control filling it. False
  // when it exists already or a window cannot be made.
  bool Create(ui::Window* parent, int id, const ui::Rect& rect);
  // Inserts the servers root and builds its rows (RefreshTree).
  void OnInitialUpdate();
  // Runs with the previous and the new selected item (either may be empty) whenever the
  // selection changes.
  void SetSelectionChangedHandler(
      std::function<void(const SharedPtr<SnapinItem>&, const SharedPtr<SnapinItem>&)> handler);
  // Recomputes every row's texts in the current language.
  void Localize();
  // Asked first with the selected item (may be empty) on a double click; true when it took the
  // click. Without a handler, or when it declines, a double click on the selected row expands
  // or collapses it.
  void SetDoubleClickHandler(std::function<bool(const SharedPtr<SnapinItem>&)> handler);

  LVConsoleTreeCtrl& tree_control() { return *tree_; }
  const ui::ImageManager& images() const { return *images_; }
  ui::TipWindow& tip_window() { return *tip_; }
  int image_count() const { return imageCount_; }

  // --- IConsoleTreeViewController as the controller calls it ---
  std::uint64_t GetWindowHandle() const override;
  SharedPtr<SnapinItem> GetSelectedItem() const override;
  SharedPtr<Connection> GetSelectedConnection() const override;
  SharedPtr<SnapinItem> GetRootItem() const override;
  void RebuildTree() override;
  void RebuildHostItem(const HostID& server, const SharedPtr<SnapinItem>& item) override;
  void RefreshSelectedItemView() override;
  void SelectServersRoot() override { SelectRoot(); }
  void SelectClustersRoot() override { SelectClustersContainer(); }
  void ExpandFocusedRow() override { ExpandSelectedRow(); }
  void FocusHostRow(const HostID& server) override { SelectServer(server); }
  void ExpandHostItem(const HostID& server) override { ExpandServer(server); }
  void SelectHostItem(const HostID& server) override { SelectServer(server); }
  void SelectChildItem(const SharedPtr<SnapinItem>& item) override;
  void UpdateHostItem(const HostID& server) override { UpdateServer(server); }
  void UpdateClusterItem(const SharedPtr<Cluster>& cluster) override { UpdateCluster(cluster); }
  void UpdateClusterHostItem(const SharedPtr<Cluster>& cluster, const HostID& server) override {
    UpdateServerCluster(cluster, server);
  }
  void SelectItem(const HostID& server, const SharedPtr<SnapinItem>& item) override {
    SelectServerItem(server, item);
  }
  // Selects the cluster's storage whose node on `server` is the device `deviceName`, expanding
  // the rows above it.
  void SelectClusterDevice(const SharedPtr<Cluster>& cluster, const HostID& server,
                           const std::string& deviceName) override;
  // Selects `server`'s row in the servers folder of `cluster`, or the row of its target named
  // `targetName` (any case) below it; nothing when the row is not in the tree.
  void SelectClusterServer(const SharedPtr<Cluster>& cluster, const HostID& server) override;
  void SelectClusterTarget(const SharedPtr<Cluster>& cluster, const HostID& server,
                           const std::string& targetName) override;
  void RemoveHostChildItems(const HostID& server) override;
  void ReplaceHostID(const HostID& oldServer, const HostID& newServer) override;
  void ShowHostInGroup(const HostID& server) override;
  void MoveTargetItem(const SharedPtr<Target>& target, const SharedPtr<Group>& group) override;
  void UpdateTargetGroupItems() override { RefreshTree(); }
  // The backup branch (console_tree_view_backups.cpp).
  void UpdateBackupServer(const HostID& backupServer) override;
  void SelectBackupServer(const HostID& backupServer) override;
  void SelectEsxServer(const HostID& backupServer, const HostID& esxServer) override;
  void SelectHyperVServer(const HostID& backupServer, const HostID& server) override;
  void SelectBackupServerFirstChild(const HostID& backupServer) override;
  void SelectBackupServerFirstChildEx(const HostID& backupServer) override { SelectBackupServerFirstChild(backupServer); }
  SharedPtr<SnapinItem> GetBackupServerItem(const HostID& backupServer) const override;
  void RemoveBackupServer(const HostID& backupServer) override { RemoveBackupServer(backupServer, nullptr); }
  SharedPtr<SnapinItem> GetArchivesItem() const override;

  // --- lookup, selection and refresh ---
  // Selects the server's row, expanding its collapsed group row.
  void SelectServer(const HostID& server);
  void SelectRoot();
  // The clusters' rows (console_tree_view_clusters.cpp): the clusters folder is a root row below
  // the servers root from the time the console keeps a cluster on. Selects the folder's row.
  void SelectClustersContainer();
  // Rebuild the clusters folder's rows keeping the expansion and the selection.
  void UpdateCluster(const SharedPtr<Cluster>&) { UpdateClusters(); }
  void UpdateServerCluster(const SharedPtr<Cluster>&, const HostID&) { UpdateClusters(); }
  void UpdateClusters();
  // Selects `item`'s row anywhere below the server's row, expanding a collapsed parent row.
  void SelectServerItem(const HostID& server, const SharedPtr<SnapinItem>& item);
  void SelectServerFirstChild(const HostID& server);
  void SelectServerFirstChildItem(const HostID& server, const SharedPtr<SnapinItem>& item);
  // Selects the target's row below its server or `group` (a row below the server), also
  // inside nested target groups, and names it the current child of the row that holds it.
  void SelectTargetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& group);
  // The selected row again focused, its record expanded.
  void ExpandSelectedRow();
  void ExpandServerFirstChild(const HostID& server);
  void ExpandServer(const HostID& server);
  // Rebuilds the clusters folder and the servers root keeping the expansion and the selection;
  // with the selected server gone from the connection store, leaves no row focused.
  void RefreshTree() override;
  // Rebuilds the server's rows keeping the scroll position, the expansion and, unless it still
  // stands, the selection.
  void UpdateServer(const HostID& server);
  void RebuildServerFirstChild(const HostID& server);
  // The server's own row only.
  void UpdateServerRow(const HostID& server);
  // Removes the rows of the server below `parent` (the servers root when null).
  void RemoveServer(const HostID& server, LVConsoleTreeCtrlRecord* parent);
  // Removes the backup server's rows among the children of `parent` (the backup root when
  // null) and among their children.
  void RemoveBackupServer(const HostID& backupServer, LVConsoleTreeCtrlRecord* parent);

  void RemoveSnapinItem(const SharedPtr<SnapinItem>& item);
  void ClearServerFirstChild(const HostID& server);
  // Empty when not found.
  SharedPtr<SnapinItem> GetServerItem(const HostID& server) const override;
  // Among the server's children, the target group of exactly `group`'s name (with case).
  SharedPtr<SnapinItem> FindTargetsGroup(const HostID& server, const SharedPtr<Group>& group) const;
  HostID GetSelectedHostID() const;
  SharedPtr<Device> GetSelectedDevice() const;
  // A one-element list for a selected target, target group or device; else empty.
  std::vector<SharedPtr<SnapinItem>> GetSelectedTargetsAndDevices() const;
  std::pair<int, int> GetPreferredSize() const { return {kPreferredWidth, kPreferredHeight}; }
  void SendKeyActionToSelection(int action);
  // Shows the tooltip of the row under `point` (tree control client pixels), hiding the last.
  void ShowItemTooltip(ui::Point point);

  // --- the user's input (console_tree_view_input.cpp) ---
  // Menu of the background: "Add Server" and "Refresh" for the servers root.
  static constexpr int kBackgroundMenu = 33786;
  static constexpr int kAddServerCommand = 32808;
  static constexpr int kAddBackupServerCommand = 33395;
  static constexpr int kBackgroundRefreshCommand = 32823;
  // Where a menu asked for without a point opens, right of and below its row's cell.
  static constexpr int kMenuOffsetX = 15;
  static constexpr int kMenuOffsetY = 8;
  // Shows the menu of `record`'s item (the background's for null) at `screen`; x -1 places it
  // by the record's row (by the tree's corner without a record). The chosen command goes to the
  // item; a device removal asks its questions first (AskDeviceRemoval).
  void OnContextMenu(ui::Point screen, LVConsoleTreeCtrlRecord* record);
  // Enter, Insert and Delete of the tree control; true when the key is used up (a declined
  // removal).
  bool OnTreeKeyDown(uint32_t key);
  // True when the click was used (the handler took it, or the selected row toggled).
  bool OnTreeDoubleClick(ui::Point client);

  // --- building blocks ---
  TreeDataItem GetSelectedDataItem() const;
  TreeDataItem InsertItem(LVConsoleTreeCtrlRecord* parent, int kind, const SharedPtr<SnapinItem>& item);
  void UpdateDataItem(const TreeDataItem& dataItem, bool rebuildChildren);
  // Removes the row and its descendants; a root row stays.
  void RemoveDataItem(const TreeDataItem& dataItem);
  void RemoveChildRecords(const TreeDataItem& dataItem);
  LVConsoleTreeCtrlRecord* FindChildRecord(const ui::ReportRecord* record,
                                           const SharedPtr<SnapinItem>& item) const;
  LVConsoleTreeCtrlRecord* FindRecordRecursive(const ui::ReportRecord* record,
                                               const SharedPtr<SnapinItem>& item) const;
  SharedPtr<SnapinItem> GetItemOfRecord(const ui::ReportRecord* record) const;
  TreeDataItem DataItemOf(const ui::ReportRecord* record) const;
  TreeDataItem EnsureConnectionsRoot();
  // The backup root's row, inserted while the backup product is on and its console plug-in
  // (module 5100) is loaded and the row is not there yet; an empty data item otherwise.
  TreeDataItem EnsureBackupsRoot();
  // Below the backup root (none while it is not there): the archives folder, the backup servers
  // folder, a backup server in that folder and a backup server's second child.
  TreeDataItem FindArchivesDataItem() const;
  TreeDataItem FindBackupServersDataItem() const;
  TreeDataItem FindBackupServerDataItem(const HostID& backupServer) const;
  TreeDataItem FindBackupServerFirstChild(const HostID& backupServer) const;
  TreeDataItem FindBackupServerSecondChild(const HostID& backupServer) const;
  // The clusters folder's row, inserted when the console keeps a cluster and the row is not
  // there yet; an empty data item while there is none.
  TreeDataItem EnsureClustersRoot();
  TreeDataItem FindServerDataItem(const HostID& server) const;
  TreeDataItem FindServerFirstChild(const HostID& server) const;
  // Among the children of the item's server, the one that is the same as `item`.
  TreeDataItem FindServerChildItem(const SharedPtr<SnapinItem>& item) const;
  bool SelectFirstMatching(const SharedPtr<SnapinItem>& first, const SharedPtr<SnapinItem>& second,
                           const SharedPtr<SnapinItem>& third);
  void RestoreExpandedRows(const SharedPtr<SnapinItem>& selected);

  // --- row presentation ---
  int GetItemImageIndex(const SnapinItem* item);
  int AddIconResource(int resourceId);
  int AddIconHandle(const ui::Image& icon);
  // The state text of a device row: "Non-active" (state 1), "Disabled" (state 3), else empty.
  static std::string DeviceStatusText(const SnapinItem& item);

 protected:
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override;
  void OnSize(int width, int height) override;

 private:
  struct SelectionContext {
    SharedPtr<SnapinItem> selected;
    SharedPtr<SnapinItem> neighbour;
    SharedPtr<SnapinItem> parent;
  };
  // The first selected row's record (null without one) and the three anchors of a rebuild.
  LVConsoleTreeCtrlRecord* GetSelectionContext(SelectionContext& context) const;
  // Rebuilds `subject` keeping what the user sees; `restoreAlways` restores the selection even
  // when a row is still selected; returns whether one of the anchors was selected again.
  bool RebuildKeepingView(const TreeDataItem& subject, const SelectionContext& context,
                          bool restoreAlways);
  // UpdateDataItem's work, inside one update of the control.
  void UpdateRecords(const TreeDataItem& dataItem, bool rebuildChildren);
  void RememberExpandedRows();
  void RefreshRowTexts(LVConsoleTreeCtrlRecord& record);
  // Rebuilds the backup root's rows keeping the expansion and the selection.
  void UpdateBackups(const SelectionContext& context);
  // The child of the root's record of `kind`, below the backup root.
  TreeDataItem FindBackupRootChild(int kind) const;
  // Expands the record and the rows above it and selects it; nothing for null.
  void ExpandAndFocus(LVConsoleTreeCtrlRecord* record);
  void Repopulate();
  // Focuses the record's row, when it has one.
  bool FocusRecord(const LVConsoleTreeCtrlRecord* record);
  // Expands the collapsed rows above `record`, so that it has a row of its own.
  void ExpandParentsOf(LVConsoleTreeCtrlRecord& record);
  // Opens the rows above the record and selects it; nothing for null.
  void FocusClusterRecord(LVConsoleTreeCtrlRecord* record);
  void NotifySelectionChanged();
  // The device removal's command for the selected device item, 0 when declined.
  unsigned AskRemoval(const SnapinItem& item, unsigned command, const SharedPtr<Connection>& connection);

  std::unordered_map<const ui::ReportRecord*, TreeDataItem> records_;
  std::unordered_map<int, int> iconResources_;
  std::vector<std::pair<ui::Image, int>> iconHandles_;
  std::unique_ptr<ui::ImageManager> images_;
  int imageCount_ = 0;
  std::unique_ptr<LVConsoleTreeCtrl> tree_;
  std::vector<SharedPtr<SnapinItem>> expandedItems_;
  std::unique_ptr<ui::TipWindow> tip_;
  SharedPtr<SnapinItem> lastSelected_;
  bool rebuilding_ = false;
  std::function<void(const SharedPtr<SnapinItem>&, const SharedPtr<SnapinItem>&)> selectionChanged_;
  std::function<bool(const SharedPtr<SnapinItem>&)> doubleClick_;
};
