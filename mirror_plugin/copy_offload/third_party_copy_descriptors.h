// The descriptors of the third-party copy VPD page (0x8F) that both copy-offload filters write,
// and the RECEIVE COPY OPERATING PARAMETERS data. Each writer puts its descriptor at `offset` of
// a zeroed page buffer large enough for it and returns the offset right after it (offset + 4 +
// the descriptor's length). Pure functions, any thread.
#pragma once

#include <cstdint>

namespace duplane {

// What the copy engine takes: two CSCD descriptors, one segment, no inline data, 16 KiB segments
// announced, eight copies at once.
inline constexpr uint16_t kMaxCscdDescriptors = 2;
inline constexpr uint16_t kMaxSegmentDescriptors = 1;
inline constexpr uint32_t kMaxDescriptorListLength = 4096;
inline constexpr uint32_t kMaxSegmentLength = 16384;
inline constexpr uint32_t kTotalConcurrentCopies = 8;
inline constexpr uint32_t kMaxIdentifiedConcurrentCopies = 4;
inline constexpr uint8_t kDataSegmentGranularityLog2 = 9;
inline constexpr uint8_t kBlockToBlockSegment = 0x02;
inline constexpr uint8_t kIdentificationCscd = 0xE4;

// `commands`: operation code, service action count n, n service actions, one command after the
// other, `length` bytes in all.
uint32_t WriteSupportedCommands(uint8_t* page, uint32_t offset, const uint8_t* commands,
                                uint32_t length);
uint32_t WriteParameterData(uint8_t* page, uint32_t offset);
uint32_t WriteSupportedDescriptors(uint8_t* page, uint32_t offset);
uint32_t WriteGeneralCopyOperations(uint8_t* page, uint32_t offset);
// The Block Device ROD Token Limits descriptor of a device of `capacity` blocks of `block_size`
// bytes: transfers up to 128 MiB, 64 MiB at best, each 0 for a device smaller than it (and both
// for a block size of 0, or a device whose size is unknown: capacity 0).
uint32_t WriteRodTokenLimits(uint8_t* page, uint32_t offset, uint64_t capacity, uint32_t block_size);
// The Supported ROD Types descriptor: the three point-in-time copy types in and out, the block
// device zero token in only.
uint32_t WriteSupportedRodTypes(uint8_t* page, uint32_t offset);
// Ends the page whose descriptors end at `end`: PAGE LENGTH = end - 4; returns `end`.
uint32_t FinishPage(uint8_t* page, uint32_t end);

// The whole page into `page` (2048 bytes), zeroed first: its length. The extended copy filter's
// page announces EXTENDED COPY and RECEIVE COPY RESULTS; the token page adds the ROD token
// limits of a device of `capacity` blocks of `block_size` bytes, the token commands and the
// ROD types.
uint32_t BuildExtendedCopyPage(uint8_t* page, uint8_t peripheral_byte);
uint32_t BuildTokenCopyPage(uint8_t* page, uint8_t peripheral_byte, uint64_t capacity,
                            uint32_t block_size);

// The RECEIVE COPY OPERATING PARAMETERS data into `data` (at least 46 bytes, zeroed): its length.
uint32_t WriteCopyOperatingParameters(uint8_t* data);

}  // namespace duplane
