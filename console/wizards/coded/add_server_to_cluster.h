#pragma once

#include "console/controller/cluster_wizards.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "foundation/memory/shared_ptr.h"

// The wizard that adds a storage server to a cluster: it keeps the cluster and the server it was
// given and, once its pages exist, lets the user choose the server, the cluster and the
// channels. Its pages come with the coded wizards; until then it ends at once with Cancel and
// applies nothing, so the controller changes no server. UI thread.
class AddServerToCluster : public IAddServerToClusterWizard {
 public:
  AddServerToCluster() = default;
  AddServerToCluster(const AddServerToCluster&) = delete;
  AddServerToCluster& operator=(const AddServerToCluster&) = delete;

  void SetCluster(const SharedPtr<Cluster>& cluster) override { cluster_ = cluster; }
  void SetConnection(const SharedPtr<Connection>& connection) override {
    connection_ = connection;
  }
  SharedPtr<Cluster> GetCluster() const override { return cluster_; }
  SharedPtr<Connection> GetConnection() const override { return connection_; }
  bool IsAddAnother() const override { return false; }
  // The page the wizard opens on: the second (1) when a cluster was given.
  int GetStartPage() const { return cluster_.Get() != nullptr ? 1 : 0; }

  // Ends with Cancel: the wizard has no pages yet.
  int DoModal() override;
  bool IsApplied() const override { return false; }

 private:
  SharedPtr<Cluster> cluster_;
  SharedPtr<Connection> connection_;
};
