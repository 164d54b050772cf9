#pragma once

#include <memory>
#include <string>

#include "foundation/memory/shared_ptr.h"

class Cluster;
class Connection;

// The add-server-to-cluster wizard as the controller hands it its cluster and reads back what
// the user chose. UI thread.
class IAddServerToClusterWizardController {
 public:
  virtual ~IAddServerToClusterWizardController() = default;
  // The cluster to add to (empty: the wizard lets the user make or choose one); with a cluster
  // the wizard opens on its second page.
  virtual void SetCluster(const SharedPtr<Cluster>& cluster) = 0;
  // The server to add (empty: the user chooses one).
  virtual void SetConnection(const SharedPtr<Connection>& connection) = 0;
  // After the run: the cluster the server joined, holding it as a node, and its connection.
  virtual SharedPtr<Cluster> GetCluster() const = 0;
  virtual SharedPtr<Connection> GetConnection() const = 0;
  // The user asked to add another server to the same cluster.
  virtual bool IsAddAnother() const = 0;
};

// The wizard sheet itself.
class IAddServerToClusterWizard : public IAddServerToClusterWizardController {
 public:
  // Runs modally; the button that ended it (ui::id::kOk when finished).
  virtual int DoModal() = 0;
  // The wizard applied its changes, whatever button ended it.
  virtual bool IsApplied() const = 0;
};

// The cluster creation wizard as the controller reads it.
class ICreateClusterWizardController {
 public:
  virtual ~ICreateClusterWizardController() = default;
  // The name the user entered.
  virtual std::string GetClusterName() const = 0;
  // The user left the wizard through its add-server button.
  virtual bool IsAddServerRequested() const = 0;
};

class ICreateClusterWizard : public ICreateClusterWizardController {
 public:
  // Runs modally; ui::id::kOk when it finished.
  virtual int DoModal() = 0;
};

// The clustered-storage wizard: it creates a mirrored storage on the nodes of a cluster.
class ICreateClusteredStorageWizard {
 public:
  virtual ~ICreateClusteredStorageWizard() = default;
  virtual void SetCluster(const SharedPtr<Cluster>& cluster) = 0;
  // The server the wizard starts from.
  virtual void SetConnection(const SharedPtr<Connection>& connection) = 0;
  // Runs modally; ui::id::kOk when it finished.
  virtual int DoModal() = 0;
  // The server and the name of the `index`-th target the run created; false when there is none.
  virtual bool GetCreatedTarget(int index, SharedPtr<Connection>* connection, std::string* targetName) const = 0;
};

// Makes the cluster wizards. They live with the console's wizards, above the controller; the
// application installs them (ConsoleFrontController::SetClusterWizards). Without them the
// controller runs no cluster wizard (each counts as cancelled). UI thread.
class IClusterWizards {
 public:
  virtual ~IClusterWizards() = default;
  virtual std::unique_ptr<IAddServerToClusterWizard> MakeAddServerToClusterWizard() = 0;
  virtual std::unique_ptr<ICreateClusterWizard> MakeCreateClusterWizard() = 0;
  // Null while the console has no such wizard (the run counts as cancelled).
  virtual std::unique_ptr<ICreateClusteredStorageWizard> MakeCreateClusteredStorageWizard() = 0;
};
