#pragma once

#include <string>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/report/report_control.h"

class IConsoleContextMenuController;
class SnapinItem;
class VSAStorageDisk;
class VSAStorageDiskVolume;

// One row of the appliance storages list: a disk (kind 0) or one of its volumes (kind 1), with
// its six cells (name with the row's icon, description, bus information, size in whole
// megabytes, and for a volume its file system and state). UI thread.
class VSAStoragesListRecord : public ui::ReportRecord, public ILocalizable {
 public:
  static constexpr int kDiskRow = 0;
  static constexpr int kVolumeRow = 1;

  explicit VSAStoragesListRecord(const SharedPtr<VSAStorageDisk>& disk);
  explicit VSAStoragesListRecord(const SharedPtr<VSAStorageDiskVolume>& volume);

  int GetKind() const { return kind_; }
  SharedPtr<VSAStorageDisk> GetDisk() const { return disk_; }
  SharedPtr<VSAStorageDiskVolume> GetVolume() const { return volume_; }
  // The disk's logical name, else the volume's, else empty.
  std::string GetName() const;
  // The cells keep their texts.
  void Localize() override {}

 private:
  int kind_;
  SharedPtr<VSAStorageDisk> disk_;
  SharedPtr<VSAStorageDiskVolume> volume_;
};

// The disks of a storage appliance with their volumes below them, from the appliance model of
// the shown server's connection; it never talks to the server. Its context menus (384 on a
// disk, 385 on a volume) hand the chosen command to the page, which runs the storage commands
// and calls SetServerItem again after each. The selection survives a rebuild by its logical
// name. UI thread; the page owns it.
class VSAStoragesListCtrl : public ui::ReportControl, public ILocalizable {
 public:
  static constexpr int kControlId = 2033;
  static constexpr int kDiskMenu = 384;
  static constexpr int kVolumeMenu = 385;
  static constexpr int kScanDiskCommand = 33064;
  static constexpr int kScanVolumeCommand = 33065;
  static constexpr int kCreateVolumeCommand = 33005;
  static constexpr int kMountCommand = 33008;
  static constexpr int kUnmountCommand = 33010;
  static constexpr int kFormatCommand = 33012;
  static constexpr uint32_t kDiskIcon = 381;
  static constexpr uint32_t kMountedIcon = 382;
  static constexpr uint32_t kUnmountedIcon = 383;
  static constexpr uint32_t kNoFileSystemIcon = 386;

  VSAStoragesListCtrl();
  ~VSAStoragesListCtrl() override;

  // Creates the list hidden at `rect` under `parent`, its six columns with it.
  bool Create(ui::Window* parent, const ui::Rect& rect);
  // The page that gets the menus' commands (not owned); none: they go nowhere.
  void SetContextMenuController(IConsoleContextMenuController* controller) { controller_ = controller; }
  // Keeps the item and rebuilds the rows from its connection's appliance model: none without a
  // model or while the appliance's login failed. The row of the name selected before is
  // selected again.
  void SetServerItem(const SharedPtr<SnapinItem>& item);
  // The first selected row's record; null without a selection.
  VSAStoragesListRecord* GetSelectedRecord() const;
  // The selected row's disk or volume; empty when the selected row is of the other kind.
  SharedPtr<VSAStorageDisk> GetSelectedDisk() const;
  SharedPtr<VSAStorageDiskVolume> GetSelectedVolume() const;
  // The first row in display order whose name equals `name` ignoring case; -1 for none and for
  // an empty name.
  int FindRowByName(const std::string& name) const;
  // The column captions, then the rows rebuilt.
  void Localize() override;

 private:
  intptr_t OnRightClick(const ui::NotifyReport& notice);

  IConsoleContextMenuController* controller_ = nullptr;
  SharedPtr<SnapinItem> item_;
  ui::ImageManager images_;
};
