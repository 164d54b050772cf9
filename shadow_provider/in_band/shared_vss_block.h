// The provider's attachment to the snapshot agent's 32-byte block ("Global\FileMappingObject-
// ForVSS", layout in platform/vss/agent/shared_block.h) and its two events. The agent creates
// all three; the provider only opens them, and trusts one only when the provider's own user or
// root made it and no one else may write it: any other counts as absent, with a log line. One
// provider object owns an attachment; the agent reads and writes the block concurrently, so the
// provider copies it whole in and out.
#pragma once

#include <array>
#include <cstdint>

#include "platform/os/named_objects.h"

namespace snapwright {

using BlockCopy = std::array<uint8_t, 32>;

// The event `name` opened into `event` when the agent made it and it may be trusted.
bool OpenAgentEvent(const char* name, os::NamedEvent* event);

class SharedVssBlock {
 public:
  SharedVssBlock() = default;
  SharedVssBlock(const SharedVssBlock&) = delete;
  SharedVssBlock& operator=(const SharedVssBlock&) = delete;

  // Maps the agent's block and copies it into `local_copy`; stays detached (logging "Open MemMap
  // FAILED\n") when there is none to trust.
  void Attach(BlockCopy* local_copy);
  void Detach();
  bool detached() const { return m_detached; }

  // The block into `local_copy`, and `local_copy` into the block; nothing when detached.
  void Read(BlockCopy* local_copy) const;
  void Write(const BlockCopy& local_copy);

  // Writes `value` as the progress word (reading the block first) and sets the progress event.
  void SetProgress(uint32_t value, BlockCopy* local_copy);

 private:
  os::SharedMemory m_view;
  bool m_detached = true;
};

uint32_t BlockWord(const BlockCopy& copy, std::size_t offset);
void SetBlockWord(BlockCopy* copy, std::size_t offset, uint32_t value);

}  // namespace snapwright
