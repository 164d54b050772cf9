// The image browser's commands: naming and creating a folder, deleting rows or a tree folder,
// the toolbar's enabled states, and the tree's and the list's notices that start them.
#include "console/dialogs/image_browser/browser_request.h"
#include "console/dialogs/image_browser/file_browser_list_record.h"
#include "console/dialogs/image_browser/file_list_ctrl.h"
#include "console/dialogs/image_browser/open_image_dialog.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/response.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/controls/tree_view.h"
#include "platform/ui/report/report_notifications.h"

namespace {

// Asks a yes or no question whose text is the localized `key` with `filling` put in. Only kYes
// counts as consent, so every other answer leaves the deletion undone.
bool Confirmed(const char* key, const std::string& filling) {
  return GetNotificationManager().AskYesNo(
             "", GetLocalizationManager().FormatText(key, filling), nullptr) == ui::id::kYes;
}

}  // namespace

// Adds a provisional row to the list and opens the name editor on it. No request goes out here:
// the row carries the open folder as its entry, and OnCreateFolder sends the request when the list
// reports kNameEditEnded.
void COpenImageDialog::OnNewFolder() {
  if (list_ == nullptr || currentFolder_.Get() == nullptr) return;
  list_->SetFocus();
  list_->BeginUpdate();
  auto naming = std::make_unique<FileBrowserListRecord>(
      list_->MakeNewFolderName(), currentFolder_, static_cast<int>(GetListIconIndex(kFolderImage)));
  // The plain pointer is taken before the record moves into the list, because the row is looked up
  // by it once Populate has placed the records.
  FileBrowserListRecord* record = naming.get();
  list_->AddRecord(std::move(naming));
  list_->Populate();
  list_->EndUpdate();
  list_->SetFocusedRow(list_->FindRow(record));
  list_->ShowNameEditor();
}

// Takes the provisional record by its index among the records, not by its row. The record's entry
// is the folder to create in, so the path sent is that folder's path plus the name: "Images\" and
// "Old" give "Images\Old".
void COpenImageDialog::OnCreateFolder(int recordIndex) {
  if (list_ == nullptr) return;
  auto* record = dynamic_cast<FileBrowserListRecord*>(list_->records().GetAt(recordIndex));
  if (record == nullptr || record->GetEntry().Get() == nullptr) return;
  // The folder and the name are copied out first, since OpenEntry removes all records, this one
  // included.
  const SharedPtr<ItemInfo> folder = record->GetEntry();
  const std::string name = record->GetName();
  // Listing the folder again after a refused name drops the provisional row, which has nothing
  // behind it on the server.
  if (RefuseName(name)) {
    OpenEntry(folder);
    return;
  }
  CLVResponse reply;
  if (!RunRequest(&reply, BrowserRequest(parameters_.pluginName, "CreateDir", folder->path + name), "")) {
    return;
  }
  OpenEntry(folder);
  // The new listing has made new records, so the created folder is found by its name. If the
  // server doesn't list it, the focus stays as it was.
  for (int row = 0; row < list_->GetRowCount(); ++row) {
    const FileBrowserListRecord* shown = list_->RecordAt(row);
    if (shown != nullptr && shown->GetName() == name) list_->SetFocusedRow(row);
  }
}

// The keyboard focus decides what is deleted, and the tree is asked first. IsNaming counts as the
// list having the focus, since the name editor may hold it instead.
void COpenImageDialog::OnDelete() {
  if (tree()->HasFocus()) {
    DeleteFromTree();
  } else if (list_ != nullptr && (list_->HasFocus() || list_->IsNaming())) {
    DeleteFromList();
  }
}

// Deletes the selected folder on the server, then its node, and moves the selection to the node
// shown just above. That neighbour has to be worked out before the deletion, while the node still
// has its place among its siblings.
void COpenImageDialog::DeleteFromTree() {
  const uintptr_t node = tree()->GetSelectedItem();
  if (node == 0) return;
  // The node shown above it: the previous sibling's last open descendant, else the parent.
  const uintptr_t parent = tree()->GetParentItem(node);
  const std::vector<uintptr_t> siblings = tree()->GetChildren(parent);
  // The parent stands for a first child, which the loop skips by starting at 1. With siblings A, B
  // and C, where B is open and holds B1 and B2, deleting C goes to B, then down to B2; deleting A
  // goes to the parent.
  uintptr_t above = parent;
  for (std::size_t i = 1; i < siblings.size(); ++i) {
    if (siblings[i] != node) continue;
    above = siblings[i - 1];
    while (tree()->IsExpanded(above) && !tree()->GetChildren(above).empty()) {
      above = tree()->GetChildren(above).back();
    }
  }
  const SharedPtr<ItemInfo> entry = EntryOf(node);
  if (entry.Get() == nullptr) return;
  if (!Confirmed("IDS_MSG_Q_BROWSE_CONFIRM_DELETE_FOLDER", entry->name)) return;
  // The node goes only after the server has deleted the folder, so a refusal leaves the tree as it
  // was.
  if (!DeleteEntry(entry, "")) return;
  DeleteNode(node);
  SelectTreeItem(above != 0 ? above : (rootNodes_.empty() ? 0 : rootNodes_.front()));
}

