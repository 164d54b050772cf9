#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/dialogs/image_browser/browser_history.h"
#include "console/dialogs/image_browser/browser_listing.h"
#include "console/dialogs/image_browser/browser_records.h"
#include "console/dialogs/image_browser/filter_description.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/images/image.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/resizable/resize_dialog.h"

class CLVResponse;
class CSSplitter;
class FileListCtrl;
class MarkupStatic;
namespace ui {
class ComboBox;
class ImageManager;
class ToolBar;
class TreeView;
}  // namespace ui

// What the remote image browser is opened with (copied by the dialog).
struct OpenImageDialogParameters {
  static constexpr int kDefaultBrowseMode = 2;

  HostID server;
  std::string pluginName;      // module and plug-in of every request
  uint32_t fileIcon = 0;       // the console image shown for files; 0: the plain file icon
  ui::Image fileImage;         // a picture shown for files instead (a device type's); null: none
  int browseMode = kDefaultBrowseMode;
  ui::Window* parent = nullptr;
  std::string buttonText;      // empty: "Open"
  SharedPtr<LoginCredentials> credentials;  // present: the browser opens its own channel
  SharedPtr<FilterDescription> filter;
};

// The console's modal dialog for choosing a file or folder on a storage server: the server's
// image folders with their disks and folders as a tree, the contents of the current folder as a
// list, Back, New Folder and Delete, a file-name box, a filter box, Open and Cancel. Everything
// it learns and changes travels as the image-browser requests of the server's plug-in, each
// behind a modal wait dialog. The caller reads GetSelectedPath (and GetSelectedFileSize) after
// DoModal returned IDOK. UI thread; not copyable.
class COpenImageDialog : public ui::ResizeDialog {
 public:
  static constexpr int kTemplateId = 33861;
  // Controls.
  static constexpr int kFolderTree = 31881;
  static constexpr int kFileNameBox = 33871;
  static constexpr int kFilterBox = 33870;
  static constexpr int kOpenButton = 31879;
  static constexpr int kCancelButton = 31880;
  static constexpr int kPlaceholder = 33873;
  static constexpr int kFileNameLabel = 33872;
  static constexpr int kFileList = 33866;
  static constexpr int kSplitter = 500;
  static constexpr int kToolBar = 33865;
  // Commands of the toolbar.
  static constexpr int kCommandBack = 33862;
  static constexpr int kCommandNewFolder = 33863;
  static constexpr int kCommandDelete = 33864;
  // Browse modes (bits).
  static constexpr int kModeNeedsFirstFlag = 1;
  static constexpr int kModeNeedsFifthFlag = 2;
  static constexpr int kModeFoldersOnly = 8;
  static constexpr int kModeWithoutFirstFlag = 16;
  // Pictures: the tree's (in the order of its image list) and the list's folders.
  static constexpr uint32_t kRootImage = 241;
  static constexpr uint32_t kDiskImage = 242;
  static constexpr uint32_t kFolderImage = 238;
  static constexpr uint32_t kFileImage = 33874;
  // Where the list keeps the parameters' file picture among its images.
  static constexpr uint32_t kGivenFileImage = 0x7FFF0001;
  static constexpr const char* kComputerRoot = "My Computer";
  static constexpr const char* kDiskCaption = "Hard Disk Drives";

  explicit COpenImageDialog(const OpenImageDialogParameters& parameters);
  ~COpenImageDialog() override;

  // Before the run: the channel to use (0: the console's own connection), the only image
  // folder to show, and whether a chosen file's byte size is returned.
  void SetChannel(unsigned channel) { channel_ = channel; }
  void SetRootFilter(const std::string& rootFilter) { rootFilter_ = rootFilter; }
  void SetReturnFileSize(bool returnFileSize) { returnFileSize_ = returnFileSize; }
  // After IDOK: the chosen path, and the chosen file's size in bytes (decimal) or empty.
  std::string GetSelectedPath() const { return selectedPath_; }
  std::string GetSelectedFileSize() const { return selectedFileSize_; }
  unsigned GetChannel() const { return channel_; }
  const OpenImageDialogParameters& GetParameters() const { return parameters_; }

