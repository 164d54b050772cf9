// The buffer of a small named request to the underlying storage: the request's texts and the
// answer share one buffer of kRequestBufferSize bytes, and an answer that does not fit fails the
// request. Internal to the storage view (ha_storage_device.cpp and the snapshot files).
#pragma once

#include <cstddef>
#include <cstdint>

namespace duplane {

inline constexpr uint32_t kRequestBufferSize = 1024;

// The answer room of a request whose texts take `request_bytes` of the shared buffer.
inline uint32_t AnswerRoom(size_t request_bytes, uint32_t buffer_size = kRequestBufferSize) {
  return request_bytes >= buffer_size ? 0 : buffer_size - static_cast<uint32_t>(request_bytes);
}

}  // namespace duplane
