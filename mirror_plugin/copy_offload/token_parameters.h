// What POPULATE TOKEN and WRITE USING TOKEN read alike from their parameter lists: the client's
// data as received, the block device range descriptors and the limits they are held to. Every
// read stays within the bytes the caller has checked.
#pragma once

#include <cstdint>
#include <vector>

#include "mirror_plugin/copy_offload/rod.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {

inline constexpr uint32_t kMaxRangeDescriptors = 64;
inline constexpr uint32_t kRangeDescriptorLength = 16;
// The most one token may stand for.
inline constexpr uint64_t kMaxTokenBytes = 128ull << 20;
// Seconds a ROD stays usable without use: the most a client may ask, and what it gets by asking 0.
inline constexpr uint32_t kMaxInactivityTimeoutS = 30;
inline constexpr uint32_t kDefaultInactivityTimeoutS = 10;
inline constexpr uint32_t kRodTypeAnyPointInTime = 0x0080FFFF;
inline constexpr uint32_t kRodTypeBlockDeviceZero = 0xFFFF0001;
inline constexpr uint8_t kAscParameterListLength = 0x1A;
inline constexpr uint8_t kAscqTooManyDescriptors = 0x08;
inline constexpr uint8_t kAscInsufficientResources = 0x55;
inline constexpr uint8_t kAscqInsufficientResources = 0x03;
inline constexpr uint8_t kAscqInsufficientMemory = 0x0C;
inline constexpr uint8_t kAscLbaOutOfRange = 0x21;
inline constexpr uint8_t kAscInvalidToken = 0x23;
inline constexpr uint8_t kAscCommandsCleared = 0x2F;
inline constexpr uint8_t kAscqCommandsClearedByDevice = 0x02;

// The parameter data of `command`: how many of its bytes may be read, the smaller of the bytes
// received and the first buffer's capacity (0 without a buffer), and where they are.
uint32_t ReceivedParameters(const ssc::LUMIVANE_SCSI_COMMAND& command, const uint8_t** data);

// `count` descriptors of 16 bytes from `at`, in list order.
std::vector<RangeDescriptor> ReadRangeDescriptors(const uint8_t* at, uint32_t count);

// Whether any block lies in two of the ranges.
bool RangesOverlap(const std::vector<RangeDescriptor>& ranges);

// The sum of the ranges' blocks.
uint64_t TotalBlocks(const std::vector<RangeDescriptor>& ranges);

// The most blocks of `block_size` bytes that one token may stand for (0 for no limit).
inline uint64_t MaxTokenTransferBlocks(uint32_t block_size) {
  return block_size != 0 ? kMaxTokenBytes / block_size : 0;
}

}  // namespace duplane
