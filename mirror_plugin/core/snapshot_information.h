// SnapshotInformation: one entry of a device's snapshot list (833 bytes), as the storage keeps
// it and partners send it, with the values of its fields. A plain record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duplane {

#pragma pack(push, 1)
// One entry of a device's snapshot list (833 bytes).
struct SnapshotInformation {
  uint32_t internal_id;
  uint32_t type;
  uint32_t sync_id;
  char name[260];
  char description[260];
  char creation_time[260];  // decimal seconds since 1970
  char serial_id[20];
  uint32_t status;  // 0 created, 1 pending, 2 failed
  uint32_t error;
  uint32_t reserved;
  uint32_t flags;      // bit 0: failed
  uint32_t node_mask;  // bit p: the node of priority p holds it
  uint8_t final_byte;
};
#pragma pack(pop)
static_assert(sizeof(SnapshotInformation) == 833);

inline constexpr uint32_t kSnapshotCreated = 0;
inline constexpr uint32_t kSnapshotPending = 1;
inline constexpr uint32_t kSnapshotFailed = 2;

// The snapshot kinds (the record's type).
inline constexpr uint32_t kSnapshotTypeUser = 1;
inline constexpr uint32_t kSnapshotTypeUserSecond = 16;  // the second kind users may create
inline constexpr uint32_t kSnapshotTypeSynchronous = 2;  // taken by the scheduler
inline constexpr uint32_t kSnapshotTypeTemporary = 3;  // a synchronisation's own, for its run
inline constexpr uint32_t kSnapshotTypeMarkedForDeletion = 4;
inline constexpr uint32_t kSnapshotTypeNone = 0xFFFFFFFFu;  // numbering starts again after it

// The kinds that count as synchronous snapshots of the storage.
constexpr bool IsSynchronousSnapshotType(uint32_t type) {
  return type == kSnapshotTypeUser || type == kSnapshotTypeSynchronous ||
         type == kSnapshotTypeUserSecond || type == kSnapshotTypeNone;
}
// The kinds users create and see (user snapshots).
constexpr bool IsUserSnapshotType(uint32_t type) {
  return type == kSnapshotTypeUser || type == kSnapshotTypeUserSecond;
}
// The kinds a partner takes as its own snapshots (user and synchronous snapshots).
constexpr bool IsCopiedSnapshotType(uint32_t type) {
  return type == kSnapshotTypeUser || type == kSnapshotTypeSynchronous ||
         type == kSnapshotTypeUserSecond;
}

// The flags word: bit 0 a failed creation or one that must stay; 2 and 4 mounted for the change
// tracker's unfrozen and frozen state.
inline constexpr uint32_t kSnapshotFlagFailed = 1;
inline constexpr uint32_t kSnapshotFlagMountedUnfrozen = 2;
inline constexpr uint32_t kSnapshotFlagMountedFrozen = 4;
// Being replicated now, as the replicator and as the replica see it.
inline constexpr uint32_t kSnapshotFlagReplicating = 8;
inline constexpr uint32_t kSnapshotFlagReplicatingToHere = 0x10;

// The record as older partners send it: every field but the last byte.
inline constexpr size_t kSnapshotInformationOldSize = 832;
static_assert(offsetof(SnapshotInformation, final_byte) == kSnapshotInformationOldSize);

}  // namespace duplane
