#pragma once

#include <string>

#include "foundation/values/ziz_port_number.h"

// One iSNS server that a storage server registers with: its address (a host name or an IP
// address, as the server reports it) and its port. A plain value; no lock.
class iSNSServerDescriptor {
 public:
  // `portText` is taken only as a port in 1..65535 (else 3205, the iSNS port).
  iSNSServerDescriptor(std::string addressText, const std::string& portText);

  // No address was given.
  bool IsEmpty() const { return address_.empty(); }
  const std::string& GetAddress() const { return address_; }
  ZIZPortNumber GetPort() const { return port_; }
  // The address, ":" and the port.
  std::string GetText() const;

 private:
  std::string address_;
  ZIZPortNumber port_{3205};
};
