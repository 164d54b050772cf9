// SyncThreadContext: what a partner node's synchronisation thread is given. Synchronize fills it
// inside the node and the thread receives its address; the thread's tasks move StartSector
// (the point a continued run resumes from) and a failed full run halves the request size or the
// queue length for the run that continues it.
#pragma once

#include <cstdint>

namespace duplane {

class CHAPartnerNode;
class CLumivaneStorageDevice;
class CBlocksBarrier;
class HA_Traffic_Balancer;

// The synchronisation types a partner node starts.
inline constexpr uint32_t kSyncTypeFull = 1;
inline constexpr uint32_t kSyncTypeFast = 2;
inline constexpr uint32_t kSyncTypeFastSnapshot = 5;
inline constexpr uint32_t kSyncTypeFullSnapshot = 6;
inline constexpr uint32_t kSyncTypeFullHash = 7;

// Requests in flight of a run unless a continued full run keeps fewer.
inline constexpr uint32_t kSyncQueueLength = 16;

struct SyncThreadContext {
  CHAPartnerNode* PartnerNode = nullptr;
  CLumivaneStorageDevice* StorageDevice = nullptr;  // read from
  CBlocksBarrier* SyncBarrier = nullptr;            // orders copies against client writes
  uint64_t StartSector = 0;  // first sector; then the resume point the tasks move
  uint64_t EndSector = 0;    // last sector, inclusive
  uint32_t SyncQueueLength = 0;
  uint32_t IOBlockSizeInSectors = 0;
  uint32_t SectorSizeInUCHARs = 0;
  uint32_t SnapshotID = 0;
  uint32_t ContinueSync = 0;
  HA_Traffic_Balancer* TrafficBalancer = nullptr;
};

// Waits for the run's share of the device's requests (none without a balancer).
void TakeSyncQuantum(const SyncThreadContext* context);

}  // namespace duplane
