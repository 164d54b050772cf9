#pragma once

#include <optional>
#include <string>

#include "console/dialogs/image_browser/browser_records.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/report/report_record.h"

// One row of the image browser's file list: a disk, a folder, a file, or a folder being named.
// Every record holds six cells in column order: 0 the name, 1 the size (sorted by its byte
// count), 2 the date, 3 the attributes, 4 the disks' group caption and 5 the disk tile. The
// server's names, dates and sizes pass the markup escaping before they enter a cell. UI thread.
class FileBrowserListRecord : public ui::ReportRecord {
 public:
  static constexpr int kColumnCount = 6;
  static constexpr int kNameColumn = 0;
  static constexpr int kSizeColumn = 1;
  static constexpr int kDiskCaptionColumn = 4;
  static constexpr int kDiskTileColumn = 5;
  static constexpr uint32_t kDiskIcon = 33877;
  static constexpr uint32_t kImageDiskIcon = 33878;

  // A plain record, filled by one of the Set operations.
  FileBrowserListRecord();
  // A folder being named: `name` is offered in the editor, `entry` is the folder it goes into.
  FileBrowserListRecord(const std::string& name, SharedPtr<ItemInfo> entry, int iconIndex);

  void SetFolder(SharedPtr<ItemInfo> entry, int iconIndex);
  void SetFile(SharedPtr<ItemInfo> entry, int iconIndex);
  void SetDisk(const std::string& diskCaption, SharedPtr<ItemInfo> entry, const std::string& total,
               const std::string& free, const std::string& usedPercent, bool imageFlag);
  // Writes the cells from the fields.
  void UpdateItems();

  std::string GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  bool IsFile() const { return isFile_; }
  bool IsDisk() const { return isDisk_; }
  bool IsFolder() const { return isFolder_; }
  const SharedPtr<ItemInfo>& GetEntry() const { return entry_; }
  // The name offered while the record is a folder being named; none once named.
  const std::optional<std::string>& GetEditText() const { return editText_; }
  void EndNaming() { editText_.reset(); }
  // The width of the used part of a disk's bar (of 162) for its used-percent text, which
  // counts as 0 to 100.
  static int BarWidth(const std::string& usedPercent);

 private:
  std::string name_;
  std::string firstText_;
  std::string secondText_;
  std::string thirdText_;
  int iconIndex_ = -1;
  std::string diskCaption_;
  bool isFile_ = false;
  bool isDisk_ = false;
  bool diskImage_ = false;
  bool isFolder_ = false;
  SharedPtr<ItemInfo> entry_;
  std::optional<std::string> editText_;
};
