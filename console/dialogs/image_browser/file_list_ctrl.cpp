#include "console/dialogs/image_browser/file_list_ctrl.h"

#include "console/dialogs/image_browser/file_browser_list_record.h"
#include "console/pages/controls/console_edit_tool_tip.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"

namespace {

constexpr char kNewFolder[] = "New Folder";

}  // namespace

FileListCtrl::FileListCtrl() : editor_(std::make_unique<ConsoleEditToolTip>(ConsoleEditToolTip::kFolderName)) {}

FileListCtrl::~FileListCtrl() = default;

std::string FileListCtrl::MakeNewFolderName() const {
  std::string candidate = kNewFolder;
  int counter = 2;
  for (int i = 0; i < records().GetCount(); ++i) {
    const auto* record = dynamic_cast<const FileBrowserListRecord*>(records().GetAt(i));
    if (record == nullptr || record->GetName() != candidate) continue;
    candidate = std::string(kNewFolder).append(" (").append(std::to_string(counter++)).append(")");
    i = -1;  // scan again from the first record
  }
  return candidate;
}

FileBrowserListRecord* FileListCtrl::RecordAt(int row) const {
  const ui::ReportRow* shown = GetRow(row);
  return shown == nullptr ? nullptr : dynamic_cast<FileBrowserListRecord*>(shown->record);
}

int FileListCtrl::IndexOf(const FileBrowserListRecord* record) const {
  for (int i = 0; i < records().GetCount(); ++i) {
    if (records().GetAt(i) == record) return i;
  }
  return -1;
}

bool FileListCtrl::IsNaming() const { return editor_->IsCreated(); }

bool FileListCtrl::ShowNameEditor() {
  if (editor_->IsCreated()) return true;
  const int row = GetFocusedRow();
  FileBrowserListRecord* record = RecordAt(row);
  if (record == nullptr || !record->GetEditText()) return false;
  EnsureVisible(row);
  const ui::Rect cell = GetCellRect(row, FileBrowserListRecord::kNameColumn);
  // Past the icon, inside the row's lines.
  const ui::Rect rect{cell.left + 18, cell.top + 1, cell.right + 2, cell.bottom - 2};
  if (!editor_->Create(this, kNameEditorId, *record->GetEditText(), rect, ui::cs::kBorder)) {
    return false;
  }
  editor_->SetSel(0, static_cast<int>(record->GetEditText()->size()));
  editor_->SetFocus();
  return true;
}

void FileListCtrl::EndNameEdit() {
  if (!editor_->IsCreated()) return;
  editedName_ = editor_->GetText();
  editor_->Destroy();
  if (editedName_.empty()) editedName_ = MakeNewFolderName();
  FileBrowserListRecord* record = RecordAt(GetFocusedRow());
  if (record == nullptr) return;
  record->EndNaming();
  record->SetName(editedName_);
  parent()->Post(kNameEditEnded, static_cast<uintptr_t>(IndexOf(record)));
}

bool FileListCtrl::OnCommand(int id, int code, ui::Window* control) {
  if (id == kNameEditorId && code == ui::cmd::kEditKillFocus) {
    EndNameEdit();
    return true;
  }
  return ui::ReportControl::OnCommand(id, code, control);
}

void FileListCtrl::OnKeyDown(uint32_t key) {
  if (key == ui::vk::kDelete) parent()->Post(kDeleteRequested);
}

void FileListCtrl::OnContextMenu(ui::Point point) {
  EndNameEdit();
  SetFocus();
  if (!contextMenu_) return;
  ui::Menu menu;
  menu.AppendCommand(kMenuOpen, "IDS_OPEN");
  menu.AppendSeparator();
  menu.AppendCommand(kMenuNewFolder, "IDS_NEW_FOLDER");
  menu.AppendCommand(kMenuDelete, "IDS_DELETE");
  GetLocalizationManager().LocalizeMenu(&menu);
  const ui::ReportHitInfo hit = HitTest(point);
  if (hit.area != ui::ReportHitArea::kRow) {
    menu.RemoveAt(3);
    menu.RemoveAt(1);
    menu.RemoveAt(0);
  } else {
    const FileBrowserListRecord* record = RecordAt(hit.row);
    if (record == nullptr || record->GetEditText() || record->IsDisk()) return;
  }
  ui::PopupMenu popup(menu, this);
  switch (popup.Track(ClientToScreen(point))) {
    case kMenuOpen: parent()->Post(kOpenRequested); break;
    case kMenuNewFolder: parent()->Post(kNewFolderRequested); break;
    case kMenuDelete: parent()->Post(kDeleteRequested); break;
    default: break;
  }
}