  // The requests (image_browser_requests.cpp).
  bool LoginToServer();
  bool RunListCommand(const std::string& command, const std::string& waitText);
  bool ListDir(const SharedPtr<ItemInfo>& entry);
  void ParseListReply(const std::string& xmlBody);
  bool DeleteEntry(const SharedPtr<ItemInfo>& entry, const std::string& waitText);

  // Navigation (image_browser_navigation.cpp).
  // Takes its own reference: the listing and the rows it replaces may hold the only other one.
  void OpenEntry(SharedPtr<ItemInfo> entry);
  void SelectTreeItem(uintptr_t node);
  void FillTreeChildren(uintptr_t node);
  void SetListLayout(uintptr_t node);
  void OnBack();
  // Commands (image_browser_commands.cpp).
  void OnNewFolder();
  void OnCreateFolder(int recordIndex);
  void OnDelete();
  void OnOpen();
  // Ends the browsing: the tree emptied and the own channel logged off; a second run does
  // nothing more.
  void CloseBrowser();

  // What tests and the handlers look at.
  ui::TreeView* tree() const;
  FileListCtrl* list() const { return list_.get(); }
  ui::ToolBar* tool_bar() const { return toolBar_.get(); }
  const SharedPtr<ItemInfo>& current_folder() const { return currentFolder_; }
  const BrowserListing& listing() const { return listing_; }
  const std::vector<uintptr_t>& root_nodes() const { return rootNodes_; }
  SharedPtr<ItemInfo> EntryOf(uintptr_t node) const;
  bool IsDiskView() const { return diskView_; }
  bool IsBackEnabled() const { return history_.CanGoBack(); }
  bool IsNewFolderEnabled() const;
  bool IsDeleteEnabled() const;
  // The list's icon for a console image: the image itself, added to the list's images on first
  // use (0: none).
  uint32_t GetListIconIndex(uint32_t image);
  // The list's icon for files: the parameters' picture, else their console image, else the
  // plain file icon.
  uint32_t FileIconIndex();
  // The list's picture of an icon index; null for none.
  ui::Image GetListImage(uint32_t index) const;

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnDestroy() override;
  void OnSize(int width, int height) override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override;
  void OnUpdateCommand(ui::CommandUpdate& update) override;

 private:
  // Runs one request on the dialog's channel behind a wait dialog, the reply in `reply`; false
  // after a transport failure, which the controller reports as a lost connection.
  bool RunRequest(CLVResponse* reply, const std::string& command, const std::string& waitText);
  void CreateToolBar();
  void CreateList();
  void AddImageFolders();
  bool IsImageFolderShown(const RootItemInfo& folder) const;
  void DeleteNodeChildren(uintptr_t node);
  void DeleteNode(uintptr_t node);
  uintptr_t AddTreeNode(uintptr_t parent, const std::string& text, uint32_t image,
                        SharedPtr<ItemInfo> entry);
  void EndWith(int result);
  // The browser's refusal of a name the server must not get ("\", ":", ...); true when refused
  // (the message is shown).
  bool RefuseName(const std::string& name) const;
  void DeleteFromTree();
  void DeleteFromList();

  OpenImageDialogParameters parameters_;
  unsigned channel_ = 0;
  std::string rootFilter_;
  bool returnFileSize_ = false;
  std::string selectedPath_;
  std::string selectedFileSize_;

  BrowserListing listing_;
  std::unique_ptr<ui::ImageManager> treeImages_;
  std::unique_ptr<ui::ImageManager> listImages_;
  std::unique_ptr<ui::ImageManager> toolImages_;
  std::unique_ptr<ui::ToolBar> toolBar_;
  std::unique_ptr<FileListCtrl> list_;
  std::unique_ptr<CSSplitter> splitter_;
  std::unique_ptr<MarkupStatic> label_;
  bool layoutReady_ = false;
  bool closed_ = false;

  uintptr_t openedNode_ = 0;
  SharedPtr<ItemInfo> currentFolder_;
  BrowserHistory history_;
  std::vector<uintptr_t> rootNodes_;
  std::map<uintptr_t, SharedPtr<ItemInfo>> nodeEntries_;
  bool diskView_ = false;
  std::map<std::string, std::string> filterMap_;  // extension -> filter text
};
