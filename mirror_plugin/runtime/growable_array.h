// The growth rule of the plug-in's arrays and a growable array of records kept through a
// PageAllocator. The array is not safe for concurrent use; its owner serialises.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/page_allocator.h"

namespace duplane {

// The capacity in bytes that a full array of `needed` bytes grows to: the smallest step above
// `needed` in 64, 128, 256, ... 65536, then 131072, 196608, ... (64 KiB at a time); 64 for 0.
size_t NextArrayCapacity(size_t needed);

// The first capacity of an array that needs `needed` bytes: 64 bytes, doubled while below
// 64 KiB and grown by 64 KiB above it, until `needed` fits.
size_t FirstArrayCapacity(size_t needed);

// An array of records whose storage comes from `allocator`. Records move when the array grows
// or items shift; a record that owns something (a CountedHolder) is released when it is erased.
template <typename Record>
class GrowableArray {
 public:
  explicit GrowableArray(PageAllocator& allocator = DefaultAllocator()) : allocator_(&allocator) {}
  ~GrowableArray() { Destroy(); }
  GrowableArray(const GrowableArray&) = delete;
  GrowableArray& operator=(const GrowableArray&) = delete;

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The storage in bytes.
  size_t capacity_bytes() const { return capacity_bytes_; }
  Record* data() { return items_; }
  const Record* data() const { return items_; }
  Record& operator[](size_t index) { return items_[index]; }
  const Record& operator[](size_t index) const { return items_[index]; }
  Record* begin() { return items_; }
  Record* end() { return items_ + count_; }
  const Record* begin() const { return items_; }
  const Record* end() const { return items_ + count_; }

  // Makes room for `capacity` records: true, or false with ENOMEM (the array unchanged).
  bool Reserve(size_t capacity) {
    if (capacity > SIZE_MAX / sizeof(Record)) {
      errno = errno_value::kNoMemory;
      return false;
    }
    return capacity * sizeof(Record) <= capacity_bytes_ || MoveTo(capacity * sizeof(Record));
  }

  // Inserts `record` at `index` (at most size()), moving the records behind it up. False, with
  // errno EINVAL for an index beyond the end or ENOMEM when the array cannot grow.
  bool Insert(size_t index, Record record) {
    if (index > count_) {
      errno = errno_value::kInvalid;
      return false;
    }
    const size_t needed = (count_ + 1) * sizeof(Record);
    if (needed > capacity_bytes_ &&
        !MoveTo(items_ == nullptr ? FirstArrayCapacity(needed) : NextArrayCapacity(needed))) {
      return false;
    }
    if (index == count_) {
      new (items_ + count_) Record(std::move(record));
    } else {
      new (items_ + count_) Record(std::move(items_[count_ - 1]));
      std::move_backward(items_ + index, items_ + count_ - 1, items_ + count_);
      items_[index] = std::move(record);
    }
    ++count_;
    return true;
  }
  bool Append(Record record) { return Insert(count_, std::move(record)); }

  // Removes the record at `index` and closes the gap: true, or false with EINVAL (nothing
  // changes) for an index at or beyond the end.
  bool Remove(size_t index) { return RemoveRange(index, index + 1); }
  // Removes the records [first, last): true, or false with EINVAL for a range outside the array.
  bool RemoveRange(size_t first, size_t last) {
    if (first >= last || last > count_) {
      errno = errno_value::kInvalid;
      return false;
    }
    std::move(items_ + last, items_ + count_, items_ + first);
    std::destroy(items_ + count_ - (last - first), items_ + count_);
    count_ -= last - first;
    return true;
  }

  // Grows to `count` default records or shrinks, releasing the records cut off: true, or false
  // with ENOMEM.
  bool Resize(size_t count) {
    if (count < count_) return RemoveRange(count, count_);
    if (!Reserve(count)) return false;
    std::uninitialized_value_construct(items_ + count_, items_ + count);
    count_ = count;
    return true;
  }

  // Releases every record; the storage stays.
  void Clear() {
    std::destroy(items_, items_ + count_);
    count_ = 0;
  }

  // Releases every record and gives the storage back to the allocator.
  void Destroy() {
    Clear();
    allocator_->Free(items_);
    items_ = nullptr;
    capacity_bytes_ = 0;
  }

 private:
  bool MoveTo(size_t capacity) {
    auto* grown = static_cast<Record*>(allocator_->Allocate(capacity));
    if (grown == nullptr) return false;
    std::uninitialized_move(items_, items_ + count_, grown);
    std::destroy(items_, items_ + count_);
    allocator_->Free(items_);
    items_ = grown;
    capacity_bytes_ = capacity;
    return true;
  }

  PageAllocator* allocator_;
  Record* items_ = nullptr;
  size_t count_ = 0;
  size_t capacity_bytes_ = 0;
};

}  // namespace duplane
