// The snapshot manager's window: construction, layout, toolbar, tree, refresh, selection,
// context menu, help and closing. The command rule, the operations that change snapshots and
// the mounting have files of their own.
#include "console/dialogs/snapshots/snapshot_manager_dialog.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/scheduler/scheduler.h"
#include "console/controller/selected_product_help.h"
#include "console/controller/window_manager.h"
#include "console/dialogs/snapshots/refresh_snapshot_task.h"
#include "console/dialogs/snapshots/snapshot_dialog_templates.h"
#include "console/dialogs/snapshots/snapshot_properties.h"
#include "console/dialogs/snapshots/snapshot_record.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/snapshot.h"
#include "console/pages/controls/console_context_help_btn.h"
#include "console/pages/controls/dialog_tool_bar.h"
#include "console/pages/controls/markup_static.h"
#include "console/services/branding/resource_module.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_application.h"
#include "foundation/values/text_compare.h"
#include "platform/os/clock.h"
#include "platform/ui/images/window_icon.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/desktop/help.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/report/report_rows.h"

namespace {

std::string ManagerText(const char* key) { return GetLocalizationManager().GetText(key); }

// One table drives the toolbar's creation, its updates and the lookup in OnUpdateCommand; a button
// added here also needs a case in OnCommand and ExecuteCommand.
constexpr DialogToolBarButton kToolBarButtons[] = {
    {SnapShotManagerDialog::kRefreshCommand, 226, "IDS_SNAPSHOT_REFRESH"},
    {SnapShotManagerDialog::kCreateCommand, 33846, "IDS_SNAPSHOT_CREATE"},
    {SnapShotManagerDialog::kMountCommand, 33849, "IDS_SNAPSHOT_GOTO"},
    {SnapShotManagerDialog::kMergeCommand, 33848, "IDS_SNAPSHOT_MERGE"},
    {SnapShotManagerDialog::kDeleteCommand, 33847, "IDS_SNAPSHOT_DELETE"},
    {SnapShotManagerDialog::kSchedulerCommand, 34125, "IDS_SNAPSHOTS_SCHEDULER"},
};
constexpr int kToolBarHeight = kDialogToolBarHeight;
// Shared with the internal-snapshots check box: InitControls takes the check's height off the
// tree's.
constexpr int kTreeHeight = 250;
constexpr int kRowIconSize = 24;
// The row icons of the markup rows (SnapshotRecord), the protected mark and the tree's glyphs.
constexpr uint32_t kRowIcons[] = {427, 34150, 426, 34151, 429, 34152, 431, 34153, 432,
                                  34154, 428, 33821, 433, 34149, 418, 34147, 434};
constexpr uint32_t kPanelIcons[] = {398, 33937};
// Device modes in which the internal snapshots are never offered.
constexpr int kModeWithoutInternalSnapshots = 8;

// Of the kinds this class names here and in the constructor's switch, these four lose the merge
// button and menu entry. InitControls lets kRezKind alone select several rows, so the two choices
// have to stay in step.
bool HidesMerge(unsigned kind) {
  return kind == SnapShotManagerDialog::kMirroredKind || kind == SnapShotManagerDialog::kDeduplicatedKind ||
         kind == SnapShotManagerDialog::kDeduplicatedExKind || kind == SnapShotManagerDialog::kLogStructuredKind;
}

}  // namespace

