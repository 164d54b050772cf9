/*
 * Gives a B-tree node its page and takes it back, through the allocator the node was made with. A
 * node starts empty and gets its page either as a fresh block, dirty from the start, or from a
 * file offset, clean. While it holds a page both ways are refused; ReleasePage makes the node
 * empty again, so it can take another.
 */
#include "mirror_plugin/runtime/lv_btree.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

constexpr int kCreateAssertLine = 66;
constexpr int kLoadAssertLine = 136;

}  // namespace

BtreeNode::BtreeNode(PageAllocator* allocator)
    : allocator_(allocator != nullptr ? allocator : &DefaultAllocator()) {}

BtreeNode::Holder BtreeNode::Make(PageAllocator* allocator, int64_t file_offset) {
  Holder node = Holder::Make(new (std::nothrow) BtreeNode(allocator));
  if (!node) {
    errno = errno_value::kNoMemory;
    return {};
  }
  // An offset of -1 yields a node without a page, ready for CreatePage.
  if (file_offset != -1 && node->LoadPage(file_offset) != 0) {
    if (errno == errno_value::kNoEntry) errno = errno_value::kInvalid;
    return {};
  }
  return node;
}

bool BtreeNode::RefuseSecondPage(int line) {
  if (data_ == nullptr) return false;
  // Replacing the page would lose the one the node holds.
  LogAssertFailed("lv_btree", line, "!data_");
  errno = errno_value::kInvalid;
  return true;
}

int BtreeNode::CreatePage(uint32_t page_size, uint32_t degree, uint32_t flags, uint32_t key_count,
                          int64_t first_child, int64_t next_sibling) {
  if (RefuseSecondPage(kCreateAssertLine)) return -1;
  if (page_size < sizeof(NodeHeader)) return FailWith(errno_value::kInvalid);
  auto* data = static_cast<uint8_t*>(allocator_->Allocate(page_size));
  if (data == nullptr) return FailWith(errno_value::kNoMemory);
  int64_t offset = -1;
  // The heap allocator fails here with ENOSYS, which is fine: the node then works without an
  // offset. Errors other than ENOSYS and ENOENT give the block back.
  if (allocator_->OffsetOf(data, &offset) != 0) {
    if (errno != errno_value::kNotImplemented && errno != errno_value::kNoEntry) {
      // Kept aside because Free may change errno.
      const int error = errno;
      allocator_->Free(data);
      return FailWith(error);
    }
    offset = -1;
  }
  // Only the header is set; the entry area keeps whatever the allocator returned, and key_count
  // tells how much of it is in use.
  std::memset(data, 0, sizeof(NodeHeader));
  data_ = data;
  file_offset_ = offset;
  *header() = NodeHeader{page_size, degree, key_count, flags, first_child, next_sibling};
  dirty_ = true;
  return 0;
}

int BtreeNode::LoadPage(int64_t file_offset) {
  if (RefuseSecondPage(kLoadAssertLine)) return -1;
  void* data = nullptr;
  // The members are still untouched here, so after a failed load the node stays empty.
  if (allocator_->Load(file_offset, &data) != 0) return -1;
  data_ = static_cast<uint8_t*>(data);
  file_offset_ = file_offset;
  dirty_ = false;
  return 0;
}

void BtreeNode::ReleasePage(bool free_block) {
  if (data_ == nullptr) return;
  // A page without a file offset can't be named to Unload, so it is freed even when free_block is
  // false. The dirty flag is not looked at: changes to be kept must be written before this call.
  if (free_block || file_offset_ == -1) {
    allocator_->Free(data_);
  } else {
    allocator_->Unload(file_offset_);
  }
  data_ = nullptr;
  file_offset_ = -1;
  dirty_ = false;
}

}  // namespace duplane
