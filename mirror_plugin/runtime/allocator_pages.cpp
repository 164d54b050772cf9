#include "mirror_plugin/runtime/allocator_pages.h"

#include <bit>
#include <cerrno>
#include <cstring>

#include "mirror_plugin/runtime/crc32.h"
#include "mirror_plugin/runtime/errno_values.h"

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

SlotTable::SlotTable(uint8_t* page, uint32_t page_size, uint32_t allocator_value,
                     uint32_t slot_count)
    : page_(page),
      page_size_(page_size),
      allocator_value_(allocator_value),
      slot_count_(slot_count < kMaxSlots ? slot_count : kMaxSlots) {}

uint64_t SlotTable::FreeBitmap() const {
  uint64_t bitmap;
  std::memcpy(&bitmap, page_ + kPageBitmapOffset, sizeof bitmap);
  return bitmap;
}

void SlotTable::SetFreeBitmap(uint64_t bitmap) {
  std::memcpy(page_ + kPageBitmapOffset, &bitmap, sizeof bitmap);
}

size_t SlotTable::IndexOf(const void* object) const {
  if (object == nullptr) {
    errno = errno_value::kInvalid;
    return uses_.size();
  }
  for (size_t i = 0; i < uses_.size(); ++i) {
    if (uses_[i].object == object) return i;
  }
  errno = errno_value::kNoEntry;
  return uses_.size();
}

int SlotTable::TakeSlot(int32_t* slot, void* object) {
  const uint64_t bitmap = FreeBitmap();
  int32_t chosen = *slot;
  if (chosen == -1) {
    if (bitmap == 0) {
      errno = errno_value::kNoSpace;
      return -1;
    }
    chosen = std::countr_zero(bitmap);
  }
  if (chosen < 0 || static_cast<uint32_t>(chosen) >= slot_count_) {
    errno = errno_value::kInvalid;
    return -1;
  }
  const uint64_t bit = uint64_t{1} << chosen;
  if ((bitmap & bit) == 0) {
    errno = errno_value::kExists;
    return 1;
  }
  if (!uses_.Append(SlotUse{object, chosen})) return -1;
  SetFreeBitmap(bitmap & ~bit);
  *slot = chosen;
  return 0;
}

int SlotTable::ReleaseSlot(void* object, bool mark_free) {
  const size_t index = IndexOf(object);
  if (index == uses_.size()) return -1;
  const int32_t slot = uses_[index].slot;
  uses_.Remove(index);
  if (mark_free) {
    SetFreeBitmap(FreeBitmap() | uint64_t{1} << slot);
    Store32(page_ + kPageCrcOffset, Crc32(page_ + kPageCoveredFrom, page_size_ - kPageCoveredFrom));
  }
  return 0;
}

void* SlotTable::ObjectOfSlot(int32_t slot) const {
  if (slot < 0 || static_cast<uint32_t>(slot) >= slot_count_) {
    errno = errno_value::kInvalid;
    return nullptr;
  }
  if ((FreeBitmap() & uint64_t{1} << slot) == 0) {
    for (const SlotUse& use : uses_) {
      if (use.slot == slot) return use.object;
    }
  }
  errno = errno_value::kNoEntry;
  return nullptr;
}

int32_t SlotTable::SlotOfObject(const void* object) const {
  const size_t index = IndexOf(object);
  return index == uses_.size() ? -1 : uses_[index].slot;
}

bool SlotTable::IsFull() const {
  return slot_count_ + static_cast<uint32_t>(std::popcount(FreeBitmap())) == kMaxSlots;
}

}  // namespace duplane
