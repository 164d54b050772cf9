#pragma once

#include <memory>
#include <string>

#include "platform/ui/report/report_control.h"

class ConsoleEditToolTip;
class FileBrowserListRecord;

// The right-hand list of the image browser: a report control of FileBrowserListRecord rows that
// knows nothing of the server. It names a new folder in place (an editor over the name cell of
// the focused naming record) and tells its hosting window, by posted messages, what the user
// asked for; it changes no records in answer to them. The host routes the list's key and
// right-click notices to OnKeyDown and OnContextMenu. UI thread.
class FileListCtrl : public ui::ReportControl {
 public:
  // The messages posted to the hosting window (the list's parent).
  static constexpr uint32_t kNameEditEnded = 106;  // wparam: the named record's index
  static constexpr uint32_t kDeleteRequested = 107;
  static constexpr uint32_t kOpenRequested = 108;
  static constexpr uint32_t kNewFolderRequested = 109;
  static constexpr int kNameEditorId = 501;
  // The context menu's commands.
  static constexpr int kMenuOpen = 31888;
  static constexpr int kMenuNewFolder = 31889;
  static constexpr int kMenuDelete = 31890;

  FileListCtrl();
  ~FileListCtrl() override;

  void EnableContextMenu(bool enable) { contextMenu_ = enable; }
  // The first of "New Folder", "New Folder (2)", "New Folder (3)", ... that no record is named.
  std::string MakeNewFolderName() const;
  // Shows the name editor over the name cell of the focused record when it is a folder being
  // named; true when the editor is shown (it already was, or is now).
  bool ShowNameEditor();
  // Ends the naming: the editor's text (the first free new-folder name when empty) becomes the
  // focused record's name and kNameEditEnded is posted with its index. Nothing without editor.
  void EndNameEdit();
  bool IsNaming() const;
  ConsoleEditToolTip* name_editor() const { return editor_.get(); }
  // The record at `row`, null when the row has none.
  FileBrowserListRecord* RecordAt(int row) const;
  int IndexOf(const FileBrowserListRecord* record) const;

  // The list's own handling of a key-down notice (Delete posts kDeleteRequested) and of a
  // right-click at `point` (client pixels): the context menu of the row there.
  void OnKeyDown(uint32_t key);
  void OnContextMenu(ui::Point point);

 protected:
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  std::unique_ptr<ConsoleEditToolTip> editor_;
  std::string editedName_;
  bool contextMenu_ = true;
};
