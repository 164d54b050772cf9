#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/wizards/cluster/clustered_storage_controller.h"
#include "foundation/memory/shared_ptr.h"

// The clustered-storage wizard's state behind its controller interface: what the pages chose
// and what the creation made. Servers are told apart by their identities, never by pointer.
// One user at a time (the UI thread, or the creation's worker while its dialog runs
// modally); no lock.
class ClusteredStorageState : public ICreateClusteredStorageController {
 public:
  struct WizardResult {
    SharedPtr<Connection> server;
    std::string targetName;
  };

  void SetCluster(const SharedPtr<Cluster>& cluster) { cluster_ = cluster; }
  void SetInitialServer(const SharedPtr<Connection>& server) { initialServer_ = server; }

  SharedPtr<Cluster> GetCluster() const override { return cluster_; }
  void SetStorageName(const std::string& name) override;
  std::string GetStorageName() const override { return storageName_; }
  void SetStorageSize(int64_t megabytes) override { storageSize_ = megabytes; }
  int64_t GetStorageSize() const override { return storageSize_; }
  int32_t GetBlockSize() const override { return blockSize_; }
  bool GetDeduplication() const override { return deduplication_; }
  void SetDeduplication(bool deduplication) override { deduplication_ = deduplication; }
  void AddServer(const SharedPtr<Connection>& server) override;
  void SetThickProvisioning(bool thick) override { thick_ = thick; }
  bool GetThickProvisioning() const override { return thick_; }
  SharedPtr<Connection> GetInitialServer() const override { return initialServer_; }
  void AddResult(const SharedPtr<Connection>& server, const std::string& targetName) override;
  int GetResultCount() const override { return static_cast<int>(results_.size()); }
  bool GetResult(int index, SharedPtr<Connection>* server, std::string* targetName) const override;
  bool RequestNetworkInterfaces(const SharedPtr<Connection>& server, const InterfaceMap& interfaces) override;
  std::string BuildChannelList(const std::string& prefix, const SharedPtr<Cluster>& cluster,
                               const InterfaceMap& interfaces) const override;

  // The servers the creation worked on, in the order it took them.
  const std::vector<SharedPtr<Connection>>& GetServers() const { return servers_; }

 private:
  SharedPtr<Cluster> cluster_;
  std::string storageName_;
  int64_t storageSize_ = 0;
  std::vector<SharedPtr<Connection>> servers_;
  bool thick_ = true;
  // Nothing sets it: the creation sends the server's default block size.
  int32_t blockSize_ = 0;
  bool deduplication_ = false;
  SharedPtr<Connection> initialServer_;
  std::vector<WizardResult> results_;
};
