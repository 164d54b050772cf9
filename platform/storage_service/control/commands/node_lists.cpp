// The lists of what the node itself has: its network interfaces, the device plug-ins it loaded
// and its image folders as storage pools.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/os/file_system.h"
#include "platform/os/net.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/handlers.h"
#include "platform/storage_service/plugin_host/bound_interface.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/service_hooks.h"

namespace storage_service::control {
namespace {

std::string DottedText(const uint8_t (&octets)[4]) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
  return text;
}

// Whole megabytes, held within the 32 bits the pool record carries.
std::string Megabytes(uint64_t bytes) {
  return std::to_string(std::min<uint64_t>(bytes >> 20, INT32_MAX));
}

// The folder's last name ("images" of "C:\images"), the drive itself for a volume's root.
std::string PoolName(const std::string& windows_path) {
  std::string path = windows_path;
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  const size_t separator = path.find_last_of('\\');
  if (separator == std::string::npos || separator + 1 == path.size()) return path;
  return path.substr(separator + 1);
}

// The node's interfaces with the address it listens on now (the listen points may have changed
// since the node started).
std::vector<NetworkInterface> InterfacesWithBoundAddress(CommandServices& services) {
  std::vector<NetworkInterface> interfaces = services.node->Interfaces();
  if (!services.listening) return interfaces;
  return WithBoundAddress(std::move(interfaces), services.listening().iscsiAddress);
}

}  // namespace

ControlReply ListInterfaces(CommandServices& services, bool withMask) {
  ControlReply reply;
  if (services.node == nullptr) return reply;
  // Without the mask the console reads the addresses as one list in "Value"; with it, one
  // record per interface.
  std::string addresses;
  // Only the interfaces the node serves iSCSI on are active: each with the port it serves there.
  for (const NetworkInterface& nic : InterfacesWithBoundAddress(services)) {
    const std::string address = DottedText(nic.address);
    const auto port = services.node->IscsiPortFor(address);
    if (!port) continue;
    if (!withMask) {
      addresses.append(addresses.empty() ? "" : ",").append(address);
      continue;
    }
    reply.Field("address", address).Field("port", std::to_string(*port));
    reply.Field("mask", DottedText(nic.net_mask)).Field("mac", nic.mac);
  }
  if (!withMask) reply.Field("Value", addresses);
  return reply;
}

ControlReply ListPlugins(CommandServices& services) {
  ControlReply reply;
  if (services.devices == nullptr) return reply;
  for (const std::string& name : services.devices->PluginNames()) reply.Field("symlink", name);
  return reply;
}

ControlReply ListStoragePools(CommandServices& services) {
  std::string body = "<response>";
  for (const std::string& folder : services.imageFolders) {
    const os::HostPath host = os::ToHostPath(folder);
    if (host.path.empty()) {
      return ErrorReply(kStatusFailed, "the storage pool '" + folder + "' has no folder: " + host.reason);
    }
    os::DiskSpace space;
    const os::ErrorCode queried = os::QueryDiskSpace(host.path, &space);
    if (queried != os::kErrorSuccess) {
      return ErrorReply(kStatusFailed, "cannot read the space of the storage pool '" + folder + "': " +
                                           os::ErrorText(queried));
    }
    body.append("<StoragePool><StoragePoolName>").append(XmlEscaped(PoolName(folder)));
    body.append("</StoragePoolName><StoragePoolPath>").append(XmlEscaped(folder));
    body.append("</StoragePoolPath><StoragePoolSizeMB>").append(Megabytes(space.total));
    body.append("</StoragePoolSizeMB><StoragePoolFreeMB>").append(Megabytes(space.free_to_caller));
    body.append("</StoragePoolFreeMB></StoragePool>");
  }
  ControlReply reply;
  reply.xmlBody = body + "</response>";
  return reply;
}

}  // namespace storage_service::control
