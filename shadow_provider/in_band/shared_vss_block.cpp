/*
 * Maps the agent's shared memory, copies it in and out byte by byte, and reports progress through
 * it. Read, Write and SetProgress have an effect only between a successful Attach and Detach;
 * otherwise they return without touching the caller's copy. Events are opened for each use and
 * pass the same ownership check as the block.
 */
#include "shadow_provider/in_band/shared_vss_block.h"

#include <unistd.h>

#include <cstring>

#include "platform/vss/agent/shared_block.h"
#include "shadow_provider/log/provider_log.h"

namespace snapwright {
namespace {

// Made by this user or root, and writable by no one else.
bool Trusted(const os::NamedObjectOwner& owner, const char* name) {
  // 022 is the write permission of group and others: mode 0644 passes, while 0664 leaves 020 and
  // is refused even when root is the owner.
  if ((owner.user == ::geteuid() || owner.user == 0) && (owner.mode & 022) == 0) return true;
  LogLine("'%s' ignored: owned by user %u with mode %03o\n", name, static_cast<unsigned>(owner.user),
          static_cast<unsigned>(owner.mode & 0777));
  return false;
}

}  // namespace

bool OpenAgentEvent(const char* name, os::NamedEvent* event) {
  if (os::NamedEvent::Open(name, event) != os::kErrorSuccess) return false;
  if (Trusted(event->owner(), name)) return true;
  event->Close();
  return false;
}

void SharedVssBlock::Attach(BlockCopy* local_copy) {
  os::SharedMemory view;
  // Size and owner can be asked only once the open succeeded, hence this order; m_view is replaced
  // after all three tests pass.
  if (os::SharedMemory::Open(vss::kSharedBlockName, &view) != os::kErrorSuccess ||
      view.size() < vss::kSharedBlockSize || !Trusted(view.owner(), vss::kSharedBlockName)) {
    LogLine("Open MemMap FAILED\n");
    return;
  }
  m_view = std::move(view);
  m_detached = false;
  Read(local_copy);
}

void SharedVssBlock::Detach() {
  if (m_detached) return;
  m_detached = true;
  m_view.Close();
}

void SharedVssBlock::Read(BlockCopy* local_copy) const {
  if (m_detached) return;
  const auto* block = static_cast<const volatile uint8_t*>(m_view.data());
  for (std::size_t i = 0; i < local_copy->size(); ++i) (*local_copy)[i] = block[i];
}

void SharedVssBlock::Write(const BlockCopy& local_copy) {
  if (m_detached) return;
  auto* block = static_cast<volatile uint8_t*>(m_view.data());
  for (std::size_t i = 0; i < local_copy.size(); ++i) block[i] = local_copy[i];
}

void SharedVssBlock::SetProgress(uint32_t value, BlockCopy* local_copy) {
  if (m_detached) return;
  // Reading first keeps an old local copy from overwriting newer values in the block's other
  // words.
  Read(local_copy);
  SetBlockWord(local_copy, vss::kProgressOffset, value);
  Write(*local_copy);
  os::NamedEvent progress;
  if (!OpenAgentEvent(vss::kProgressEventName, &progress)) {
    DebuggerOutput("SetProgress ERR: OpenEvent failed");
    return;
  }
  // Set after the write, so that a waiter woken by the event finds the new word.
  progress.Set();
}

uint32_t BlockWord(const BlockCopy& copy, std::size_t offset) { return vss::ReadBlockWord(copy.data(), offset); }

void SetBlockWord(BlockCopy* copy, std::size_t offset, uint32_t value) {
  vss::WriteBlockWord(copy->data(), offset, value);
}

}  // namespace snapwright
