#pragma once

// A backup server's archives: the archives folder below the backup root (in the tree the pools
// of every connected backup server, in lists all their archives) and one archive, a base image
// or an increment, whose children are its increments. An archive refuses its actions while a
// job of its machine runs, and offers removal only for a base image or a base image's newest
// increment. UI thread.

#include <cstdint>
#include <string>

#include "console/tree/backup_item.h"

class SnapinArchives : public SnapinBackupItem {
 public:
  SnapinArchives();
  // The folder's name is not translated.
  void Localize(int) override;
  std::string GetFieldValue(const std::string&) const override { return {}; }
  // The tree: every pool of every connected server; lists: every archive of those pools.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override { return IsSameKind(other); }
  // While any backup server is known.
  bool IsExist() const override;

 protected:
  void RunCommand(unsigned commandId) override;
};

class SnapinArchive : public SnapinBackupItem {
 public:
  static constexpr unsigned kRestoreCommand = 33698;
  static constexpr unsigned kRunCommand = 33803;
  static constexpr unsigned kSandboxCommand = 33754;
  static constexpr unsigned kTestCommand = 33756;
  static constexpr unsigned kRemoveCommand = 33760;
  static constexpr unsigned kArchiveRefreshCommand = 33410;

  SnapinArchive(const SharedPtr<Archive>& archive, const SharedPtr<StoragePoolInfo>& pool,
                const SharedPtr<BackupServer>& server);
  // An archive stands for no server of its own.
  HostID GetHostID() const override { return {}; }
  int GetImage(ui::Image& icon) const override;
  void Localize(int) override;
  std::string GetFieldValue(const std::string& key) const override;
  // The archive's increments, whatever the mode.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // The same machine key and name.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  std::string GetIdentityKey() const override;
  // Not while its record marks it unavailable.
  bool IsExist() const override;
  // No job of the archived machine runs on the server that knows it.
  bool CanUseArchive() const;
  // Unused, and a base image or the newest increment of one.
  bool CanRemove() const;
  // No menu for an archive that does not exist.
  bool FillContextMenu(ui::Menu& menu, int mode) override;

 protected:
  // Removal only while unused, for a base image or the newest increment of one.
  void AdjustMenu(ui::Menu& popup) const override;
  void RunCommand(unsigned commandId) override;
};

// An archive's size in whole gigabytes as "%4.1lf" with "," for "." and the translated unit:
// "12,0 GB", " 0,0 GB".
std::string ArchiveSizeText(uint64_t bytes);
