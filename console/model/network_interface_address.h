#pragma once

#include <cstdint>
#include <map>
#include <string>

// One network interface of a server as the controller reads it: its address, mask and port
// (texts), and a number that the readers set to -1.
struct NetworkInterfaceAddress {
  std::string address;
  std::string mask;
  std::string port;
  std::int64_t number = -1;
};
// A server's interfaces by address text.
using NetworkInterfaceAddresses = std::map<std::string, NetworkInterfaceAddress>;
