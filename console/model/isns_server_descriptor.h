#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/ziz_port_number.h"

// One iSNS server that a storage server registers with: a host name, or an IPv4 address (then
// the name is empty), and a port. The wire form of a list is the entries' ToText joined by ",".
// A plain value; no lock.
class iSNSServerDescriptor {
 public:
  // Port 0, address 0.0.0.0, no name.
  iSNSServerDescriptor() = default;
  iSNSServerDescriptor(const WWTIPAddress& address, const ZIZPortNumber& port);
  iSNSServerDescriptor(std::string hostName, const ZIZPortNumber& port);
  // The port from `portText` (outside 1 to 65535: none); the address from `addressOrName`,
  // which becomes the host name when it is no IPv4 address.
  iSNSServerDescriptor(const std::string& addressOrName, const std::string& portText);

  // The address or the port is empty, and there is no host name either.
  bool IsEmpty() const;
  // The same port, host names equal ignoring case, and the same address; false for null.
  bool IsSame(const iSNSServerDescriptor* other) const;
  // The port of `portText` is this port and, with a host name, the name equals `addressOrName`
  // ignoring case, else the address equals it.
  bool Matches(const std::string& addressOrName, const std::string& portText) const;
  // The host name (or, without one, the address), ":" and the port.
  std::string ToText() const;

  const WWTIPAddress& GetAddress() const { return address_; }
  const ZIZPortNumber& GetPort() const { return port_; }
  const std::string& GetName() const { return hostName_; }

 private:
  ZIZPortNumber port_;
  WWTIPAddress address_;
  std::string hostName_;
};

using iSNSServers = std::vector<SharedPtr<iSNSServerDescriptor>>;

// Removes the first entry that IsSame `server`; false when none does or either is missing.
bool RemoveISNSServer(iSNSServers* list, const SharedPtr<iSNSServerDescriptor>& server);
// Appends `server` unless an entry IsSame it (a missing list or server: nothing).
void AddISNSServer(iSNSServers* list, const SharedPtr<iSNSServerDescriptor>& server);
