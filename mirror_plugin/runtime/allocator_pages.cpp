#include "mirror_plugin/runtime/allocator_pages.h"

#include <bit>
#include <cerrno>
#include <cstring>

#include "mirror_plugin/runtime/crc32.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/page_memory.h"

namespace duplane {
namespace {

// Header layout.
constexpr size_t kHeaderCrcOffset = 0;
constexpr size_t kHeaderVersionOffset = 4;
constexpr size_t kHeaderSignatureOffset = 5;
constexpr size_t kHeaderSizeOffset = 8;
constexpr size_t kHeaderUnitOffset = 12;
constexpr char kSignature[3] = {'F', 'A', 'S'};

// Page layout.
constexpr size_t kPageCrcOffset = 0;
constexpr size_t kPageCoveredFrom = 4;
constexpr size_t kPageBitmapOffset = 8;
constexpr size_t kPageNextFreeOffset = 16;

uint32_t Load32(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

void Store32(uint8_t* bytes, uint32_t value) { std::memcpy(bytes, &value, sizeof value); }

}  // namespace

int CheckAllocatorHeader(const uint8_t* header, uint32_t expected_unit_size) {
  if (header == nullptr) return -1;
  const uint32_t crc = Crc32(header + kPageCoveredFrom, kAllocatorHeaderSize - kPageCoveredFrom);
  if (crc != Load32(header + kHeaderCrcOffset)) return -1;
  if (header[kHeaderVersionOffset] > 1) return -1;
  if (std::memcmp(header + kHeaderSignatureOffset, kSignature, sizeof kSignature) != 0) return -1;
  const uint32_t size = Load32(header + kHeaderSizeOffset);
  const uint32_t unit = Load32(header + kHeaderUnitOffset);
  if (size == 0 || unit == 0 || size % unit != 0) return -1;
  return unit == expected_unit_size ? 0 : 1;
}

Segment::Segment(uint8_t* header, uint32_t header_size, int64_t file_offset, uint32_t blocks)
    : header_(header),
      header_size_(header_size),
      file_offset_(file_offset),
      blocks_(blocks < kMaxBlocks ? blocks : kMaxBlocks) {}

Segment::~Segment() { FreePageMemory(header_); }

uint64_t Segment::FreeBitmap() const {
  uint64_t bitmap;
  std::memcpy(&bitmap, header_ + kPageBitmapOffset, sizeof bitmap);
  return bitmap;
}

void Segment::SetFreeBitmap(uint64_t bitmap) {
  std::memcpy(header_ + kPageBitmapOffset, &bitmap, sizeof bitmap);
}

int64_t Segment::NextFree() const {
  int64_t offset;
  std::memcpy(&offset, header_ + kPageNextFreeOffset, sizeof offset);
  return offset;
}

void Segment::SetNextFree(int64_t offset) {
  std::memcpy(header_ + kPageNextFreeOffset, &offset, sizeof offset);
}

void Segment::RenewChecksum() {
  Store32(header_ + kPageCrcOffset,
          Crc32(header_ + kPageCoveredFrom, header_size_ - kPageCoveredFrom));
}

bool Segment::ChecksumMatches() const {
  return Load32(header_ + kPageCrcOffset) ==
         Crc32(header_ + kPageCoveredFrom, header_size_ - kPageCoveredFrom);
}

size_t Segment::Find(const void* address) const {
  if (address == nullptr) {
    errno = errno_value::kInvalid;
    return loaded_.size();
  }
  for (size_t i = 0; i < loaded_.size(); ++i) {
    if (loaded_[i].address == address) return i;
  }
  errno = errno_value::kNoEntry;
  return loaded_.size();
}

int Segment::TakeBlock(int32_t* index, void* address) {
  const uint64_t bitmap = FreeBitmap();
  int32_t chosen = *index;
  if (chosen == -1) {
    if (bitmap == 0) return FailWith(errno_value::kNoSpace);
    chosen = std::countr_zero(bitmap);
  }
  if (chosen < 0 || static_cast<uint32_t>(chosen) >= blocks_) {
    return FailWith(errno_value::kInvalid);
  }
  const uint64_t bit = uint64_t{1} << chosen;
  // A block that is loaded already, or (taking the lowest) one not free, is not taken twice.
  if (AddressOf(chosen) != nullptr || (*index == -1 && (bitmap & bit) == 0)) {
    errno = errno_value::kExists;
    return 1;
  }
  if (!loaded_.Append(LoadedBlock{address, chosen})) return -1;
  SetFreeBitmap(bitmap & ~bit);
  *index = chosen;
  return 0;
}

int Segment::ReleaseBlock(void* address, bool mark_free) {
  const size_t position = Find(address);
  if (position == loaded_.size()) return -1;
  const int32_t index = loaded_[position].index;
  loaded_.Remove(position);
  if (mark_free) {
    SetFreeBitmap(FreeBitmap() | uint64_t{1} << index);
    RenewChecksum();
  }
  return 0;
}

void* Segment::AddressOf(int32_t index) const {
  if (index < 0 || static_cast<uint32_t>(index) >= blocks_) {
    errno = errno_value::kInvalid;
    return nullptr;
  }
  if (!IsFree(index)) {
    for (const LoadedBlock& block : loaded_) {
      if (block.index == index) return block.address;
    }
  }
  errno = errno_value::kNoEntry;
  return nullptr;
}

int32_t Segment::IndexOf(const void* address) const {
  const size_t position = Find(address);
  return position == loaded_.size() ? -1 : loaded_[position].index;
}

bool Segment::IsFull() const {
  return blocks_ + static_cast<uint32_t>(std::popcount(FreeBitmap())) == kMaxBlocks;
}

}  // namespace duplane
