#pragma once

#include <string>

#include "console/controller/cluster_wizards.h"

// The cluster creation wizard: the user names a new cluster and may go on to add a server to
// it. Its pages come with the cluster wizards; until then it ends at once with Cancel and names
// no cluster, so the controller creates none. UI thread.
class CreateTesselClusterWizard : public ICreateClusterWizard {
 public:
  CreateTesselClusterWizard() = default;
  CreateTesselClusterWizard(const CreateTesselClusterWizard&) = delete;
  CreateTesselClusterWizard& operator=(const CreateTesselClusterWizard&) = delete;

  std::string GetClusterName() const override { return {}; }
  bool IsAddServerRequested() const override { return false; }
  // Ends with Cancel: the wizard has no pages yet.
  int DoModal() override;
};
