// The compare-and-write block list handed to a node that comes back: written from this node's
// list, read from a partner's answer. The buffer is partner input and is checked before use.
#include <algorithm>
#include <vector>

#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/filters/mirrored_compare_and_write.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

// Offsets inside one record.
constexpr size_t kStartAt = 0, kCountAt = 8, kReferencesAt = 12, kIdAt = 16;

struct BlockRecord {
  LockedBlockGuid id;
  int64_t start_sector;
  uint32_t sector_count;
  int32_t references;
};

}  // namespace

bool CHADeviceSscFilterCompareAndWrite::exportState_CMD_V1(uint8_t* buffer, uint32_t* size) {
  static const char kName[] = "CHADeviceSscFilterCompareAndWrite::exportState_CMD_V1";
  if (buffer == nullptr || size == nullptr) {
    LogAlways("%s: EXITing wit failure(failed), invalid parameter passed!", kName);
    return false;
  }
  std::vector<BlockRecord> records;
  blocks_.ForEach([&](const LockedBlock& block) {
    records.push_back(
        {block.id, block.start_sector, block.sector_count, block.reference_count.load()});
  });
  const uint64_t required = kCawStateHeaderSize + kCawStateRecordSize * records.size();
  if (*size < required) {
    LogAlways("%s: EXITing with failure(failed), insufficient buffer size (%d), required (%d)!",
              kName, static_cast<int>(*size), static_cast<int>(required));
    *size = static_cast<uint32_t>(required);
    return false;
  }
  std::fill(buffer, buffer + *size, 0);
  PutLittleEndian(buffer, records.size(), 4);
  uint8_t* record = buffer + kCawStateHeaderSize;
  for (const BlockRecord& block : records) {
    PutLittleEndian(record + kStartAt, static_cast<uint64_t>(block.start_sector), 8);
    PutLittleEndian(record + kCountAt, block.sector_count, 4);
    PutLittleEndian(record + kReferencesAt, static_cast<uint32_t>(block.references), 4);
    PutLittleEndian(record + kIdAt, block.id.data1, 4);
    PutLittleEndian(record + kIdAt + 4, block.id.data2, 2);
    PutLittleEndian(record + kIdAt + 6, block.id.data3, 2);
    std::copy(block.id.data4, block.id.data4 + 8, record + kIdAt + 8);
    record += kCawStateRecordSize;
  }
  return true;
}

bool CHADeviceSscFilterCompareAndWrite::importState_CMD_V1(const uint8_t* buffer, uint32_t size) {
  static const char kName[] = "CHADeviceSscFilterCompareAndWrite::importState_CMD_V1";
  const uint64_t count =
      buffer != nullptr && size >= kCawStateHeaderSize ? LittleEndian(buffer, 4) : 0;
  if (buffer == nullptr || size < kCawStateHeaderSize ||
      kCawStateHeaderSize + kCawStateRecordSize * count > size) {
    LogAlways("%s: EXITing with failure(failed), invalid buffer size (%d)!", kName,
              static_cast<int>(size));
    return false;
  }
  const uint8_t* record = buffer + kCawStateHeaderSize;
  for (uint64_t k = 0; k < count; ++k, record += kCawStateRecordSize) {
    LockedBlockGuid id;
    id.data1 = static_cast<uint32_t>(LittleEndian(record + kIdAt, 4));
    id.data2 = static_cast<uint16_t>(LittleEndian(record + kIdAt + 4, 2));
    id.data3 = static_cast<uint16_t>(LittleEndian(record + kIdAt + 6, 2));
    std::copy(record + kIdAt + 8, record + kIdAt + 16, id.data4);
    const int32_t references = static_cast<int32_t>(LittleEndian(record + kReferencesAt, 4));
    // A block nobody holds would never be released: at least its partner's reference.
    AppendPartnerBlock(id, static_cast<int64_t>(LittleEndian(record + kStartAt, 8)),
                       static_cast<uint32_t>(LittleEndian(record + kCountAt, 4)),
                       std::max(references, 1));
  }
  return true;
}

}  // namespace duplane
