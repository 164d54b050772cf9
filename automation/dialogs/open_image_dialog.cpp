#include "automation/dialogs/open_image_dialog.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "automation/core/LumivaneX.h"
#include "automation/core/log/library_log.h"
#include "automation/dialogs/toolbar_setup.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/tree_view.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/images/window_icon.h"
#include "platform/ui/task_dialog/message_box.h"

namespace lumivanex {
namespace {

// The image list: the library's icons in this order, and the places of the ones the tree and
// the list draw.
constexpr std::array<uint32_t, 6> kIcons = {235, 237, 239, 234, 233, 238};
constexpr int kImageFolderImage = 0;
constexpr int kFolderImage = 4;
constexpr int kFileImage = 5;
constexpr std::array<ToolBarButton, 4> kButtons = {{
    {0, COpenImageDialog::kCommandUp, 1},
    {0, 0, 6},
    {0, COpenImageDialog::kCommandNewFolder, 3},
    {0, COpenImageDialog::kCommandDelete, 2},
}};
constexpr char kNewFolderName[] = "New folder";
// More names than any folder holds; the search for a free one stops there.
constexpr int kMostFolderNames = 1000;

std::string Below(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

// "4.0 MB"-style texts of the list's size column.
std::string SizeText(const BrowseEntry& entry) {
  if (entry.folder || !entry.sized) return {};
  const int64_t kib = 1024;
  if (entry.size >= kib * kib) return std::to_string(entry.size / (kib * kib)).append(" MB");
  if (entry.size >= kib) return std::to_string(entry.size / kib).append(" KB");
  return std::to_string(entry.size).append(" B");
}

ui::DialogTemplate OpenImageTemplate() {
  ui::DialogTemplate dialog;
  dialog.id = COpenImageDialog::kTemplateId;
  dialog.caption = "Browse";
  dialog.width = 320;
  dialog.height = 196;
  dialog.controls = {
      {"tree", COpenImageDialog::kFolderTree, "", {4, 22, 110, 146}, ui::cs::kTabStop},
      {"listview", COpenImageDialog::kEntryList, "", {118, 22, 198, 146}, ui::cs::kTabStop | ui::cs::kFullRowSelect},
      {"static", 1012, "Path:", {4, 176, 24, 10}, 0},
      {"edit", COpenImageDialog::kChosenPath, "", {30, 174, 174, 12}, ui::cs::kReadOnly},
      {"button", ui::id::kOk, "OK", {210, 173, 50, 14}, ui::cs::kDefault | ui::cs::kTabStop},
      {"button", ui::id::kCancel, "Cancel", {266, 173, 50, 14}, ui::cs::kTabStop},
  };
  return dialog;
}

}  // namespace

void RegisterOpenImageDialogTemplate() {
  static std::once_flag once;
  std::call_once(once, [] { ui::DialogTemplateRegistry::Instance().Add(OpenImageTemplate()); });
}

COpenImageDialog::COpenImageDialog(const LVHostID& host, std::string plugin, int browseMode, ui::Window* parent,
                                   IFileBrowserEvents* events, ui::Image icon)
    : ui::Dialog((RegisterOpenImageDialogTemplate(), kTemplateId), parent),
      browseMode_(browseMode),
      icon_(std::move(icon)) {
  if (events != nullptr) {
    source_ = std::make_unique<CallbackBrowseSource>(events);
  } else {
    source_ = std::make_unique<ServerBrowseSource>(host, std::move(plugin));
  }
}

COpenImageDialog::~COpenImageDialog() = default;

bool COpenImageDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::SetWindowIcon(*this, ui::WindowIconSize::kBig, icon_);
  ui::SetWindowIcon(*this, ui::WindowIconSize::kSmall, icon_);
  FillImageList(images_, kIcons, 16, 16);
  toolBar_.CreateIn(this, kToolBarId, MapDialogRect({4, 2, 120, 18}), &images_);
  SetUpToolBarButtons(toolBar_, kButtons);
  auto* tree = GetControl<ui::TreeView>(kFolderTree);
  auto* list = GetControl<ui::ListView>(kEntryList);
  tree->SetImageList(&images_);
  list->SetImageList(&images_);
  list->InsertColumn(0, "Name", 150);
  list->InsertColumn(1, "Size", 64, ui::ListView::Align::kRight);
  list->InsertColumn(2, "Date", 112);
  std::vector<std::string> roots;
  std::string error;
  if (!source_->Roots(&roots, &error)) {
    // Nothing to browse: the caller learns it from the code.
    LogManager::Instance().LogError(0, "The file browser cannot read the image folders: %s", error.c_str());
    errorCode_ = LUMIVANE_ERR_ERROR;
    EndDialog(ui::id::kCancel);
    return false;
  }
  for (const std::string& root : roots) AddFolder(ui::TreeView::kRoot, root, root, kImageFolderImage);
  if (!folders_.empty()) tree->SelectItem(folders_.front()->item);
  return true;
}

uintptr_t COpenImageDialog::AddFolder(uintptr_t parent, const std::string& path, const std::string& name, int image) {
  auto* tree = GetControl<ui::TreeView>(kFolderTree);
  auto folder = std::make_unique<Folder>();
  folder->path = path;
  folder->item = tree->InsertItem(parent, name, image);
  tree->SetItemData(folder->item, folders_.size());
  folders_.push_back(std::move(folder));
  return folders_.back()->item;
}

COpenImageDialog::Folder* COpenImageDialog::FolderOfItem(uintptr_t item) {
  if (item == 0) return nullptr;
  const uintptr_t index = GetControl<ui::TreeView>(kFolderTree)->GetItemData(item);
  return index < folders_.size() && folders_[index]->item == item ? folders_[index].get() : nullptr;
}

std::string COpenImageDialog::CurrentFolder() const {
  auto* self = const_cast<COpenImageDialog*>(this);
  const Folder* folder = self->FolderOfItem(GetControl<ui::TreeView>(kFolderTree)->GetSelectedItem());
  return folder == nullptr ? std::string() : folder->path;
}

void COpenImageDialog::Fail(const std::string& error) {
  ui::ShowMessageBox(this, error, "Error", ui::mb::kIconError);
}

void COpenImageDialog::ListSelectedFolder() {
  auto* tree = GetControl<ui::TreeView>(kFolderTree);
  auto* list = GetControl<ui::ListView>(kEntryList);
  list->DeleteAllItems();
  entries_.clear();
  SetDlgItemText(kChosenPath, "");
  Folder* folder = FolderOfItem(tree->GetSelectedItem());
  if (folder == nullptr) return;
  std::string error;
  std::vector<BrowseEntry> entries;
  if (!source_->List(folder->path, &entries, &error)) {
    Fail(error);
    return;
  }
  entries_ = std::move(entries);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const BrowseEntry& entry = entries_[i];
    const int row = list->InsertItem(-1, entry.name, entry.folder ? kFolderImage : kFileImage);
    list->SetItemText(row, 1, SizeText(entry));
    list->SetItemText(row, 2, entry.date);
    list->SetItemData(row, i);
  }
  if (!folder->listed) {
    folder->listed = true;
    const uintptr_t item = folder->item;
    const std::string path = folder->path;  // AddFolder may move the folders
    for (const BrowseEntry& entry : entries_) {
      if (entry.folder) AddFolder(item, Below(path, entry.name), entry.name, kFolderImage);
    }
    tree->Expand(item);
  }
  SetDlgItemText(kChosenPath, CurrentFolder());
}