// Several rows are confirmed once, by their number; a single row is confirmed inside the loop, by
// its name and with a text for a folder or a file.
void COpenImageDialog::DeleteFromList() {
  const std::vector<int> rows = list_->GetSelectedRows();
  if (list_->records().GetCount() == 0 || rows.empty()) return;
  if (rows.size() > 1 &&
      !Confirmed("IDS_MSG_Q_BROWSE_CONFIRM_DELETE_ITEMS", std::to_string(rows.size()))) {
    return;
  }
  // Rows are turned into records before anything is removed, so that a removal can't change which
  // record a later row number means.
  std::vector<FileBrowserListRecord*> chosen;
  for (int row : rows) chosen.push_back(list_->RecordAt(row));
  list_->BeginUpdate();
  for (FileBrowserListRecord* record : chosen) {
    if (record == nullptr || record->GetEntry().Get() == nullptr) continue;
    const SharedPtr<ItemInfo> entry = record->GetEntry();
    if (rows.size() == 1 &&
        !Confirmed(entry->isFolder != 0 ? "IDS_MSG_Q_BROWSE_CONFIRM_DELETE_FOLDER"
                                        : "IDS_MSG_Q_BROWSE_CONFIRM_DELETE_FILE",
                   entry->name)) {
      // Leaving the loop instead of the method lets Populate and EndUpdate still run, which keeps
      // BeginUpdate paired.
      break;
    }
    // An entry the server didn't delete keeps its row, and the loop goes on to the next one.
    if (DeleteEntry(entry, "")) list_->records().Remove(record);
  }
  list_->Populate();
  list_->EndUpdate();
}

// Needs a selected tree node that is not an image folder at the top. It is also off while the
// focused record has its edit text set; having no focused record is no obstacle.
bool COpenImageDialog::IsNewFolderEnabled() const {
  const SharedPtr<ItemInfo> entry = EntryOf(tree()->GetSelectedItem());
  if (entry.Get() == nullptr || entry->isRoot != 0 || list_ == nullptr) return false;
  const FileBrowserListRecord* focused = list_->RecordAt(list_->GetFocusedRow());
  return focused == nullptr || !focused->GetEditText();
}

// In the list the last selected row speaks for the whole selection. With the focus in neither
// control the entry stays null, which gives false.
bool COpenImageDialog::IsDeleteEnabled() const {
  SharedPtr<ItemInfo> entry;
  if (tree()->HasFocus()) {
    entry = EntryOf(tree()->GetSelectedItem());
  } else if (list_ != nullptr && list_->HasFocus()) {
    const std::vector<int> rows = list_->GetSelectedRows();
    const FileBrowserListRecord* last = rows.empty() ? nullptr : list_->RecordAt(rows.back());
    if (last != nullptr) entry = last->GetEntry();
  }
  // Disks and image folders are fixed points of the tree and can't be deleted from here.
  return entry.Get() != nullptr && entry->isDisk == 0 && entry->isRoot == 0;
}

// The control's id tells which notice structure the header belongs to, so each cast comes after
// its id test. Notices not handled here go to the base class.
bool COpenImageDialog::OnNotify(ui::NotifyHeader& header, intptr_t& result) {
  if (header.id_from == kFolderTree) {
    const auto& notice = reinterpret_cast<const ui::NotifyTreeView&>(header);
    // SelectTreeItem sets openedNode_ before it selects the node, so the notice its own selection
    // raises doesn't pass this test and doesn't open the folder again.
    if (header.code == ui::nm::kTreeSelChanged && notice.item != openedNode_) {
      SelectTreeItem(notice.item);
      return true;
    }
    if (header.code == ui::nm::kDoubleClick && notice.item != 0) {
      const SharedPtr<ItemInfo> entry = EntryOf(notice.item);
      // The open node already has its children, so a double click on it needs no new request.
      if (notice.item == openedNode_ && !tree()->GetChildren(notice.item).empty()) return true;
      if (entry.Get() == nullptr) {
        result = 1;
        return true;
      }
      // The order matters: ListDir fills listing_, and FillTreeChildren builds the nodes from
      // whatever listing_ holds.
      ListDir(entry);
      FillTreeChildren(notice.item);
      tree()->Expand(notice.item);
      return true;
    }
    return ui::ResizeDialog::OnNotify(header, result);
  }
  if (header.id_from != kFileList || list_ == nullptr) return ui::ResizeDialog::OnNotify(header, result);
  const auto& notice = reinterpret_cast<const ui::NotifyReport&>(header);
  const FileBrowserListRecord* record = list_->RecordAt(notice.row);
  switch (header.code) {
    case ui::rn::kClick:
      list_->EndNameEdit();
      // OnOpen prefers a name in the box to the selected row. Clearing the box for a folder or
      // disk therefore lets OnOpen act on the row; a click outside the rows leaves the box alone.
      if (notice.row >= 0) SetDlgItemText(kFileNameBox, record != nullptr && record->IsFile() ? record->GetName() : "");
      return true;
    case ui::rn::kDoubleClick:
      if (record == nullptr || record->GetEntry().Get() == nullptr) return true;
      if (record->IsFile()) {
        OnOpen();
      } else {
        OpenEntry(record->GetEntry());
      }
      return true;
    case ui::rn::kKeyDown:
      list_->OnKeyDown(notice.key);
      return true;
    case ui::rn::kRightClick:
      list_->OnContextMenu(notice.point);
      return true;
    default:
      return ui::ResizeDialog::OnNotify(header, result);
  }
}
