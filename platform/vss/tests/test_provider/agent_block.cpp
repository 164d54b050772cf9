/*
 * Publishes the provider's progress to the snapshot agent and reads the agent's snapshot id back,
 * opening the shared block by name on each call and keeping no state in between.
 */
#include "platform/vss/tests/test_provider/agent_block.h"

#include "platform/os/named_objects.h"
#include "platform/vss/agent/shared_block.h"

namespace test_provider {

void SetProgress(uint32_t value) {
  os::SharedMemory block;
  if (os::SharedMemory::Open(vss::kSharedBlockName, &block) != os::kErrorSuccess ||
      block.size() < vss::kSharedBlockSize) {
    return;
  }
  // The value goes in before the event is set, so that a waiter woken by the event finds the new
  // progress.
  vss::WriteBlockWord(block.data(), vss::kProgressOffset, value);
  os::NamedEvent progress;
  if (os::NamedEvent::Open(vss::kProgressEventName, &progress) == os::kErrorSuccess) progress.Set();
}

uint32_t AgentSnapshotId() {
  os::SharedMemory block;
  if (os::SharedMemory::Open(vss::kSharedBlockName, &block) != os::kErrorSuccess ||
      block.size() < vss::kSharedBlockSize) {
    return 0;
  }
  return vss::ReadBlockWord(block.data(), vss::kSnapshotIdOffset);
}

}  // namespace test_provider