bool COpenImageDialog::ShowFolder(const std::string& path) {
  auto* tree = GetControl<ui::TreeView>(kFolderTree);
  for (size_t i = 0; i < folders_.size(); ++i) {
    if (folders_[i]->path == path) return tree->SelectItem(folders_[i]->item);
    // Opening a folder above it adds the ones below.
    const std::string& above = folders_[i]->path;
    if (!folders_[i]->listed && path.size() > above.size() && path.compare(0, above.size() + 1, above + "\\") == 0) {
      tree->SelectItem(folders_[i]->item);
    }
  }
  return false;
}

bool COpenImageDialog::ChooseEntry(const std::string& name) {
  auto* list = GetControl<ui::ListView>(kEntryList);
  for (int row = 0; row < list->GetItemCount(); ++row) {
    if (list->GetItemText(row, 0) == name) {
      list->ClickRow(row);
      return true;
    }
  }
  return false;
}

void COpenImageDialog::MakeFolder() {
  const std::string folder = CurrentFolder();
  if (folder.empty()) return;
  for (int n = 1; n <= kMostFolderNames; ++n) {
    const std::string name = n == 1 ? kNewFolderName : std::string(kNewFolderName).append(" (").append(std::to_string(n)).append(")");
    const bool taken = std::any_of(entries_.begin(), entries_.end(), [&](const BrowseEntry& e) { return e.name == name; });
    if (taken) continue;
    std::string error;
    if (!source_->CreateFolder(Below(folder, name), &error)) {
      Fail(error);
      return;
    }
    break;
  }
  Folder* shown = FolderOfItem(GetControl<ui::TreeView>(kFolderTree)->GetSelectedItem());
  // The tree learns the new folder when the folder is listed again.
  GetControl<ui::TreeView>(kFolderTree)->DeleteChildren(shown->item);
  shown->listed = false;
  ListSelectedFolder();
}

