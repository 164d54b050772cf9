// Decoding of the CDBs of the block commands an image device executes: READ, WRITE, WRITE AND
// VERIFY, VERIFY, WRITE SAME, SYNCHRONIZE CACHE and PRE-FETCH in their 6, 10, 12 and 16-byte
// forms, ORWRITE(16) and COMPARE AND WRITE. The
// byte layout of each form is in block_cdb.cpp; nothing else reads these CDB fields.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace image_device {

enum class BlockOperation {
  kRead,
  kWrite,
  kWriteAndVerify,
  kVerify,
  kWriteSame,
  kSynchronizeCache,
  kPreFetch,
  kOrWrite,
  kCompareAndWrite,
};

struct BlockCommand {
  BlockOperation operation = BlockOperation::kRead;
  uint64_t lba = 0;
  // Blocks the command addresses. READ(6) and WRITE(6) give 256 for a 0 in the CDB; for WRITE
  // SAME and SYNCHRONIZE CACHE 0 means "up to the last block".
  uint64_t blocks = 0;
  bool fua = false;        // force unit access (READ, WRITE)
  bool dpo = false;        // disable page out (a cache hint)
  uint8_t protect = 0;     // RDPROTECT, WRPROTECT or VRPROTECT
  uint8_t byte_check = 0;  // BYTCHK of VERIFY and WRITE AND VERIFY
  bool immediate = false;  // IMMED of SYNCHRONIZE CACHE and PRE-FETCH
  bool unmap = false;      // WRITE SAME: UNMAP
  bool anchor = false;     // WRITE SAME: ANCHOR
  bool no_data_out = false;  // WRITE SAME(16): NDOB
};

// The block command in `cdb`, or nullopt when its operation code is none of these or the CDB is
// shorter than its form.
std::optional<BlockCommand> DecodeBlockCommand(std::span<const uint8_t> cdb);

// Whether [lba, lba + blocks) lies within a medium of `capacity` blocks (without overflow).
inline bool WithinCapacity(uint64_t lba, uint64_t blocks, uint64_t capacity) {
  return lba <= capacity && blocks <= capacity - lba;
}

// Big-endian reads and writes of CDB and parameter fields.
inline uint64_t ReadBigEndian(std::span<const uint8_t> bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | bytes[at + i];
  return value;
}
inline void WriteBigEndian(std::span<uint8_t> bytes, size_t at, size_t width, uint64_t value) {
  for (size_t i = width; i-- > 0;) {
    bytes[at + i] = uint8_t(value);
    value >>= 8;
  }
}

}  // namespace image_device
