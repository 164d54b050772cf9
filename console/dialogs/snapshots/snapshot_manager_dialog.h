#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/resizable/resize_dialog.h"

class CLVResponse;
class ConsoleContextHelpBtn;
class LVCommandBuilder;
class Device;
class MarkupStatic;
class SnapShot;
class SnapShotsTree;
class SnapshotRecord;
namespace ui {
class ImageManager;
class ReportControl;
class ReportRecord;
class ToolBar;
}

// The snapshot manager of one device of one server: a modal window with a toolbar (refresh,
// create, mount, merge, delete, schedule), the device's snapshots as a tree whose first row is
// the device itself, and a properties panel for the selected snapshot. It creates, deletes,
// merges, mounts and clones snapshots by the device's kind (the module numbers 11115 to 11126),
// and refreshes itself through the console scheduler's task 3 while the server reports a
// snapshot being created, deleted or mounted. Server texts are escaped wherever they go into
// markup.
//
// Constructed by its opener (the named command "runsnapshotmanager" and the generic device
// command handler) with the server, the device's id and name, the device kind the opener knows
// it by (the device's own module number wins when it has one) and the read-only flag (non-zero:
// creation is refused), run modally and destroyed. A device the server's connection does not
// hold ends the dialog at once with IDCANCEL. UI thread.
class SnapShotManagerDialog : public ui::ResizeDialog {
 public:
  // The small icon of the window.
  static constexpr uint32_t kWindowIcon = 33965;
  static constexpr int kTemplateId = 416;
  static constexpr int kCloseButton = 3366;
  static constexpr int kHelpButton = 3374;
  static constexpr int kPropertiesPanel = 3333;
  static constexpr int kInternalCheck = 4110;
  static constexpr int kTree = 600;
  static constexpr int kToolBar = 601;
  // Commands of the toolbar, the context menu and the dialog.
  static constexpr int kRefreshCommand = 2192, kCreateCommand = 2183, kMountCommand = 1173, kMergeCommand = 2190,
                       kDeleteCommand = 1176, kSchedulerCommand = 4102, kDeleteAllCommand = 2179;
  // Context-menu items.
  static constexpr int kMenuMount = 33340, kMenuMerge = 33341, kMenuDelete = 33342, kMenuCreate = 33343,
                       kMenuRefresh = 33346;
  // Device kinds.
  static constexpr unsigned kImageFileKind = 11115, kRezKind = 11117, kMirroredKind = 11121, kDeduplicatedKind = 11122,
                            kPluginMountKind = 11124, kDeduplicatedExKind = 11125, kLogStructuredKind = 11126;
  // Creation is refused from this many top-level snapshots on.
  static constexpr size_t kMaximumTopLevelSnapshots = 200;
  // The pause after a creation before the tree is read again.
  static constexpr uint32_t kAfterCreatePauseMs = 500;

  SnapShotManagerDialog(const HostID& server, std::string deviceId, std::string deviceName, unsigned kind,
                        bool readOnly, ui::Window* parent = nullptr);
  ~SnapShotManagerDialog() override;

  // The command rule: whether `command` may run now (toolbar, menu and the operations ask).
  bool CanExecute(int command) const;
  // Runs the handler of a command id; other ids do nothing.
  void ExecuteCommand(int command);

  // The tree. The snapshot a row shows; empty for the device row or none.
  SharedPtr<SnapShot> GetRowSnapshot(const ui::ReportRecord* row) const;
  // Reads the snapshots again when the server is connected (else empties the tree) and shows
  // the focused row's snapshot in the panel.
  void RefreshSnapshots();
  // Starts the scheduler's task 3 while a snapshot is being created, deleted or mounted; stops
  // it otherwise.
  void OnSnapshotOperationStarted();
  // The selected snapshot decides whether mounting is allowed (a replica's is not).
  void UpdateSelectionState(const SharedPtr<SnapShot>& snapshot);
  // Removes the row (and its children) from the tree and from the row map, then redraws.
  void RemoveRow(SnapshotRecord* row);
  // After a creation: the pause, a refresh, and the focus on the tree's last row.
  void SelectLastRowAfterCreate();
  // The panel for `snapshot`, or the notes without one.
  void ShowSnapshotProperties(const SharedPtr<SnapShot>& snapshot);

  // Creation, deletion and merge.
  void CreateSnapshot();
  void DeleteSelectedSnapshots();
  // One row's deletion: 1 when the server deleted it (the row is gone then), 0 otherwise.
  int DeleteMirroredSnapshot(SnapshotRecord* row);
  int DeleteSnapshot(SnapshotRecord* row);
  void MergeSnapshots();
  // Adjacent siblings in order, none but the last with children.
  bool CanMergeRows(const std::vector<SnapshotRecord*>& rows) const;
  // Appends the row's descendants to `list` (each child followed by its own descendants) and
  // returns the number of its direct children.
  static int CollectRowWithDescendants(SnapshotRecord* row, std::vector<SnapshotRecord*>& list);
  void DeleteAllSnapshots();

