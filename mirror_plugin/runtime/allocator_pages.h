// The on-disk pieces of the file space allocator that the change tracker keeps its index in:
// the check of the allocator file's 512-byte header ("FAS", guarded by CRC-32) and the slot
// table of one allocator page (a CRC-32 at offset 0 and a bitmap of free slots at offset 8).
// Nothing here locks; the allocator serialises its pages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mirror_plugin/runtime/growable_array.h"

namespace duplane {

inline constexpr size_t kAllocatorHeaderSize = 512;

// -1 when the header is not valid (CRC of bytes 4-511, version 0 or 1, signature "FAS", a
// non-zero unit size and a non-zero size that is a multiple of it); 0 when valid with
// `expected_unit_size`, 1 when valid with another unit size.
int CheckAllocatorHeader(const uint8_t* header, uint32_t expected_unit_size);

// The slots in use of one page: which object holds which slot, in the order they were taken.
// The page data belongs to the allocator and outlives the table.
class SlotTable {
 public:
  static constexpr uint32_t kMaxSlots = 64;
  static constexpr size_t kPageHeaderSize = 16;

  // `page` holds `page_size` bytes (at least kPageHeaderSize); `slot_count` is at most 64.
  SlotTable(uint8_t* page, uint32_t page_size, uint32_t allocator_value, uint32_t slot_count);
  SlotTable(const SlotTable&) = delete;
  SlotTable& operator=(const SlotTable&) = delete;

  // Gives `object` the slot `*slot`, or with -1 the lowest free slot (written back to `*slot`).
  // 0 on success; 1 with errno EEXIST when the slot is in use (nothing changes); -1 with ENOSPC
  // when no slot is free, EINVAL for a slot at or above the slot count, ENOMEM when the table
  // cannot grow.
  int TakeSlot(int32_t* slot, void* object);
  // Drops the object's slot; with `mark_free` sets its free bit and renews the page's CRC.
  // 0, or -1 with errno EINVAL for a null object, ENOENT for an object without a slot.
  int ReleaseSlot(void* object, bool mark_free);
  // The object of a slot in use; null with EINVAL for a slot out of range, ENOENT for a free
  // slot or one no object holds.
  void* ObjectOfSlot(int32_t slot) const;
  // The slot of an object; -1 with EINVAL for null, ENOENT when it holds none.
  int32_t SlotOfObject(const void* object) const;
  // True when no slot is free.
  bool IsFull() const;

  uint64_t FreeBitmap() const;
  uint32_t slot_count() const { return slot_count_; }
  uint32_t page_size() const { return page_size_; }
  uint32_t allocator_value() const { return allocator_value_; }

 private:
  struct SlotUse {
    void* object;
    int32_t slot;
  };
  void SetFreeBitmap(uint64_t bitmap);
  // The use of `object`; the count of uses, with errno EINVAL (null) or ENOENT, when it has none.
  size_t IndexOf(const void* object) const;

  uint8_t* page_;
  uint32_t page_size_;
  uint32_t allocator_value_;
  uint32_t slot_count_;
  GrowableArray<SlotUse> uses_;
};

}  // namespace duplane
