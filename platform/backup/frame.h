#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// How one backup message travels between the transport library and a backup server over TCP: a
// 20-byte header of five little-endian 32-bit values (payload size, sender's id, addressee's id,
// context id, command code) and the payload. Both ends use these functions on a connected socket;
// any thread, one reader and one writer per socket at a time.
namespace backup_transport {

struct Frame {
  uint32_t sender = 0;
  uint32_t addressee = 0;
  uint32_t context = 0;
  uint32_t code = 0;
  std::vector<uint8_t> payload;
};

inline constexpr std::size_t kHeaderSize = 20;
// A payload beyond this ends the connection: no peer sends so much in one message.
inline constexpr uint32_t kMaxPayload = 64u << 20;

// Writes the low `count` bytes of `value` at `to`, least significant first.
void PutLittleEndian(uint8_t* to, uint64_t value, std::size_t count);

// Writes the whole frame; false when the socket failed (the peer is gone).
bool WriteFrame(int socket, uint32_t sender, uint32_t addressee, uint32_t context, uint32_t code,
                const void* payload, uint32_t size);
// The next whole frame; none at the end of the stream, on an error or for a payload beyond
// `maxPayload`. The payload is held as its bytes arrive, never from the size a header declares.
std::optional<Frame> ReadFrame(int socket, uint32_t maxPayload = kMaxPayload);

}  // namespace backup_transport
