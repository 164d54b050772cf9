#pragma once

#include <cstdint>
#include <string>

#include "console/wizards/cluster/storage_channels.h"
#include "foundation/memory/shared_ptr.h"

class Cluster;
class Connection;

// The clustered-storage wizard's state as its pages and its creation dialog share it: the
// cluster, the storage's name, size and options, the servers worked on and the targets made.
// The pages call it on the UI thread; while the creation dialog runs modally its worker is
// its one caller, so it holds no lock.
class ICreateClusteredStorageController {
 public:
  virtual ~ICreateClusteredStorageController() = default;

  virtual SharedPtr<Cluster> GetCluster() const = 0;
  // Keeps the name in the form the storage's files and targets are made from (StorageNameOf).
  virtual void SetStorageName(const std::string& name) = 0;
  virtual std::string GetStorageName() const = 0;
  // In MB.
  virtual void SetStorageSize(int64_t megabytes) = 0;
  virtual int64_t GetStorageSize() const = 0;
  virtual int32_t GetBlockSize() const = 0;
  virtual bool GetDeduplication() const = 0;
  virtual void SetDeduplication(bool deduplication) = 0;
  // Appends the server unless one of an equal identity is there already; null adds nothing.
  virtual void AddServer(const SharedPtr<Connection>& server) = 0;
  virtual void SetThickProvisioning(bool thick) = 0;
  virtual bool GetThickProvisioning() const = 0;
  virtual SharedPtr<Connection> GetInitialServer() const = 0;
  virtual void AddResult(const SharedPtr<Connection>& server, const std::string& targetName) = 0;
  virtual int GetResultCount() const = 0;
  // False, leaving the outputs alone, for an index outside the results.
  virtual bool GetResult(int index, SharedPtr<Connection>* server, std::string* targetName) const = 0;
  // Fills `interfaces` with the server's network interfaces; false, once "Failed request
  // interfaces from <server>" has been shown, when they could not be read.
  virtual bool RequestNetworkInterfaces(const SharedPtr<Connection>& server, const InterfaceMap& interfaces) = 0;
  // The node's default channels (BuildChannelList).
  virtual std::string BuildChannelList(const std::string& prefix, const SharedPtr<Cluster>& cluster,
                                       const InterfaceMap& interfaces) const = 0;
};
