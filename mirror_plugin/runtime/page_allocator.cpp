/*
 * Supplies the default behaviour of PageAllocator and its heap implementation. The array and
 * filled forms are built on the virtual Allocate, so an implementation must define only Allocate
 * and Free. The file operations fail with ENOSYS unless overridden, which lets a caller such as
 * BtreeNode::CreatePage tell a missing feature from a real error.
 */
#include "mirror_plugin/runtime/page_allocator.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

// Leaves the file operations at their ENOSYS defaults, as heap blocks have no file offset.
class HeapAllocator final : public PageAllocator {
 public:
  void* Allocate(size_t size) override {
    if (size == 0) return nullptr;
    void* block = std::malloc(size);
    if (block == nullptr) errno = errno_value::kNoMemory;
    return block;
  }

  int Free(void* block) override {
    std::free(block);
    return 0;
  }
};

}  // namespace

void* PageAllocator::AllocateArray(size_t count, size_t size, uint8_t fill) {
  // With 32-byte entries and a 64-bit size_t, a count of 2^59 is refused, as the product would be
  // 2^64.
  if (size != 0 && count > SIZE_MAX / size) {
    errno = errno_value::kNoMemory;
    return nullptr;
  }
  return AllocateFilled(count * size, fill);
}

void* PageAllocator::AllocateFilled(size_t size, uint8_t fill) {
  void* block = Allocate(size);
  if (block != nullptr) std::memset(block, fill, size);
  return block;
}

int PageAllocator::DeleteBackingFile() { return FailWith(errno_value::kNotImplemented); }
int PageAllocator::IsAllocated(int64_t) { return FailWith(errno_value::kNotImplemented); }
int PageAllocator::OffsetOf(const void*, int64_t*) {
  return FailWith(errno_value::kNotImplemented);
}
int PageAllocator::Load(int64_t, void**) { return FailWith(errno_value::kNotImplemented); }
int PageAllocator::Unload(int64_t) { return FailWith(errno_value::kNotImplemented); }
int PageAllocator::Write(const void*, size_t) { return FailWith(errno_value::kNotImplemented); }

PageAllocator& DefaultAllocator() {
  static HeapAllocator allocator;
  return allocator;
}

}  // namespace duplane
