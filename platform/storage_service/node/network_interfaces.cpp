/*
 * Builds one entry for each IPv4 address on an interface that is up, joining what getifaddrs, an
 * ioctl and sysfs tell about it. An interface with two such addresses appears twice. A netmask,
 * MTU or hardware address that cannot be read does not keep the entry out of the list.
 */
#include "platform/storage_service/node/network_interfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

namespace storage_service {
namespace {

// The hardware address the kernel shows for the interface; empty when it shows none.
std::string HardwareAddress(const char* interface_name) {
  std::ifstream file(std::string("/sys/class/net/") + interface_name + "/address");
  std::string mac;
  if (!std::getline(file, mac)) return {};
  return mac;
}

}  // namespace

std::vector<NetworkInterface> LocalInterfaces() {
  std::vector<NetworkInterface> interfaces;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return interfaces;
  // Carries no traffic; the MTU ioctl merely needs a socket to ask through.
  const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    // getifaddrs gives a null address for some interfaces, so that test comes before the family is
    // read.
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP)) {
      continue;
    }
    NetworkInterface nic;
    const auto* address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    std::memcpy(nic.address, &address->sin_addr, 4);
    if (a->ifa_netmask != nullptr) {
      std::memcpy(nic.net_mask, &reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr, 4);
    }
    if (probe >= 0) {
      ifreq request{};
      std::strncpy(request.ifr_name, a->ifa_name, IFNAMSIZ - 1);
      if (ioctl(probe, SIOCGIFMTU, &request) == 0) nic.mtu = uint32_t(request.ifr_mtu);
    }
    nic.mac = HardwareAddress(a->ifa_name);
    interfaces.push_back(nic);
  }
  if (probe >= 0) close(probe);
  freeifaddrs(list);
  return interfaces;
}

}  // namespace storage_service
