// One saved chunk in a snapshot's copy-on-write file: a 32-byte header (bytes 0-3 the magic,
// 4-7 reserved, 8-15 the chunk number, 16-31 an MD5), then the chunk's 64 KiB as they were.
// Records of the current form ("SLC2") sign the chunk number with the data, so that a record
// moved to another chunk's place or given another number reads as damaged; records of the
// first form ("SLCW") sign the data alone and still read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace image_device {

inline constexpr uint64_t kSnapshotChunkBytes = 64 * 1024;
inline constexpr size_t kCowRecordHeader = 32;
inline constexpr size_t kCowRecordBytes = kCowRecordHeader + kSnapshotChunkBytes;

// A record of the current form for `chunk` holding `data` (one chunk); empty when no digest
// could be made.
std::vector<uint8_t> EncodeCowRecord(uint64_t chunk, const std::vector<uint8_t>& data);

// Whether `record` (kCowRecordBytes) is whole, of either form; sets the chunk it names.
bool DecodeCowRecord(const uint8_t* record, uint64_t* chunk);

}  // namespace image_device
