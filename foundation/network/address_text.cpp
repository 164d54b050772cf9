#include "foundation/network/address_text.h"

#include <cstdlib>
#include <vector>

#include "foundation/text/text_lists.h"
#include "platform/os/net.h"

namespace {

std::vector<std::string> Parts(std::string_view text) {
  std::vector<std::string> parts;
  SplitString(text, parts, ".");
  return parts;
}

unsigned long PartValue(const std::string& part) { return std::strtoul(part.c_str(), nullptr, 10); }

}  // namespace

bool IsIPv4Address(std::string_view text) { return os::ParseIpv4(text).has_value(); }

bool HasDottedQuadShape(std::string_view text) {
  std::size_t dots = 0;
  for (char c : text) dots += c == '.';
  return dots == 3;
}

bool IsIPv4AddressStrict(std::string_view text) {
  return HasDottedQuadShape(text) && IsIPv4Address(text);
}

bool IsLoopbackAddress(std::string_view text) {
  const auto address = os::ParseIpv4(text);
  if (!address) return false;
  // Network byte order: the first part is the lowest byte in memory.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&*address);
  return bytes[0] == 127 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] != 0;
}

std::string GetNetworkAddress(std::string_view address, std::string_view mask) {
  const std::vector<std::string> addressParts = Parts(address);
  const std::vector<std::string> maskParts = Parts(mask);
  std::string network;
  for (std::size_t i = 0; i < addressParts.size(); ++i) {
    const unsigned long maskPart = i < maskParts.size() ? PartValue(maskParts[i]) : 0;
    if (i > 0) network += '.';
    network += std::to_string(PartValue(addressParts[i]) & maskPart);
  }
  return network;
}

bool IsValidPort(long number) { return number >= 1 && number <= 65535; }
