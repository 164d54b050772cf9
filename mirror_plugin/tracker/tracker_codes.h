// The states, command types and result codes of the changed-block tracker. Results are Windows
// system error codes (0 = success), most of them from the log service's range.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duplane {

enum class TrackerState : int32_t {
  kNone = 0,       // not initialised
  kTracking = 1,   // writes are recorded, replication runs
  kSuspended = 2,  // commands are accepted; nothing is recorded and no replication starts
  kStopping = 3,   // the thread ends after its next command
};

enum class TrackerCommand : uint32_t {
  kFlushPage = 0,
  kAddJournal = 1,
  kDeleteSnapshots = 2,
  kListJournals = 3,
  kGetJournalName = 4,
  kGetPagesCount = 5,
  kListSnapshots = 6,
  kGetProgress = 7,
  kGetLastSnapshot = 8,
  kUpdateStep = 9,
  kTransferStep = 10,
  kIsFrozen = 11,
  kTrimLogEnd = 12,
  kCreateStorageSnapshot = 13,
  kDeleteStorageSnapshotsExcept = 14,
  kSuspend = 15,
  kStop = 16,
  kReadRegion = 17,
};

namespace tracker_error {
inline constexpr uint32_t kInvalidData = 13;
inline constexpr uint32_t kOutOfMemory = 14;
inline constexpr uint32_t kNotSupported = 50;
inline constexpr uint32_t kInvalidParameter = 87;
inline constexpr uint32_t kDiskFull = 112;
inline constexpr uint32_t kInsufficientBuffer = 122;
inline constexpr uint32_t kInvalidName = 123;
inline constexpr uint32_t kAlreadyExists = 183;
inline constexpr uint32_t kShutdownInProgress = 1115;
inline constexpr uint32_t kNotFound = 1168;
inline constexpr uint32_t kCancelled = 1223;
inline constexpr uint32_t kUnidentifiedError = 1287;
inline constexpr uint32_t kFunctionFailed = 1627;
inline constexpr uint32_t kInvalidState = 5023;
inline constexpr uint32_t kLogInvalidRange = 6604;
inline constexpr uint32_t kLogBlocksExhausted = 6605;
inline constexpr uint32_t kLogReadContextInvalid = 6606;
inline constexpr uint32_t kLogMetadataCorrupt = 6612;
inline constexpr uint32_t kLogMetadataInconsistent = 6614;
inline constexpr uint32_t kLogCantDelete = 6616;
inline constexpr uint32_t kLogTailInvalid = 6627;
inline constexpr uint32_t kLogArchiveNotInProgress = 6632;
inline constexpr uint32_t kLogNotEnoughContainers = 6635;
inline constexpr uint32_t kLogContainerReadFailed = 6639;
inline constexpr uint32_t kLogContainerOpenFailed = 6641;
inline constexpr uint32_t kLogContainerStateInvalid = 6642;
inline constexpr uint32_t kLogStateInvalid = 6643;
inline constexpr uint32_t kLogMetadataFlushFailed = 6645;
inline constexpr uint32_t kLogCorruptionDetected = 6817;
}  // namespace tracker_error

// A journal path is at most 259 characters.
inline constexpr size_t kTrackerPathLimit = 260;

// Service events the tracker reports.
inline constexpr uint16_t kEventTrackerFailure = 806;

}  // namespace duplane
