/*
 * Adds an entry for the one address the node listens on: a copy of the first interface whose
 * network holds that address, with the address put in.
 */
#include "platform/storage_service/plugin_host/bound_interface.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/os/net.h"

namespace storage_service {

std::vector<NetworkInterface> WithBoundAddress(std::vector<NetworkInterface> interfaces,
                                               const std::string& listen_address) {
  const std::optional<os::Ipv4Address> bound = os::ParseIpv4(listen_address);
  if (!bound || *bound == 0) return interfaces;
  uint8_t octets[4];
  std::memcpy(octets, &*bound, sizeof octets);  // network order: the octets as they stand
  const auto same = [&](const uint8_t (&address)[4], const uint8_t (&mask)[4]) {
    for (int i = 0; i < 4; ++i) {
      if ((address[i] & mask[i]) != (octets[i] & mask[i])) return false;
    }
    return true;
  };
  const uint8_t all[4] = {255, 255, 255, 255};
  for (const NetworkInterface& nic : interfaces) {
    if (same(nic.address, all)) return interfaces;
  }
  for (const NetworkInterface& nic : interfaces) {
    if (!same(nic.address, nic.net_mask)) continue;
    // Copied before push_back, which may reallocate the vector and leave `nic` dangling; the break
    // then ends the walk.
    NetworkInterface holder = nic;
    std::memcpy(holder.address, octets, sizeof octets);
    interfaces.push_back(holder);
    break;
  }
  return interfaces;
}

}  // namespace storage_service
