/*
 * Runs a modal browser for image files and folders on a storage server. OnInitDialog builds the
 * controls, logs in if credentials were given, and fills the tree from the server's image folders.
 * From then on the tree, the list and the toolbar lead to shared actions that ask the server,
 * refill listing_ and rebuild rows or nodes from it. nodeEntries_ ties tree nodes to their
 * entries, and currentFolder_ is the folder the list shows. OnOpen settles the chosen path and
 * size, and whichever way the dialog ends, CloseBrowser clears the tree and logs off once.
 */
#include "console/dialogs/image_browser/open_image_dialog.h"

#include <mutex>

#include "console/controller/window_manager.h"
#include "console/dialogs/image_browser/browser_request.h"
#include "console/dialogs/image_browser/file_browser_list_record.h"
#include "console/dialogs/image_browser/file_list_ctrl.h"
#include "console/dialogs/image_browser/filter_description.h"
#include "console/model/cobranding_product.h"
#include "console/model/configuration_manager.h"
#include "console/model/lumivane_products_registry.h"
#include "console/pages/controls/cs_splitter.h"
#include "console/pages/controls/markup_static.h"
#include "console/services/branding/resource_module.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_view.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/controls/tree_view.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/window_icon.h"

namespace {

// Captions are placeholders: the dialog takes its texts from the console's language.
constexpr const char* kTemplates = R"(<dialogs>
  <dialog id="33861" width="551" height="294" font="MS Shell Dlg" size="8" caption="Open">
    <control type="tree" id="31881" x="1" y="51" width="100" height="173" style="tabstop"/>
    <control type="combobox" id="33871" x="112" y="254" width="320" height="30" style="tabstop sort"/>
    <control type="combobox" id="33870" x="440" y="254" width="106" height="30" style="tabstop sort dropdownlist"/>
    <control type="button" id="31879" text="OK" x="440" y="273" width="52" height="14" style="tabstop"/>
    <control type="button" id="31880" text="Cancel" x="495" y="273" width="52" height="14" style="tabstop"/>
    <control type="static" id="33873" x="0" y="21" width="551" height="227" style="hidden"/>
    <control type="static" id="33872" x="5" y="254" width="103" height="11"/>
  </dialog>
</dialogs>)";

// The constructor calls this while building its base class, so the template is registered before
// the base class receives its id. It is loaded once per process; a failure is logged, and the id
// is returned all the same.
int RegisteredTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplates, &error)) {
      GetLogManager().LogError(0, "COpenImageDialog>>%s", error.c_str());
    }
  });
  return COpenImageDialog::kTemplateId;
}

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

// The tree's pictures, in the order of its image list.
constexpr uint32_t kTreeImages[] = {COpenImageDialog::kRootImage, COpenImageDialog::kDiskImage, 33876,
                                    COpenImageDialog::kFolderImage, COpenImageDialog::kFileImage, 33875};

struct ToolBarButton {
  int command;
  uint32_t icon;
  const char* text;
};
constexpr ToolBarButton kToolBarButtons[] = {
    {COpenImageDialog::kCommandBack, 239, "IDS_OPENIMAGE_TOOLBAR_BACK"},
    {COpenImageDialog::kCommandNewFolder, 240, "IDS_OPENIMAGE_TOOLBAR_NEW_DIR"},
    {COpenImageDialog::kCommandDelete, 254, "IDS_OPENIMAGE_TOOLBAR_DELETE"},
};

// A column's place in the table becomes its item index in CreateList, and SetListLayout shows and
// hides columns by that number, so the order can't be changed here alone. Widths are tripled when
// the columns are made: 70 becomes 210.
struct ListColumn {
  const char* caption;
  int width;
  bool visible;
};
constexpr ListColumn kListColumns[] = {
    {"IDS_WIZARD_VORLANSET_DIALOG_HEADER_FILENAME", 70, true},
    {"IDS_WIZARD_VORLANSET_DIALOG_HEADER_FILESIZE", 50, true},
    {"IDS_WIZARD_VORLANSET_DIALOG_HEADER_FILEDATE", 50, true},
    {"IDS_WIZARD_VORLANSET_DIALOG_HEADER_FILEATTRS", 50, true},
    {nullptr, 1, false},
    {nullptr, 100, false},
};

