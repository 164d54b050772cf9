// The growth rule of the plug-in's arrays and a growable array of plain records kept through a
// MemoryAllocator. The array is not safe for concurrent use; its owner serialises.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/memory_allocator.h"

namespace duplane {

// The capacity in bytes that a full array of `needed` bytes grows to: the smallest step above
// `needed` in 64, 128, 256, ... 65536, then 131072, 196608, ... (64 KiB at a time); 64 for 0.
size_t NextArrayCapacity(size_t needed);

// The first capacity of an array that needs `needed` bytes: 64 bytes, doubled while below
// 64 KiB and grown by 64 KiB above it, until `needed` fits.
size_t FirstArrayCapacity(size_t needed);

// An array of trivially copyable records whose storage comes from `allocator`.
template <typename Record>
class GrowableArray {
  static_assert(std::is_trivially_copyable_v<Record>);

 public:
  explicit GrowableArray(MemoryAllocator& allocator = DefaultAllocator())
      : allocator_(&allocator) {}
  ~GrowableArray() { allocator_->Free(items_); }
  GrowableArray(const GrowableArray&) = delete;
  GrowableArray& operator=(const GrowableArray&) = delete;

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Record* data() { return items_; }
  const Record* data() const { return items_; }
  Record& operator[](size_t index) { return items_[index]; }
  const Record& operator[](size_t index) const { return items_[index]; }
  Record* begin() { return items_; }
  Record* end() { return items_ + count_; }
  const Record* begin() const { return items_; }
  const Record* end() const { return items_ + count_; }

  // Inserts `record` at `index` (at most size()), moving the records behind it up. False, with
  // errno EINVAL for an index beyond the end or ENOMEM when the array cannot grow.
  bool Insert(size_t index, const Record& record) {
    if (index > count_) {
      errno = errno_value::kInvalid;
      return false;
    }
    const size_t needed = (count_ + 1) * sizeof(Record);
    if (needed > capacity_bytes_ && !Grow(needed)) return false;
    std::memmove(items_ + index + 1, items_ + index, (count_ - index) * sizeof(Record));
    items_[index] = record;
    ++count_;
    return true;
  }
  bool Append(const Record& record) { return Insert(count_, record); }

  // Removes the record at `index` and closes the gap.
  void Remove(size_t index) {
    std::memmove(items_ + index, items_ + index + 1, (count_ - index - 1) * sizeof(Record));
    --count_;
  }

  void Clear() { count_ = 0; }

 private:
  bool Grow(size_t needed) {
    const size_t capacity =
        items_ == nullptr ? FirstArrayCapacity(needed) : NextArrayCapacity(needed);
    auto* grown = static_cast<Record*>(allocator_->Allocate(capacity));
    if (grown == nullptr) return false;
    if (count_ != 0) std::memcpy(grown, items_, count_ * sizeof(Record));
    allocator_->Free(items_);
    items_ = grown;
    capacity_bytes_ = capacity;
    return true;
  }

  MemoryAllocator* allocator_;
  Record* items_ = nullptr;
  size_t count_ = 0;
  size_t capacity_bytes_ = 0;
};

}  // namespace duplane