// Resolves the device and derives from it what the rest of the window relies on: kind, module
// name, and whether mounting is allowed. No window is created here; a missing device is merely
// noted, and OnInitDialog then closes the dialog.
SnapShotManagerDialog::SnapShotManagerDialog(const HostID& server, std::string deviceId, std::string deviceName,
                                             unsigned kind, bool readOnly, ui::Window* parent)
    : ui::ResizeDialog((RegisterSnapshotDialogTemplates(), kTemplateId), parent),
      server_(server),
      deviceId_(std::move(deviceId)),
      deviceName_(std::move(deviceName)),
      kind_(kind),
      treeImages_(std::make_unique<ui::ImageManager>()),
      toolImages_(std::make_unique<ui::ImageManager>()),
      helpButton_(std::make_unique<ConsoleContextHelpBtn>(kHelpButton, true)),
      readOnly_(readOnly ? 1 : 0) {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  // Without a connection the device stays empty, so the return below also covers that case and
  // `connection` can be used after it.
  if (connection.Get() != nullptr) device_ = connection->FindDevice(deviceName_);
  if (device_.Get() == nullptr) {
    deviceMissing_ = true;
    return;
  }
  // The device's own module identifier overrides the kind passed in; zero means it has none, and
  // the argument stands.
  if (device_->GetModuleId() != 0) kind_ = device_->GetModuleId();
  switch (kind_) {
    case kMirroredKind: storageType_ = "Duplane"; break;
    case kDeduplicatedKind: storageType_ = "DDDisk"; break;
    case kDeduplicatedExKind: storageType_ = "DDDiskEx"; break;
    case kLogStructuredKind: storageType_ = "lsfs"; break;
    // Any other kind keeps the member's initial module name, which ListingModule looks at later.
    default: break;
  }
  const SharedPtr<Device> storage = connection->FindDevice(device_->GetParameter("storage"));
  // The first value, from the device's storage. Once a snapshot is selected, UpdateSelectionState
  // replaces it.
  if (storage.Get() != nullptr) mountAllowed_ = !EqualsIgnoringCase(storage->GetParameter("DeviceType"), "Image File");
  UpdateMirrorState();
}

// The task goes before the window is destroyed, as it holds this window's handle and
// OnSnapshotOperationStarted would otherwise resume it for a later manager.
SnapShotManagerDialog::~SnapShotManagerDialog() {
  // A later manager makes its own task for its own window.
  if (Scheduler* scheduler = GetScheduler()) scheduler->RemoveTask(RefreshSnapshotTask::kId);
  Destroy();
}

// Applies to mirrored devices; for the others both flags keep their initial values. It is called
// again on selection changes because the parameters can change while the window is open.
void SnapShotManagerDialog::UpdateMirrorState() {
  if (kind_ != kMirroredKind || device_.Get() == nullptr) return;
  notSynchronised_ = device_->GetParameter("ha_synch_status") != "1";
  snapshotsSupported_ = device_->GetParameter("ha_is_storage_snapshot_supported") == "yes";
}

bool SnapShotManagerDialog::OnInitDialog() {
  ui::SetWindowIcon(*this, ui::WindowIconSize::kSmall, LoadAppIcon(kWindowIcon, 16, 16));
  ui::ResizeDialog::OnInitDialog();
  // Closing here leaves the toolbar, tree and panel uncreated, which is why later methods test
  // them for null.
  if (deviceMissing_) {
    EndDialog(ui::id::kCancel);
    return false;
  }
  GetWindowManager().RegisterWindow(this);
  // The toolbar comes first. Its first update runs without a tree, which CanExecute allows for,
  // and InitControls updates it again through the refresh at its end.
  CreateToolBar();
  InitControls();
  helpButton_->Install(*this);
  return false;
}

void SnapShotManagerDialog::CreateToolBar() {
  toolBar_ = CreateDialogToolBar(*this, kToolBar, kToolBarButtons, *toolImages_);
  if (HidesMerge(kind_)) toolBar_->SetControlVisible(kMergeCommand, false);
  SetResize(kToolBar, {0, 0, 1, 0});
  UpdateToolBar();
}

