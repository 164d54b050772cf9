/*
 * Makes a new concrete wizard on each call and returns it through its controller interface; the
 * caller owns it, and nothing is kept here between calls.
 */
#include "console/wizards/cluster/cluster_wizards.h"

#include "console/wizards/cluster/create_clustered_storage.h"
#include "console/wizards/cluster/create_tessel_cluster_wizard.h"
#include "console/wizards/coded/add_server_to_cluster.h"

// The caller gets a wizard with no state from an earlier run.
std::unique_ptr<IAddServerToClusterWizard> ClusterWizards::MakeAddServerToClusterWizard() {
  return std::make_unique<AddServerToCluster>();
}

std::unique_ptr<ICreateClusterWizard> ClusterWizards::MakeCreateClusterWizard() {
  return std::make_unique<CreateTesselClusterWizard>();
}

std::unique_ptr<ICreateClusteredStorageWizard> ClusterWizards::MakeCreateClusteredStorageWizard() {
  return std::make_unique<CreateClusteredStorage>();
}
