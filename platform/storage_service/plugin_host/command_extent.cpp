#include "platform/storage_service/plugin_host/command_extent.h"

namespace storage_service {
namespace {

// Operation codes whose CDB names a block range, by the CDB layout that holds it.
constexpr uint8_t kRead6 = 0x08, kWrite6 = 0x0A;
constexpr uint8_t kRead10 = 0x28, kWrite10 = 0x2A, kWriteAndVerify10 = 0x2E, kVerify10 = 0x2F;
constexpr uint8_t kWriteSame10 = 0x41;
constexpr uint8_t kRead16 = 0x88, kCompareAndWrite = 0x89, kWrite16 = 0x8A, kOrWrite16 = 0x8B;
constexpr uint8_t kPreFetch10 = 0x34, kPreFetch16 = 0x90;
constexpr uint8_t kWriteAndVerify16 = 0x8E, kVerify16 = 0x8F, kWriteSame16 = 0x93;
constexpr uint8_t kRead12 = 0xA8, kWrite12 = 0xAA, kWriteAndVerify12 = 0xAE, kVerify12 = 0xAF;
constexpr uint8_t kFirstVendorSpecific = 0xC0;

uint64_t Big(std::span<const uint8_t> cdb, size_t at, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value = value << 8 | cdb[at + i];
  return value;
}

// LBA at byte 2 and a block count after it, as in the 10-, 12- and 16-byte layouts.
CommandExtent Ranged(std::span<const uint8_t> cdb, size_t lba_bytes, size_t count_at,
                     size_t count_bytes) {
  if (cdb.size() < count_at + count_bytes) return {};
  return CommandExtent::Blocks(Big(cdb, 2, lba_bytes), Big(cdb, count_at, count_bytes));
}

// A write-same whose count is 0 reaches to the end of the medium, which the host does not know.
CommandExtent SameTo(CommandExtent extent) {
  return extent.reach == CommandExtent::Reach::kBlocks && extent.first == extent.end
             ? CommandExtent{}
             : extent;
}

}  // namespace

bool CommandExtent::Overlaps(const CommandExtent& other) const {
  if (reach == Reach::kOwn || other.reach == Reach::kOwn) return false;
  if (reach == Reach::kWhole || other.reach == Reach::kWhole) return true;
  const bool empty = first == end || other.first == other.end;
  return !empty && first < other.end && other.first < end;
}

CommandExtent ExtentOf(std::span<const uint8_t> cdb) {
  if (cdb.empty()) return {};
  switch (cdb[0]) {
    case kRead6:
    case kWrite6: {
      if (cdb.size() < 6) return {};
      const uint64_t count = cdb[4] == 0 ? 256 : cdb[4];  // 0 means 256 blocks here
      return CommandExtent::Blocks(Big(cdb, 1, 3) & 0x1FFFFF, count);
    }
    case kRead10:
    case kWrite10:
    case kWriteAndVerify10:
    case kVerify10:
    case kPreFetch10:
      return Ranged(cdb, 4, 7, 2);
    case kWriteSame10:
      return SameTo(Ranged(cdb, 4, 7, 2));
    case kRead12:
    case kWrite12:
    case kWriteAndVerify12:
    case kVerify12:
      return Ranged(cdb, 4, 6, 4);
    case kRead16:
    case kWrite16:
    case kWriteAndVerify16:
    case kVerify16:
    case kOrWrite16:
    case kPreFetch16:
      return Ranged(cdb, 8, 10, 4);
    case kWriteSame16:
      return SameTo(Ranged(cdb, 8, 10, 4));
    case kCompareAndWrite:
      return Ranged(cdb, 8, 13, 1);
    default:
      if (cdb[0] >= kFirstVendorSpecific) return {CommandExtent::Reach::kOwn, 0, 0};
      return {};
  }
}

}  // namespace storage_service