// Builds the window from top to bottom, namely the optional check box, the tree and the properties
// panel, then loads the first listing.
void SnapShotManagerDialog::InitControls() {
  const LocalizationManager& texts = GetLocalizationManager();
  SetText(texts.FormatText("IDS_SNAPSHOT_WINDOW_CAPTION", deviceName_));
  SetDlgItemText(kCloseButton, ManagerText("IDS_SNAPSHOT_CLOSE"));
  SetDlgItemText(kHelpButton, ManagerText("IDS_SNAPSHOT_HELP"));
  SetDlgItemText(kInternalCheck, ManagerText("IDS_SNAPSHOT_SHOW_HA_INTERNAL_SNAPSHOTS"));

  int checkHeight = 0;
  ui::Window* check = GetDlgItem(kInternalCheck);
  // The check box appears for a mirrored device in maintenance mode, unless the device's mode
  // rules it out; otherwise it stays hidden as in the template.
  const bool showCheck = kind_ == kMirroredKind && GetConfigurationManager().GetApplicationOptions().IsMaintenanceMode() &&
                         device_.Get() != nullptr && device_->GetMode() != kModeWithoutInternalSnapshots;
  if (check != nullptr && showCheck) {
    const ui::Rect at = check->GetRect();
    check->Move(ui::Rect::FromSize(4, kToolBarHeight + 5, at.Width(), at.Height()));
    check->Show(true);
    checkHeight = at.Height();
  }

  ui::Rect panel;
  // The template's static control serves to mark the place: its rectangle is taken over by the
  // markup panel created below under the same identifier, and it is hidden.
  if (ui::Window* placeholder = GetDlgItem(kPropertiesPanel)) {
    panel = placeholder->GetRect();
    placeholder->Show(false);
  }
  tree_ = std::make_unique<ui::ReportControl>();
  tree_->Create(this, kTree, "",
                ui::Rect::FromSize(2, kToolBarHeight + checkHeight + 7, panel.Width() - 1, kTreeHeight - checkHeight),
                ui::cs::kTabStop);
  tree_->ShowHeader(false);
  // Rows differ in height, as each snapshot row's markup sets its own. A record of another type
  // gets the device row's height.
  tree_->SetRowHeightHook([](const ui::ReportRow& row) {
    const auto* record = dynamic_cast<const SnapshotRecord*>(row.record);
    return record != nullptr ? record->GetMarkupHeight() : SnapshotRecord::kDeviceRowHeight;
  });
  ui::ImageManager& markupImages = tree_->markup_context().OwnImageManager();
  for (const uint32_t icon : kRowIcons) markupImages.SetIcon(icon, ui::ResourceIcons().Get(icon, kRowIconSize));
  // Merge needs two rows; the other kinds keep one selected.
  tree_->SetMultipleSelection(kind_ == kRezKind);
  ui::ReportColumn column;
  column.width = 80;
  // The single column takes up the whole width, so the starting width hardly matters. Sorting is
  // off because merging relies on the rows' order.
  column.fills_width = true;
  column.sortable = false;
  column.tree_column = true;
  tree_->AddColumn(column);
  treeImages_->SetIcon(33912, ui::ResourceIcons().Get(33912, 12));
  treeImages_->SetIcon(33913, ui::ResourceIcons().Get(33913, 12));
  if (device_.Get() != nullptr) treeImages_->SetIcon(SnapshotRecord::kDeviceIcon, device_->GetSmallIcon());
  // The tree gets a plain pointer; the image manager stays owned by the dialog and must outlive
  // the tree's use of it.
  tree_->SetImageManager(treeImages_.get());
  SetResize(kTree, ui::kAnchorStretch);

  properties_ = std::make_unique<MarkupStatic>();
  properties_->Create(this, kPropertiesPanel, panel);
  ui::ImageManager& panelImages = properties_->context().OwnImageManager();
  for (const uint32_t icon : kPanelIcons) panelImages.SetIcon(icon, ui::ResourceIcons().Get(icon, kRowIconSize));
  SetResize(kPropertiesPanel, {0, 1, 1, 1});
  SetResize(kHelpButton, ui::kAnchorBottomRight);
  SetResize(kCloseButton, ui::kAnchorBottomRight);
  // Comes last because the refresh fills both the tree and the properties panel.
  RefreshSnapshots();
}

// Asks the command rule again for each button. Call it after any change to the focus, the
// selection or the state flags, or the buttons show an old answer.
void SnapShotManagerDialog::UpdateToolBar() {
  if (toolBar_ == nullptr) return;
  UpdateDialogToolBar(*toolBar_, kToolBarButtons, [this](ui::CommandUpdate& update) { OnUpdateCommand(update); });
}

// Commands of the toolbar's table are decided by CanExecute; anything else is left to the base
// class.
void SnapShotManagerDialog::OnUpdateCommand(ui::CommandUpdate& update) {
  for (const DialogToolBarButton& button : kToolBarButtons) {
    if (button.command == update.id()) {
      update.Enable(CanExecute(update.id()));
      return;
    }
  }
  ui::ResizeDialog::OnUpdateCommand(update);
}

