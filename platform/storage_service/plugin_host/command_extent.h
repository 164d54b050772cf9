// The blocks a SCSI command reaches, read from its CDB, so that the host can keep commands that
// touch the same blocks apart. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <span>

namespace storage_service {

// Logical blocks [first, end) of one command, or one of two special reaches.
struct CommandExtent {
  enum class Reach : uint8_t {
    kBlocks,  // [first, end); empty when the command moves no block
    kWhole,   // every block, and the unit's state: the command is kept apart from all others
    kOwn,     // a vendor-specific command: its meaning is the plug-in's, which orders it itself
  };
  Reach reach = Reach::kWhole;
  uint64_t first = 0;
  uint64_t end = 0;

  static CommandExtent Blocks(uint64_t first, uint64_t count) {
    return {Reach::kBlocks, first, count > ~uint64_t(0) - first ? ~uint64_t(0) : first + count};
  }

  // Whether two commands reach a common block (a kOwn command overlaps nothing).
  bool Overlaps(const CommandExtent& other) const;
};

// The reach of the command in `cdb` (6 to 16 bytes): the blocks of the reads, writes, verifies,
// compares and write-sames of 6, 10, 12 and 16 bytes; kOwn for the vendor-specific operation
// codes 0xC0 to 0xFF; kWhole for every other command, and for a write-same to the end of the
// medium or a CDB too short for its fields.
CommandExtent ExtentOf(std::span<const uint8_t> cdb);

}  // namespace storage_service
