#include "console/wizards/cluster/create_tessel_cluster_wizard.h"

#include "platform/ui/window/messages.h"

int CreateTesselClusterWizard::DoModal() { return ui::id::kCancel; }