// Gives null for a missing tree, a row the tree does not have, or a record of another type, so
// callers need one test.
SnapshotRecord* SnapShotManagerDialog::RecordAt(int row) const {
  if (tree_ == nullptr) return nullptr;
  const ui::ReportRow* shown = tree_->GetRow(row);
  return shown != nullptr ? dynamic_cast<SnapshotRecord*>(shown->record) : nullptr;
}

SnapshotRecord* SnapShotManagerDialog::FocusedRecord() const {
  return tree_ != nullptr ? RecordAt(tree_->GetFocusedRow()) : nullptr;
}

// Keeps the order in which the tree reports its selection; MergeSnapshots takes the first entry as
// the snapshot to delete.
std::vector<SnapshotRecord*> SnapShotManagerDialog::SelectedRecords() const {
  std::vector<SnapshotRecord*> rows;
  if (tree_ == nullptr) return rows;
  for (int row : tree_->GetSelectedRows()) {
    if (SnapshotRecord* record = RecordAt(row)) rows.push_back(record);
  }
  return rows;
}

// An empty result is a normal answer: for null, for the device's row, and for a row already
// removed.
SharedPtr<SnapShot> SnapShotManagerDialog::GetRowSnapshot(const ui::ReportRecord* row) const {
  const auto found = rowSnapshots_.find(row);
  return found != rowSnapshots_.end() ? found->second : SharedPtr<SnapShot>();
}

// The one way to bring the window up to date, used by the timer, the user and the commands. When
// connected it reloads, then takes the properties and buttons from the row that has the focus
// afterwards; when not, it empties the tree.
void SnapShotManagerDialog::RefreshSnapshots() {
  if (tree_ == nullptr) return;
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  if (connection.Get() != nullptr && connection->GetState() == Connection::kConnected) {
    ReloadTree();
    const SnapshotRecord* focused = FocusedRecord();
    const SharedPtr<SnapShot> snapshot = focused != nullptr ? GetRowSnapshot(focused) : SharedPtr<SnapShot>();
    ShowSnapshotProperties(snapshot);
    UpdateSelectionState(snapshot);
  } else {
    tree_->records().RemoveAll();
    // The map's keys and the device row are plain pointers to records just removed, so they must
    // be cleared along with them.
    rowSnapshots_.clear();
    deviceRow_ = nullptr;
    tree_->Populate();
  }
  UpdateToolBar();
}

// Rebuilds the rows from nothing, so record pointers taken before the call are invalid after it.
void SnapShotManagerDialog::ReloadTree() {
  tree_->BeginUpdate();
  tree_->records().RemoveAll();
  rowSnapshots_.clear();
  // Added before the listing is asked for, so the device's row is there even if the request fails.
  deviceRow_ = static_cast<SnapshotRecord*>(tree_->AddRecord(SnapshotRecord::ForDevice(deviceName_)));
  deviceRow_->BuildMarkup(kind_);
  ConsoleFrontController* controller = GetFrontController();
  // If the listing fails, AddSnapshotRows is not reached: the progress flags, the highest
  // identifier and the refresh task stay as the last good listing left them.
  if (controller != nullptr &&
      controller->GetSnapshotsInfo(server_, deviceId_, ListingModule(), snapshots_, false, showInternal_)) {
    if (snapshots_.Get() != nullptr) AddSnapshotRows(snapshots_->GetRoots(), deviceRow_);
    deviceRow_->SetExpanded(true);
  }
  tree_->EndUpdate();
  tree_->Populate();
}

std::string SnapShotManagerDialog::ListingModule() const {
  // An image-based volume's commands go without a module, but its list has one of its own.
  return kind_ == kRezKind && storageType_ == "Unknown" ? "REZ" : storageType_;
}

