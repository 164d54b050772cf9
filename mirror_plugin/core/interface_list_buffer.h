// The byte form of a node's interface lists, as the storage service answers its interface
// requests and a partner answers the partner interface requests; integers little-endian,
// addresses four octets, the first octet first. The version is not in the buffer: the reader
// is told it. Pure; any thread.
//
//   version 1: N records of 4 bytes: address
//   version 2: host name, zero-terminated; N records of 20 bytes: address, net mask, port (4),
//              speed (8)
//   version 3: host name, zero-terminated; N records of 37 bytes: address, flag (1), mtu (4),
//              dns, dhcp, gateway, net mask, port (4), speed (8)
//   control:   host name, zero-terminated; the control port (4); N addresses of 4 bytes
//
// N is what is left divided by the record's size; a shorter rest at the end is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mirror_plugin/core/device_records.h"

namespace duplane {

std::vector<uint8_t> InterfaceListBuffer(const NodeInterfaces& list, uint16_t version);
// The port is the first interface's (0 without one).
std::vector<uint8_t> ControlInterfaceListBuffer(const NodeInterfaces& list);

// Sets `list`'s level to `version` and, for versions 1 to 3, its host name (2 and 3) and its
// interfaces from the buffer, the fields a version does not carry 0; another version leaves
// the rest of the list as it was.
void LoadInterfaceList(const uint8_t* buffer, size_t length, uint32_t version, NodeInterfaces* list);
// Sets the level to `version`, the host name and the interfaces, each with the one port; fewer
// than 4 bytes after the port give no interfaces.
void LoadControlInterfaceList(const uint8_t* buffer, size_t length, uint32_t version,
                              NodeInterfaces* list);

}  // namespace duplane
