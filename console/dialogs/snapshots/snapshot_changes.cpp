// The snapshot manager's commands that change the device's snapshots: creation (by device kind,
// with the name and description asked for first), deletion of a snapshot with its descendants,
// the merge of two adjacent snapshots and the deletion of all of them.
#include "console/controller/waited_command.h"
#include "console/dialogs/snapshots/snapshot_description_dialog.h"
#include "console/dialogs/snapshots/snapshot_manager_dialog.h"
#include "console/dialogs/snapshots/snapshot_record.h"
#include "console/model/snapshot.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/window/messages.h"

namespace {

// Looks the text up at each call, so messages follow the language in force at that moment.
std::string ChangeText(const char* key) { return GetLocalizationManager().GetText(key); }

// The module deletions of the facade that take a single snapshot's identifier.
constexpr const char* kDeletionModules[] = {"lsfs", "REZ", "DDDisk", "DDDiskEx"};

// A snapshot's label in the merge question: its name, else its file name.
std::string MergeLabel(const SnapShot& snapshot) {
  return snapshot.GetName().empty() ? snapshot.GetFileName() : snapshot.GetName();
}

}  // namespace

// Two refusals come before any question or command: a read-only device and a full top level. The
// limit counts the roots of the last listing, so nested snapshots do not count, and without a
// listing the check is skipped.
void SnapShotManagerDialog::CreateSnapshot() {
  if (readOnly_ != 0) {
    GetNotificationManager().ShowWarning("", ChangeText("IDS_ERR_MSG_CREATE_SNAPSHOT_READONLY_MODE"), "");
    return;
  }
  if (snapshots_.Get() != nullptr && snapshots_->GetRoots().size() >= kMaximumTopLevelSnapshots) {
    GetNotificationManager().ShowWarning("", ChangeText("IDS_ERR_MSG_MAX_NUMBER_OF_SNAPSHOTS_REACHED"), "");
    return;
  }
  // One kind is created without questions, four ask for a name and description first, and a kind
  // outside this list sends nothing and shows nothing.
  switch (kind_) {
    case kRezKind: CreatePlainSnapshot(); break;
    case kMirroredKind:
    case kDeduplicatedKind:
    case kDeduplicatedExKind:
    case kLogStructuredKind: CreateDescribedSnapshot(); break;
    default: break;
  }
}

void SnapShotManagerDialog::CreatePlainSnapshot() {
  LVCommandBuilder command("createSnapshot");
  command.AddParam("deviceID", deviceId_);
  CLVResponse reply;
  SendCreation(command, reply);
}

// The common end of both creations. A caller that expects a special answer sets its result key or
// status on `reply` beforehand. A lost connection ends here without a message, success reloads the
// tree and moves to its last row, and a refusal shows the server's own description.
void SnapShotManagerDialog::SendCreation(const LVCommandBuilder& command, CLVResponse& reply) {
  switch (SendWaitedCommand(server_, command, ChangeText("IDS_CREATE_SNAPSHOT_TEXT"), reply, this)) {
    case WaitedCommandOutcome::kConnectionLost: return;
    case WaitedCommandOutcome::kSucceeded: SelectLastRowAfterCreate(); return;
    case WaitedCommandOutcome::kRefused:
      GetNotificationManager().ShowErrorEx("", ChangeText("IDS_ERR_MSG_CREATE_SNAPSHOT_FAILED"), reply.GetDescription(),
                                           false, nullptr);
      return;
  }
}

// Leaving the dialog other than by OK sends nothing. The highest identifier seen in the tree is
// the start of the proposed number: with snapshots 3, 8 and 5 the first name tried carries 9.
void SnapShotManagerDialog::CreateDescribedSnapshot() {
  SnapShotDescriptionDialog question(snapshots_, highestSnapshotId_, this);
  if (question.DoModal() != ui::id::kOk) return;
  // These refer to strings inside `question`, which therefore has to live until the command is
  // built.
  const std::string& name = question.GetName();
  const std::string& description = question.GetDescription();
  const bool deduplicated = kind_ == kDeduplicatedKind || kind_ == kDeduplicatedExKind;
  LVCommandBuilder command(deduplicated ? "createDDSnapshot" : "createSnapshot");
  CLVResponse reply;
  // In both branches an empty name or description is left out of the command instead of being sent
  // as an empty parameter.
  if (deduplicated) {
    command.AddParam("deviceID", deviceId_);
    command.AddParam("Async", "yes");
    if (!name.empty()) command.AddParam("snapshotName", name);
    if (!description.empty()) command.AddParam("snapshotDescription", description);
    reply.SetResultKey("FlushSnapshot");
  } else {
    // Two kinds reach this branch, mirrored and log-structured, as CreateSnapshot sends no others
    // here. The mirrored one also gets a LUN parameter and its own rule for reading the reply.
    command.SetModuleId(kind_ == kMirroredKind ? "Duplane" : "lsfs");
    if (!name.empty()) command.AddParam("snapshotName", name);
    if (!description.empty()) command.AddParam("snapshotDescription", description);
    command.AddParam("deviceID", deviceId_);
    if (kind_ == kMirroredKind) command.AddParam("LUN", "0");
    command.AddParam("Async", "yes");
    if (kind_ == kMirroredKind) {
      // The mirror answers a started creation with "Pending: cmdId=N".
      reply.SetResultKey("CreateSnapshot");
      reply.SetAcceptedStatus("Pending");
    }
  }
  SendCreation(command, reply);
}

