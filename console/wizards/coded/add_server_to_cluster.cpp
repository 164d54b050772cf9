#include "console/wizards/coded/add_server_to_cluster.h"

#include "platform/ui/window/messages.h"

int AddServerToCluster::DoModal() { return ui::id::kCancel; }
