#pragma once

// The texts the network-boot page, its views and its node dialogs share: the dotted text of an
// address kept as a 32-bit number, and the message text of a Windows error code.
//
// The configuration document keeps addresses in host byte order (the first octet in the most
// significant byte); FormatIPv4 takes network byte order (the first octet in the least
// significant byte), so callers convert with ToNetworkOrder first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/error.h"

// The address with its octets in the other order: host order to network order and back.
std::uint32_t ToNetworkOrder(std::uint32_t address);

// "a.b.c.d" of the four bytes of `networkOrderAddress`, lowest byte first, in a buffer of the
// calling thread that the next call on that thread overwrites: copy the text before the next call.
const char* FormatIPv4(std::uint32_t networkOrderAddress);

// The dotted text of an address of the document (host order); a copy.
std::string AddressText(std::uint32_t hostOrderAddress);

// The host-order number of dotted text "a.b.c.d" (each part 0 to 255); none for other text.
std::optional<std::uint32_t> ParseAddressText(std::string_view text);

// True with `text` set to the message of `code` in US English, whatever the console's language;
// false with `text` unchanged when the code has no message of its own.
bool LoadSystemErrorText(os::ErrorCode code, std::string& text);