// Adds the whole forest below `parent` with a stack instead of recursion, and on the way works out
// the progress flags and the highest identifier. Both start afresh, so it has to be called once
// for a complete listing and not per branch.
void SnapShotManagerDialog::AddSnapshotRows(const std::vector<SharedPtr<SnapShot>>& list, SnapshotRecord* parent) {
  highestSnapshotId_ = 0;
  creating_ = deleting_ = mounting_ = false;
  struct Pending {
    SharedPtr<SnapShot> snapshot;
    SnapshotRecord* parent;
  };
  std::vector<Pending> pending;
  // Reversed so that the stack gives the snapshots back in listing order; the children below are
  // pushed the same way.
  for (auto it = list.rbegin(); it != list.rend(); ++it) pending.push_back({*it, parent});
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    const SnapShot& snapshot = *next.snapshot;
    // Covers every level, not just the roots. The name dialog starts counting from it.
    highestSnapshotId_ = std::max(highestSnapshotId_, snapshot.GetId());
    // A snapshot raises at most one flag, with creation tested first, but different snapshots can
    // raise several.
    if (snapshot.IsInProgress()) {
      creating_ = true;
    } else if (snapshot.GetState() == SnapShot::kDeleting) {
      deleting_ = true;
    } else if ((snapshot.GetFlags() & SnapShot::kMountingFlag) != 0) {
      mounting_ = true;
    }
    // The parent record owns the new row; the plain pointer is kept as the map's key and as the
    // parent for the children.
    auto* row = static_cast<SnapshotRecord*>(
        next.parent->AddChild(std::make_unique<SnapshotRecord>(next.snapshot, 0)));
    row->BuildMarkup(kind_);
    row->SetExpanded(true);
    rowSnapshots_[row] = next.snapshot;
    const auto& children = snapshot.GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back({*it, row});
  }
  // Called whatever the flags say, since with none set it pauses the task that an earlier listing
  // may have started.
  OnSnapshotOperationStarted();
}

// Matches the periodic refresh to the flags: nothing in progress pauses the task, something in
// progress resumes it or adds it the first time. The cycle ends by itself, as each refresh comes
// back here and the first listing without an operation pauses the task.
void SnapShotManagerDialog::OnSnapshotOperationStarted() {
  Scheduler* scheduler = GetScheduler();
  if (scheduler == nullptr) return;
  if (!creating_ && !deleting_ && !mounting_) {
    scheduler->PauseTask(RefreshSnapshotTask::kId);
  } else if (scheduler->HasTask(RefreshSnapshotTask::kId)) {
    scheduler->ResumeTask(RefreshSnapshotTask::kId);
  } else {
    scheduler->AddTask(RefreshSnapshotTask::kId,
                       SharedPtr<SchedulerTask>(new RefreshSnapshotTask(
                           SharedPtr<SchedulerTimeObject>(new SchedulerTimeObject(RefreshSnapshotTask::kPeriodSeconds)),
                           handle())));
  }
}

// Pauses and does not remove: the task stays registered until the destructor takes it out.
void SnapShotManagerDialog::StopRefreshTask() {
  if (Scheduler* scheduler = GetScheduler()) scheduler->PauseTask(RefreshSnapshotTask::kId);
}

// Without a snapshot, as on the device's row, the previous mount permission stays. The toolbar
// comes last because its buttons depend on the values set before it.
void SnapShotManagerDialog::UpdateSelectionState(const SharedPtr<SnapShot>& snapshot) {
  if (snapshot.Get() != nullptr) mountAllowed_ = snapshot->IsLocal();
  UpdateMirrorState();
  UpdateToolBar();
}

// Takes a row and its descendants off the screen and out of the map; nothing is sent to the
// server.
void SnapShotManagerDialog::RemoveRow(SnapshotRecord* row) {
  if (row == nullptr || tree_ == nullptr) return;
  std::vector<SnapshotRecord*> going{row};
  CollectRowWithDescendants(row, going);
  // Must come before the removal below, which ends the records' lives: afterwards the descendants
  // could no longer be collected.
  for (const SnapshotRecord* gone : going) rowSnapshots_.erase(gone);
  if (row == deviceRow_) deviceRow_ = nullptr;
  if (row->parent() != nullptr) {
    row->parent()->RemoveChild(row);
  } else {
    tree_->records().Remove(row);
  }
  tree_->Populate();
}

