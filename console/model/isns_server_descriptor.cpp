#include "console/model/isns_server_descriptor.h"

#include <charconv>

iSNSServerDescriptor::iSNSServerDescriptor(std::string addressText, const std::string& portText)
    : address_(std::move(addressText)) {
  unsigned long port = 0;
  const char* end = portText.data() + portText.size();
  const auto parsed = std::from_chars(portText.data(), end, port);
  if (parsed.ec == std::errc() && parsed.ptr == end && port >= 1 && port <= 65535) {
    port_ = ZIZPortNumber(static_cast<int>(port));
  }
}

std::string iSNSServerDescriptor::GetText() const {
  return address_ + ":" + std::to_string(port_.GetPort());
}
