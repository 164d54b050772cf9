#pragma once

#include <memory>

#include "console/controller/cluster_wizards.h"

// The console's cluster wizards for the controller: the add-server-to-cluster wizard and the
// cluster creation wizard (no clustered-storage wizard yet). The application installs one (ConsoleFrontController::
// SetClusterWizards). UI thread.
class ClusterWizards : public IClusterWizards {
 public:
  std::unique_ptr<IAddServerToClusterWizard> MakeAddServerToClusterWizard() override;
  std::unique_ptr<ICreateClusterWizard> MakeCreateClusterWizard() override;
  // The clustered-storage wizard is not among the console's wizards yet: none.
  std::unique_ptr<ICreateClusteredStorageWizard> MakeCreateClusteredStorageWizard() override { return nullptr; }
};