// Pauses before reloading, as the creation was started and may not be listed at once. It then
// selects, focuses and scrolls to the last row; after a lost connection the tree is empty and
// nothing is selected.
void SnapShotManagerDialog::SelectLastRowAfterCreate() {
  os::Sleep(kAfterCreatePauseMs);
  RefreshSnapshots();
  if (tree_ != nullptr && tree_->GetRowCount() > 0) {
    const int last = tree_->GetRowCount() - 1;
    tree_->SelectRow(last);
    tree_->SetFocusedRow(last);
    tree_->EnsureVisible(last);
  }
}

// The markup is made for the panel's width at this moment, and it also depends on whether a
// creation is running.
void SnapShotManagerDialog::ShowSnapshotProperties(const SharedPtr<SnapShot>& snapshot) {
  if (properties_ == nullptr) return;
  properties_->SetMarkupText(SnapshotPropertiesMarkup(snapshot, creating_, properties_->GetRect().Width()));
}

void SnapShotManagerDialog::OnSelectionChanged() {
  const std::vector<SnapshotRecord*> rows = SelectedRecords();
  // An empty selection leaves the panel and the flags as they were instead of blanking them.
  if (rows.empty()) return;
  // With two rows selected for a merge, the panel shows the first.
  const SharedPtr<SnapShot> snapshot = GetRowSnapshot(rows.front());
  ShowSnapshotProperties(snapshot);
  UpdateSelectionState(snapshot);
}

// Runs toolbar and menu commands through one place. While the flag is set, WindowProc also ignores
// the timer's refresh, so the rows a command holds are not replaced while it waits for an answer.
void SnapShotManagerDialog::ExecuteCommand(int command) {
  // A command's questions serve the window's messages: a second one meanwhile is dropped.
  if (running_) return;
  running_ = true;
  switch (command) {
    case kRefreshCommand:
    case kMenuRefresh: RefreshSnapshots(); break;
    case kCreateCommand:
    case kMenuCreate: CreateSnapshot(); break;
    case kMountCommand:
    case kMenuMount: MountSnapshot(); break;
    case kMergeCommand:
    case kMenuMerge: MergeSnapshots(); break;
    case kDeleteCommand:
    case kMenuDelete: DeleteSelectedSnapshots(); break;
    case kDeleteAllCommand: DeleteAllSnapshots(); break;
    case kSchedulerCommand: ShowSchedulerSettings(); break;
    default: break;
  }
  running_ = false;
  UpdateToolBar();
}

// Toolbar commands pass the command rule here. Menu commands go straight on, as the menu has
// already set its entries by state when it opened.
bool SnapShotManagerDialog::OnCommand(int id, int code, ui::Window* control) {
  switch (id) {
    case kRefreshCommand:
    case kCreateCommand:
    case kMountCommand:
    case kMergeCommand:
    case kDeleteCommand:
    case kSchedulerCommand:
      // Disabled buttons can still be reached by a posted command: the rule decides here too.
      if (CanExecute(id)) ExecuteCommand(id);
      return true;
    case kMenuRefresh:
    case kMenuCreate:
    case kMenuMount:
    case kMenuMerge:
    case kMenuDelete:
    case kDeleteAllCommand: ExecuteCommand(id); return true;
    case kCloseButton: OnCloseButton(); return true;
    case kHelpButton: ShowHelp(); return true;
    case kInternalCheck:
      // Just notes the choice; it goes into the listing request the next time the tree is
      // reloaded.
      if (const auto* check = GetControl<ui::CheckBox>(kInternalCheck)) showInternal_ = check->GetCheck() != 0;
      return true;
    default: return ui::ResizeDialog::OnCommand(id, code, control);
  }
}

