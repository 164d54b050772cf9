#pragma once

#include <string>
#include <string_view>

// Checks and conversions of IPv4 address texts. They keep no state, never throw and may run on
// any thread. The all-ones address 255.255.255.255 is the address parser's failure value and
// so counts as invalid everywhere.

// The address parser accepts the text: one to four parts, each decimal, octal or hexadecimal.
bool IsIPv4Address(std::string_view text);
// The text holds exactly three dots, so it splits into four pieces; the pieces are not examined.
bool HasDottedQuadShape(std::string_view text);
// HasDottedQuadShape and IsIPv4Address.
bool IsIPv4AddressStrict(std::string_view text);
// A valid address 127.0.0.N with N from 1 to 255; other 127.x addresses give false.
bool IsLoopbackAddress(std::string_view text);
// Each part of `address` ANDed with the same part of `mask`, as decimal numbers joined by ".".
// A mask with fewer parts than the address ANDs the remaining parts with 0.
std::string GetNetworkAddress(std::string_view address, std::string_view mask);
// 1 to 65535.
bool IsValidPort(long number);

// The edit mask, prompt and empty value of MAC address texts in the network boot dialogs
// ("H" stands for one hexadecimal digit).
inline constexpr char kMacAddressEditMask[] = "HH:HH:HH:HH:HH:HH";
inline constexpr char kMacAddressPrompt[] = "__:__:__:__:__:__";
inline constexpr char kMacAddressEmptyValue[] = "00:00:00:00:00:00";