  // Mounting and cloning: each path gives the new target's name, empty when nothing was made.
  void MountSnapshot();
  std::string MountThroughPlugin(const SharedPtr<SnapShot>& snapshot);
  std::string MountDeduplicatedSnapshot(const SharedPtr<SnapShot>& snapshot);
  std::string MountLogStructuredSnapshot(const SharedPtr<SnapShot>& snapshot, const SharedPtr<Device>& device = {});
  std::string CloneImageBasedSnapshot(const SharedPtr<SnapShot>& snapshot);
  // The clone's path of a snapshot file: "Snapshots\" and the file's path without the colons
  // of its drive ("C:\Snap\s1.rez" gives "Snapshots\C\Snap\s1.rez"); a bare file name goes into
  // the folders of the device's image path `devicePath` after its first part. Empty after
  // "Snapshots\" when a bare name has no device path.
  static std::string ClonePath(const std::string& fileName, const std::string& devicePath);
  void ShowSchedulerSettings();

  // What the window shows and holds, for its tests.
  ui::ReportControl* GetTree() const { return tree_.get(); }
  ui::ToolBar* GetToolBar() const { return toolBar_.get(); }
  MarkupStatic* GetPropertiesPanel() const { return properties_.get(); }
  const SharedPtr<SnapShotsTree>& GetSnapshots() const { return snapshots_; }
  SnapshotRecord* GetDeviceRow() const { return deviceRow_; }
  // The row at `row` (display order); null for a bad number.
  SnapshotRecord* RecordAt(int row) const;
  unsigned GetKind() const { return kind_; }
  const std::string& GetStorageType() const { return storageType_; }
  uint32_t GetHighestSnapshotId() const { return highestSnapshotId_; }
  bool IsCreating() const { return creating_; }
  bool IsDeleting() const { return deleting_; }
  bool IsMounting() const { return mounting_; }
  bool IsMountAllowed() const { return mountAllowed_; }
  bool IsDeviceMissing() const { return deviceMissing_; }
  const HostID& GetServer() const { return server_; }
  const std::string& GetDeviceId() const { return deviceId_; }
  bool IsReadOnly() const { return readOnly_ != 0; }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCancel() override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override;
  void OnUpdateCommand(ui::CommandUpdate& update) override;
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void CreateToolBar();
  void InitControls();
  void UpdateToolBar();
  void UpdateMirrorState();
  void ReloadTree();
  // The module the snapshot list is asked of.
  std::string ListingModule() const;
  // Adds the rows of `list` under `parent`, the children below their parents, gathering the
  // highest id and the busy flags (without recursion: a reply may nest deeply).
  void AddSnapshotRows(const std::vector<SharedPtr<SnapShot>>& list, SnapshotRecord* parent);
  SnapshotRecord* FocusedRecord() const;
  std::vector<SnapshotRecord*> SelectedRecords() const;
  void ShowContextMenu(int row, ui::Point client);
  void ShowHelp();
  void OnCloseButton();
  void OnSelectionChanged();
  // The snapshot identifier the module's deletion takes: the offset of a log-structured
  // device's snapshot, else its id.
  std::string ModuleSnapshotId(const SnapShot& snapshot) const;
  // Whether the device's module has a deletion of single snapshots.
  bool HasModuleDeletion() const;
  // The row that shows `snapshot`; null when none does.
  SnapshotRecord* RowOf(const SharedPtr<SnapShot>& snapshot) const;
  // One snapshot's deletion on the server: true when the server deleted it.
  bool SendMirroredDeletion(const SnapShot& snapshot);
  bool SendModuleDeletion(const SnapShot& snapshot);
  // Creation with the name and description asked for first (kinds 11121, 11122, 11125, 11126).
  void CreateDescribedSnapshot();
  void CreatePlainSnapshot();
  // A creation's command behind the wait dialog: the refresh that shows it, or the refusal.
  void SendCreation(const LVCommandBuilder& command, CLVResponse& reply);
  void StopRefreshTask();

  HostID server_;
  std::string deviceId_;
  std::string deviceName_;
  SharedPtr<Device> device_;
  unsigned kind_ = 0;
  SharedPtr<SnapShotsTree> snapshots_;
  std::map<const ui::ReportRecord*, SharedPtr<SnapShot>> rowSnapshots_;
  std::unique_ptr<ui::ImageManager> treeImages_;
  std::unique_ptr<ui::ImageManager> toolImages_;
  std::unique_ptr<ui::ReportControl> tree_;
  SnapshotRecord* deviceRow_ = nullptr;
  std::unique_ptr<MarkupStatic> properties_;
  std::unique_ptr<ui::ToolBar> toolBar_;
  std::unique_ptr<ConsoleContextHelpBtn> helpButton_;
  bool creating_ = false, deleting_ = false, mounting_ = false, notSynchronised_ = false;
  bool deviceMissing_ = false;
  bool snapshotsSupported_ = true;
  bool mountAllowed_ = true;
  uint32_t readOnly_ = 0;
  std::string storageType_ = "Unknown";
  uint32_t highestSnapshotId_ = 0;
  bool showInternal_ = false;
  // A command of the toolbar or menu is running: its questions serve the window's messages, so
  // a second command waits for it as none at all.
  bool running_ = false;
};
