/*
 * Builds and checks saved-chunk records, both through Sign, so that writing and reading agree on
 * which bytes the MD5 covers. New records take the current form only; when reading, the record's
 * own magic chooses what is signed.
 */
#include "platform/image_device/disk/cow_record.h"

#include <cstring>

#include "platform/os/crypto.h"

namespace image_device {
namespace {

constexpr uint32_t kFirstFormMagic = 0x57434C53;  // "SLCW": the MD5 of the data
constexpr uint32_t kRecordMagic = 0x32434C53;           // "SLC2": the MD5 of the chunk number and data
constexpr size_t kChunkAt = 8, kMd5At = 16;

bool Sign(uint32_t magic, const uint8_t* chunk_field, const uint8_t* data, uint8_t* md5) {
  os::Digest digest(os::DigestKind::kMd5);
  if (magic == kRecordMagic && !digest.Update(chunk_field, 8)) return false;
  return digest.Update(data, kSnapshotChunkBytes) && digest.Final(md5);
}

}  // namespace

std::vector<uint8_t> EncodeCowRecord(uint64_t chunk, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> record(kCowRecordHeader, 0);
  std::memcpy(record.data(), &kRecordMagic, 4);
  std::memcpy(record.data() + kChunkAt, &chunk, 8);
  record.insert(record.end(), data.begin(), data.end());
  // Short data is filled up with zeros and long data cut, so Sign finds its 64 KiB behind the
  // header: 32 + 65536 = 65568 bytes.
  record.resize(kCowRecordBytes, 0);
  if (!Sign(kRecordMagic, record.data() + kChunkAt, record.data() + kCowRecordHeader,
            record.data() + kMd5At)) {
    return {};
  }
  return record;
}

bool DecodeCowRecord(const uint8_t* record, uint64_t* chunk) {
  uint32_t magic = 0;
  std::memcpy(&magic, record, 4);
  // Set before the checks, so the number counts only when the result is true.
  std::memcpy(chunk, record + kChunkAt, 8);
  uint8_t md5[os::kMd5Size] = {};
  return (magic == kRecordMagic || magic == kFirstFormMagic) &&
         Sign(magic, record + kChunkAt, record + kCowRecordHeader, md5) &&
         std::memcmp(md5, record + kMd5At, sizeof md5) == 0;
}

}  // namespace image_device
