// The main window and its views replaced by a recorder of the calls they get: each call is one
// line, its name and the server's display text where it takes one. Selection and shown item are
// what the test sets.
#pragma once

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "console/controller/console_page.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/app/ui_thread.h"

// Stands in for the main window, the tree and the details view at once: GetTreeView and
// GetDetailsView return the object itself, so calls to all three land in one list in the order
// they came. Overrides that leave a trace go through the private Record, which appends a line
// under lock_; the others return what the test put in the public fields, or an empty value. Tests
// read the list with Calls or Count and use Clear between steps. RecordedItem supplies the rows to
// select and keeps the command ids it is given.
class ViewRecorder : public CMainFrame,
                     public IConsoleTreeViewController,
                     public IConsoleSnapInsViewController {
 public:
  // CMainFrame
  IConsoleTreeViewController* GetTreeView() override { return this; }
  IConsoleSnapInsViewController* GetDetailsView() override { return this; }
  SharedPtr<ConsolePage> GetActivePage() const override { return {}; }
  std::uint64_t GetMainWindowHandle() const override { return mainWindowHandle; }
  void AddNotificationView(IConsoleNotificationView*) override { Record("AddNotificationView"); }
  void ShowPaneForSelection(const SharedPtr<SnapinItem>& item) override {
    // An empty item is written as 0, so a cleared selection still leaves a line that a test can
    // check.
    Record("ShowPaneForSelection", item.Get() != nullptr ? item->GetKind() : 0);
  }

  // IConsoleTreeViewController
  std::uint64_t GetWindowHandle() const override { return windowHandle; }
  SharedPtr<SnapinItem> GetSelectedItem() const override { return selected; }
  // Derived from selected, so a test sets one field and the item and its connection cannot
  // disagree. No selection gives an empty connection.
  SharedPtr<Connection> GetSelectedConnection() const override {
    return selected.Get() != nullptr ? selected->GetConnection() : SharedPtr<Connection>();
  }
  SharedPtr<SnapinItem> GetRootItem() const override { return root; }
  void RebuildTree() override { Record("RebuildTree"); }
  void RefreshTree() override { Record("RefreshTree"); }
  // The item is left out of the line; only the server can be checked.
  void RebuildHostItem(const HostID& server, const SharedPtr<SnapinItem>&) override {
    Record("RebuildHostItem", server);
  }
  void RefreshSelectedItemView() override { Record("RefreshSelectedItemView"); }
  void SelectServersRoot() override { Record("SelectServersRoot"); }
  void SelectClustersRoot() override { Record("SelectClustersRoot"); }
  void ExpandFocusedRow() override { Record("ExpandFocusedRow"); }
  void FocusHostRow(const HostID& server) override { Record("FocusHostRow", server); }
  void ExpandHostItem(const HostID& server) override { Record("ExpandHostItem", server); }
  void SelectHostItem(const HostID& server) override { Record("SelectHostItem", server); }
  void SelectChildItem(const SharedPtr<SnapinItem>&) override { Record("SelectChildItem"); }
  void UpdateHostItem(const HostID& server) override {
    // Stored before the line is recorded, so a thread that finds the line through Calls also sees
    // the flag of that call or of a later one. It tells nothing about earlier calls.
    updatedOnUiThread = ui::IsUiThread();
    Record("UpdateHostItem", server);
  }
  void UpdateClusterItem(const SharedPtr<Cluster>&) override { Record("UpdateClusterItem"); }
  void UpdateClusterHostItem(const SharedPtr<Cluster>&, const HostID& server) override {
    Record("UpdateClusterHostItem", server);
  }
  void SelectItem(const HostID& server, const SharedPtr<SnapinItem>& item) override {
    // The line names only the server, so the item itself is kept here for tests that need to look
    // at it.
    selectedItems.push_back(item);
    Record("SelectItem", server);
  }
  SharedPtr<SnapinItem> GetServerItem(const HostID&) const override { return {}; }
  void SelectClusterDevice(const SharedPtr<Cluster>&, const HostID& server,
                           const std::string& deviceName) override {
    // The device name comes before the server: for a device named disk0 the line is
    // "SelectClusterDevice disk0" followed by the server's display text.
    Record(std::string("SelectClusterDevice ").append(deviceName), server);
  }
  void SelectClusterServer(const SharedPtr<Cluster>&, const HostID& server) override {
    Record("SelectClusterServer", server);
  }
  void SelectClusterTarget(const SharedPtr<Cluster>&, const HostID& server, const std::string& targetName) override {
    Record(std::string("SelectClusterTarget ").append(targetName), server);
  }
  void RemoveHostChildItems(const HostID& server) override {
    Record("RemoveHostChildItems", server);
  }
  void ReplaceHostID(const HostID& oldServer, const HostID& newServer) override {
    // The old server's text comes first and the new one's last, so swapped arguments show up in
    // the line.
    Record(std::string("ReplaceHostID ").append(oldServer.GetValueText()), newServer);
  }
  void ShowHostInGroup(const HostID& server) override { Record("ShowHostInGroup", server); }
  void MoveTargetItem(const SharedPtr<Target>&, const SharedPtr<Group>&) override {
    Record("MoveTargetItem");
  }
  void UpdateTargetGroupItems() override { Record("UpdateTargetGroupItems"); }
  void UpdateBackupServer(const HostID& server) override { Record("UpdateBackupServer", server); }
  void SelectBackupServer(const HostID& server) override { Record("SelectBackupServer", server); }
  // Only the first host is written; the second one does not appear in the line.
  void SelectEsxServer(const HostID& server, const HostID&) override { Record("SelectEsxServer", server); }
  void SelectHyperVServer(const HostID& server, const HostID&) override { Record("SelectHyperVServer", server); }
  void SelectBackupServerFirstChild(const HostID& server) override { Record("SelectBackupServerFirstChild", server); }
  void SelectBackupServerFirstChildEx(const HostID& server) override { Record("SelectBackupServerFirstChildEx", server); }
  SharedPtr<SnapinItem> GetBackupServerItem(const HostID&) const override { return {}; }
  void RemoveBackupServer(const HostID& server) override { Record("RemoveBackupServer", server); }
  SharedPtr<SnapinItem> GetArchivesItem() const override { return {}; }

  // IConsoleSnapInsViewController
  void SelectItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& targetItem,
                  bool) override {
    // Packs both kinds into one number, with an empty pointer counting as 0: kind 2600 with no
    // target item gives 26000000, and two empty pointers give 0. The two can be read apart as long
    // as the second kind is below 10000. The "Details." prefix keeps these lines distinct from
    // those of the tree's own SelectItem.
    Record("Details.SelectItem", (item.Get() != nullptr ? item->GetKind() : 0) * 10000 +
                                     (targetItem.Get() != nullptr ? targetItem->GetKind() : 0));
  }
  SharedPtr<IConsoleSnapInView> SelectPage(int) override { return {}; }
  void UpdatePages() override { Record("Details.UpdatePages"); }
  SharedPtr<SnapinItem> GetSelectedDeviceItem() const override { return {}; }
  SharedPtr<SnapinItem> GetSelectedTargetItem() const override { return {}; }
  SharedPtr<SnapinItem> GetSelectedTargetChildItem() const override { return {}; }
  SharedPtr<Connection> GetCurrentConnection() const override { return {}; }
  ui::Size GetLargestServerPageSize() const override { return {}; }
  SharedPtr<IConsoleSnapInView> FindPage(int) const override { return {}; }
  SharedPtr<IConsoleSnapInView> GetCurrentPage() const override { return {}; }
  // Unlike the neighbouring getters this returns a real list with nothing in it, so a caller can
  // go through it without checking for an empty pointer.
  SharedPtr<ItemList> GetSelectedItems(bool) const override { return SharedPtr<ItemList>(new ItemList()); }
  SharedPtr<SnapinItem> GetShownItem() const override { return {}; }

  // Returns a copy made under the lock, so the caller can compare it at leisure while another
  // thread goes on recording.
  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
  }
  // Matches the start of the line, so "RefreshTree" needs no server text to be found. A name that
  // begins another one counts both: "SelectBackupServer" also takes in the
  // "SelectBackupServerFirstChild" lines.
  std::size_t Count(const std::string& prefix) const {
    // Calls takes the lock itself, and std::mutex cannot be locked twice by one thread, so Count
    // must not hold it here.
    const std::vector<std::string> calls = Calls();
    return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [&](const auto& c) {
      return c.compare(0, prefix.size(), prefix) == 0;
    }));
  }
  // Empties the recorded lines only; selectedItems, updatedOnUiThread and the selection stay as
  // they were.
  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.clear();
  }

  // Set by the test before the code under test asks for the selection; empty means that no row is
  // selected.
  SharedPtr<SnapinItem> selected;
  SharedPtr<SnapinItem> root;
  // The items SelectItem was given, in order.
  std::vector<SharedPtr<SnapinItem>> selectedItems;
  std::uint64_t windowHandle = 0;      // the tree's window; none by default
  std::uint64_t mainWindowHandle = 0;  // the main window's; none by default
  // Atomic because the thread that updates the view need not be the one that reads the flag.
  std::atomic<bool> updatedOnUiThread{false};

 private:
  // The one place that appends to calls_, which keeps the locking in a single spot. The overloads
  // below build their whole line first and then come here, so they must not take lock_ themselves.
  void Record(const std::string& call) {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back(call);
  }
  void Record(const std::string& call, const HostID& server) {
    Record(std::string(call).append(" ").append(server.GetValueText()));
  }
  void Record(const std::string& call, int number) {
    Record(std::string(call).append(" ").append(std::to_string(number)));
  }

  // Mutable so that Calls, which is const, can lock it.
  mutable std::mutex lock_;
  std::vector<std::string> calls_;
};

// A tree row of a given kind, its commands recorded.
class RecordedItem : public SnapinItem {
 public:
  using SnapinItem::SnapinItem;
  // Reports every command as handled and does not pass it on to SnapinItem, so a test sees which
  // ids arrived, in order and with repeats.
  bool OnCommand(unsigned commandId) override {
    commands.push_back(commandId);
    return true;
  }
  std::vector<unsigned> commands;
};
