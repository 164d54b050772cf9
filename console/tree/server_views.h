#pragma once

// What the tree items do after a server's lists changed under them. UI thread.

#include "foundation/values/host_id/host_id.h"

// The server's tree row, its row in its cluster's servers when it has a cluster, and the pages
// shown for the selection, each brought up to date. Nothing without a running controller.
void UpdateServerViews(const HostID& server);
