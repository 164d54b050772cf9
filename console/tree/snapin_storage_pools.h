#pragma once

// A backup server's storage pools: the folder below the server (its list rows are the available
// pools) and one pool, which is a row of that folder and a tree child of the archives folder,
// there named with its server. A pool lists its archives. The pool item holds the identity of
// its server and looks the server up each time, so it outlives a server taken out of the
// console. UI thread.

#include <cstdint>
#include <string>

#include "console/tree/backup_item.h"

class SnapinStoragePools : public SnapinBackupItem {
 public:
  explicit SnapinStoragePools(const SharedPtr<BackupServer>& server);
  std::string GetFieldValue(const std::string& key) const override { return GetCommonFieldValue(key); }
  // In lists only: one row per available pool of the server.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;

 protected:
  void RunCommand(unsigned commandId) override;
};

class SnapinStoragePool : public SnapinBackupItem {
 public:
  static constexpr unsigned kAddDeduplicationTargetCommand = 33753;
  static constexpr unsigned kClearCommand = 33761;

  // `parentKind`: 0 below the pools folder, kArchivesList below the archives folder.
  SnapinStoragePool(const SharedPtr<StoragePoolInfo>& pool, const HostID& host, int parentKind);
  HostID GetHostID() const override { return host_; }
  // The server of the pool's identity as the console lists it now; empty once it is gone.
  SharedPtr<BackupServer> FindServer() const;
  // Below the archives folder "name(address)", else the pool's name.
  std::string GetDisplayName() const override;
  void Localize(int) override;
  std::string GetFieldValue(const std::string& key) const override;
  // In lists only: the pool's archives.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  std::string GetIdentityKey() const override;
  // Not while the pool is unavailable; below the archives folder only while its server is
  // listed and connected.
  bool IsExist() const override;

 protected:
  void RunCommand(unsigned commandId) override;

 private:
  const HostID host_;
};

// The size in whole gigabytes (the fraction dropped) as "%lld GB".
std::string WholeGigabytesText(uint64_t bytes);
