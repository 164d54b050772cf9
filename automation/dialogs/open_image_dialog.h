// COpenImageDialog: the modal file browser dialog that ILumivaneServer::ShowFileBrowser shows
// (template 216): a toolbar (up, new folder, delete), the image folders and their folders as a
// tree, the chosen folder's folders and files as a list, the chosen path, OK and Cancel. It reads
// the server's browser through the plug-in it is given, or the script's IFileBrowserEvents
// callback when one is given. UI thread; DoModal from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "automation/dialogs/browse_source.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"

struct IFileBrowserEvents;

namespace lumivanex {

class COpenImageDialog : public ui::Dialog {
 public:
  static constexpr int kTemplateId = 216;
  // Controls and commands.
  static constexpr int kFolderTree = 1010;
  static constexpr int kEntryList = 1011;
  static constexpr int kChosenPath = 1013;
  static constexpr int kToolBarId = 1014;
  static constexpr int kCommandNewFolder = 225;
  static constexpr int kCommandDelete = 226;
  static constexpr int kCommandUp = 228;

  // `events` (may be null) is held for the dialog's life and is then where everything is read.
  // `icon` (may be null) becomes the window's big and small icon.
  COpenImageDialog(const LVHostID& host, std::string plugin, int browseMode, ui::Window* parent,
                   IFileBrowserEvents* events, ui::Image icon = {});
  ~COpenImageDialog() override;

  // After the run: 0, or the library's code of what ended it (5: the image folders could not be
  // read); the chosen path (empty after Cancel).
  int error_code() const { return errorCode_; }
  const std::string& chosen_path() const { return chosenPath_; }
  int browse_mode() const { return browseMode_; }

  // For tests and the toolbar: the folder shown in the list (empty when none) and the path a
  // selection of `name` in it would choose.
  std::string CurrentFolder() const;
  // Selects the tree's folder of `path`, opening the folders above it; false when it is none.
  bool ShowFolder(const std::string& path);
  // Selects the list's entry `name`; false when the list has none.
  bool ChooseEntry(const std::string& name);
  ui::ToolBar& tool_bar() { return toolBar_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override;

 private:
  struct Folder {
    std::string path;
    uintptr_t item = 0;
    bool listed = false;  // its sub-folders are in the tree
  };
  Folder* FolderOfItem(uintptr_t item);
  uintptr_t AddFolder(uintptr_t parent, const std::string& path, const std::string& name, int image);
  // Lists the folder of the tree's selection into the list (and its sub-folders into the tree).
  void ListSelectedFolder();
  void Fail(const std::string& error);
  void MakeFolder();
  void DeleteChosen();

  std::unique_ptr<BrowseSource> source_;
  int browseMode_;
  ui::Image icon_;
  ui::ImageManager images_;
  ui::ToolBar toolBar_;
  std::vector<std::unique_ptr<Folder>> folders_;
  std::vector<BrowseEntry> entries_;  // the list's rows
  int errorCode_ = 0;
  std::string chosenPath_;
};

// Registers template 216 (once per process; later calls change nothing).
void RegisterOpenImageDialogTemplate();

}  // namespace lumivanex
