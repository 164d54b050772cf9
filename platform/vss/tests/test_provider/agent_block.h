// The test provider's side of the snapshot agent's shared block and progress event
// (platform/vss/agent/shared_block.h). Without an agent both do nothing. Any thread.
#pragma once

#include <cstdint>

namespace test_provider {

// Writes `value` as the block's progress and sets the progress event.
void SetProgress(uint32_t value);

// The snapshot id the agent put into the block; 0 without an agent.
uint32_t AgentSnapshotId();

}  // namespace test_provider
