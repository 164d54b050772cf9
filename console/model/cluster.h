#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/model/connection.h"
#include "console/model/storage_descriptor.h"
#include "console/model/network_interface_address.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"


// A named group of storage servers (its nodes, the store's connections) that share
// synchronisation and heartbeat networks (network addresses in dotted form), and on which
// mirrored storages are made across the nodes. Its settings version starts at 1 and grows by one
// with each change made through the operations below. Written into the configuration file's
// "clusters" section as "cluster" and read back from it, so that a save keeps the clusters a
// file holds. Shared through SharedPtr; no lock.
class Cluster : public ISerializable {
 public:
  using Nodes = std::vector<SharedPtr<Connection>>;
  using Storages = std::vector<SharedPtr<StorageDescriptor>>;
  static constexpr const char* kElementName = "cluster";

  // That name, a new GUID, version 1, no nodes and no channels.
  explicit Cluster(std::string name);
  ~Cluster() override = default;
  Cluster(const Cluster&) = delete;
  Cluster& operator=(const Cluster&) = delete;

  const std::string& GetName() const { return name_; }
  const std::string& GetGUID() const { return guid_; }
  void SetGUID(std::string guid) { guid_ = std::move(guid); }
  uint32_t GetSettingsVersion() const { return settingsVersion_; }
  void SetSettingsVersion(uint32_t version) { settingsVersion_ = version; }
  void IncrementSettingsVersion() { ++settingsVersion_; }

  unsigned GetNodeCount() const { return static_cast<unsigned>(nodes_.size()); }
  SharedPtr<Connection> GetNode(unsigned index) const;
  bool ContainsNode(const SharedPtr<Connection>& node) const;
  // Appends a node of a server not yet in the cluster and adds 1 to the version.
  bool AddNode(const SharedPtr<Connection>& node);
  // Removes the node of that server (adds 1); the last node's removal also clears the channels.
  void RemoveNode(const SharedPtr<Connection>& node);
  void RemoveAllNodes();
  // No nodes, or a node is connected.
  bool IsAnyNodeConnected() const;
  bool IsSameCluster(const SharedPtr<Cluster>& other) const;

  // A non-empty channel joins its set and adds 1 to the version (also when it was there).
  void AddSyncChannel(const std::string& channel);
  void AddHeartbeatChannel(const std::string& channel);
  // Splits at the separator's first character and adds each piece.
  void AddSyncChannels(const std::string& list, const std::string& separator);
  void AddHeartbeatChannels(const std::string& list, const std::string& separator);
  bool HasSyncChannel(const std::string& channel) const { return sync_.count(channel) != 0; }
  bool HasHeartbeatChannel(const std::string& channel) const {
    return heartbeat_.count(channel) != 0;
  }
  void ClearChannels();
  // The set's texts joined by the separator.
  std::string GetSyncChannelsText(const std::string& separator) const;
  std::string GetHeartbeatChannelsText(const std::string& separator) const;
  std::string GetChannelsText(const std::string& separator) const;
  // "address:port" of every node, joined by the separator.
  std::string GetNodesText(const std::string& separator) const;
  // Whether the server has a non-loopback interface in each channel's network; the missing
  // networks go to `missing`, separated by ";". False without interfaces.
  bool CheckServerNetworks(const NetworkInterfaceAddresses* interfaces,
                           std::string& missing) const;

  // The clustered storages: one per mirrored device found on the nodes' targets, with its
  // partners found on any node.
  SharedPtr<Storages> GetClusteredStorages() const;
  // The node on the first server with a target of that name holding a device.
  SharedPtr<StorageNodeDescriptor> FindStorageNode(const std::string& targetName) const;
  bool HasClusteredStorage(const SharedPtr<StorageDescriptor>& storage) const;

  static std::string GetElementName() { return kElementName; }
  // Appends "cluster" with "name", "GUID", "settingsVersion" and the children "clusterSync",
  // "clusterHeartbeat" (CDATA comma lists) and "clusterNodes" (the nodes' "connection"s).
  bool Save(const xml::XmlElement& owner) const override;
  // Reads a "cluster" element as Save writes it: the name, GUID and version, the channels, and
  // the nodes, each the connection store's connection of its server, or (for a server the store
  // does not hold) a temporary connection read from the element.
  bool Load(const xml::XmlElement& element) override;

 private:
  static void AddPieces(const std::string& list, const std::string& separator,
                        void (Cluster::*add)(const std::string&), Cluster* cluster);

  std::string guid_;
  uint32_t settingsVersion_ = 1;
  std::string name_;
  Nodes nodes_;
  std::set<std::string> sync_;
  std::set<std::string> heartbeat_;
};
