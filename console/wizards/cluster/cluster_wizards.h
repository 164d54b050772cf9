#pragma once

#include <memory>

#include "console/controller/cluster_wizards.h"

// The console's cluster wizards for the controller: the add-server-to-cluster wizard, the
// cluster creation wizard and the clustered-storage wizard. The application installs one
// (ConsoleFrontController::SetClusterWizards). UI thread.
class ClusterWizards : public IClusterWizards {
 public:
  std::unique_ptr<IAddServerToClusterWizard> MakeAddServerToClusterWizard() override;
  std::unique_ptr<ICreateClusterWizard> MakeCreateClusterWizard() override;
  std::unique_ptr<ICreateClusteredStorageWizard> MakeCreateClusteredStorageWizard() override;
};
