#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"

class Cluster;
class Connection;

// What the add-server-to-cluster wizard's pages share, as the sheet keeps it: the cluster, the
// server's connection, the networks chosen, and how the run ended. No page reads another page.
// UI thread.
class IAddServerWizardState {
 public:
  virtual ~IAddServerWizardState() = default;
  virtual void SetCluster(const SharedPtr<Cluster>& cluster) = 0;
  virtual SharedPtr<Cluster> GetCluster() const = 0;
  virtual void SetConnection(const SharedPtr<Connection>& connection) = 0;
  virtual SharedPtr<Connection> GetConnection() const = 0;
  // The separator of the network lists: ";".
  virtual std::string GetNetworkSeparator() const = 0;
  virtual void SetNetworks(const std::string& sync, const std::string& heartbeat) = 0;
  // A cluster is set and has no nodes.
  virtual bool IsClusterEmpty() const = 0;
  virtual void SetServerAdded(bool added) = 0;
  virtual bool IsAddAnotherServer() const = 0;
  virtual void SetAddAnotherServer(bool another) = 0;
  // Ends the run at once as Cancel does (the server was added: no finish page).
  virtual void CloseAsCancelled() = 0;
};
