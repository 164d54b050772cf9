/*
 * Builds and recognises the two discovery datagrams over one set of offsets. Both encoders write
 * into zeroed bytes, so the fields they skip go out as zero. Both readers share one prefix check,
 * which tests the length before it touches the data.
 */
#include "platform/wire/discovery/lan_discovery_datagram.h"

#include <algorithm>
#include <cstring>

namespace lan_discovery {
namespace {

constexpr char kMagic[] = "LvBC";
constexpr char kRequestWord[] = "Reqv";
constexpr char kReplyWord[] = "Resp";
constexpr std::size_t kMagicOffset = 0;
constexpr std::size_t kKindOffset = 4;
// Compares and copies take four characters, leaving out the terminating zero of the literals.
constexpr std::size_t kWordSize = 4;
constexpr std::size_t kPortOffset = 10;

bool StartsWith(const std::uint8_t* data, std::size_t size, const char* kind) {
  // The size test must stay first: it keeps both compares in bounds and lets DecodeReply read the
  // port at 10 and 11 unchecked.
  return size >= kReplyHeaderSize && std::memcmp(data + kMagicOffset, kMagic, kWordSize) == 0 &&
         std::memcmp(data + kKindOffset, kind, kWordSize) == 0;
}

}  // namespace

std::array<std::uint8_t, kRequestSize> EncodeRequest() {
  std::array<std::uint8_t, kRequestSize> request{};
  std::memcpy(request.data() + kMagicOffset, kMagic, kWordSize);
  std::memcpy(request.data() + kKindOffset, kRequestWord, kWordSize);
  return request;
}

bool IsRequest(const std::uint8_t* data, std::size_t size) {
  return size == kRequestSize && StartsWith(data, size, kRequestWord);
}

std::vector<std::uint8_t> EncodeReply(std::uint16_t controlPort, std::string_view identification) {
  // At most 2048 - 12 = 2036 bytes of text are kept; the cut counts bytes, not characters.
  const std::size_t textSize = std::min(identification.size(), kMaxDatagramSize - kReplyHeaderSize);
  std::vector<std::uint8_t> reply(kReplyHeaderSize + textSize, 0);
  std::memcpy(reply.data() + kMagicOffset, kMagic, kWordSize);
  std::memcpy(reply.data() + kKindOffset, kReplyWord, kWordSize);
  reply[kPortOffset] = static_cast<std::uint8_t>(controlPort & 0xFF);
  reply[kPortOffset + 1] = static_cast<std::uint8_t>(controlPort >> 8);
  std::memcpy(reply.data() + kReplyHeaderSize, identification.data(), textSize);
  return reply;
}

std::optional<Reply> DecodeReply(const std::uint8_t* data, std::size_t size) {
  if (!StartsWith(data, size, kReplyWord)) return std::nullopt;
  Reply reply;
  // Joined byte by byte, so the host's byte order does not matter: BD 0C gives 0xBD | 0x0C00 =
  // 3261.
  reply.controlPort = static_cast<std::uint16_t>(data[kPortOffset] | (data[kPortOffset + 1] << 8));
  // A reply of exactly 12 bytes gives an empty text.
  reply.identification.assign(reinterpret_cast<const char*>(data) + kReplyHeaderSize,
                              size - kReplyHeaderSize);
  return reply;
}

}  // namespace lan_discovery
