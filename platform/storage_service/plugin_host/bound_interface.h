// The interfaces a node serves on when it was told to listen on one address that no interface
// carries itself (127.B.0.N reached through lo, which holds 127.0.0.1/8). Pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/storage_service/plugin_host/service_hooks.h"

namespace storage_service {

// `interfaces` with `listen_address` added as the interface whose network holds it, so that
// each node on loopback lists its own address and mask; unchanged for "0.0.0.0", an address
// that is no IPv4 address, one an interface carries already, or one no interface's network holds.
std::vector<NetworkInterface> WithBoundAddress(std::vector<NetworkInterface> interfaces,
                                               const std::string& listen_address);

}  // namespace storage_service