void COpenImageDialog::DeleteChosen() {
  auto* list = GetControl<ui::ListView>(kEntryList);
  const int row = list->GetNextSelectedItem(-1);
  if (row < 0) return;
  const BrowseEntry entry = entries_.at(list->GetItemData(row));
  const std::string path = Below(CurrentFolder(), entry.name);
  const std::string question = std::string("Delete '").append(path).append(entry.folder ? "' and everything in it?" : "'?");
  if (ui::ShowMessageBox(this, question, "Delete", ui::mb::kYesNo | ui::mb::kIconQuestion) != ui::id::kYes) return;
  std::string error;
  if (!source_->Delete(path, &error)) {
    Fail(error);
    return;
  }
  Folder* shown = FolderOfItem(GetControl<ui::TreeView>(kFolderTree)->GetSelectedItem());
  GetControl<ui::TreeView>(kFolderTree)->DeleteChildren(shown->item);
  shown->listed = false;
  ListSelectedFolder();
}

bool COpenImageDialog::OnCommand(int id, int code, ui::Window* control) {
  switch (id) {
    case kCommandUp: {
      auto* tree = GetControl<ui::TreeView>(kFolderTree);
      if (const uintptr_t parent = tree->GetParentItem(tree->GetSelectedItem())) tree->SelectItem(parent);
      return true;
    }
    case kCommandNewFolder:
      MakeFolder();
      return true;
    case kCommandDelete:
      DeleteChosen();
      return true;
    default:
      return ui::Dialog::OnCommand(id, code, control);
  }
}

bool COpenImageDialog::OnNotify(ui::NotifyHeader& header, intptr_t& result) {
  if (header.id_from == kFolderTree && header.code == ui::nm::kTreeSelChanged) {
    ListSelectedFolder();
    return true;
  }
  if (header.id_from == kEntryList && header.code == ui::nm::kListItemChanged) {
    auto* list = GetControl<ui::ListView>(kEntryList);
    const int row = list->GetNextSelectedItem(-1);
    const std::string folder = CurrentFolder();
    SetDlgItemText(kChosenPath, row < 0 ? folder : Below(folder, entries_.at(list->GetItemData(row)).name));
    return true;
  }
  if (header.id_from == kEntryList && header.code == ui::nm::kDoubleClick) {
    auto* list = GetControl<ui::ListView>(kEntryList);
    const int row = list->GetNextSelectedItem(-1);
    if (row >= 0 && entries_.at(list->GetItemData(row)).folder) {
      ShowFolder(Below(CurrentFolder(), entries_.at(list->GetItemData(row)).name));
    } else if (row >= 0) {
      OnOK();
    }
    return true;
  }
  return ui::Dialog::OnNotify(header, result);
}

void COpenImageDialog::OnOK() {
  chosenPath_ = GetDlgItemText(kChosenPath);
  EndDialog(ui::id::kOk);
}

}  // namespace lumivanex