bool SnapShotManagerDialog::OnNotify(ui::NotifyHeader& header, intptr_t& result) {
  // Notifications of other controls must leave before the cast below, which is valid for the
  // tree's report notices.
  if (header.id_from != kTree) return ui::ResizeDialog::OnNotify(header, result);
  const auto& notice = reinterpret_cast<const ui::NotifyReport&>(header);
  switch (header.code) {
    case ui::rn::kSelectionChanged: OnSelectionChanged(); return true;
    case ui::rn::kRightClick: ShowContextMenu(notice.row, notice.point); return true;
    case ui::rn::kKeyDown:
      if (notice.key == ui::vk::kApps) {
        // The menu key brings no mouse position; the point (-1, -1) tells ShowContextMenu to work
        // one out from the row.
        ShowContextMenu(tree_->GetFocusedRow(), {-1, -1});
        result = 1;
      }
      return true;
    default: return ui::ResizeDialog::OnNotify(header, result);
  }
}

void SnapShotManagerDialog::ShowContextMenu(int row, ui::Point client) {
  const SnapshotRecord* record = RecordAt(row);
  // No menu on the device's row, on empty space, or on a row without a snapshot.
  if (record == nullptr || record->IsDeviceRow() || GetRowSnapshot(record).Get() == nullptr) return;
  ui::Menu menu;
  menu.AppendCommand(kMenuCreate, ManagerText("IDS_CTX_MENU_EDIT_SNAPSHOT"), CanExecute(kCreateCommand));
  menu.AppendCommand(kMenuMount, ManagerText("IDS_CTX_MENU_GO_TO_SNAPSHOT"), CanExecute(kMountCommand));
  if (!HidesMerge(kind_)) {
    // Greyed for a single selected row; whether several rows really fit together is tested by
    // MergeSnapshots, which then explains a refusal.
    menu.AppendCommand(kMenuMerge, ManagerText("IDS_CTX_MENU_MERGE_SNAPSHOTS"), SelectedRecords().size() != 1);
  }
  menu.AppendCommand(kMenuDelete, ManagerText("IDS_CTX_MENU_DELETE_SNAPSHOT"), CanExecute(kDeleteCommand));
  menu.AppendSeparator();
  menu.AppendCommand(kMenuRefresh, ManagerText("IDS_CTX_MENU_REFRESH_SNAPSHOTS"));
  ui::Point at = tree_->ClientToScreen(client);
  // For the keyboard, the menu opens a little inside the row: a cell at left 0, top 40 gives the
  // point (15, 48) before conversion to the screen.
  if (client.x == -1 && client.y == -1) {
    const ui::Rect item = tree_->GetCellRect(row, 0);
    at = tree_->ClientToScreen({item.left + 15, item.top + 8});
  }
  ui::PopupMenu(menu, this).Track(at, true);
}

void SnapShotManagerDialog::ShowHelp() {
  ui::ShowHelpTopic(GetConfigurationManager().GetHelpFolder() + SelectedProductHelpFile() + ".chm::/operationswithsnapshots.htm");
}

// Unlike OnCancel, this also refreshes the selected host in the console and ends with OK. Both
// pause the timer first, so no further refresh is posted to a closing dialog.
void SnapShotManagerDialog::OnCloseButton() {
  StopRefreshTask();
  if (ConsoleFrontController* controller = GetFrontController()) controller->RefreshSelectedHost();
  EndDialog(ui::id::kOk);
}

void SnapShotManagerDialog::OnCancel() {
  StopRefreshTask();
  EndDialog(ui::id::kCancel);
}

intptr_t SnapShotManagerDialog::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == RefreshSnapshotTask::kRefreshMessage) {
    // A refresh that comes while a command asks the user waits for the next period.
    if (!running_) RefreshSnapshots();
    return 0;
  }
  // The base class handles the message first; the focus moves on afterwards, so its own handling
  // cannot take it back.
  if (message == ui::msg::kSetFocus) {
    // The window's focus goes on to the snapshot's properties panel.
    const intptr_t result = ui::ResizeDialog::WindowProc(message, wparam, lparam);
    if (properties_ != nullptr && properties_->IsCreated()) properties_->SetFocus();
    return result;
  }
  return ui::ResizeDialog::WindowProc(message, wparam, lparam);
}

void SnapShotManagerDialog::OnDestroy() {
  GetWindowManager().UnregisterWindow(this);
  // Takes the tree's markup handlers away while the tree still exists, before the base class tears
  // the window down.
  if (tree_ != nullptr) tree_->markup_context().RemoveHandlers();
  ui::ResizeDialog::OnDestroy();
}
