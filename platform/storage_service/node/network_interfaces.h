// The machine's IPv4 interfaces that are up, as the service callback reports them.
#pragma once

#include <vector>

#include "platform/storage_service/plugin_host/service_hooks.h"

namespace storage_service {

std::vector<NetworkInterface> LocalInterfaces();

}  // namespace storage_service