// Disk rows hold the two-line tile; the others one line of text.
constexpr int kDiskRowHeight = 56;
// The window's icon: the console's, or the co-branded product's.
constexpr uint32_t kWindowIcon = 101;
constexpr uint32_t kCobrandedWindowIcon = 219;

// A co-branded product changes the icon only if it is present and valid.
uint32_t WindowIconId() {
  const SharedPtr<CobrandingProduct::CobrandingProductInfo> product =
      GetLumivaneProductsRegistry().GetCobrandingProduct();
  return product.Get() != nullptr && product->IsValid() ? kCobrandedWindowIcon : kWindowIcon;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

COpenImageDialog::COpenImageDialog(const OpenImageDialogParameters& parameters)
    : ui::ResizeDialog(RegisteredTemplate(), parameters.parent),
      parameters_(parameters),
      treeImages_(std::make_unique<ui::ImageManager>()),
      listImages_(std::make_unique<ui::ImageManager>()),
      toolImages_(std::make_unique<ui::ImageManager>()) {
  // The text serves as both the window's title and the open button's caption, so an empty one is
  // replaced here, before either is set.
  if (parameters_.buttonText.empty()) parameters_.buttonText = Text("IDS_WIZARD_VORLANSET_DIALOG_OK");
}

COpenImageDialog::~COpenImageDialog() = default;

ui::TreeView* COpenImageDialog::tree() const { return GetControl<ui::TreeView>(kFolderTree); }

// An unknown node, 0 included, gives a null entry; callers test for that instead of checking the
// node first.
SharedPtr<ItemInfo> COpenImageDialog::EntryOf(uintptr_t node) const {
  const auto found = nodeEntries_.find(node);
  return found == nodeEntries_.end() ? SharedPtr<ItemInfo>() : found->second;
}

// An image's index is its resource id. The icon is loaded into the list's images at its first use,
// and 0 is handed back without loading anything.
uint32_t COpenImageDialog::GetListIconIndex(uint32_t image) {
  if (image == 0) return 0;
  if (!listImages_->Contains(image)) listImages_->SetIcon(image, ui::ResourceIcons().Get(image, 16));
  return image;
}

// The caller's picture wins, then the caller's icon id, then the standard file icon. The picture
// has no resource id, so it is stored under kGivenFileImage.
uint32_t COpenImageDialog::FileIconIndex() {
  if (parameters_.fileImage.IsNull()) return GetListIconIndex(parameters_.fileIcon != 0 ? parameters_.fileIcon : kFileImage);
  if (!listImages_->Contains(kGivenFileImage)) listImages_->SetIcon(kGivenFileImage, parameters_.fileImage);
  return kGivenFileImage;
}

ui::Image COpenImageDialog::GetListImage(uint32_t index) const {
  return listImages_->Contains(index) ? listImages_->Get(index) : ui::Image();
}

// Sets up the window first and talks to the server afterwards, since the wait dialogs need this
// window as their parent and the replies need a tree and a list to go into.
bool COpenImageDialog::OnInitDialog() {
  ui::SetWindowIcon(*this, ui::WindowIconSize::kBig, LoadAppIcon(WindowIconId(), 0, 0));
  ui::ResizeDialog::OnInitDialog();
  GetWindowManager().RegisterWindow(this);
  CreateToolBar();
  SetResize(kPlaceholder, ui::kAnchorStretch);
  SetResize(kFileNameLabel, {0, 1, 0, 1});
  SetResize(kFileNameBox, {0, 1, 1, 1});
  SetResize(kFilterBox, ui::kAnchorBottomRight);
  SetResize(kOpenButton, ui::kAnchorBottomRight);
  SetResize(kCancelButton, ui::kAnchorBottomRight);

  SetText(parameters_.buttonText);
  SetDlgItemText(kOpenButton, parameters_.buttonText);
  SetDlgItemText(kCancelButton, Text("IDS_WIZARD_VORLANSET_DIALOG_CANCEL"));
  const bool foldersOnly = (parameters_.browseMode & kModeFoldersOnly) != 0;
  EnableDlgItem(kFileNameBox, !foldersOnly);
  EnableDlgItem(kFilterBox, !foldersOnly);

  for (uint32_t image : kTreeImages) treeImages_->SetIcon(image, ui::ResourceIcons().Get(image, 16));
  tree()->SetImageList(treeImages_.get());
  CreateList();

  label_ = std::make_unique<MarkupStatic>();
  const ui::Rect labelRect = GetDlgItem(kFileNameLabel)->GetRect();
  // The template's label stays hidden but keeps being moved with the dialog, and OnSize copies its
  // place to the markup label drawn instead.
  ShowDlgItem(kFileNameLabel, false);
  label_->Create(this, kFileNameLabel + 1, labelRect);
  label_->SetMarkupText(
      "<StackPanel Background='{x:Static SystemColors.ControlBrush}'><TextBlock VerticalAlignment='Center' "
      "HorizontalAlignment='Right'>File name:</TextBlock></StackPanel>");
  // From here on OnSize may move the splitter and the label; before this they may not exist.
  layoutReady_ = true;

  // Without credentials no login is made, and the requests use channel_ as it stands. A failed
  // login ends the dialog as a cancel before anything is listed.
  if (parameters_.credentials.Get() != nullptr && !LoginToServer()) {
    EndWith(ui::id::kCancel);
    return false;
  }
  RunListCommand(BrowserRequest(parameters_.pluginName, "ImageDirs", ""), "");
  // Reads the image folders straight from the reply just parsed, before the loop below parses
  // further replies into the same listing_.
  AddImageFolders();
  for (uintptr_t root : rootNodes_) {
    // Each image folder costs one request, and its children must be taken from listing_ before the
    // next one overwrites it.
    ListDir(EntryOf(root));
    FillTreeChildren(root);
  }
  if (!rootNodes_.empty()) {
    const std::vector<uintptr_t> children = tree()->GetChildren(rootNodes_.front());
    if (!children.empty()) {
      // Marked as open before the selection, so that OnNotify ignores the notice; OpenEntry is
      // then called directly, and the starting node is not recorded as a step.
      openedNode_ = children.front();
      tree()->SelectItem(children.front());
      OpenEntry(EntryOf(children.front()));
    }
  }
  return false;
}

// The rectangle is in dialog units, as wide as the template, and is mapped to pixels. The icons
// are loaded before the bar that draws them is created.
void COpenImageDialog::CreateToolBar() {
  toolBar_ = std::make_unique<ui::ToolBar>();
  const ui::Rect bar = MapDialogRect({0, 0, 551, 20});
  for (const ToolBarButton& button : kToolBarButtons) {
    toolImages_->SetIcon(button.icon, ui::ResourceIcons().Get(button.icon, 24));
  }
  toolBar_->CreateIn(this, kToolBar, bar, toolImages_.get());
  toolBar_->SetIconSize(24);
  for (const ToolBarButton& button : kToolBarButtons) {
    toolBar_->AddButton(button.command, Text(button.text), button.icon, ui::ButtonStyle::kIconAndCaption);
  }
}

// Creates the list in the placeholder's area and a splitter between it and the tree.
void COpenImageDialog::CreateList() {
  list_ = std::make_unique<FileListCtrl>();
  if (!list_->Create(this, kFileList, "", GetDlgItem(kPlaceholder)->GetRect(), ui::cs::kTabStop)) {
    // A list that couldn't be created leaves list_ null, which is why the other methods test it
    // before use.
    list_.reset();
    return;
  }
  list_->SetImageManager(listImages_.get());
  list_->SetHeaderStyle(GetConfigurationManager().GetViewOptions().GetReportHeaderStyle());
  list_->SetAutoColumnSizing(true);
  list_->SetRowHeightHook([](const ui::ReportRow& row) {
    const auto* record = dynamic_cast<const FileBrowserListRecord*>(row.record);
    // Disk rows get the height of their tile; 0 is returned for the rest, which hold one line of
    // text.
    return record != nullptr && record->IsDisk() ? kDiskRowHeight : 0;
  });
  list_->SetMultipleSelection(true);
  for (const ListColumn& column : kListColumns) {
    ui::ReportColumn added;
    added.item_index = list_->GetColumnCount();
    added.caption = column.caption != nullptr ? Text(column.caption) : std::string();
    added.width = column.width * 3;
    added.visible = column.visible;
    list_->AddColumn(added);
  }
  splitter_ = std::make_unique<CSSplitter>();
  const ui::Rect placeholder = GetDlgItem(kPlaceholder)->GetRect();
  // The split starts at a sixth of the width: an area 600 wide gives the tree 100.
  splitter_->Create(CSSplitter::kSideBySide, this, tree(), list_.get(), kSplitter, placeholder,
                    placeholder.Width() / 6, 30);
}

// The caller's filter has the first word and can only reject. A name found inside rootFilter_ is
// then accepted at once, whatever its flags. The others must pass the flags the mode asks for, and
// after that either rootFilter_ is empty or the name equals it without regard to case: with
// "Images" set, "images" gets in this way but "Backup" doesn't.
bool COpenImageDialog::IsImageFolderShown(const RootItemInfo& folder) const {
  if (parameters_.filter.Get() != nullptr && !parameters_.filter->IsAliasAccepted(folder.name)) {
    return false;
  }
  if (Contains(rootFilter_, folder.name)) return true;
  const int mode = parameters_.browseMode;
  if ((mode & kModeNeedsFifthFlag) != 0 && folder.flag5 == 0) return false;
  if ((mode & kModeNeedsFirstFlag) != 0 && folder.flag1 == 0) return false;
  // With this mode and kModeNeedsFirstFlag both set, no folder could pass, since one wants flag1
  // set and the other clear.
  if ((mode & kModeWithoutFirstFlag) != 0 && folder.flag1 != 0) return false;
  return rootFilter_.empty() || EqualsIgnoringCase(rootFilter_, folder.name);
}

// Makes a top node for each image folder that passes and, unless only folders are browsed, an
// entry in the filter box.
void COpenImageDialog::AddImageFolders() {
  auto* filters = GetControl<ui::ComboBox>(kFilterBox);
  const bool foldersOnly = (parameters_.browseMode & kModeFoldersOnly) != 0;
  for (const RootItemInfo& folder : listing_.imageFolders) {
    if (!IsImageFolderShown(folder)) continue;
    std::string text = folder.name;
    // Only the shown text becomes the host name, or the address if there is none. The entry keeps
    // the server's name, which the paths are built on and SetListLayout compares.
    if (folder.name == kComputerRoot) {
      text = !parameters_.server.GetHostName().empty() ? parameters_.server.GetHostName()
                                                       : parameters_.server.GetIPAddressText();
    }
    SharedPtr<ItemInfo> entry(new ItemInfo);
    entry->isRoot = 1;
    entry->name = folder.name;
    entry->path = folder.name + "\\";
    const uintptr_t node = AddTreeNode(ui::TreeView::kRoot, text, kRootImage, entry);
    tree()->Expand(node);
    rootNodes_.push_back(node);
    if (foldersOnly) continue;
    // The plug-in name "Disk" and the extension "img,lvdsk" give "Disk ( *.img,lvdsk )". OnOpen
    // finds the extension again by this text, and folders with the same extension share one line
    // in the box.
    const std::string filter = parameters_.pluginName + " ( *." + folder.extension + " )";
    filterMap_[folder.extension] = filter;
    if (filters->FindStringExact(-1, filter) == ui::ComboBox::kError) filters->AddString(filter);
    filters->SetCurSel(0);
  }
}

// The node and its entry are tied together here, so new nodes should be added through this method;
// one added directly would have no entry and couldn't be opened.
uintptr_t COpenImageDialog::AddTreeNode(uintptr_t parent, const std::string& text, uint32_t image,
                                        SharedPtr<ItemInfo> entry) {
  const uintptr_t node = tree()->InsertItem(parent, text, static_cast<int>(image));
  nodeEntries_[node] = std::move(entry);
  return node;
}

// Decides what the user has chosen. A typed name comes first, then a selected file; a selected
// folder or disk is opened. When only folders are browsed, the open folder is the answer.
void COpenImageDialog::OnOpen() {
  const std::string name = GetDlgItemText(kFileNameBox);
  FileBrowserListRecord* chosen = nullptr;
  if (list_ != nullptr) {
    const std::vector<int> rows = list_->GetSelectedRows();
    if (!rows.empty()) chosen = list_->RecordAt(rows.front());
  }
  const bool foldersOnly = (parameters_.browseMode & kModeFoldersOnly) != 0;
  if (!name.empty() && !foldersOnly) {
    // A typed name needs a folder to lie in; with none open there is no path to give.
    if (currentFolder_.Get() == nullptr) {
      GetNotificationManager().ShowError("", Text("IDS_OPENIMAGE_NO_FOLDER_OPEN"), nullptr);
      return;
    }
    if (RefuseName(name)) return;
    std::string file = name;
    // A name without a dot gets the extension of the filter shown: "backup" with "img,lvdsk"
    // becomes "backup.img", and "*" stands for "lvdsk". A name with a dot is taken as typed.
    if (file.find('.') == std::string::npos) {
      file += ".";
      const std::string shown = GetControl<ui::ComboBox>(kFilterBox)->GetText();
      for (const auto& [extensions, text] : filterMap_) {
        if (!EqualsIgnoringCase(text, shown)) continue;
        // A folder may serve several extensions ("img,lvdsk"): the name takes the first.
        const std::string extension = extensions.substr(0, extensions.find(','));
        file += extension == "*" ? "lvdsk" : extension;
      }
    }
    selectedPath_ = currentFolder_->path + file;
    selectedFileSize_.clear();
    CLVResponse reply;
    reply.SetFailureMarker("Failed");
    // The size is an extra: if the server can't give one, for example because no such file exists,
    // it stays empty and the name is still accepted.
    if (LumivaneFacade::GetVorlansetSize(parameters_.server, &reply, selectedPath_, "Vorlanset", channel_) == 0 &&
        reply.IsSucceeded()) {
      selectedFileSize_ = UInt64ToString(StrToUInt64(reply.GetResultValue()));
    }
    EndWith(ui::id::kOk);
    return;
  }
  if (name.empty() && chosen != nullptr && chosen->GetEntry().Get() != nullptr) {
    const SharedPtr<ItemInfo> entry = chosen->GetEntry();
    if (entry->isFile != 0) {
      // The entry's closing backslash is cut off, so a file's path is returned without it.
      selectedPath_ = entry->path.empty() ? std::string() : entry->path.substr(0, entry->path.size() - 1);
      selectedFileSize_.clear();
      if (returnFileSize_ && !selectedPath_.empty()) selectedFileSize_ = entry->byteSize;
      EndWith(ui::id::kOk);
      return;
    }
    // When files are browsed this is all that happens and the dialog stays open. When only folders
    // are browsed, the folder just opened is now currentFolder_, and the code below returns it.
    OpenEntry(entry);
  }
  if (!foldersOnly) return;
  // The folder open is the choice, an image folder itself too; the computer's root holds disks,
  // not files, so it is no folder to choose, and the user is told so.
  if (currentFolder_.Get() != nullptr && (currentFolder_->isRoot == 0 || currentFolder_->name != kComputerRoot)) {
    // A folder's path keeps its closing backslash, unlike a file's.
    selectedPath_ = currentFolder_->path;
    selectedFileSize_.clear();
    EndWith(ui::id::kOk);
    return;
  }
  GetNotificationManager().ShowError("", Text("IDS_OPENIMAGE_CHOOSE_A_FOLDER"), nullptr);
}

// True means the name was refused and the user has been told, so callers just stop. OnOpen and
// OnCreateFolder both use it, which keeps separators out of a name that is appended to a folder's
// path.
bool COpenImageDialog::RefuseName(const std::string& name) const {
  constexpr const char* kRefused = "\"\\/:*?<>|";
  bool refused = name.find_first_of(kRefused) != std::string::npos;
  // The cast keeps bytes of 0x80 and above out of the control range: 0xC3 as a signed char is -61
  // and would count as below 0x20, refusing accented letters in UTF-8.
  for (char c : name) refused = refused || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  if (!refused) return false;
  GetNotificationManager().ShowError(
      "", GetLocalizationManager().FormatText("IDS_ERR_MSG_NOT_VALID_FOLDER_NAME", "\\ / : * ? \" < > |"),
      nullptr);
  return true;
}

// Reached from EndWith, OnClose and OnDestroy, often more than once in a run, so closed_ lets only
// the first call work. It is set before the cleanup, so a call made during it returns at once.
void COpenImageDialog::CloseBrowser() {
  if (closed_) return;
  closed_ = true;
  if (tree() != nullptr) tree()->DeleteItem(ui::TreeView::kRoot);
  nodeEntries_.clear();
  rootNodes_.clear();
  // Only a channel the browser logged in on with its own credentials is logged off.
  if (channel_ != 0 && parameters_.credentials.Get() != nullptr) {
    CLVResponse reply;
    LumivaneFacade::Logoff(parameters_.server, &reply, channel_);
    channel_ = 0;
  }
}

// The cleanup runs before EndDialog, while the window and its tree still exist.
void COpenImageDialog::EndWith(int result) {
  CloseBrowser();
  EndDialog(result);
}

void COpenImageDialog::OnOK() {
  // Enter never ends the browser; in the name editor it ends the naming.
  if (list_ != nullptr && list_->IsNaming()) list_->SetFocus();
}

void COpenImageDialog::OnCancel() { EndWith(ui::id::kCancel); }

void COpenImageDialog::OnClose() {
  CloseBrowser();
  ui::ResizeDialog::OnClose();
}

void COpenImageDialog::OnDestroy() {
  // However the run ended (an exception out of its work ends it without a cancel), the
  // browser's own channel is logged off with its window.
  CloseBrowser();
  GetWindowManager().UnregisterWindow(this);
  ui::ResizeDialog::OnDestroy();
}

void COpenImageDialog::OnSize(int width, int height) {
  // The base class goes first: it moves the placeholder and the hidden label by their anchors, and
  // their new places are read below.
  ui::ResizeDialog::OnSize(width, height);
  if (!layoutReady_ || splitter_ == nullptr) return;
  splitter_->Move(GetDlgItem(kPlaceholder)->GetRect());
  if (label_ != nullptr) label_->Move(GetDlgItem(kFileNameLabel)->GetRect());
}

// The list asks for its actions through these messages, and they reach the same methods as the
// toolbar. For kNameEditEnded, wparam is the index of the named record.
intptr_t COpenImageDialog::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case FileListCtrl::kNameEditEnded:
      OnCreateFolder(static_cast<int>(wparam));
      return 0;
    case FileListCtrl::kDeleteRequested:
      OnDelete();
      return 0;
    case FileListCtrl::kOpenRequested:
      OnOpen();
      return 0;
    case FileListCtrl::kNewFolderRequested:
      OnNewFolder();
      return 0;
    default:
      return ui::ResizeDialog::WindowProc(message, wparam, lparam);
  }
}

bool COpenImageDialog::OnCommand(int id, int code, ui::Window* control) {
  switch (id) {
    case kCommandBack: OnBack(); return true;
    case kCommandNewFolder: OnNewFolder(); return true;
    case kCommandDelete: OnDelete(); return true;
    // The open button has a command id of its own, so a click on it chooses, while OnOK, which
    // Enter reaches, only ends a naming.
    case kOpenButton: OnOpen(); return true;
    case kCancelButton: EndWith(ui::id::kCancel); return true;
    default: return ui::ResizeDialog::OnCommand(id, code, control);
  }
}

// Sets the state of the three toolbar commands from the current focus and selection; other ids go
// to the base class.
void COpenImageDialog::OnUpdateCommand(ui::CommandUpdate& update) {
  switch (update.id()) {
    case kCommandBack: update.Enable(IsBackEnabled()); break;
    case kCommandNewFolder: update.Enable(IsNewFolderEnabled()); break;
    case kCommandDelete: update.Enable(IsDeleteEnabled()); break;
    default: ui::ResizeDialog::OnUpdateCommand(update);
  }
}
