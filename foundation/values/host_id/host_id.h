#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/net.h"

// The identity of one storage server: a host name, an IPv4 address (0.0.0.0 counts as empty)
// and a TCP port (0 counts as empty). It names the server in the connection table of the
// control-protocol client, whose key is GetKey.
//
// A plain value: copy it freely; one object is used by one thread at a time.
class HostID {
 public:
  // Empty name, address 0.0.0.0, port 0.
  HostID() = default;
  // The name unchanged; the address parsed from dotted text (anything else gives 0.0.0.0); the
  // port's leading decimal digits, without a range check.
  HostID(std::string_view hostName, std::string_view addressText, std::string_view portText);
  // The text is tried as an address; a non-empty text that is none becomes the host name.
  HostID(std::string_view addressOrName, std::string_view portText);
  virtual ~HostID() = default;
  HostID(const HostID&) = default;
  HostID& operator=(const HostID&) = default;

  const std::string& GetHostName() const { return hostName_; }
  // Stores `name` upper-cased.
  void SetHostName(std::string_view name);
  os::Ipv4Address GetIPAddress() const { return address_; }
  // The dotted address text; "0.0.0.0" when there is no address.
  std::string GetIPAddressText() const { return os::FormatIpv4(address_); }
  std::int64_t GetPort() const { return port_; }

  // True when there is no host name and the address or the port is empty.
  bool IsEmpty() const;
  // The same server: the same address and port, and, unless both have an address, the same
  // host name ignoring case.
  bool IsEqual(const HostID& other) const;

  // The connection-table key: the address text, or the upper-cased host name when there is no
  // address, then ":" and the port in decimal ("10.0.0.5:3261", "SRV01:3261"). The separator
  // keeps "NODE1" with port 3261 apart from "NODE13" with port 261. Every place that makes or
  // compares connection keys calls this one function.
  std::string GetKey() const;

  // " name ( address ) : port", or " address : port" without a name, or " name : port" without
  // an address.
  std::string GetValueText() const;

 private:
  std::string hostName_;
  os::Ipv4Address address_ = os::kIpv4Any;
  std::int64_t port_ = 0;
};