// Works from the focused row, not from the selection, and checks the command rule itself because
// the context menu's command arrives here without that check.
void SnapShotManagerDialog::DeleteSelectedSnapshots() {
  SnapshotRecord* focused = FocusedRecord();
  if (!CanExecute(kDeleteCommand) || focused == nullptr) return;
  // The focused row goes in first because CollectRowWithDescendants adds what lies below it and
  // not the row itself; the deletions thus run from parent to child.
  std::vector<SnapshotRecord*> rows{focused};
  CollectRowWithDescendants(focused, rows);
  if (GetNotificationManager().AskYesNo("", ChangeText("IDS_MSG_DELETE_SELECTED_SNAPSHOT"), this) != ui::id::kYes) return;
  // A parent's row goes with its children's rows: the loop keeps the snapshots, and a
  // descendant whose row went with its parent's is deleted by its snapshot alone.
  std::vector<SharedPtr<SnapShot>> going;
  for (SnapshotRecord* row : rows) going.push_back(GetRowSnapshot(row));
  // For snapshot 5 with child 6, the first pass deletes 5 and takes both rows away; the second
  // finds no row for 6 and sends its deletion alone.
  for (const SharedPtr<SnapShot>& snapshot : going) {
    SnapshotRecord* row = RowOf(snapshot);
    int deleted = 0;
    if (row != nullptr) {
      deleted = kind_ == kMirroredKind ? DeleteMirroredSnapshot(row) : DeleteSnapshot(row);
    } else if (snapshot.Get() != nullptr) {
      deleted = (kind_ == kMirroredKind ? SendMirroredDeletion(*snapshot) : SendModuleDeletion(*snapshot)) ? 1 : 0;
    }
    // The first failure ends the loop, so later snapshots stay untouched. The refresh after it
    // runs either way and shows what the server really kept.
    if (deleted != 1) {
      GetNotificationManager().ShowInformation("", ChangeText("IDS_MSG_DELETE_SNAPSHOT_FAILED"), this);
      break;
    }
  }
  RefreshSnapshots();
}

// Compares object addresses, not identifiers, so it finds rows of the current listing and gives
// null once RemoveRow has dropped the entry. The cast undoes the const of the map's key type.
SnapshotRecord* SnapShotManagerDialog::RowOf(const SharedPtr<SnapShot>& snapshot) const {
  for (const auto& [record, shown] : rowSnapshots_) {
    if (shown.Get() == snapshot.Get()) return const_cast<SnapshotRecord*>(static_cast<const SnapshotRecord*>(record));
  }
  return nullptr;
}

// Touches no row, so it also serves a descendant whose row is already gone; DeleteMirroredSnapshot
// adds the row's removal.
bool SnapShotManagerDialog::SendMirroredDeletion(const SnapShot& snapshot) {
  LVCommandBuilder command("deleteHASnapshot");
  command.AddParam("deviceID", deviceId_);
  command.AddParam("snapshotID", std::to_string(snapshot.GetId()));
  CLVResponse reply;
  return SendWaitedCommand(server_, command, ChangeText("IDS_WAIT_DIALOG_WAIT_PLEASE"), reply, this) ==
         WaitedCommandOutcome::kSucceeded;
}

// Returns the number of snapshots deleted, 1 or 0. The row stays when the command fails, so the
// tree does not run ahead of the server.
int SnapShotManagerDialog::DeleteMirroredSnapshot(SnapshotRecord* row) {
  const SharedPtr<SnapShot> snapshot = GetRowSnapshot(row);
  if (snapshot.Get() == nullptr || !SendMirroredDeletion(*snapshot)) return 0;
  RemoveRow(row);
  return 1;
}

// Compares without regard to case. The mirrored kind's module is not in the list: its deletions
// take a command of their own, and MergeSnapshots refuses it.
bool SnapShotManagerDialog::HasModuleDeletion() const {
  for (const char* module : kDeletionModules) {
    if (EqualsIgnoringCase(storageType_, module)) return true;
  }
  return false;
}

// The facade's identifier depends on the module: lsfs names a snapshot by its offset, the others
// by the decimal identifier.
std::string SnapShotManagerDialog::ModuleSnapshotId(const SnapShot& snapshot) const {
  return EqualsIgnoringCase(storageType_, "lsfs") ? snapshot.GetOffset() : std::to_string(snapshot.GetId());
}

