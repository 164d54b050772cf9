/*
 * Converts IPv4 addresses between 32-bit numbers and dotted text, and fetches system error
 * messages. AddressText swaps the octets and copies the formatted text out of the per-thread
 * buffer at once.
 */
#include "console/dialogs/network_boot/address_text.h"

#include <cstdio>

std::uint32_t ToNetworkOrder(std::uint32_t address) {
  return ((address & 0xFFu) << 24) | ((address & 0xFF00u) << 8) | ((address >> 8) & 0xFF00u) | (address >> 24);
}

const char* FormatIPv4(std::uint32_t networkOrderAddress) {
  // 32 characters, as the view's columns hold them.
  thread_local char buffer[32];
  const int written = std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", networkOrderAddress & 0xFFu,
                                    (networkOrderAddress >> 8) & 0xFFu, (networkOrderAddress >> 16) & 0xFFu,
                                    networkOrderAddress >> 24);
  return written > 0 ? buffer : nullptr;
}

std::string AddressText(std::uint32_t hostOrderAddress) {
  const char* text = FormatIPv4(ToNetworkOrder(hostOrderAddress));
  return text != nullptr ? text : "";
}

std::optional<std::uint32_t> ParseAddressText(std::string_view text) {
  std::uint32_t address = 0;
  int parts = 0;
  std::size_t at = 0;
  while (parts < 4) {
    std::uint32_t part = 0;
    std::size_t digits = 0;
    // At most three digits are taken, so in "1234" the 4 is left over and fails the check for a
    // dot or the end.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
      part = part * 10 + static_cast<std::uint32_t>(text[at++] - '0');
      ++digits;
    }
    if (digits == 0 || part > 255) return std::nullopt;
    address = (address << 8) | part;
    // The first three parts must each be followed by a dot, which is consumed here; the fourth
    // must end the text.
    if (++parts < 4 && (at >= text.size() || text[at++] != '.')) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  return address;
}

bool LoadSystemErrorText(os::ErrorCode code, std::string& text) {
  if (!os::HasErrorText(code)) return false;
  text = os::ErrorText(code);
  return true;
}
