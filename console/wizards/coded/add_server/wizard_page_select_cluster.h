#pragma once

#include <vector>

#include "console/wizards/coded/add_server/add_server_page.h"
#include "foundation/memory/shared_ptr.h"

class Cluster;

// Page 0: one of the console's clusters, or a new one named here and stored in the console's
// clusters at once. Position 0 of the list is the new cluster; position i the i-th stored one.
// UI thread.
class WizardPageSelectCluster : public AddServerPage {
 public:
  WizardPageSelectCluster();
  bool OnSetActive() override;
  int OnWizardNext() override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  void OnClusterSelChange();

  std::vector<SharedPtr<Cluster>> clusters_;
};
