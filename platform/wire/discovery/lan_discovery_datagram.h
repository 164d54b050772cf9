#pragma once

// The LAN discovery datagrams, encoded and decoded in this one place: the console's 12-byte
// request and a storage service's reply with its control port and identification text. All
// numbers little-endian. Pure functions.
//
//   request (12 bytes)          reply (12 bytes or more)
//   0  4  "LvBC"                0  4  "LvBC"
//   4  4  "Reqv"                4  4  "Resp"
//   8  4  zero                  8  2  not interpreted (sent as zero)
//                               10 2  control port
//                               12 .. identification text, no terminator, may be empty

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lan_discovery {

inline constexpr std::size_t kRequestSize = 12;
inline constexpr std::size_t kReplyHeaderSize = 12;
// The most a console reads of one datagram; a reply is never longer.
inline constexpr std::size_t kMaxDatagramSize = 2048;

struct Reply {
  std::uint16_t controlPort = 0;
  std::string identification;
};

std::array<std::uint8_t, kRequestSize> EncodeRequest();
// True only for exactly 12 bytes that start with "LvBC" "Reqv".
bool IsRequest(const std::uint8_t* data, std::size_t size);

// The identification is cut so that the reply fits kMaxDatagramSize.
std::vector<std::uint8_t> EncodeReply(std::uint16_t controlPort, std::string_view identification);
// The reply in the first `size` bytes, or nullopt for fewer than 12 bytes or another magic.
// Nothing past `size` is read.
std::optional<Reply> DecodeReply(const std::uint8_t* data, std::size_t size);

}  // namespace lan_discovery