bool SnapShotManagerDialog::SendModuleDeletion(const SnapShot& snapshot) {
  // A module without a deletion of single snapshots would get a command without parameters.
  if (!HasModuleDeletion()) return false;
  // "0" goes out when at most two snapshots are shown or when this is the last top-level one. With
  // top-level 4, 7 and 9 and nothing below them, deleting 9 sends "0" and deleting 4 sends "1".
  std::string merge = "1";
  const ui::ReportRecord* last =
      deviceRow_ != nullptr && deviceRow_->HasChildren() ? deviceRow_->children().back().get() : nullptr;
  // An empty device row leaves `last` null; the lookup then yields an empty pointer, and the count
  // alone decides.
  const SharedPtr<SnapShot> lastTopLevel = GetRowSnapshot(last);
  if (rowSnapshots_.size() <= 2 || (lastTopLevel.Get() != nullptr && lastTopLevel->GetId() == snapshot.GetId())) {
    merge = "0";
  }
  CLVResponse reply;
  // Success takes both a zero return code and an OK reply; the reply is not looked at when the
  // call itself failed.
  return LumivaneFacade::DeleteSnapshot(server_, &reply, deviceId_, merge, ModuleSnapshotId(snapshot), storageType_,
                                        0) == 0 &&
         reply.IsOK();
}

// The command must go before the row does, since SendModuleDeletion picks its merge value from the
// rows still shown.
int SnapShotManagerDialog::DeleteSnapshot(SnapshotRecord* row) {
  const SharedPtr<SnapShot> snapshot = GetRowSnapshot(row);
  if (snapshot.Get() == nullptr || !SendModuleDeletion(*snapshot)) return 0;
  RemoveRow(row);
  return 1;
}

// Merging deletes the first of two adjacent snapshots with merge set to "1". Three or more rows
// get an error of their own; the other unsuitable selections share one message.
void SnapShotManagerDialog::MergeSnapshots() {
  const std::vector<SnapshotRecord*> rows = SelectedRecords();
  if (rows.size() >= 3) {
    GetNotificationManager().ShowError(ChangeText("IDS_SNAPSHOT_MARGE_ERROR_CAPTION_TO_MANY_SELECTED"),
                                       ChangeText("IDS_SNAPSHOT_MARGE_ERROR_TO_MANY_SELECTED"), this);
    return;
  }
  const auto refuse = [this] { GetNotificationManager().ShowInformation("", ChangeText("IDS_MSG_SNAPSHOT_CAN_NOT_MARGE"), this); };
  // The count is tested first because CanMergeRows accepts an empty list. Once it has passed, both
  // rows are known to have snapshots, which the dereferences below rely on.
  if (rows.size() <= 1 || !CanExecute(kMergeCommand) || !CanMergeRows(rows) || !HasModuleDeletion()) {
    refuse();
    return;
  }
  const SharedPtr<SnapShot> first = GetRowSnapshot(rows[0]);
  const SharedPtr<SnapShot> second = GetRowSnapshot(rows[1]);
  const LocalizationManager& texts = GetLocalizationManager();
  // The question opens with the second snapshot and then lists both: for 4 and 5 it names 5, then
  // 4 and 5.
  std::string question = texts.FormatText("IDS_MSG_FIRST_SNAPSHOT_MARGE", second->GetId(), MergeLabel(*second));
  for (SnapshotRecord* row : rows) {
    const SharedPtr<SnapShot> snapshot = GetRowSnapshot(row);
    question += texts.FormatText("IDS_MSG_SECOND_SNAPSHOT_MARGE", snapshot->GetId(), MergeLabel(*snapshot));
  }
  if (GetNotificationManager().AskYesNo("", question, this) != ui::id::kYes) return;
  CLVResponse reply;
  // The command names the first snapshot alone, so for 4 and 5 it is 4 whose row disappears.
  if (LumivaneFacade::DeleteSnapshot(server_, &reply, deviceId_, "1", ModuleSnapshotId(*first), storageType_, 0) != 0 ||
      !reply.IsOK()) {
    refuse();
    return;
  }
  RemoveRow(rows[0]);
  RefreshSnapshots();
}

// One command covers the whole device, so no rows are walked or removed here; the reload brings
// the tree up to date.
void SnapShotManagerDialog::DeleteAllSnapshots() {
  if (GetNotificationManager().AskYesNo("", ChangeText("IDS_MSG_DELETE_ALL_SNAPSHOTS"), this) != ui::id::kYes) return;
  CLVResponse reply;
  // Three conditions in this order: the call returned 0, the reply succeeded, and it is OK. Any
  // miss shows the server's description, and the refresh follows in either case.
  if (LumivaneFacade::DeleteAllSnapshots(server_, &reply, storageType_, deviceId_, 0) != 0 || !reply.IsSucceeded() ||
      !reply.IsOK()) {
    GetNotificationManager().ShowErrorEx("", ChangeText("IDS_MSG_DELETE_SNAPSHOT_FAILED"), reply.GetDescription(), false,
                                         nullptr);
  }
  RefreshSnapshots();
}
