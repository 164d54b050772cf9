#include "platform/backup/frame.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>

namespace backup_transport {
namespace {

// `flags` may add MSG_MORE: the bytes wait for the ones that follow, so that a frame leaves as
// one segment instead of a header that waits for the peer's delayed acknowledgement.
bool WriteAll(int socket, const uint8_t* bytes, std::size_t count, int flags = 0) {
  while (count > 0) {
    const ssize_t written = send(socket, bytes, count, MSG_NOSIGNAL | flags);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool ReadAll(int socket, uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t got = recv(socket, bytes, count, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

uint32_t Get(const uint8_t* from) {
  return from[0] | (from[1] << 8) | (from[2] << 16) | (static_cast<uint32_t>(from[3]) << 24);
}

}  // namespace

void PutLittleEndian(uint8_t* to, uint64_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool WriteFrame(int socket, uint32_t sender, uint32_t addressee, uint32_t context, uint32_t code,
                const void* payload, uint32_t size) {
  if (payload == nullptr) size = 0;
  uint8_t header[kHeaderSize];
  PutLittleEndian(header, size, 4);
  PutLittleEndian(header + 4, sender, 4);
  PutLittleEndian(header + 8, addressee, 4);
  PutLittleEndian(header + 12, context, 4);
  PutLittleEndian(header + 16, code, 4);
  return WriteAll(socket, header, kHeaderSize, size > 0 ? MSG_MORE : 0) &&
         WriteAll(socket, static_cast<const uint8_t*>(payload), size);
}

std::optional<Frame> ReadFrame(int socket, uint32_t maxPayload) {
  uint8_t header[kHeaderSize];
  if (!ReadAll(socket, header, kHeaderSize)) return std::nullopt;
  const uint32_t size = Get(header);
  if (size > maxPayload) return std::nullopt;
  Frame frame;
  frame.sender = Get(header + 4);
  frame.addressee = Get(header + 8);
  frame.context = Get(header + 12);
  frame.code = Get(header + 16);
  // A piece at a time: a peer that declares a large payload and sends little of it makes the
  // reader hold no more than it sent.
  constexpr std::size_t kPiece = 1u << 20;
  while (frame.payload.size() < size) {
    const std::size_t at = frame.payload.size();
    const std::size_t piece = std::min<std::size_t>(kPiece, size - at);
    frame.payload.resize(at + piece);
    if (!ReadAll(socket, frame.payload.data() + at, piece)) return std::nullopt;
  }
  return frame;
}

}  // namespace backup_transport
